#pragma once

#include <QString>

namespace pellucor::urlgrabber {

// How many "../" steps s begins with: ".." at positions 0, 3, 6 and so on, counted until the
// first place that does not hold "..".
int CountDotDotSteps(const QString &s);

// s (less a final "/") cut back before its last "/", n times: with n = 1,
// "http://a.test/b/c" gives "http://a.test/b". Empty when n is negative or s holds fewer than
// n slashes.
QString ParentPath(const QString &s, int n);

// Scheme and host (with a port) of an address holding "://", without a final "/". Other texts
// are taken as file paths and give their drive or share. Empty for an empty s.
QString UrlOrigin(const QString &s);

} // namespace pellucor::urlgrabber
