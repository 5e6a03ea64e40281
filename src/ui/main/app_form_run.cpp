// Run control of the main window: Start/Stop, Download/Stop, the end steps of both runs and
// their termination handlers.
#include "core/app/settings.h"
#include "core/crawler/collector.h"
#include "core/crawler/start_text.h"
#include "core/downloader/downloader.h"
#include "core/journal/crawl_recorder.h"
#include "core/text/ascii.h"
#include "core/text/format_count.h"
#include "ui/main/app_form.h"
#include "ui/main/decisions_panel.h"
#include "ui/main/digits_edit.h"
#include "ui/main/file_list_model.h"
#include "ui/main/line_text_edit.h"
#include "ui/main/message_box.h"
#include "ui/main/spin_edit.h"
#include "ui/main/url_list_model.h"
#include "ui/main/window_crawl_host.h"
#include "ui/main/window_download_host.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>

#include <utility>

namespace pellucor {

// Takes crawls and downloads from the button press to the end of their thread. m_runState decides
// what a press means, while m_workers holds the threads not yet ended, size checks included, and
// is what isRunning goes by. Every stop is a request through m_state.stopRequested, which the
// thread has to notice. During a crawl the lists are shared with its thread, so they are read
// under m_listsLock. EndOfRun and IslemTamam make the window idle again; threadEnded then drops
// the thread and lets a postponed close go on.
bool TAppForm::isRunning() const {
    return !m_workers.isEmpty();
}

// Qt stacks override cursors, so each set needs exactly one restore. The flag makes repeated calls
// harmless: two calls with true and one with false still bring back the normal cursor.
void TAppForm::setBusyCursor(bool busy) {
    if (busy == m_busyCursor)
        return;
    m_busyCursor = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TAppForm::setRunRowsEnabled(bool enabled) {
    for (QWidget *row : {Panel4, Panel7, Panel5, Panel9, PanelRequests, Panel6})
        row->setEnabled(enabled);
}

// Starts a crawl when idle and asks for a stop while one is going. The lists are emptied before
// the options are checked, so a start refused for a bad timeout or header leaves them empty.
void TAppForm::BitBtn1Click() {
    if (m_runState == RunState::Crawling) {
        // Both buttons stay off until EndOfRun, so the stop is asked for once and nothing new
        // starts while the crawl winds down.
        m_state.stopRequested.set();
        setRunState(RunState::CrawlStopping);
        BitBtn1->setEnabled(false);
        BitBtn2->setEnabled(false);
        return;
    }
    if (m_runState == RunState::CrawlStopping)
        return;

    const StartText start = CheckStartText(Memo1->toPlainText());
    if (start.empty()) {
        ShowMessage(this, QMessageBox::Warning, QStringLiteral("Warning"), start.warning);
        Memo1->setFocus();
        return;
    }
    if (!start.prefix.isEmpty()) {
        // Only the first line gets the scheme; the change is stored like any edit.
        Memo1->insertText(LineTextEdit::Position(), start.prefix);
    }

    // The model drops its rows before the list is cleared, so the view cannot ask for a row that
    // is gone.
    m_urlModel->setItemCount(0);
    {
        QMutexLocker lock(&m_listsLock);
        m_state.urlList.clear();
    }
    m_fileModel->clear();
    StatusPanels[2]->setProperty("sizes", QVariant()); // no total of sizes to keep up to date
    if (!GroupBox2->isVisible()) {
        GroupBox2->show();
        applyFileListShare();
    }
    StatusPanels[1]->clear();
    TimerTotalUrls->start();
    ProgressBar1->setValue(0);
    ProgressBar1->hide();

    // A working copy: m_state gets it only after every check has passed, so a refused start leaves
    // the previous options in place.
    CrawlOptions options = m_state.crawlOptions;
    options.IgnoreExtensions = TrimControl(Edit2->text());
    // toInt fails on an empty box, on letters and on overflow, such as 99999999999, and then
    // stores 0. That 0 stays in the working copy, which the return below discards.
    for (auto [box, field] : {std::pair{Edit3, &options.ConnectionTimeout},
                              std::pair{Edit4, &options.ResponseTimeout}}) {
        bool ok = false;
        *field = box->text().toInt(&ok, 10);
        if (!ok) {
            // Named, shown and focused: the box may sit in the hidden option rows.
            const QString name = box == Edit3 ? QStringLiteral("Connection Timeout (ms)")
                                              : QStringLiteral("Response Timeout (ms)");
            if (!CheckBox1->isChecked()) {
                CheckBox1->setChecked(true);
                CheckBox1Click();
            }
            showException(
                QStringLiteral("%1: '%2' is not a valid integer value").arg(name, box->text()));
            focusBadTimeout(box);
            return;
        }
    }
    options.Agent = ComboBox1->currentText();
    options.Connections = SpinConnections->limitedValue();
    options.MaxPageSize = m_maxPageSize;
    options.MinimumSpeed = m_minimumSpeed;
    options.MinimumSpeedSeconds = m_minimumSpeedSeconds;
    // Stands before beginJournal, so a refused start begins no journal.
    if (!readRequestOptions(options))
        return;
    m_state.crawlOptions = options;
    beginJournal();
    startCollector(false);
}

// Launches the thread with the options already in m_state.crawlOptions; continuing is handed on to
// the collector. The window is set up first, because the thread may report as soon as it runs.
void TAppForm::startCollector(bool continuing) {
    setRunState(RunState::Crawling);
    setRunRowsEnabled(false);
    // Crawls, downloads and size checks share this flag; left set by an earlier stop, it would end
    // the new run at once.
    m_state.stopRequested.clear();
    setBusyCursor(true);

    // What the run reads as it begins, and the controls it reads as it goes, as they are now.
    WindowCrawlHost::Inputs inputs;
    // Widgets may be used only on the GUI thread, so their values are copied here for the
    // collector.
    inputs.recursive = CheckBoxRecursive->isChecked();
    inputs.fileExtensions = Edit6->text();
    inputs.ignoreUrlsText = ignoreUrlsText();
    inputs.startLines.reserve(Memo1->lineCount());
    for (qsizetype line = 0; line < Memo1->lineCount(); ++line)
        inputs.startLines.append(Memo1->line(line));
    m_crawlHost->beginRun(std::move(inputs));
    m_crawlHost->setScope(scopeMode());
    m_crawlHost->setFileLimit(SpinEdit2->limitedValue());

    auto *collector = new TCollector(m_state, *m_crawlHost, this);
    // Decisions are recorded while their list is shown.
    const bool recording = DecisionsDock->isVisible();
    Decisions->startRun(recording);
    collector->setRecordDecisions(recording);
    collector->setContinuing(continuing);
    m_workers.append(collector);
    // Connected before start, so even a very short run cannot finish unnoticed. With this as the
    // context, the handler runs on the window's thread.
    connect(collector, &QThread::finished, this,
            [this, collector] { MyCollectorThreadTerminate(collector); });
    m_refreshTimer->start();
    collector->start();
    updateCrawlActions();
}

void TAppForm::TimerTotalUrlsTimer() {
    qsizetype urls = 0;
    {
        QMutexLocker lock(&m_listsLock);
        urls = m_state.urlList.size();
    }
    StatusPanels[0]->setText(QStringLiteral("Total URLs: %1").arg(FormatCount(urls)));
}

// One lock covers all four values, so they belong to the same moment. Rows added after it is
// released wait for the next call.
void TAppForm::refreshFromRun() {
    qsizetype urls = 0;
    qsizetype files = 0;
    QString filesStatus;
    QString activity;
    {
        QMutexLocker lock(&m_listsLock);
        urls = m_state.urlList.size();
        files = m_state.fileList.size();
        filesStatus = m_crawlHost->filesStatus();
        activity = m_crawlHost->activity();
    }
    // Outside the lock: the views read the lists as the rows appear.
    m_urlModel->setItemCount(urls);
    m_fileModel->syncAppended(files);
    StatusPanels[1]->setText(filesStatus);
    StatusPanels[2]->setText(activity);
    Decisions->refresh();
}

// Puts the window back to idle after a crawl. It leaves m_workers alone, so isRunning can stay
// true until threadEnded has run.
void TAppForm::EndOfRun() {
    {
        QMutexLocker lock(&m_listsLock);
        if (m_recorder)
            m_recorder->capture(m_state); // how the crawl ended, whatever the interval
    }
    // The timer stops before the last refresh, so no later tick can overwrite the final status;
    // that refresh brings in what came since the last tick.
    m_refreshTimer->stop();
    refreshFromRun();
    TimerTotalUrls->stop();
    TimerTotalUrlsTimer();
    setRunState(RunState::Idle);
    BitBtn1->setEnabled(true);
    BitBtn2->setEnabled(true);
    // Must follow refreshFromRun, which writes the activity into this same panel.
    StatusPanels[2]->clear();
    // What was cut stays said once the run is over.
    QStringList cutPages;
    {
        QMutexLocker lock(&m_listsLock);
        cutPages = m_crawlHost->cutPages();
    }
    // With three pages cut, the panel shows the count 3 and the first entry. constFirst needs a
    // list that is not empty, hence the test.
    if (!cutPages.isEmpty())
        StatusPanels[2]->setText(QStringLiteral("Pages cut at the size limit: %1 (%2)")
                                     .arg(cutPages.size())
                                     .arg(cutPages.constFirst()));
    setRunRowsEnabled(true);
    setBusyCursor(false);
}

void TAppForm::MyCollectorThreadTerminate(TCollector *collector) {
    threadEnded(collector, collector->failureMessage());
}

// The thread leaves m_workers first, because finishPendingClose goes by isRunning.
void TAppForm::threadEnded(QThread *thread, const QString &failure) {
    m_workers.removeOne(thread);
    // Deleted later, not at once, since this runs inside a handler of the thread's own finished
    // signal.
    thread->deleteLater();
    updateCrawlActions();
    if (!failure.isEmpty() && ShowErrors1->isChecked())
        ShowMessage(this, QMessageBox::Critical, QStringLiteral("ERROR"), failure);
    finishPendingClose();
}

// A press while downloading only asks for a stop, and the button stays off until IslemTamam.
void TAppForm::BitBtn2Click() {
    if (m_runState == RunState::Downloading) {
        BitBtn2->setEnabled(false);
        setRunState(RunState::DownloadStopping);
        m_state.stopRequested.set();
        return;
    }
    BitBtn1->setEnabled(false);
    setRunState(RunState::Downloading);
    m_state.stopRequested.clear();
    m_downloadHost->beginRun();
    // An empty list still shows an empty bar; a range of 0 to 0 would animate as busy.
    ProgressBar1->setRange(0, qMax(1, int(m_state.fileList.size()))); // no crawl runs now
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    setBusyCursor(true);

    auto *downloader = new TDownloader(m_state, *m_downloadHost, this);
    downloader->setConnections(SpinConnections->limitedValue());
    m_workers.append(downloader);
    connect(downloader, &QThread::finished, this,
            [this, downloader] { MyDownloaderThreadTerminate(downloader); });
    downloader->start();
}

// Puts the window back to idle after a download. The progress bar stays visible until the next
// crawl start hides it.
void TAppForm::IslemTamam() {
    QApplication::beep();
    setBusyCursor(false);
    StatusPanels[2]->clear();
    BitBtn1->setEnabled(true);
    BitBtn2->setEnabled(true);
    setRunState(RunState::Idle);
}

void TAppForm::MyDownloaderThreadTerminate(TDownloader *downloader) {
    threadEnded(downloader, downloader->failureMessage());
}

// May run twice for one close: refused while a thread is left, then again through
// finishPendingClose once the last has ended.
void TAppForm::closeEvent(QCloseEvent *event) {
    // A run still going needs the window until it has noticed the stop; the window closes
    // when its thread has ended, so nothing is left half-written.
    if (isRunning()) {
        m_state.stopRequested.set();
        if (m_runState == RunState::Crawling)
            setRunState(RunState::CrawlStopping);
        BitBtn1->setEnabled(false);
        BitBtn2->setEnabled(false);
        m_closePending = true;
        event->ignore();
        return;
    }
    saveWindowLayout();
    // Comes after saveWindowLayout, so anything that call puts into the settings file is deleted
    // with it.
    if (m_resetPending) {
        // The run that kept the window open may have stored a setting meanwhile.
        m_settings->deleteFile();
        // Without a restart function set, the window just closes.
        if (restartProcess)
            restartProcess();
    }
    QMainWindow::closeEvent(event);
}

// Called as each thread ends; with several left, only the last one lets the close through.
void TAppForm::finishPendingClose() {
    if (m_closePending && !isRunning()) {
        m_closePending = false;
        // Posted to the event loop, so the handler that called this returns before the window
        // closes.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

} // namespace pellucor
