#include "core/text/body_decoder.h"

#include "core/text/line_list.h"
#include "core/text/windows1252.h"

#include <QStringDecoder>

namespace pellucor {
namespace {

bool HasPrefix(const QByteArray &bytes, std::initializer_list<unsigned char> prefix) {
    if (bytes.size() < qsizetype(prefix.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char b : prefix) {
        if (static_cast<unsigned char>(bytes.at(i++)) != b)
            return false;
    }
    return true;
}

QString Decode(QStringConverter::Encoding encoding, QByteArrayView bytes, bool *failed) {
    // Stateless: an incomplete sequence at the end is an error, not input kept for later.
    QStringDecoder decoder(encoding,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (failed)
        *failed = decoder.hasError();
    return text;
}

QString DecodeRaw(const QByteArray &body) {
    const bool utf8Bom = HasPrefix(body, {0xEF, 0xBB, 0xBF});
    bool failed = false;
    QString text =
        Decode(QStringConverter::Utf8, QByteArrayView(body).sliced(utf8Bom ? 3 : 0), &failed);
    if (!failed)
        return text;
    if (utf8Bom) {
        // Marked as UTF-8 but not valid: keep the page, with the bad bytes replaced, rather
        // than losing all of it.
        return text;
    }
    if (HasPrefix(body, {0xFF, 0xFE}))
        return Decode(QStringConverter::Utf16LE, QByteArrayView(body).sliced(2), nullptr);
    if (HasPrefix(body, {0xFE, 0xFF}))
        return Decode(QStringConverter::Utf16BE, QByteArrayView(body).sliced(2), nullptr);
    return DecodeWindows1252(body);
}

} // namespace

QString DecodeFetchedBody(QByteArray body) {
    if (body.isEmpty())
        return {};
    QString text = DecodeRaw(body);
    body = QByteArray(); // the bytes are let go (when no one else holds them) before the text grows
    NormalizeLineBreaksInPlace(text);
    return text;
}

} // namespace pellucor
