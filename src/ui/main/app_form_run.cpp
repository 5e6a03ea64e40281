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
#include "ui/main/message_box.h"
#include "ui/main/spin_edit.h"
#include "ui/main/url_list_model.h"
#include "ui/main/window_crawl_host.h"
#include "ui/main/window_download_host.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTextCursor>
#include <QTimer>

#include <utility>

namespace pellucor {
namespace {

const QString kStart = QStringLiteral("Start");
const QString kStop = QStringLiteral("STOP");
const QString kStopping = QStringLiteral("Stopping");
const QString kDownload = QStringLiteral("Download");

} // namespace

bool TAppForm::isRunning() const {
    return !m_workers.isEmpty();
}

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
    for (QWidget *row : {Panel4, Panel7, Panel5, Panel9, Panel6})
        row->setEnabled(enabled);
}

void TAppForm::BitBtn1Click() {
    const QString caption = BitBtn1->text();
    if (caption == kStop) {
        m_state.stopRequested.set();
        setRunCaption(BitBtn1, kStopping);
        BitBtn1->setEnabled(false);
        BitBtn2->setEnabled(false);
        return;
    }
    if (caption != kStart)
        return;

    const StartText start = CheckStartText(Memo1->toPlainText());
    if (start.empty()) {
        ShowMessage(this, QMessageBox::Warning, QStringLiteral("Warning"), start.warning);
        Memo1->setFocus();
        return;
    }
    if (!start.prefix.isEmpty()) {
        // Only the first line gets the scheme; the change is stored like any edit.
        QTextCursor cursor(Memo1->document());
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(start.prefix);
    }

    m_urlModel->setItemCount(0);
    m_state.urlList.clear();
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

    CrawlOptions options = m_state.crawlOptions;
    options.IgnoreExtensions = TrimControl(Edit2->text());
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
    m_cutPages.clear();
    m_state.crawlOptions = options;
    beginJournal();
    startCollector(false);
}

void TAppForm::startCollector(bool continuing) {
    setRunCaption(BitBtn1, kStop);
    setRunRowsEnabled(false);
    m_state.stopRequested.clear();
    setBusyCursor(true);

    auto *collector = new TCollector(m_state, *m_crawlHost, this);
    // Decisions are recorded while their list is shown.
    const bool recording = DecisionsDock->isVisible();
    Decisions->startRun(recording);
    collector->setRecordDecisions(recording);
    collector->setContinuing(continuing);
    m_workers.append(collector);
    connect(collector, &QThread::finished, this,
            [this, collector] { MyCollectorThreadTerminate(collector); });
    collector->start();
    updateCrawlActions();
}

void TAppForm::TimerTotalUrlsTimer() {
    StatusPanels[0]->setText(
        QStringLiteral("Total URLs: %1").arg(FormatCount(m_state.urlList.size())));
}

void TAppForm::EndOfRun() {
    if (m_recorder)
        m_recorder->capture(m_state); // how the crawl ended, whatever the interval
    TimerTotalUrls->stop();
    TimerTotalUrlsTimer();
    setRunCaption(BitBtn1, kStart);
    BitBtn1->setEnabled(true);
    BitBtn2->setEnabled(true);
    StatusPanels[2]->clear();
    // What was cut stays said once the run is over.
    if (!m_cutPages.isEmpty())
        StatusPanels[2]->setText(QStringLiteral("Pages cut at the size limit: %1 (%2)")
                                     .arg(m_cutPages.size())
                                     .arg(m_cutPages.constFirst()));
    setRunRowsEnabled(true);
    setBusyCursor(false);
}

void TAppForm::notePageCut(const QString &url, qint64 limit) {
    m_cutPages.append(url);
    setActivity(QStringLiteral("Cut at %1 bytes and scanned as far as it got: %2").arg(limit).arg(url));
}

void TAppForm::MyCollectorThreadTerminate(TCollector *collector) {
    threadEnded(collector, collector->failureMessage());
}

void TAppForm::threadEnded(QThread *thread, const QString &failure) {
    m_workers.removeOne(thread);
    thread->deleteLater();
    updateCrawlActions();
    if (!failure.isEmpty() && ShowErrors1->isChecked())
        ShowMessage(this, QMessageBox::Critical, QStringLiteral("ERROR"), failure);
    finishPendingClose();
}

void TAppForm::BitBtn2Click() {
    if (BitBtn2->text() == kStop) {
        BitBtn2->setEnabled(false);
        setRunCaption(BitBtn2, kStopping);
        m_state.stopRequested.set();
        return;
    }
    BitBtn1->setEnabled(false);
    setRunCaption(BitBtn2, kStop);
    m_state.stopRequested.clear();
    m_downloadHost->beginRun();
    // An empty list still shows an empty bar; a range of 0 to 0 would animate as busy.
    ProgressBar1->setRange(0, qMax(1, int(m_state.fileList.size())));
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

void TAppForm::IslemTamam() {
    QApplication::beep();
    setBusyCursor(false);
    StatusPanels[2]->clear();
    BitBtn1->setEnabled(true);
    BitBtn2->setEnabled(true);
    setRunCaption(BitBtn2, kDownload);
}

void TAppForm::MyDownloaderThreadTerminate(TDownloader *downloader) {
    threadEnded(downloader, downloader->failureMessage());
}

void TAppForm::closeEvent(QCloseEvent *event) {
    // A run still going needs the window until it has noticed the stop; the window closes
    // when its thread has ended, so nothing is left half-written.
    if (isRunning()) {
        m_state.stopRequested.set();
        if (BitBtn1->text() == kStop)
            setRunCaption(BitBtn1, kStopping);
        BitBtn1->setEnabled(false);
        BitBtn2->setEnabled(false);
        m_closePending = true;
        event->ignore();
        return;
    }
    saveWindowLayout();
    if (m_resetPending) {
        // The run that kept the window open may have stored a setting meanwhile.
        m_settings->deleteFile();
        if (restartProcess)
            restartProcess();
    }
    QMainWindow::closeEvent(event);
}

void TAppForm::finishPendingClose() {
    if (m_closePending && !isRunning()) {
        m_closePending = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

} // namespace pellucor
