#pragma once

#include "core/app/defaults.h"

#include <QString>

namespace pellucor {

// Options copied when a crawl starts; the downloader and Show Source use the copy of the last
// Start, so options edited afterwards wait for the next run.
struct CrawlOptions {
    QString IgnoreExtensions;     // blank-separated, no dots; trimmed at Start
    QString FileExtensions;       // blank-separated, no dots; copied by the run as it begins
    int ConnectionTimeout = 5000; // milliseconds
    int ResponseTimeout = 5000;   // milliseconds
    QString Agent;
    int Connections = defaults::kConnections; // pages fetched at once, ahead of the one being
                                              // scanned; 1: one at a time
    qint64 MaxPageSize = defaults::kMaxPageSize;        // bytes of one decoded page
    int MinimumSpeed = defaults::kMinimumSpeed;         // bytes a second; 0: no floor
    int MinimumSpeedSeconds = defaults::kMinimumSpeedSeconds;
};

} // namespace pellucor
