#pragma once

#include "core/crawler/crawl_options.h"
#include "core/crawler/scope_mode.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace pellucor::cli {

// The value of the option being read: from "--option VALUE" or "--option=VALUE". Raises
// UsageError when it is missing.
using OptionValue = std::function<QString()>;

// Walks the arguments of one command. Operands (and everything after "--", and "-" itself) go
// to onOperand; each option goes to onOption with its name and the means to take its value.
// onOption returns false for an option it does not know, which raises UsageError.
void ReadArguments(
    const QStringList &arguments, const std::function<void(const QString &)> &onOperand,
    const std::function<bool(const QString &name, const OptionValue &value)> &onOption);

// The options of every command that makes requests: --connect-timeout, --response-timeout,
// --agent, --ca-file, --min-speed and those of RequestOptionsUsage(). True when name is one of
// them.
bool ReadRequestOption(const QString &name, const OptionValue &value, CrawlOptions &options);

// The --help lines of the request options every command shares beyond the time-outs.
QString RequestOptionsUsage();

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

// True when the arguments ask for the command's help: "--help" or "-h" before any "--".
bool WantsHelp(const QStringList &arguments);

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
