/*
 * Fetches one page, lets a collector gather its links and turns the outcome into an exit status.
 * Parsing fills three sets of values: inputs for the host, a request that the shared transfer and
 * session options write to, and the grabber's own options, copied from that request at the end.
 * The run then fetches the page once to follow redirects and a second time through the collector,
 * with host and collector sharing one state. Output is flushed before the status is decided.
 */
#include "cli/grab_command.h"

#include "cli/argument_reader.h"
#include "cli/command.h"
#include "cli/console_grabber_host.h"
#include "cli/output.h"
#include "cli/usage_error.h"
#include "core/error.h"
#include "core/grabber/grabber_collector.h"
#include "core/grabber/grabber_fetcher.h"
#include "core/net/request_options.h"
#include "core/options/crawl_options.h"
#include "core/options/defaults.h"
#include "core/text/ascii.h"

namespace pellucor::cli {
namespace {

struct GrabArguments {
    ConsoleGrabberHost::Inputs inputs;
    urlgrabber::GrabberOptions options;
    CrawlOptions request; // with the session, for --cookie-jar
    QStringList operands;

    GrabArguments() {
        request.ConnectionTimeout = defaults::kConnectionTimeoutMs;
        request.ResponseTimeout = defaults::kResponseTimeoutMs;
        request.Agent = defaults::AgentPresets().constFirst();
    }
};

// The grabber keeps no speed floor, so --min-speed is not among its options.
OptionTable Table(GrabArguments &parsed) {
    // Not shown as a whole: only chosen rows are copied from it below. Their setters still write
    // into parsed.request, so parsed must outlive the table.
    const OptionTable transfer = TransferOptionTable(parsed.request);
    OptionTable table = {
        Valued(QStringLiteral("--contains"), QStringLiteral("TEXT"),
               QStringLiteral("only links containing TEXT (ASCII letters in any case)"),
               [&parsed](const QString &text) { parsed.inputs.contains = text; }),
        Valued(QStringLiteral("--scope"), QStringLiteral("domain|subdomain|all"),
               QStringLiteral("(default: all)"),
               [&parsed](const QString &scope) { parsed.inputs.scope = ReadScope(scope); }),
    };
    // Rows() keeps the order of the names given here and raises std::logic_error for one the
    // transfer table lacks, so renaming an option there has to be followed here.
    const OptionTable timeouts =
        Rows(transfer, {QStringLiteral("--connect-timeout"), QStringLiteral("--response-timeout"),
                        QStringLiteral("--agent")});
    table.insert(table.end(), timeouts.begin(), timeouts.end());
    table.push_back(Flag(QStringLiteral("--no-zlib"),
                         QStringLiteral("do not offer gzip or deflate"),
                         [&parsed] { parsed.inputs.zlibCompression = false; }));
    // Taken singly to place it after --no-zlib in the help. Rows() returns one row per name, so
    // front() has a row to give.
    table.push_back(Rows(transfer, {QStringLiteral("--ca-file")}).front());
    const OptionTable session = SessionOptionTable(parsed.request);
    table.insert(table.end(), session.begin(), session.end());
    table.push_back(HelpOption());
    return table;
}

GrabArguments Parse(const QStringList &arguments) {
    GrabArguments parsed;
    ReadArguments(Table(parsed), arguments,
                  [&parsed](const QString &operand) { parsed.operands.append(operand); });
    if (parsed.operands.size() > 1)
        throw UsageError(QStringLiteral("grab takes one URL."));

    // The URL box's rules: nothing but blanks is no address; "http://" goes in front of a text
    // that does not begin with "http" in any letter case.
    QString url = parsed.operands.value(0);
    if (TrimControl(url).isEmpty())
        throw UsageError(QStringLiteral("Please enter URL!"));
    CheckStartAddress(url);
    if (AsciiLower(url.left(4)) != QLatin1String("http"))
        url.prepend(QLatin1String("http://"));
    parsed.inputs.url = url;
    // Runs after the address has its final form, since the session is given that address, and
    // before the options are copied, so that anything it sets in the request is part of the copy.
    StartSession(parsed.request, {url});
    const CrawlOptions &request = parsed.request;
    parsed.options = {request.Agent, request.ConnectionTimeout, request.ResponseTimeout,
                      UserRequestOptions(request)};
    return parsed;
}

ExitStatus Grab(GrabArguments &parsed) {
    urlgrabber::GrabberState state;
    state.grabberOptions = parsed.options;
    // Built before the host and the collector and so destroyed after both, when the run no longer
    // uses the session.
    const CookieJarAtEnd cookieJar(parsed.request);
    ConsoleGrabberHost host(parsed.inputs, state);

    // As START does: fetch once first, so redirects rewrite the address the run then fetches
    // and judges its links against. Its result and failure do not matter.
    state.RedirectPreCheck = true;
    FailureMessageOf([&] {
        urlgrabber::FetchGrabberPage(host.urlBoxText(), state.grabberOptions,
                                     parsed.inputs.zlibCompression,
                                     [&](const QString &location) { host.redirected(location); });
    });
    // Lowered before the collector starts, so the flag covers the first fetch alone.
    state.RedirectPreCheck = false;

    urlgrabber::TCollector collector(state, host);
    collector.start();
    collector.wait();
    // Needs the collector to have ended, so that no link is added after the flush; it comes before
    // either return, so links gathered ahead of a failure are written too.
    host.flush();
    if (!collector.failureMessage().isEmpty()) {
        PrintError(collector.failureMessage() + QLatin1Char('\n'));
        return ExitStatus::RunFailed;
    }
    // A page that could not be loaded gives 4, unlike a run that broke down, which has already
    // returned 1 above. A page that loaded but holds no links is still Done.
    return host.fetchFailed() ? ExitStatus::NothingLoaded : ExitStatus::Done;
}

} // namespace

CommandInfo GrabCommandInfo() {
    return {
        QStringLiteral("grab"),
        QStringLiteral("list the links of one page"),
        QStringLiteral("Usage: pellucor-cli grab [options] URL\n"
                       "Lists the links of one page (href, src and data-src values and sitemap "
                       "entries),\n"
                       "one per line, in the order the URL grabber adds them; the count goes to "
                       "standard error.\n"),
        DetachedTable(&Table),
        {
            {ExitStatus::Done, QStringLiteral("done")},
            {ExitStatus::RunFailed,
             QStringLiteral("the run ended through an error, or the links could not be "
                            "written")},
            {ExitStatus::BadCommandLine,
             QStringLiteral("a bad command line, another scheme than http or https")},
            {ExitStatus::NothingLoaded, QStringLiteral("the page could not be loaded")},
        },
    };
}

ExitStatus RunGrabCommand(const QStringList &arguments) {
    GrabArguments parsed;
    // Parse() runs inside RunCommandLine, not before it, so the UsageErrors it raises surface
    // there and a call for help need not have a valid URL.
    return RunCommandLine(
        arguments, [] { return HelpText(GrabCommandInfo()); }, [&] { parsed = Parse(arguments); },
        [&] { return Grab(parsed); });
}

} // namespace pellucor::cli
