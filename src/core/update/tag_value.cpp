/*
 * Cuts the value out of a one-line tag pair by building both tags from the lower-cased name and
 * matching them against the ends of the line.
 */
#include "core/update/tag_value.h"

#include "core/text/ascii.h"

namespace pellucor {

QString ExtractTagValue(const QString &line, const QString &tag) {
    if (line.isEmpty() || tag.isEmpty())
        return QString();
    const QString name = AsciiLower(tag);
    const QString opening = QLatin1Char('<') + name + QLatin1Char('>');
    const QString closing = QLatin1String("</") + name + QLatin1Char('>');
    if (!line.startsWith(opening) || !line.endsWith(closing))
        return QString();
    // "<url></url>" and the overlapping "<a>/a>" alike leave nothing between the tags.
    const qsizetype length = line.size() - opening.size() - closing.size();
    // "<version>1.2</version>" has 22 characters, so 22 - 9 - 10 = 3 remain.
    return length > 0 ? line.mid(opening.size(), length) : QString();
}

} // namespace pellucor
