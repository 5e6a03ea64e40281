// The crawl journal in the window: the last crawl kept in the data folder, offered again after
// a crash, continued after a Stop, reopened after a restart, saved and opened as a file.
#include "core/app/app_identity.h"
#include "core/journal/crawl_recorder.h"
#include "core/journal/journal_store.h"
#include "core/journal/last_crawl.h"
#include "core/text/format_count.h"
#include "ui/main/app_form.h"
#include "ui/main/decisions_panel.h"
#include "ui/main/digits_edit.h"
#include "ui/main/file_chooser.h"
#include "ui/main/file_list_model.h"
#include "ui/main/line_text_edit.h"
#include "ui/main/spin_edit.h"
#include "ui/main/url_list_model.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>

namespace pellucor {

void TAppForm::journalStep() {
    if (m_recorder)
        m_recorder->captureIfDue(m_state);
}

void TAppForm::openLastCrawl() {
    m_journalTimer = new QTimer(this);
    m_journalTimer->setInterval(1000);
    // The user's edits of the lists between the crawl's own steps, and after the crawl.
    connect(m_journalTimer, &QTimer::timeout, this, [this] {
        QMutexLocker lock(&m_listsLock); // a running crawl changes the lists on its own thread
        if (m_recorder)
            m_recorder->capture(m_state);
    });
    m_journalTimer->start();

    m_lastCrawl = std::make_unique<LastCrawl>(AppDataFolder());
    try {
        m_lastOutline = m_lastCrawl->outline();
    } catch (const JournalError &error) {
        // Left as it is: a journal of a later version stays for that version. The next Start
        // replaces it.
        showJournalProblem(
            QStringLiteral("The last crawl cannot be read: %1").arg(error.message()));
    }
    if (m_lastOutline && m_lastOutline->run.canContinue()) {
        if (m_lastOutline->run.end == CrawlEnd::Running)
            m_offerPending = true; // its process died while it ran
        else
            setActivity(QStringLiteral("The last crawl was stopped: File > Continue Crawl goes on "
                                       "with it."));
    }
    updateCrawlActions();
}

void TAppForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (m_offerPending) {
        m_offerPending = false;
        QTimer::singleShot(0, this, &TAppForm::offerInterruptedCrawl);
    }
}

void TAppForm::offerInterruptedCrawl() {
    if (!m_lastOutline || isRunning())
        return;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation"),
                    QStringLiteral("Continue the interrupted crawl of %1 (%2 URLs, %3 files)?")
                        .arg(FirstStartLine(m_lastOutline->run.startLines),
                             FormatCount(m_lastOutline->urls), FormatCount(m_lastOutline->files)),
                    QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    QPushButton *continueButton =
        box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
    QPushButton *discardButton =
        box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    box.setDefaultButton(continueButton);
    box.exec();
    if (box.clickedButton() == continueButton) {
        ContinueCrawl1Click();
    } else if (box.clickedButton() == discardButton) {
        m_lastCrawl->discard();
        m_lastOutline.reset();
        updateCrawlActions();
    }
    // Closed without an answer: the crawl waits under File > Continue Crawl.
}

void TAppForm::updateCrawlActions() {
    if (!ContinueCrawl1 || !m_lastCrawl)
        return;
    const bool idle = !isRunning();
    const bool held = m_lastCrawl->held();
    const CrawlRun *run = m_listsAreLastCrawl ? &m_state.run
                          : m_lastOutline     ? &m_lastOutline->run
                                              : nullptr;
    // A crawl stopped in this window goes on from the lists it shows, journal or not.
    ContinueCrawl1->setEnabled(idle && run && run->canContinue() && (m_listsAreLastCrawl || held));
    ReopenLastCrawl1->setEnabled(idle && held && !m_listsAreLastCrawl && m_lastOutline);
    OpenCrawl1->setEnabled(idle);
    SaveCrawl1->setEnabled(
        held && !m_journalBroken &&
        (m_listsAreLastCrawl ? m_recorder != nullptr : m_lastOutline.has_value()));
}

void TAppForm::showJournalProblem(const QString &message) {
    JournalNotice->setText(message);
    JournalNotice->setToolTip(message);
    JournalNotice->show();
}

void TAppForm::setRecorder(std::unique_ptr<CrawlRecorder> recorder) {
    m_recorder = std::move(recorder);
    m_journalBroken = false;
    if (!m_recorder)
        return;
    // A capture may fail on the crawl's thread, inside one of its steps: the window is told on
    // its own thread.
    m_recorder->setOnFailure([this](const QString &message) {
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                m_journalBroken = true;
                showJournalProblem(message +
                                   QStringLiteral(" The crawl goes on without its journal."));
                updateCrawlActions();
            },
            Qt::QueuedConnection);
    });
}

void TAppForm::beginJournal() {
    attachJournal(true);
}

void TAppForm::keepJournal() {
    attachJournal(false);
}

void TAppForm::attachJournal(bool fresh) {
    setRecorder(nullptr); // the last crawl's journal is closed before it is replaced
    JournalNotice->hide();
    m_listsAreLastCrawl = true;
    m_lastOutline.reset();
    if (fresh && !m_lastCrawl->held()) {
        showJournalProblem(QStringLiteral("Another Pellucor window keeps the crawl journal: this "
                                          "crawl is not kept."));
        return;
    }
    try {
        setRecorder(fresh ? m_lastCrawl->startNew(m_state) : m_lastCrawl->resume(m_state));
    } catch (const JournalError &error) {
        m_journalBroken = true;
        showJournalProblem(error.message() +
                           QStringLiteral(" The crawl goes on without its journal."));
    }
}

void TAppForm::showCrawl(const CrawlRecord &record) {
    m_urlModel->setItemCount(0);
    m_fileModel->clear();
    record.restoreInto(m_state);
    m_urlModel->setItemCount(m_state.urlList.size());
    m_fileModel->syncAppended(m_state.fileList.size());
    m_fileModel->setAllFacts(record.facts);
    showSizeColumns(!record.facts.isEmpty());
    if (!GroupBox2->isVisible()) {
        GroupBox2->show();
        applyFileListShare();
    }
    ProgressBar1->hide();
    TimerTotalUrlsTimer();
    StatusPanels[1]->setText(
        QStringLiteral("Total Files: %1").arg(FormatCount(m_state.fileList.size())));
    StatusPanels[2]->clear();
    BitBtn2->setEnabled(true);
}

void TAppForm::putCrawlOptions() {
    const CrawlOptions &options = m_state.crawlOptions;
    const CrawlRun &run = m_state.run;
    Memo1->setPlainText(run.startLines.join(QLatin1Char('\n')));
    Edit6->setText(options.FileExtensions);
    Edit2->setText(options.IgnoreExtensions);
    MemoIgnore->setPlainText(
        QString(run.ignoreUrlsText).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    CheckBoxRecursive->setChecked(run.recursive);
    setScopeMode(run.scope);
    SpinEdit2->setLimitedValue(run.fileLimit);
    SpinConnections->setLimitedValue(options.Connections);
    Edit3->setText(QString::number(options.ConnectionTimeout));
    Edit4->setText(QString::number(options.ResponseTimeout));
    ComboBox1->setCurrentText(options.Agent);
}

bool TAppForm::showLastCrawl() {
    CrawlRecord record;
    try {
        record = m_lastCrawl->read();
    } catch (const JournalError &error) {
        showException(error.message());
        return false;
    }
    showCrawl(record);
    keepJournal();
    return true;
}

void TAppForm::ContinueCrawl1Click() {
    if (isRunning() || (!m_listsAreLastCrawl && !showLastCrawl()))
        return;
    if (!m_state.run.canContinue()) {
        updateCrawlActions();
        return;
    }
    // The crawl reads the scope and the file limit from the window as it goes: the window
    // shows the crawl's own options, which it then goes on with. The journal keeps no request
    // options (cookies, sign-in, proxy, pace): the window's own hold, as for a Start.
    putCrawlOptions();
    if (!readRequestOptions(m_state.crawlOptions))
        return;
    TimerTotalUrls->start();
    ProgressBar1->hide();
    startCollector(true);
}

void TAppForm::ReopenLastCrawl1Click() {
    if (isRunning() || m_listsAreLastCrawl || !showLastCrawl())
        return;
    updateCrawlActions();
}

void TAppForm::OpenCrawl1Click() {
    if (isRunning())
        return;
    const QString path = m_fileChooser->openCrawl(this);
    if (path.isEmpty())
        return;
    CrawlRecord record;
    if (!m_lastCrawl->held()) {
        // Shown, not kept: another window keeps this data folder's journal.
        try {
            record = JournalStore::Open(path, false)->read();
        } catch (const JournalError &error) {
            showException(error.message());
            return;
        }
        showCrawl(record);
        setRecorder(nullptr);
        m_listsAreLastCrawl = true;
        updateCrawlActions();
        return;
    }
    // The journal is let go while the opened crawl takes its place; should the file not be
    // a crawl, the last crawl stays as it was.
    const bool keptBefore = m_recorder != nullptr;
    setRecorder(nullptr);
    try {
        record = m_lastCrawl->adopt(path);
    } catch (const JournalError &error) {
        if (keptBefore)
            keepJournal();
        showException(error.message());
        return;
    }
    showCrawl(record);
    keepJournal();
    updateCrawlActions();
}

void TAppForm::SaveCrawl1Click() {
    const QString path = m_fileChooser->saveCrawl(this);
    if (path.isEmpty())
        return;
    if (m_recorder) {
        // Everything up to now, also while the crawl runs.
        QMutexLocker lock(&m_listsLock);
        m_recorder->capture(m_state);
        m_recorder->flush();
    }
    guarded([&] { m_lastCrawl->saveCopy(path); });
}

} // namespace pellucor
