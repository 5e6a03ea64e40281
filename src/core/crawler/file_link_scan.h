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
QStringList FileLinkCandidates(
    const QString &pageText, const QString &pageUrl, const QString &fileExtensions,
    const StopRequested &stop);

// The two halves of FileLinkCandidates: the candidates as cut out of the text (not resolved),
// and their resolution against one page address, split, de-duplicated and sorted.
QStringList RawFileCandidates(const QString &pageText, const QString &fileExtensions,
                              const StopRequested &stop);
QStringList ResolveFileCandidates(const QStringList &raw, const QString &pageUrl);

} // namespace pellucor
