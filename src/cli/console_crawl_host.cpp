#include "cli/console_crawl_host.h"

#include "core/text/format_count.h"

namespace pellucor::cli {

ConsoleCrawlHost::ConsoleCrawlHost(Inputs inputs, ProgressLine &progress)
    : m_inputs(std::move(inputs)), m_progress(progress) {}

void ConsoleCrawlHost::urlListGrew(qsizetype count) {
    m_urls = count;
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
    refresh();
}

void ConsoleCrawlHost::endOfRun() {
    m_activity.clear();
    m_progress.show(QStringLiteral("Total URLs: %1 | Total Files: %2")
                        .arg(FormatCount(m_urls), FormatCount(m_files)));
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
