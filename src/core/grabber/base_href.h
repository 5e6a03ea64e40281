#pragma once

#include <QString>

namespace pellucor::urlgrabber {

// The quoted href value of the page's first "<base " tag (matched in any letter case), or
// empty when there is none, the tag is not closed or its href is not quoted.
QString BaseHref(const QString &page);

} // namespace pellucor::urlgrabber
