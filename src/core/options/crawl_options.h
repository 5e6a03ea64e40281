#pragma once

#include "core/options/defaults.h"

#include <QString>

#include <memory>

namespace pellucor {

class RequestSession;
class SignInBook;
struct HttpCredentials;

// Options copied when a crawl starts; the downloader and Show Source use the copy of the last
// Start, so options edited afterwards wait for the next run.
struct CrawlOptions {
    QString IgnoreExtensions;     // blank-separated, no dots; trimmed at Start
    QString FileExtensions;       // blank-separated, no dots; copied by the run as it begins
    int ConnectionTimeout = 5000; // milliseconds
    int ResponseTimeout = 5000;   // milliseconds
    QString Agent;
    int Connections = defaults::kConnections;    // pages fetched at once, ahead of the one being
                                                 // scanned; 1: one at a time
    qint64 MaxPageSize = defaults::kMaxPageSize; // bytes of one decoded page
    int MinimumSpeed = defaults::kMinimumSpeed;  // bytes a second; 0: no floor
    int MinimumSpeedSeconds = defaults::kMinimumSpeedSeconds;
    // Netscape cookies.txt sent to the sites; empty: no cookies at all, as without the option.
    QString CookiesFile;
    QString CookieJarFile; // the command line's --cookie-jar: where the cookies go at the end
    // Empty: the environment's proxy, as always; "none": no proxy; else the proxy's address.
    QString Proxy;
    // Header lines ("Name: value") sent with every request; StartRequestSession checks them.
    QStringList Headers;
    // Downloads and Check Sizes send the page each file was found on as its Referer.
    bool SendReferer = false;
    // A user name and password for the sites' sign-in (Basic or Digest), in memory only.
    std::shared_ptr<const HttpCredentials> Credentials;
    bool UseNetrc = false; // the credentials of ~/.netrc
    // At least this long between the starts of two requests to one host (pages, probes and
    // downloads); with DelaySpread each pause is drawn between half and one and a half times it.
    int DelayMs = 0;
    bool DelaySpread = false;
    // Links a site's robots.txt disallows for the Agent are left out, as the decision "robots".
    bool RespectRobots = false;
    // What the run's transfers share (the cookies); made by StartRequestSession at Start, so
    // the download and Check Sizes after a crawl go on with the crawl's cookies.
    std::shared_ptr<RequestSession> Session;
    // Where the user names and passwords the user gives when a site answers 401 are kept for
    // the run (the window asks when Show Errors is on); null: nobody is asked.
    std::shared_ptr<SignInBook> SignIns;
};

// The options a run's requests are made with (sign-in, proxy, headers, pace, robots), copied
// from one set to another: a continued crawl keeps none of them in its journal and takes them
// from the run that continues it.
inline void KeepRequestOptions(const CrawlOptions &from, CrawlOptions &to) {
    to.CookiesFile = from.CookiesFile;
    to.CookieJarFile = from.CookieJarFile;
    to.Proxy = from.Proxy;
    to.Headers = from.Headers;
    to.SendReferer = from.SendReferer;
    to.Credentials = from.Credentials;
    to.UseNetrc = from.UseNetrc;
    to.DelayMs = from.DelayMs;
    to.DelaySpread = from.DelaySpread;
    to.RespectRobots = from.RespectRobots;
    to.Session = from.Session;
    to.SignIns = from.SignIns;
}

} // namespace pellucor
