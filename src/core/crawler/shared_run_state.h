#pragma once

#include "core/crawler/crawl_run.h"
#include "core/crawler/file_list.h"
#include "core/crawler/url_list.h"
#include "core/options/crawl_options.h"
#include "core/options/stop_requested.h"

namespace pellucor {

// What crawls, downloads and the window share for the life of the process.
struct SharedRunState {
    UrlList urlList;
    FileList fileList;
    StopRequested stopRequested;
    CrawlOptions crawlOptions;
    CrawlRun run; // where the last crawl stands
};

} // namespace pellucor
