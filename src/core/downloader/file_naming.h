#pragma once

#include <QChar>
#include <QString>

namespace pellucor {

// Replaces every character a file name may not hold with replacement: the control characters
// U+0000 to U+001F and " * / : < > ? \ |. That is the Windows set; it includes the only two
// characters Linux forbids ("/" and NUL), so a name made here is valid on both. Blanks and
// dots are kept.
QString SanitizeFileName(const QString &name, QChar replacement);

// The local name of a downloaded file: the text after the URL's last "/", sanitized, with an
// extension of fileExtensions (blank-separated tokens) appended when the name does not already
// end with one (the first token found inside the name, else ".jpg"). The result is never "."
// or "..", never holds a "/" and never exceeds 255 bytes in UTF-8 (a longer name is cut before
// its extension), so it always names a valid entry inside the download folder.
QString FileNameFromUrl(const QString &url, const QString &fileExtensions);

// "N (k)X" for a name N + X, X being the extension from the last dot on (maybe empty):
// report.pdf gives "report (2).pdf", .jpg gives " (1).jpg". N is cut as far as the number needs
// to keep the name within 255 bytes.
QString NumberedFileName(const QString &name, qint64 k);

} // namespace pellucor
