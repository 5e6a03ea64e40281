#pragma once

#include "core/options/defaults.h"
#include "core/options/scope_mode.h"

#include <QString>

namespace pellucor {

// Every option of the main window as its controls show it. A default-constructed record holds
// the built-in values, except downloadDirectory, which depends on the desktop.
//
// The timeouts and the agent stay text: a stored value that is not valid is shown unchanged and
// only rejected when a run starts. The two multi-line texts use CR LF between lines.
struct AppOptions {
    QString startUrl = defaults::StartUrl();
    bool showOptions = false;
    ScopeMode scope = ScopeMode::DomainNameOnly;
    bool recursive = true;
    QString connectionTimeout = QString::number(defaults::kConnectionTimeoutMs);
    QString responseTimeout = QString::number(defaults::kResponseTimeoutMs);
    QString agent = defaults::AgentPresets().constFirst();
    QString fileExtensions = defaults::FileExtensions();
    QString ignoreExtensions = defaults::IgnoreExtensions();
    QString ignoreUrls = defaults::IgnoreUrls();
    QString downloadDirectory;
    qint64 minimumFilesize = defaults::kMinimumFilesize;
    qint64 fileLimit = defaults::kFileLimit;
    int connections = defaults::kConnections; // pages a crawl fetches at once
    // Kept in the file only, with no control of their own.
    qint64 maxPageSize = defaults::kMaxPageSize;
    int minimumSpeed = defaults::kMinimumSpeed;
    int minimumSpeedSeconds = defaults::kMinimumSpeedSeconds;
    // Request options, all off when empty or unchecked: the requests are then as without them.
    QString cookiesFile; // Netscape cookies.txt
    QString proxy;       // empty: the environment's; "none": no proxy
    QString headers;     // "Name: value" lines, CR LF between them
    bool sendReferer = false;
    bool useNetrc = false;
    int delayMs = 0;          // between requests to one host
    bool delaySpread = false; // each pause drawn between half and one and a half times it
    bool respectRobots = false;
    bool showErrors = true;
    bool zlibCompression = true;

    bool operator==(const AppOptions &) const = default;
};

} // namespace pellucor
