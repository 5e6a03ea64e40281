#pragma once

#include <QStringList>

namespace pellucor::cli {

// pellucor-cli crawl [options] START_URL...
int RunCrawlCommand(const QStringList &arguments);

QString CrawlUsage();

} // namespace pellucor::cli
