#pragma once

#include "cli/option_table.h"
#include "core/options/crawl_options.h"
#include "core/options/scope_mode.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace pellucor::cli {

// The options of every command that makes requests, for the command's table: the time-outs,
// --agent, --min-speed and --ca-file ...
OptionTable TransferOptionTable(CrawlOptions &options);
// ... and those every command lists after its own: cookies, proxy, headers, sign-in and pace.
OptionTable SessionOptionTable(CrawlOptions &options);

// An option whose value is a decimal integer within [min, max].
Option IntegerOption(const QString &longName, const QString &placeholder, const QString &help,
                     qint64 min, qint64 max, const std::function<void(qint64)> &set);

// --connections N: what, the range and the default, then more, is its help.
Option ConnectionsOption(const QString &what, CrawlOptions &options, const QString &more = {});

// -q, --quiet: no progress on standard error.
Option QuietOption(bool &quiet);

// The list file of download and probe: the one operand, or "-" (standard input) for none;
// raises UsageError for more than one.
QString OneListPath(const QStringList &operands);

// Makes the run's session from the options read; raises UsageError when a cookies file cannot
// be read.
// With --user, asks for the password on the terminal; the credentials then belong to the
// hosts of startUrls (none given: to the host each request is first sent to).
void StartSession(CrawlOptions &options, const QStringList &startUrls = {});

// Writes the run's cookies to the --cookie-jar file, when one was named. False, after saying
// why on standard error, when it could not be written.
bool SaveCookieJar(const CrawlOptions &options);

// Saves the cookie jar as the command ends, whichever way it returns. StartSession has checked
// that the file can be written, before the first request.
class CookieJarAtEnd {
public:
    explicit CookieJarAtEnd(const CrawlOptions &options) : m_options(options) {}
    ~CookieJarAtEnd() { SaveCookieJar(m_options); }
    CookieJarAtEnd(const CookieJarAtEnd &) = delete;
    CookieJarAtEnd &operator=(const CookieJarAtEnd &) = delete;

private:
    const CrawlOptions &m_options;
};

// "domain", "subdomain" or "all"; raises UsageError otherwise.
ScopeMode ReadScope(const QString &text);

// Raises UsageError for a start address of another scheme than http or https ("ftp://...",
// "file:...", "mailto:..."). The window takes any text and lets the fetch fail; on the command
// line such an address is a mistake worth saying before anything is fetched.
void CheckStartAddress(const QString &address);

// "-" names standard output (or input) wherever a command takes a file.
bool IsStandardStream(const QString &path);

// A decimal integer (optionally signed) within [min, max]; raises UsageError otherwise.
qint64 ReadInteger(const QString &option, const QString &text, qint64 min, qint64 max);

} // namespace pellucor::cli
