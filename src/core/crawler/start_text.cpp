#include "core/crawler/start_text.h"

#include "core/text/ascii.h"

namespace pellucor {

StartText CheckStartText(const QString &text) {
    StartText start;
    if (TrimControl(text).isEmpty())
        start.warning = QStringLiteral("Please enter Start URL!");
    else if (!text.startsWith(QLatin1String("http")))
        start.prefix = QStringLiteral("http://");
    return start;
}

} // namespace pellucor
