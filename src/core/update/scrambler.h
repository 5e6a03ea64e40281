#pragma once

#include <QString>

namespace pellucor {

// The parameters of the scrambler that keeps the stored download address from being read or
// edited by eye. It is an obfuscation, not a protection: the values only have to stay the same
// for writing and reading.
struct ScramblerKey {
    quint16 key;
    quint16 multiplier;
    quint16 addend;

    // The built-in values, unless PELLUCOR_SCRAMBLER_KEY names another start key (decimal, or
    // hexadecimal after "0x"). Changing it makes addresses stored under the old one unreadable.
    static ScramblerKey Program();
};

// The UTF-8 bytes of text, each XORed with the high byte of a 16-bit state that every output
// byte feeds, as two upper-case hexadecimal digits per byte.
QString ScrambleText(const QString &text, const ScramblerKey &key = ScramblerKey::Program());

// The reverse of ScrambleText. Letter case of the digits does not matter and an odd last digit
// is ignored; any pair that is not hexadecimal gives an empty result.
QString UnscrambleText(const QString &text, const ScramblerKey &key = ScramblerKey::Program());

} // namespace pellucor
