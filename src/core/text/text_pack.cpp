#include "core/text/text_pack.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace pellucor {
namespace {
constexpr qsizetype kCompressFrom = 2048;

// Each text's length as 7 bits a byte, low bits first, the high bit set on all bytes but the
// last: a link's length takes one byte or two.
void AppendLength(QByteArray &raw, qsizetype length) {
    auto value = quint64(length);
    while (value >= 0x80) {
        raw.append(char((value & 0x7F) | 0x80));
        value >>= 7;
    }
    raw.append(char(value));
}

// The length at pos, pos moved past it; -1 where the bytes end before it does.
qsizetype ReadLength(QByteArrayView raw, qsizetype &pos) {
    quint64 value = 0;
    for (int shift = 0; shift < 63 && pos < raw.size(); shift += 7) {
        const auto byte = quint8(raw.at(pos++));
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value <= quint64(raw.size()) ? qsizetype(value) : -1;
    }
    return -1;
}
} // namespace

QByteArray DeflatedFast(QByteArrayView raw, char tag) {
    // One deflate state per thread, reset for each text: setting one up (a quarter megabyte,
    // its tables cleared) costs about as much as compressing a page's links.
    struct Stream {
        z_stream z{};
        bool ready = false;
        ~Stream() {
            if (ready)
                deflateEnd(&z);
        }
    };
    thread_local Stream stream;
    if (!stream.ready)
        stream.ready = deflateInit(&stream.z, 1) == Z_OK;
    else
        deflateReset(&stream.z);
    if (!stream.ready)
        return QByteArray(1, tag) +
               qCompress(reinterpret_cast<const uchar *>(raw.data()), raw.size(), 1);
    const uLong bound = deflateBound(&stream.z, uLong(raw.size()));
    QByteArray out(1 + 4 + qsizetype(bound), Qt::Uninitialized);
    out[0] = tag;
    qToBigEndian<quint32>(quint32(raw.size()), out.data() + 1);
    stream.z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data()));
    stream.z.avail_in = uInt(raw.size());
    stream.z.next_out = reinterpret_cast<Bytef *>(out.data() + 5);
    stream.z.avail_out = uInt(bound);
    if (deflate(&stream.z, Z_FINISH) != Z_STREAM_END)
        return QByteArray(1, tag) +
               qCompress(reinterpret_cast<const uchar *>(raw.data()), raw.size(), 1);
    out.resize(1 + 4 + qsizetype(stream.z.total_out));
    out.squeeze(); // kept for the whole run
    return out;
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
    // The number of texts, the length of each, whether the characters follow as Latin-1 (as
    // links nearly always can: half the bytes to compress) or as UTF-16 (exact for any text,
    // lone surrogates too), then the characters, in this machine's byte order: the pack never
    // leaves it.
    const qint64 count = m_starts.size();
    char16_t widest = 0;
    for (const QChar c : m_chars)
        widest = std::max(widest, c.unicode());
    const char latin1 = widest <= 0xFF ? 1 : 0;
    QByteArray raw;
    raw.reserve(qsizetype(sizeof count) + count * 2 + 1 +
                m_chars.size() * qsizetype(latin1 ? 1 : sizeof(char16_t)));
    raw.append(reinterpret_cast<const char *>(&count), sizeof count);
    for (qsizetype i = 0; i < count; ++i)
        AppendLength(raw, at(i).size());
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
    return DeflatedFast(raw, 'z');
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
    // Every length takes a byte at least.
    if (count < 0 || raw.size() - qsizetype(sizeof count) < count)
        return pack;
    pack.m_starts.reserve(qsizetype(count));
    qsizetype pos = sizeof count;
    qsizetype start = 0;
    for (qint64 i = 0; i < count; ++i) {
        const qsizetype length = ReadLength(raw, pos);
        if (length < 0)
            return {};
        pack.m_starts.append(start);
        start += length;
    }
    const qsizetype charsAt = pos + 1;
    if (raw.size() < charsAt)
        return {};
    const QByteArrayView chars = QByteArrayView(raw).sliced(charsAt);
    if (raw.at(charsAt - 1))
        pack.m_chars = QString::fromLatin1(chars);
    else
        pack.m_chars = QString(reinterpret_cast<const QChar *>(chars.data()),
                               chars.size() / qsizetype(sizeof(char16_t)));
    if (start != pack.m_chars.size())
        return {};
    return pack;
}

} // namespace pellucor
