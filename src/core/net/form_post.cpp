#include "core/net/form_post.h"

#include "core/net/http_client.h"
#include "core/text/ascii.h"

#include <QUrl>

namespace pellucor {
namespace {

// The services answer with a few short lines; anything far larger is not an answer of theirs
// and is not worth holding in memory.
constexpr qint64 kMaxResponseBytes = 4 * 1024 * 1024;
// A secure post follows redirects the way the system's own HTTPS client does: a few hops, and
// never down to plain HTTP.
constexpr int kMaxSecureRedirects = 10;

QByteArray EncodeFormPart(const QString &text) {
    // Unreserved characters of a form stay as they are; a space becomes "+".
    QByteArray encoded =
        QUrl::toPercentEncoding(text, QByteArrayLiteral(" "), QByteArrayLiteral("~"));
    encoded.replace(' ', '+');
    return encoded;
}

} // namespace

QByteArray EncodeFormFields(const QStringList &fields) {
    QByteArray body;
    for (const QString &field : fields) {
        if (!body.isEmpty())
            body += '&';
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        if (equals < 0) {
            body += EncodeFormPart(field);
            continue;
        }
        body += EncodeFormPart(field.left(equals));
        body += '=';
        body += EncodeFormPart(field.mid(equals + 1));
    }
    return body;
}

QString PostFormFields(const QString &url, const QStringList &fields, int timeoutMs) {
    const bool secure = StartsWithAsciiNoCase(url, QStringLiteral("https://"));

    HttpOptions options;
    options.connectTimeoutMs = timeoutMs;
    options.readTimeoutMs = timeoutMs;
    options.decodeContent = false; // the services answer in plain text
    if (secure) {
        options.redirects = HttpOptions::Redirects::SecureOnly;
        options.maxRedirects = kMaxSecureRedirects;
        options.anyStatusAnswers = true;
    } else {
        options.redirects = HttpOptions::Redirects::Never;
    }

    // No "Expect: 100-continue" round trip for longer forms; the secure post asks the server to
    // close the connection after answering.
    HttpPost post{
        EncodeFormFields(fields),
        {QByteArrayLiteral("Expect:"),
         QByteArrayLiteral("Content-Type: application/x-www-form-urlencoded; charset=UTF-8")}};
    if (secure)
        post.headers.append(QByteArrayLiteral("Connection: close"));

    MemorySink answer(kMaxResponseBytes);
    const HttpResult result = HttpClient(options).post(url, post, answer);
    if (answer.cut())
        throw HttpError(HttpFailure::Write, QStringLiteral("The response is too large."));
    if (!result.ok())
        throw HttpError(result.failure, result.error);
    return QString::fromUtf8(answer.data());
}

} // namespace pellucor
