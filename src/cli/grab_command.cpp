#include "cli/grab_command.h"

#include "cli/argument_reader.h"
#include "cli/console_grabber_host.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/usage_error.h"
#include "core/app/defaults.h"
#include "core/crawler/crawl_options.h"
#include "core/crawler/page_fetcher.h"
#include "core/error.h"
#include "core/grabber/grabber_collector.h"
#include "core/grabber/grabber_fetcher.h"
#include "core/text/ascii.h"

namespace pellucor::cli {
namespace {

struct GrabArguments {
    ConsoleGrabberHost::Inputs inputs;
    urlgrabber::GrabberOptions options;
    CrawlOptions request; // with the session, for --cookie-jar
};

GrabArguments Parse(const QStringList &arguments) {
    GrabArguments parsed;
    CrawlOptions request;
    request.ConnectionTimeout = defaults::kConnectionTimeoutMs;
    request.ResponseTimeout = defaults::kResponseTimeoutMs;
    request.Agent = defaults::AgentPresets().constFirst();

    QStringList operands;
    ReadArguments(
        arguments, [&](const QString &operand) { operands.append(operand); },
        [&](const QString &name, const OptionValue &value) {
            if (ReadRequestOption(name, value, request))
                return true;
            if (name == QLatin1String("--contains"))
                parsed.inputs.contains = value();
            else if (name == QLatin1String("--scope"))
                parsed.inputs.scope = ReadScope(value());
            else if (name == QLatin1String("--no-zlib"))
                parsed.inputs.zlibCompression = false;
            else
                return false;
            return true;
        });
    if (operands.size() > 1)
        throw UsageError(QStringLiteral("grab takes one URL."));

    // The URL box's rules: nothing but blanks is no address; "http://" goes in front of a text
    // that does not begin with "http" in any letter case.
    QString url = operands.value(0);
    if (TrimControl(url).isEmpty())
        throw UsageError(QStringLiteral("Please enter URL!"));
    CheckStartAddress(url);
    if (AsciiLower(url.left(4)) != QLatin1String("http"))
        url.prepend(QLatin1String("http://"));
    parsed.inputs.url = url;
    StartSession(request, {url});
    parsed.options = {request.Agent, request.ConnectionTimeout, request.ResponseTimeout,
                      UserRequestOptions(request)};
    parsed.request = request;
    return parsed;
}

} // namespace

QString GrabUsage() {
    return QStringLiteral(
        "Usage: pellucor-cli grab [options] URL\n"
        "Lists the links of one page (href, src and data-src values and sitemap entries),\n"
        "one per line, in the order the URL grabber adds them; the count goes to standard "
        "error.\n"
        "\n"
        "  --contains TEXT              only links containing TEXT (ASCII letters in any case)\n"
        "  --scope domain|subdomain|all (default: all)\n"
        "  --connect-timeout MS         (default: 5000)\n"
        "  --response-timeout MS        (default: 5000)\n"
        "  --agent TEXT                 (default: the first preset)\n"
        "  --no-zlib                    do not offer gzip or deflate\n"
        "  --ca-file FILE               trust this CA besides the system's roots\n"
        "%1"
        "  -h, --help                   show this help\n"
        "\n"
        "Exit status: 0 done; 1 the run ended through an error or the links could not be\n"
        "written; 2 a bad command line (another scheme than http or https included); 4 the\n"
        "page could not be loaded.\n")
        .arg(RequestOptionsUsage());
}

int RunGrabCommand(const QStringList &arguments) {
    if (WantsHelp(arguments)) {
        PrintText(GrabUsage());
        return 0;
    }
    GrabArguments parsed;
    try {
        parsed = Parse(arguments);
    } catch (const UsageError &error) {
        PrintError(error.message() + QLatin1Char('\n'));
        PrintError(GrabUsage());
        return 2;
    }

    urlgrabber::GrabberState state;
    state.grabberOptions = parsed.options;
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
    state.RedirectPreCheck = false;

    urlgrabber::TCollector collector(state, host);
    collector.start();
    collector.wait();
    host.flush();
    if (!collector.failureMessage().isEmpty()) {
        PrintError(collector.failureMessage() + QLatin1Char('\n'));
        return 1;
    }
    return host.fetchFailed() ? kNothingLoadedExitCode : 0;
}

} // namespace pellucor::cli
