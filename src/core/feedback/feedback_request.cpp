/*
 * Builds the parts of a feedback request and sends them through a poster the caller supplies, so
 * no network code sits here. FeedbackText makes the text that FeedbackFields takes, PostFeedback
 * sends the finished list, and IsFeedbackReceived judges the answer. No state is kept between
 * calls.
 */
#include "core/feedback/feedback_request.h"

#include "core/text/ascii.h"

#include <exception>

namespace pellucor {

QString FeedbackText(FeedbackMood mood, const QString &message) {
    QString text;
    if (mood == FeedbackMood::Like)
        text = QStringLiteral("I like it!\r");
    else if (mood == FeedbackMood::Dislike)
        text = QStringLiteral("I dislike it!\r");
    // Only the message is trimmed, so the mood's closing CR survives even when the message trims
    // to nothing.
    return text + TrimControl(message);
}

QStringList FeedbackFields(const QString &appCaption, const QString &appVersion,
                           const QString &feedbackText, const QString &email) {
    QStringList fields{QStringLiteral("cmd=feedback"), QStringLiteral("appname=") + appCaption,
                       QStringLiteral("version=") + appVersion,
                       QStringLiteral("feedback=") + feedbackText};
    const QString address = TrimControl(email);
    if (!address.isEmpty())
        fields.append(QStringLiteral("email=") + address);
    return fields;
}

QString FeedbackUrl(const QString &scheme, const QString &host) {
    return scheme + QStringLiteral("://") + host + QStringLiteral("/php/feedback.php");
}

QString PostFeedback(const QString &host, const QStringList &fields, const FormPoster &post) {
    for (const QString &scheme : {QStringLiteral("https"), QStringLiteral("http")}) {
        try {
            // The first post that returns ends the loop, whatever its body says; only an exception
            // leads to the next scheme. Each attempt has the full time-out to itself.
            return post(FeedbackUrl(scheme, host), fields, kFeedbackTimeoutMs);
        } catch (const std::exception &) {
            // The next scheme is tried; a failure of both is an empty answer.
        }
    }
    return QString();
}

bool IsFeedbackReceived(const QString &response) {
    return TrimControl(response) == QLatin1String("OK");
}

} // namespace pellucor
