#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pellucor {

// Posts fields ("name=value" lines, in order) as application/x-www-form-urlencoded UTF-8 to url
// and returns the response body as text. timeoutMs is both the connection and the read time-out.
// https: adds "Connection: close", follows redirects to https addresses only and returns the
// body whatever the status; http: follows none, and a status outside 2xx raises. Any transport
// failure raises. What is raised is an HttpError (core/net/http_client.h), whose failure()
// tells a time-out from a refusal like a GET's. No user agent.
QString PostFormFields(const QString &url, const QStringList &fields, int timeoutMs);

// The form body PostFormFields sends: each line split at its first "=", both sides
// percent-encoded as UTF-8 (space as "+"), joined by "&". A line without "=" is sent as a
// bare name.
QByteArray EncodeFormFields(const QStringList &fields);

} // namespace pellucor
