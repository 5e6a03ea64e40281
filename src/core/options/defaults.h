#pragma once

#include <QString>
#include <QStringList>

namespace pellucor {

// The built-in values of the options: what a first start shows, what an empty stored value
// brings back, and what the command line uses when an option is not given.
namespace defaults {

inline constexpr int kConnectionTimeoutMs = 5000;
inline constexpr int kResponseTimeoutMs = 5000;
inline constexpr qint64 kMinimumFilesize = 1024;
inline constexpr qint64 kFileLimit = 9999;
inline constexpr qint64 kFileLimitMin = 1;
inline constexpr qint64 kFileLimitMax = 999999999;
inline constexpr int kConnections = 4; // pages fetched at once by a crawl
inline constexpr int kConnectionsMin = 1;
inline constexpr int kConnectionsMax = 16;
// The most one page may occupy once decoded; a larger one is cut there and scanned as far as
// it got.
inline constexpr qint64 kMaxPageSize = 64 * 1024 * 1024;
// A transfer slower than this many bytes a second over kMinimumSpeedSeconds fails as timed out.
inline constexpr int kMinimumSpeed = 100;
inline constexpr int kMinimumSpeedSeconds = 60;

QString FileExtensions();   // "js css"
QString IgnoreExtensions(); // the extensions of pages not worth fetching
QString IgnoreUrls();       // the maker's site + "unwanted/*"
QString StartUrl();         // the maker's site
QStringList AgentPresets(); // the Agent box's list; the first is the built-in agent

} // namespace defaults
} // namespace pellucor
