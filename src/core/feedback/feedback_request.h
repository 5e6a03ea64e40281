#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace pellucor {

// The mood the user marked on the feedback form, if any.
enum class FeedbackMood { None, Like, Dislike };

// The value of the feedback field: the mood's text and a CR when a mood is marked, then the
// message trimmed of blanks and control characters at both ends (inner line breaks stay).
QString FeedbackText(FeedbackMood mood, const QString &message);

// The form fields of one feedback request, "name=value" in the order the service reads them:
// cmd, appname, version, feedback, and email only when the trimmed address is not empty.
QStringList FeedbackFields(const QString &appCaption, const QString &appVersion,
                           const QString &feedbackText, const QString &email);

// "https://" or "http://" + host + the service's path.
QString FeedbackUrl(const QString &scheme, const QString &host);

// A form POST: url, "name=value" fields, time-out in milliseconds; returns the body and
// raises pellucor::Error on failure.
using FormPoster = std::function<QString(const QString &, const QStringList &, int)>;

constexpr int kFeedbackTimeoutMs = 3000;

// Posts the fields over HTTPS and, when that fails, over plain HTTP. The answer of the attempt
// that went through, or an empty text when both failed; failures are not reported otherwise.
QString PostFeedback(const QString &host, const QStringList &fields, const FormPoster &post);

// The service confirms delivery with OK, nothing else (surrounding blanks and line breaks
// aside).
bool IsFeedbackReceived(const QString &response);

} // namespace pellucor
