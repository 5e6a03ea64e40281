/*
 * Prepares addresses for requests and for the desktop's browser. EncodeUrlForRequest splits an
 * address where its host ends and escapes only the rest, byte by byte; WebAddressToOpen runs the
 * same encoding before it lets QUrl judge the result.
 */
#include "core/net/url_encoding.h"

#include "core/text/ascii.h"

namespace pellucor {

bool IsHttpUrl(const QString &url) {
    return StartsWithAsciiNoCase(url, QStringLiteral("http://")) ||
           StartsWithAsciiNoCase(url, QStringLiteral("https://"));
}

QByteArray EncodeUrlForRequest(const QString &url) {
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    // Without a scheme the search for the end of the host begins at the first character.
    const qsizetype hostStart = schemeEnd < 0 ? 0 : schemeEnd + 3;
    qsizetype pathStart = url.size();
    for (qsizetype i = hostStart; i < url.size(); ++i) {
        const QChar c = url.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')) {
            pathStart = i;
            break;
        }
    }
    // The host goes as it is: libcurl converts an international name itself.
    QByteArray encoded = url.left(pathStart).toUtf8();
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray rest = url.mid(pathStart).toUtf8();
    for (const char ch : rest) {
        // Unsigned, so that bytes from 0x80 up compare as large values and give a valid index into
        // kHex.
        const auto b = static_cast<unsigned char>(ch);
        // The percent sign is kept, so "%20" does not turn into "%2520", while a blank becomes
        // "%20" and "é" becomes "%C3%A9".
        const bool keep = b > 0x20 && b < 0x7F && b != '"' && b != '<' && b != '>' && b != '\\' &&
                          b != '^' && b != '`' && b != '{' && b != '|' && b != '}';
        if (keep) {
            encoded.append(ch);
        } else {
            encoded.append('%');
            encoded.append(kHex[b >> 4]);
            encoded.append(kHex[b & 0x0F]);
        }
    }
    return encoded;
}

QUrl WebAddressToOpen(const QString &address) {
    if (!IsHttpUrl(address))
        return {};
    const QUrl url = QUrl::fromEncoded(EncodeUrlForRequest(address), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}

} // namespace pellucor
