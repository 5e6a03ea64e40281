#include "core/text/text_pack.h"

#include <algorithm>
#include <cstring>

namespace pellucor {
namespace {
constexpr qsizetype kCompressFrom = 2048;
}

QStringView TextPack::at(qsizetype i) const {
    const qsizetype start = m_starts.at(i);
    const qsizetype end = i + 1 < m_starts.size() ? m_starts.at(i + 1) : m_chars.size();
    return QStringView(m_chars).mid(start, end - start);
}

void TextPack::append(QStringView text) {
    m_starts.append(m_chars.size());
    m_chars.append(text);
}

QStringList TextPack::toStringList() const {
    QStringList list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        list.append(at(i).toString());
    return list;
}

QByteArray TextPack::compressed() const {
    // The number of texts, where each begins, whether the characters follow as Latin-1 (as
    // links nearly always can: half the bytes to compress) or as UTF-16 (exact for any text,
    // lone surrogates too), then the characters, in this machine's byte order: the pack never
    // leaves it.
    const qint64 count = m_starts.size();
    char16_t widest = 0;
    for (const QChar c : m_chars)
        widest = std::max(widest, c.unicode());
    const char latin1 = widest <= 0xFF ? 1 : 0;
    QByteArray raw;
    raw.reserve(qsizetype(sizeof count) + count * qsizetype(sizeof(qsizetype)) + 1 +
                m_chars.size() * qsizetype(latin1 ? 1 : sizeof(char16_t)));
    raw.append(reinterpret_cast<const char *>(&count), sizeof count);
    raw.append(reinterpret_cast<const char *>(m_starts.constData()),
               count * qsizetype(sizeof(qsizetype)));
    raw.append(latin1);
    if (latin1)
        raw.append(m_chars.toLatin1());
    else
        raw.append(reinterpret_cast<const char *>(m_chars.utf16()),
                   m_chars.size() * qsizetype(sizeof(char16_t)));
    // A small pack is kept as it is: setting zlib up would cost more than it saves. A larger
    // one is compressed at the fastest level: a crawl packs every page it leaves behind.
    if (raw.size() < kCompressFrom)
        return QByteArray(1, 'r') + raw;
    return QByteArray(1, 'z') + qCompress(raw, 1);
}

TextPack TextPack::uncompressed(const QByteArray &packed) {
    TextPack pack;
    if (packed.isEmpty())
        return pack;
    const QByteArray raw =
        packed.at(0) == 'r' ? packed.sliced(1) : qUncompress(packed.sliced(1));
    qint64 count = 0;
    if (raw.size() < qsizetype(sizeof count))
        return pack;
    std::memcpy(&count, raw.constData(), sizeof count);
    const qsizetype startsBytes = qsizetype(count) * qsizetype(sizeof(qsizetype));
    if (count < 0 || raw.size() - qsizetype(sizeof count) < startsBytes)
        return pack;
    pack.m_starts.resize(qsizetype(count));
    // An empty pack has no starts and its vector no storage: copying nothing from null is
    // still undefined.
    if (count > 0)
        std::memcpy(pack.m_starts.data(), raw.constData() + sizeof count, size_t(startsBytes));
    const qsizetype charsAt = qsizetype(sizeof count) + startsBytes + 1;
    if (raw.size() < charsAt)
        return {};
    const QByteArrayView chars = QByteArrayView(raw).sliced(charsAt);
    if (raw.at(charsAt - 1))
        pack.m_chars = QString::fromLatin1(chars);
    else
        pack.m_chars = QString(reinterpret_cast<const QChar *>(chars.data()),
                               chars.size() / qsizetype(sizeof(char16_t)));
    return pack;
}

} // namespace pellucor
