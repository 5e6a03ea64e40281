#pragma once

#include "core/crawler/crawl_options.h"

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

// A decimal integer (optionally signed) within [min, max]; raises UsageError otherwise.
qint64 ReadInteger(const QString &option, const QString &text, qint64 min, qint64 max);

} // namespace pellucor::cli
