#include "core/feedback/email_check.h"

#include <QRegularExpression>

namespace pellucor {

bool IsValidEmail(const QString &text) {
    // Anchored at both ends, so no part of a longer text passes. The tail is written as "any
    // run, then one letter or digit" rather than "any run, then a run of letters or digits":
    // both accept the same texts, but two overlapping runs would make a refused address cost
    // time in the square of its length.
    static const QRegularExpression pattern(
        QStringLiteral(R"(\A[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]*[a-zA-Z0-9]\z)"));
    return !text.isEmpty() && pattern.match(text).hasMatch();
}

} // namespace pellucor
