/*
 * Counts what the crawl reports and turns it into a progress line, messages and a closing summary.
 * The URL count must have been reported before the first pageFetched, which freezes it as the
 * number of start pages. Decisions leave by the output that setDecisionOutput filled: at once for
 * each offer, or gathered in m_tally until writeDecisions is called.
 */
#include "cli/console_crawl_host.h"

#include "core/text/format_count.h"

namespace pellucor::cli {

ConsoleCrawlHost::ConsoleCrawlHost(Inputs inputs, ProgressLine &progress, bool quiet)
    : m_inputs(std::move(inputs)), m_progress(progress), m_quiet(quiet) {}

void ConsoleCrawlHost::pageFetched(const QString &url, const QString &error, bool gotText) {
    // The start addresses are admitted before anything is fetched and visited first.
    if (m_startPages < 0)
        m_startPages = m_urls;
    // The count before the increment is the page's index: with 3 start pages, indexes 0 to 2 are
    // start pages and the fourth page is not.
    const bool startPage = m_fetched++ < m_startPages;
    // A page that broke off after some text counts as loaded here and as failed below, so the two
    // counts can add up to more than the pages fetched.
    if (error.isEmpty() || gotText)
        ++m_loaded;
    if (error.isEmpty())
        return;
    ++m_failed;
    if (startPage)
        ++m_startFailed;
    if (!m_quiet)
        m_progress.message(QStringLiteral("Not loaded: %1: %2").arg(url, error));
}

void ConsoleCrawlHost::urlListGrew(qsizetype count) {
    m_urls = count;
    // The count is kept either way, but the line is redrawn for growth on a terminal only.
    if (m_progress.isTerminal())
        refresh();
}

void ConsoleCrawlHost::fileListGrew(qsizetype count) {
    m_files = count;
    if (m_progress.isTerminal())
        refresh();
}

void ConsoleCrawlHost::setActivity(const QString &text) {
    m_activity = text;
    if (!m_quiet) // a quiet run shows nothing: the line is not even made
        refresh();
}

void ConsoleCrawlHost::pageCut(const QString &url, qint64 limit) {
    m_cut.append(url);
    if (!m_quiet)
        m_progress.message(
            QStringLiteral("Cut at %1 bytes and scanned as far as it got: %2").arg(limit).arg(url));
}

void ConsoleCrawlHost::decided(const QList<CrawlDecision> &decisions) {
    if (m_distinctOutput)
        m_tally.add(decisions);
    if (!m_offerOutput)
        return;
    QString lines;
    for (const CrawlDecision &decision : decisions) {
        lines += DecisionLine(decision);
        lines += QLatin1Char('\n');
    }
    m_offerOutput(lines);
}

void ConsoleCrawlHost::writeDecisions() {
    if (!m_distinctOutput)
        return;
    // In pieces: the lines of a large site need not all be held at once.
    QString lines;
    for (qsizetype i = 0; i < m_tally.size(); ++i) {
        lines += DecisionTallyLine(m_tally.at(i), m_tally.offers(i));
        lines += QLatin1Char('\n');
        // Pieces are passed on once they reach 1048576 characters, always after a complete line;
        // the rest follows after the loop.
        if (lines.size() >= (1 << 20)) {
            m_distinctOutput(lines);
            lines.clear();
        }
    }
    if (!lines.isEmpty())
        m_distinctOutput(lines);
}

void ConsoleCrawlHost::endOfRun() {
    // The last activity is dropped so that a later refresh cannot show it beside the final counts.
    m_activity.clear();
    QString summary = QStringLiteral("Total URLs: %1 | Total Files: %2")
                          .arg(FormatCount(m_urls), FormatCount(m_files));
    if (m_failed > 0)
        summary += QStringLiteral(" | Pages not loaded: %1").arg(FormatCount(m_failed));
    // At most three addresses are named: with 5 cut pages the summary gives the count 5, the first
    // three and ", ...".
    if (!m_cut.isEmpty())
        summary += QStringLiteral(" | Pages cut at the size limit: %1 (%2)")
                       .arg(FormatCount(m_cut.size()),
                            m_cut.mid(0, 3).join(QLatin1String(", ")) +
                                (m_cut.size() > 3 ? QStringLiteral(", ...") : QString()));
    m_progress.show(summary);
    m_progress.finish();
}

void ConsoleCrawlHost::refresh() {
    QString line = QStringLiteral("Total URLs: %1 | Total Files: %2")
                       .arg(FormatCount(m_urls), FormatCount(m_files));
    if (!m_activity.isEmpty())
        line += QStringLiteral(" | ") + m_activity;
    m_progress.show(line);
}

} // namespace pellucor::cli
