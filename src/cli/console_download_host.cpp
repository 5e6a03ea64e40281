/*
 * Turns the calls of a download run into terminal output. Activity texts and transfer figures go
 * to the progress line, while errors and a change of folder pass through note(), which keeps them
 * visible even in quiet mode. The settings live in m_inputs, and a new folder is written back
 * there so that later reads of the download location return it.
 */
#include "cli/console_download_host.h"

#include "cli/output.h"
#include "core/app/app_folders.h"
#include "core/downloader/downloader.h"
#include "core/text/format_count.h"

#include <QStringList>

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
    // The message comes before the assignment because it quotes the folder that failed, which the
    // assignment overwrites.
    note(QStringLiteral("Cannot create the folder \"%1\"; saving to \"%2\" instead.")
             .arg(m_inputs.downloadLocation, folder));
    m_inputs.downloadLocation = folder;
}

void ConsoleDownloadHost::showError(const QString &message) {
    note(QStringLiteral("ERROR: %1: %2").arg(currentUrl(), message));
}

void ConsoleDownloadHost::setActivity(const QString &text) {
    m_progress.show(text);
}

void ConsoleDownloadHost::transferProgress(const DownloadFigures &figures) {
    // The line is only built when it is due for a redraw.
    m_progress.tick([&] { return ProgressText(figures); });
}

QString ConsoleDownloadHost::ProgressText(const DownloadFigures &figures) {
    // The total is never shown below the files done: with 5 done and 3 checked the text reads "5
    // of 5 files".
    QStringList parts{QStringLiteral("%1 of %2 files")
                          .arg(figures.filesDone)
                          .arg(qMax(figures.filesChecked, figures.filesDone))};
    // A negative received count leaves the byte part out; a negative expected size shows the
    // received bytes alone.
    if (figures.fileReceived >= 0) {
        parts.append(figures.fileExpected >= 0 ? QStringLiteral("%1 of %2")
                                                     .arg(HumanSize(figures.fileReceived),
                                                          HumanSize(figures.fileExpected))
                                               : HumanSize(figures.fileReceived));
    }
    parts.append(QStringLiteral("%1/s").arg(HumanSize(qint64(figures.bytesPerSecond))));
    return QStringLiteral("(%1 / %2) %3 | %4")
        .arg(QString::number(figures.kacinci), QString::number(figures.toplamkactane),
             parts.join(QLatin1String(", ")), figures.url);
}

void ConsoleDownloadHost::note(const QString &text) {
    if (m_quiet)
        PrintError(text + QLatin1Char('\n'));
    else
        m_progress.message(text);
}

QString ConsoleDownloadHost::currentUrl() const {
    // Empty until attach() has been called, so an error can be reported before there is a run to
    // ask.
    return m_downloader ? m_downloader->step().URL : QString();
}

} // namespace pellucor::cli
