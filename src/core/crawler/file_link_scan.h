#pragma once

#include "core/options/stop_requested.h"

#include <QString>
#include <QStringList>

namespace pellucor {

// The file addresses of one page: every text around "." + one of fileExtensions (any letter
// case), cut out between delimiters wherever it stands (attributes, scripts, CSS url(),
// JSON with "\/", plain text), resolved against pageUrl, split at line breaks, de-duplicated
// and sorted without regard to letter case. Candidates that run across a tag are dropped. No
// HTML is parsed: the rules are deliberately this plain so that addresses in any kind of text
// are found. Equals ResolveFileCandidates(RawFileCandidates(...), pageUrl).
QStringList FileLinkCandidates(const QString &pageText, const QString &pageUrl,
                               const QString &fileExtensions, const StopRequested &stop);

// The first half: the candidates of a text in the order they are cut out, with "\/" made "/"
// and those holding "<" or ">" dropped, not yet resolved. One scan of a text serves every
// address that text was fetched from. Ends early, with what it has, once stop is set. The scan
// works in the text it is given: a caller done with the page hands it over (std::move), and no
// copy of it is made.
QStringList RawFileCandidates(QString pageText, const QString &fileExtensions,
                              const StopRequested &stop);

// What the caller knows of a text's line breaks: Normalized when every line, the last
// included, ends with CR LF and no NUL occurs (as DecodeFetchedBody gives it): the scan then
// does not look at them again.
enum class TextForm { Any, Normalized };
QStringList RawFileCandidates(QString pageText, const QString &fileExtensions,
                              const StopRequested &stop, TextForm form);

// The second half: each candidate resolved against pageUrl, then split at line breaks,
// de-duplicated (the first of equal entries stays) and sorted ascending without regard to
// letter case by the collation of the default locale.
QStringList ResolveFileCandidates(const QStringList &raw, const QString &pageUrl);

} // namespace pellucor
