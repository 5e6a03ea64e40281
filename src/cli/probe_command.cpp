#include "cli/probe_command.h"

#include "cli/argument_reader.h"
#include "cli/download_command.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/usage_error.h"
#include "core/app/defaults.h"
#include "core/crawler/page_fetcher.h"
#include "core/probe/file_probe.h"
#include "core/text/format_count.h"

#include <QSet>

namespace pellucor::cli {

QString ProbeUsage() {
    return QStringLiteral(
        "Usage: pellucor-cli probe [options] [LIST_FILE|-]\n"
        "Asks the server about every file of a list (HEAD, or a GET cut off after the headers\n"
        "where HEAD is refused) and prints one line per file, in list order:\n"
        "SIZE<TAB>TYPE<TAB>URL, with \"?\" for a size the server does not say and \"error: ...\"\n"
        "as the type of a file that could not be asked; then the total.\n"
        "\n"
        "  --connections N            files asked at once, 1 to 16 (default: 4)\n"
        "  --connect-timeout MS       (default: 5000)\n"
        "  --response-timeout MS      (default: 5000)\n"
        "  --agent TEXT               (default: the first preset)\n"
        "  --min-speed BYTES[/SECONDS] (default: 100/60; 0 turns it off)\n"
        "  --ca-file FILE             trust this CA besides the system's roots\n"
        "%1"
        "  -h, --help                 show this help\n"
        "\n"
        "Exit status: 0 every file answered; 1 the answers could not be written; 2 a bad\n"
        "command line or an unreadable list; 3 some could not be asked; 130 interrupted\n"
        "(Ctrl-C), 143 terminated (SIGTERM).\n")
        .arg(RequestOptionsUsage());
}

int RunProbeCommand(const QStringList &arguments) {
    if (WantsHelp(arguments)) {
        PrintText(ProbeUsage());
        return 0;
    }
    CrawlOptions options;
    options.Agent = defaults::AgentPresets().constFirst();
    QStringList operands;
    QStringList urls;
    try {
        ReadArguments(
            arguments, [&](const QString &operand) { operands.append(operand); },
            [&](const QString &name, const OptionValue &value) {
                if (ReadRequestOption(name, value, options))
                    return true;
                if (name != QLatin1String("--connections"))
                    return false;
                options.Connections = int(ReadInteger(name, value(), defaults::kConnectionsMin,
                                                      defaults::kConnectionsMax));
                return true;
            });
        if (operands.size() > 1)
            throw UsageError(QStringLiteral("Give one list of URLs, not %1.").arg(operands.size()));
        urls = ReadUrlList(operands.isEmpty() ? QStringLiteral("-") : operands.constFirst());
        StartSession(options);
    } catch (const UsageError &error) {
        PrintError(error.message() + QLatin1Char('\n'));
        PrintError(ProbeUsage());
        return 2;
    }
    // Each file once, as in the File List.
    QStringList unique;
    QSet<QString> seen;
    for (const QString &url : std::as_const(urls)) {
        if (!seen.contains(url)) {
            seen.insert(url);
            unique.append(url);
        }
    }

    const CookieJarAtEnd cookieJar(options);
    HttpOptions http = UserRequestOptions(options);
    http.connectTimeoutMs = options.ConnectionTimeout;
    http.readTimeoutMs = options.ResponseTimeout;
    http.userAgent = options.Agent;
    http.minSpeedBytes = options.MinimumSpeed;
    http.minSpeedSeconds = options.MinimumSpeedSeconds;
    StopRequested stop;
    StopOnInterrupt(stop);

    qint64 total = 0;
    qsizetype sized = 0;
    qsizetype failed = 0;
    ProbeFiles(unique, http, options.Connections, stop,
               [&](qsizetype index, const FileFacts &facts) {
                   QString type = facts.type;
                   if (!facts.error.isEmpty()) {
                       type = QStringLiteral("error: ") + facts.error;
                       ++failed;
                   } else if (facts.size >= 0) {
                       total += facts.size;
                       ++sized;
                   }
                   PrintLines({QStringLiteral("%1\t%2\t%3")
                                   .arg(facts.size >= 0 ? QString::number(facts.size)
                                                        : QStringLiteral("?"),
                                        type, unique.at(index))},
                              QStringLiteral("the answers"));
               });
    if (InterruptReceived()) {
        PrintError(QStringLiteral("Stopped.\n"));
        return InterruptedExitCode();
    }
    PrintLines({QStringLiteral("Total: %1 bytes (%2) in %3 of %4 files; %5 of unknown size, %6 "
                               "could not be asked")
                    .arg(QString::number(total), HumanSize(total), QString::number(sized),
                         QString::number(unique.size()),
                         QString::number(unique.size() - sized - failed), QString::number(failed))},
               QStringLiteral("the answers"));
    return failed > 0 ? 3 : 0;
}

} // namespace pellucor::cli
