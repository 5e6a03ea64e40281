#include "cli/console_download_host.h"

#include "cli/output.h"
#include "core/app/app_folders.h"
#include "core/downloader/downloader.h"
#include "core/text/format_count.h"

namespace pellucor::cli {

ConsoleDownloadHost::ConsoleDownloadHost(Inputs inputs, ProgressLine &progress, bool quiet)
    : m_inputs(std::move(inputs)), m_progress(progress), m_quiet(quiet) {}

QString ConsoleDownloadHost::DefaultFolder() {
    return DefaultDownloadFolder(SystemFolders::FromSystem().desktop);
}

QString ConsoleDownloadHost::defaultDownloadFolder() {
    return DefaultFolder();
}

void ConsoleDownloadHost::setDownloadLocation(const QString &folder) {
    note(QStringLiteral("Cannot create the folder \"%1\"; saving to \"%2\" instead.")
             .arg(m_inputs.downloadLocation, folder));
    m_inputs.downloadLocation = folder;
}

void ConsoleDownloadHost::showError(const QString &message) {
    note(QStringLiteral("ERROR: %1: %2").arg(currentUrl(), message));
}

void ConsoleDownloadHost::setActivity(const QString &text) {
    m_fileStarted = std::chrono::steady_clock::now();
    m_progress.show(text);
}

void ConsoleDownloadHost::transferProgress(qint64 received, qint64 expected) {
    // Called for every chunk: the line is only built when it is due for a redraw.
    m_progress.tick([&] { return progressText(received, expected); });
}

QString ConsoleDownloadHost::progressText(qint64 received, qint64 expected) const {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - m_fileStarted).count();
    const QString size =
        expected >= 0 ? QStringLiteral("%1 of %2").arg(HumanSize(received), HumanSize(expected))
                      : HumanSize(received);
    QString line = size;
    if (seconds > 0)
        line += QStringLiteral(", %1/s").arg(HumanSize(qint64(double(received) / seconds)));
    if (m_downloader) {
        const DownloadStep &step = m_downloader->step();
        // The figures first: a long address is what gets cut at the terminal's edge.
        line = QStringLiteral("(%1 / %2) %3 | %4")
                   .arg(QString::number(step.kacinci), QString::number(step.toplamkactane), line,
                        step.URL);
    }
    return line;
}

void ConsoleDownloadHost::note(const QString &text) {
    if (m_quiet)
        PrintError(text + QLatin1Char('\n'));
    else
        m_progress.message(text);
}

QString ConsoleDownloadHost::currentUrl() const {
    return m_downloader ? m_downloader->step().URL : QString();
}

} // namespace pellucor::cli
