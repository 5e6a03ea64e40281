/*
 * Turns text into hexadecimal digits and back with a running 16-bit state. Both directions start
 * from the same key and advance the state with the scrambled byte, so they step through identical
 * states. A changed byte therefore also affects how later ones decode.
 */
#include "core/update/scrambler.h"

#include <QByteArray>

namespace pellucor {
namespace {

constexpr quint16 kBuiltInKey = 0x5A3C;
constexpr quint16 kMultiplier = 0x6D2B;
constexpr quint16 kAddend = 0x1F93;

quint16 NextState(quint16 state, quint8 scrambledByte, const ScramblerKey &key) {
    // The unsigned 32-bit arithmetic may wrap, which leaves the low 16 bits kept here correct.
    return quint16((quint32(state) + scrambledByte) * key.multiplier + key.addend);
}

// Takes upper case only; UnscrambleText converts its input first.
int HexDigit(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

} // namespace

ScramblerKey ScramblerKey::Program() {
    ScramblerKey key{kBuiltInKey, kMultiplier, kAddend};
    const QString configured = qEnvironmentVariable("PELLUCOR_SCRAMBLER_KEY").trimmed();
    if (!configured.isEmpty()) {
        bool ok = false;
        // Base 0 lets the prefix choose the base. Text that does not parse or exceeds 0xFFFF
        // leaves the built-in start key in place.
        const uint value = configured.toUInt(&ok, 0);
        if (ok && value <= 0xFFFF)
            key.key = quint16(value);
    }
    return key;
}

QString ScrambleText(const QString &text, const ScramblerKey &key) {
    const QByteArray plain = text.toUtf8();
    QByteArray scrambled(plain.size(), '\0');
    quint16 state = key.key;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // With state 0x1234, "A" (0x41) is XORed with 0x12 and gives 0x53, written as "53".
        const auto out = quint8(quint8(plain[i]) ^ quint8(state >> 8));
        scrambled[i] = char(out);
        state = NextState(state, out, key);
    }
    return QString::fromLatin1(scrambled.toHex().toUpper());
}

QString UnscrambleText(const QString &text, const ScramblerKey &key) {
    const QString digits = text.toUpper();
    QByteArray plain;
    plain.reserve(digits.size() / 2);
    quint16 state = key.key;
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        const int high = HexDigit(digits.at(i));
        const int low = HexDigit(digits.at(i + 1));
        if (high < 0 || low < 0)
            return QString();
        const auto stored = quint8(high * 16 + low);
        plain.append(char(stored ^ quint8(state >> 8)));
        // Feeds the stored byte, not the decoded one, to match ScrambleText.
        state = NextState(state, stored, key);
    }
    return QString::fromUtf8(plain);
}

} // namespace pellucor
