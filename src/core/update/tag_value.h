#pragma once

#include <QString>

namespace pellucor {

// The value of one line of the update service's answer: line must be exactly "<tag>" + value +
// "</tag>" with the tag name lower-cased, nothing before or after (not even a blank) and the
// letter case of the tags as written. Empty otherwise, and when line or tag is empty.
QString ExtractTagValue(const QString &line, const QString &tag);

} // namespace pellucor
