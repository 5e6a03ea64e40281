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
// --agent, --ca-file and --min-speed. True when name is one of them.
bool ReadRequestOption(const QString &name, const OptionValue &value, CrawlOptions &options);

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
