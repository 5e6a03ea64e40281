#pragma once

#include "cli/command.h"

#include <QStringList>

namespace pellucor::cli {

// pellucor-cli crawl [options] START_URL...
ExitStatus RunCrawlCommand(const QStringList &arguments);

CommandInfo CrawlCommandInfo();

} // namespace pellucor::cli
