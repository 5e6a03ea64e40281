#pragma once

#include "core/crawler/stop_requested.h"

#include <QString>
#include <QStringList>

namespace pellucor {

// The file addresses of one page: every text around "." + one of fileExtensions (any letter
// case), cut out between delimiters wherever it stands (attributes, scripts, CSS url(),
// JSON with "\/", plain text), resolved against pageUrl, split at line breaks, de-duplicated
// and sorted without regard to letter case. Candidates that run across a tag are dropped. No
// HTML is parsed: the rules are deliberately this plain so that addresses in any kind of text
// are found.
QStringList FileLinkCandidates(const QString &pageText, const QString &pageUrl,
                               const QString &fileExtensions, const StopRequested &stop);

} // namespace pellucor
