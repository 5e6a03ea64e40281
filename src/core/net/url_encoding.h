#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace pellucor {

// True for text that begins with "http://" or "https://", the scheme in any letter case.
bool IsHttpUrl(const QString &url);

// The form of an address that goes on the wire. Links are taken from pages as written, so they
// may hold blanks, non-ASCII letters or other characters a request line cannot carry: those
// are percent-encoded (as UTF-8) after the host; what is already encoded stays as it is.
QByteArray EncodeUrlForRequest(const QString &url);

// The address as the desktop may be asked to show it in a browser, or an empty QUrl when it may
// not be opened: only an http or https address (IsHttpUrl) with a host is, so a crafted entry
// never opens a program, a local file or a page of no site. Encoded as requests encode it.
QUrl WebAddressToOpen(const QString &address);

} // namespace pellucor
