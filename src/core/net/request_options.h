#pragma once

#include "core/net/http_client.h"
#include "core/options/crawl_options.h"
#include "core/options/stop_requested.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace pellucor {

// The progress hook of every crawl and download transfer: cuts the transfer off as soon as a
// stop has been requested.
std::function<bool()> StopHook(const StopRequested &stop);

// The options every crawl, download and page request starts from: the time-outs, agent and
// speed floor of options, at most 9 redirects, cut off as soon as stop is set; the run's
// session and the request options the user set.
HttpOptions RequestOptions(const CrawlOptions &options, const StopRequested &stop);

// Only what the user set for every request of a run (the session and the request options),
// on top of default options: for fetches with time-outs and a stop of their own.
HttpOptions UserRequestOptions(const CrawlOptions &options);

// Makes the session the run's transfers share, when an option asks for one (a cookies file);
// else leaves none, so the requests are exactly as without these options. Raises Error when
// the cookies file cannot be read or a header line is not one.
void StartRequestSession(CrawlOptions &options);

// Checks one header line of the Headers option ("Name: value"; "Name:" leaves out a header
// the library would send): raises Error naming it when it is not one.
void CheckHeaderLine(const QString &line);

// A request to url ended with result: true when it is worth making again, signed in with what
// the user gave for its host (see SignInBook::retryAfter401), ask asking them once per host.
// Never without the run's sign-in book.
bool SignInAgain(const CrawlOptions &options, const QString &url, const HttpResult &result,
                 const std::function<std::optional<HttpCredentials>(const QString &host)> &ask);

// "Referer: page" when options ask for it and the page is known; else nothing.
QList<QByteArray> RefererHeader(const CrawlOptions &options, const QString &page);

} // namespace pellucor
