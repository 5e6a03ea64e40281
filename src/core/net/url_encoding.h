#pragma once

#include <QByteArray>
#include <QString>

namespace pellucor {

// True for text that begins with "http://" or "https://", the scheme in any letter case.
bool IsHttpUrl(const QString &url);

// The form of an address that goes on the wire. Links are taken from pages as written, so they
// may hold blanks, non-ASCII letters or other characters a request line cannot carry: those
// are percent-encoded (as UTF-8) after the host; what is already encoded stays as it is.
QByteArray EncodeUrlForRequest(const QString &url);

} // namespace pellucor
