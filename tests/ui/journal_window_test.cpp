// The crawl journal through the window: Stop, close, start again and Continue; the question
// after a crash; Reopen Last Crawl after a restart; Save Crawl while the crawl runs and Open
// Crawl elsewhere; a journal that fails never costs the lists.
#include "core/journal/journal_store.h"
#include "core/journal/last_crawl.h"
#include "core/journal/sqlite_database.h"
#include "core/text/list_file.h"
#include "modal_answerer.h"
#include "scripted_file_chooser.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "support/varied_site.h"
#include "ui/main/file_list_model.h"
#include "ui/main/line_text_edit.h"
#include "ui_test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <gtest/gtest.h>

using namespace pellucor;
using namespace pellucor::test;

namespace {

struct Lists {
    QStringList urls;
    QStringList files;
    QList<bool> checks;
};

Lists ListsOf(TAppForm &form) {
    Lists lists{form.state().urlList.entries(), form.state().fileList.urls(), {}};
    for (qsizetype i = 0; i < form.state().fileList.size(); ++i)
        lists.checks.append(form.state().fileList.isChecked(i));
    return lists;
}

class JournalWindowTest : public ::testing::Test {
protected:
    std::unique_ptr<TAppForm> openForm(const QTemporaryDir &in) {
        auto window = std::make_unique<TAppForm>(TestStartUpPaths(in));
        window->show();
        return window;
    }
    QString journalIn(const QTemporaryDir &in) const {
        return in.filePath(QStringLiteral("program/") + LastCrawl::FileName());
    }
    static void start(TAppForm &form, const VariedSite &site) {
        form.Memo1->setPlainText(site.startUrl() + QStringLiteral("\n") + site.bigPage());
        form.Edit6->setText(QString(VariedSite::kExtensions));
        form.BitBtn1->click();
    }
    static bool waitForIdle(TAppForm &form, int timeoutMs = 60000) {
        return WaitFor(
            [&] { return !form.isRunning() && form.BitBtn1->text() == QLatin1String("Start"); },
            timeoutMs);
    }
    // The lists of a crawl nobody interrupted, through a window of its own.
    Lists uninterrupted(const VariedSite &site) {
        QTemporaryDir own;
        auto form = openForm(own);
        start(*form, site);
        EXPECT_TRUE(waitForIdle(*form));
        return ListsOf(*form);
    }

    QTemporaryDir dir;
};

} // namespace

// Stop, close the window, start the program again, File > Continue Crawl: the crawl goes on
// with its own options (whatever the boxes say now) to the lists of a crawl never stopped.
TEST_F(JournalWindowTest, StopCloseStartContinue) {
    VariedSite site(30);
    const Lists reference = uninterrupted(site);
    ASSERT_GT(reference.urls.size(), 100);

    qsizetype stoppedAt = 0;
    {
        auto form = openForm(dir);
        EXPECT_FALSE(form->ContinueCrawl1->isEnabled());
        EXPECT_FALSE(form->ReopenLastCrawl1->isEnabled());
        start(*form, site);
        ASSERT_TRUE(WaitFor([&] { return form->state().urlList.size() > 40; }));
        EXPECT_FALSE(form->ContinueCrawl1->isEnabled()); // not while it runs
        form->BitBtn1->click();                          // STOP
        ASSERT_TRUE(waitForIdle(*form));
        stoppedAt = form->state().urlList.size();
        EXPECT_LT(stoppedAt, reference.urls.size());
        EXPECT_TRUE(form->ContinueCrawl1->isEnabled());
        EXPECT_TRUE(form->SaveCrawl1->isEnabled());
    } // closed

    auto form = openForm(dir);
    QTest::qWait(100);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // a stopped crawl is not asked about
    EXPECT_EQ(form->StatusPanels[2]->text(),
              QStringLiteral("The last crawl was stopped: File > Continue Crawl goes on with it."));
    EXPECT_TRUE(form->ContinueCrawl1->isEnabled());
    EXPECT_TRUE(form->ReopenLastCrawl1->isEnabled());
    EXPECT_TRUE(form->state().urlList.isEmpty());
    // The boxes now hold something else.
    form->Edit6->setText(QStringLiteral("exe"));
    form->RadioButton3->setChecked(true);
    form->Memo1->setPlainText(QStringLiteral("http://elsewhere.test/"));

    form->ContinueCrawl1->trigger();
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("STOP"));
    EXPECT_FALSE(form->ContinueCrawl1->isEnabled());
    EXPECT_EQ(form->Edit6->text(), QString(VariedSite::kExtensions));
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_EQ(form->Memo1->toPlainText(), site.startUrl() + QStringLiteral("\n") + site.bigPage());
    ASSERT_TRUE(waitForIdle(*form));
    const Lists continued = ListsOf(*form);
    EXPECT_EQ(continued.urls, reference.urls);
    EXPECT_EQ(continued.files, reference.files);
    EXPECT_FALSE(form->ContinueCrawl1->isEnabled()); // finished
    EXPECT_EQ(form->StatusPanels[0]->text(),
              QStringLiteral("Total URLs: %1").arg(reference.urls.size()));
}

// After a crash (a run killed while it crawled) the next start asks; Continue goes on to the
// uninterrupted lists, Discard lets the crawl go.
TEST_F(JournalWindowTest, AfterACrashTheNextStartOffersTheCrawl) {
    VariedSite site(30);
    const QString journal = journalIn(dir);
    QDir().mkpath(dir.filePath(QStringLiteral("program")));
    // The reference and the crash by the command line, whose journal the window reads alike.
    const QString urls = dir.filePath(QStringLiteral("urls.txt")),
                  files = dir.filePath(QStringLiteral("files.txt"));
    QProcess reference;
    reference.start(QStringLiteral(PELLUCOR_CLI_PATH),
                    {QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                     QString(VariedSite::kExtensions), QStringLiteral("--url-list"), urls,
                     QStringLiteral("--file-list"), files, site.startUrl(), site.bigPage()});
    ASSERT_TRUE(reference.waitForFinished(60000));
    ASSERT_EQ(reference.exitCode(), 0) << reference.readAllStandardError().toStdString();

    auto crash = [&] {
        QProcess crawl;
        crawl.start(QStringLiteral(PELLUCOR_CLI_PATH),
                    {QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                     QString(VariedSite::kExtensions), QStringLiteral("--journal"), journal,
                     site.startUrl(), site.bigPage()});
        EXPECT_TRUE(crawl.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        CrawlRecord seen;
        while (waited.elapsed() < 60000) {
            try {
                auto store = JournalStore::Open(journal, false);
                if (store->holdsCrawl() && (seen = store->read()).urls.size() >= 30)
                    break;
            } catch (const JournalError &) {
            }
            QThread::msleep(5);
        }
        ::kill(pid_t(crawl.processId()), SIGKILL);
        crawl.waitForFinished(10000);
        return JournalStore::Open(journal, false)->read(); // what the kill left
    };

    const CrawlRecord left = crash();
    ASSERT_EQ(left.run.end, CrawlEnd::Running);
    QString asked;
    {
        ModalAnswerer answer([&](QWidget *box) {
            asked = MessageBoxText(box);
            ClickButton(box, QStringLiteral("Discard"));
        });
        auto form = openForm(dir);
        ASSERT_TRUE(WaitFor([&] { return answer.answered(); }));
        EXPECT_EQ(asked, QStringLiteral("Confirmation: Continue the interrupted crawl of %1 (%2 "
                                        "URLs, %3 files)?")
                             .arg(site.startUrl())
                             .arg(left.urls.size())
                             .arg(left.files.size()));
        EXPECT_FALSE(QFileInfo::exists(journal));
        EXPECT_FALSE(form->ContinueCrawl1->isEnabled());
        EXPECT_FALSE(form->ReopenLastCrawl1->isEnabled());
    }

    crash();
    ModalAnswerer answer([&](QWidget *box) { ClickButton(box, QStringLiteral("Continue")); });
    auto form = openForm(dir);
    ASSERT_TRUE(WaitFor([&] { return answer.answered(); }));
    ASSERT_TRUE(waitForIdle(*form));
    EXPECT_EQ(EncodeListFile(form->state().urlList.entries()), ReadFile(urls));
    EXPECT_EQ(EncodeListFile(form->state().fileList.urls()), ReadFile(files));
}

// A finished crawl is the last crawl until the next Start: after a restart Reopen Last Crawl
// shows its lists again, with the user's deletions, check marks and what Check Sizes learnt.
TEST_F(JournalWindowTest, ReopenLastCrawlShowsTheListsAsTheyWereLeft) {
    VariedSite site(0);
    Lists left;
    QStringList types;
    {
        auto form = openForm(dir);
        start(*form, site);
        ASSERT_TRUE(waitForIdle(*form));
        FileListModel &model = *form->fileListModel();
        model.setChecked(0, false);
        model.removeRowsAt({1, 3});
        model.setChecked(5, false);
        form->CheckSizes1->trigger(); // the files are not there: each answer is an error
        ASSERT_TRUE(WaitFor([&] { return !form->isRunning(); }));
        left = ListsOf(*form);
        for (int row = 0; row < model.rowCount(); ++row)
            types.append(model.data(model.index(row, FileListModel::TypeColumn), Qt::DisplayRole)
                             .toString());
        // Only the checked files were asked about.
        EXPECT_EQ(types.at(0), QString());
        EXPECT_TRUE(types.at(1).startsWith(QStringLiteral("error: "))) << types.at(1).toStdString();
        EXPECT_FALSE(form->ContinueCrawl1->isEnabled());
        EXPECT_FALSE(form->ReopenLastCrawl1->isEnabled()); // its lists are the ones shown
    }

    auto form = openForm(dir);
    EXPECT_FALSE(form->ContinueCrawl1->isEnabled());
    ASSERT_TRUE(form->ReopenLastCrawl1->isEnabled());
    form->ReopenLastCrawl1->trigger();
    const Lists reopened = ListsOf(*form);
    EXPECT_EQ(reopened.urls, left.urls);
    EXPECT_EQ(reopened.files, left.files);
    EXPECT_EQ(reopened.checks, left.checks);
    FileListModel &model = *form->fileListModel();
    QStringList reopenedTypes;
    for (int row = 0; row < model.rowCount(); ++row)
        reopenedTypes.append(
            model.data(model.index(row, FileListModel::TypeColumn), Qt::DisplayRole).toString());
    EXPECT_EQ(reopenedTypes, types);
    EXPECT_TRUE(form->BitBtn2->isEnabled()); // ready to download
    EXPECT_FALSE(form->ReopenLastCrawl1->isEnabled());

    // A new Start lets the last crawl go.
    form->Memo1->setPlainText(site.startUrl());
    form->CheckBoxRecursive->setChecked(false);
    form->BitBtn1->click();
    ASSERT_TRUE(waitForIdle(*form));
    EXPECT_EQ(form->state().urlList.entries(), QStringList{site.startUrl()});
    // Written by the journal's own thread a moment later.
    EXPECT_TRUE(WaitFor([&] {
        try {
            return JournalStore::Open(journalIn(dir), false)->read().urls ==
                   QStringList{site.startUrl()};
        } catch (const JournalError &) {
            return false;
        }
    }));
}

// Save Crawl while the crawl runs gives one consistent file; opened in another data folder it
// becomes that window's last crawl and continues to the uninterrupted lists.
TEST_F(JournalWindowTest, SavedWhileRunningOpenedElsewhereAndContinued) {
    VariedSite site(30);
    const Lists reference = uninterrupted(site);
    const QString saved = dir.filePath(QStringLiteral("saved.crawl"));
    {
        auto form = openForm(dir);
        auto chooser = std::make_unique<ScriptedFileChooser>();
        chooser->names = {saved};
        form->setFileChooser(std::move(chooser));
        start(*form, site);
        ASSERT_TRUE(WaitFor([&] { return form->state().urlList.size() > 30; }));
        form->SaveCrawl1->trigger();
        EXPECT_TRUE(form->isRunning());
        form->BitBtn1->click();
        ASSERT_TRUE(waitForIdle(*form));
    }
    const QByteArray savedBytes = ReadFile(saved);
    const CrawlRecord copy = JournalStore::Open(saved, false)->read();
    EXPECT_EQ(copy.run.end, CrawlEnd::Running); // saved mid-crawl
    EXPECT_GT(copy.urls.size(), 30);
    EXPECT_FALSE(QFileInfo::exists(saved + QStringLiteral("-wal")));

    QTemporaryDir elsewhere;
    auto form = openForm(elsewhere);
    auto chooser = std::make_unique<ScriptedFileChooser>();
    chooser->names = {dir.filePath(QStringLiteral("notes.txt")), saved};
    form->setFileChooser(std::move(chooser));
    WriteFile(dir.filePath(QStringLiteral("notes.txt")), "not a crawl");
    QString refused;
    {
        ModalAnswerer answer([&](QWidget *box) {
            refused = MessageBoxText(box);
            ClickButton(box, QStringLiteral("OK"));
        });
        form->OpenCrawl1->trigger();
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(refused.endsWith(QStringLiteral("\"%1\" is not a crawl saved by Pellucor.")
                                     .arg(dir.filePath(QStringLiteral("notes.txt")))))
        << refused.toStdString();
    EXPECT_TRUE(form->state().urlList.isEmpty());

    form->OpenCrawl1->trigger();
    EXPECT_EQ(form->state().urlList.entries(), copy.urls);
    EXPECT_EQ(form->state().fileList.urls().size(), copy.files.size());
    ASSERT_TRUE(form->ContinueCrawl1->isEnabled());
    form->ContinueCrawl1->trigger();
    ASSERT_TRUE(waitForIdle(*form));
    EXPECT_EQ(ListsOf(*form).urls, reference.urls);
    EXPECT_EQ(ListsOf(*form).files, reference.files);
    EXPECT_EQ(ReadFile(saved), savedBytes); // opening copies it, never writes it
}

// A journal that cannot be kept, or read, costs the window its journal only: the crawl runs to
// its end and the status bar says what happened. A second window leaves the first's alone.
TEST_F(JournalWindowTest, AFailingJournalNeverCostsTheLists) {
    VariedSite site(0);
    const Lists reference = uninterrupted(site);
    const QString journal = journalIn(dir);
    QDir().mkpath(journal); // a folder where the journal goes
    {
        auto form = openForm(dir);
        start(*form, site);
        ASSERT_TRUE(waitForIdle(*form));
        EXPECT_EQ(ListsOf(*form).urls, reference.urls);
        EXPECT_EQ(ListsOf(*form).files, reference.files);
        EXPECT_TRUE(form->JournalNotice->isVisible());
        EXPECT_TRUE(form->JournalNotice->text().startsWith(
            QStringLiteral("The crawl journal \"%1\" cannot be used").arg(journal)))
            << form->JournalNotice->text().toStdString();
        EXPECT_TRUE(form->JournalNotice->text().endsWith(
            QStringLiteral("The crawl goes on without its journal.")));
        EXPECT_FALSE(form->SaveCrawl1->isEnabled());
    }
    QDir(journal).removeRecursively();

    // Damaged: said at start-up, then replaced by the next Start.
    WriteFile(journal, QByteArray(8192, 'x'));
    auto form = openForm(dir);
    EXPECT_TRUE(form->JournalNotice->isVisible());
    EXPECT_EQ(form->JournalNotice->text(),
              QStringLiteral("The last crawl cannot be read: \"%1\" is not a crawl saved by "
                             "Pellucor.")
                  .arg(journal));
    EXPECT_FALSE(form->ReopenLastCrawl1->isEnabled());

    // A second window on the same data folder crawls without a journal.
    auto second = openForm(dir);
    form->Memo1->setPlainText(site.startUrl());
    form->CheckBoxRecursive->setChecked(false);
    second->Memo1->setPlainText(site.startUrl());
    second->CheckBoxRecursive->setChecked(false);
    form->BitBtn1->click();
    second->BitBtn1->click();
    ASSERT_TRUE(waitForIdle(*form));
    ASSERT_TRUE(waitForIdle(*second));
    EXPECT_FALSE(form->JournalNotice->isVisible());
    EXPECT_TRUE(WaitFor([&] {
        try {
            return JournalStore::Open(journal, false)->read().urls == QStringList{site.startUrl()};
        } catch (const JournalError &) {
            return false;
        }
    }));
    EXPECT_EQ(second->JournalNotice->text(),
              QStringLiteral("Another Pellucor window keeps the crawl journal: this crawl is not "
                             "kept."));
    EXPECT_EQ(second->state().urlList.entries(), QStringList{site.startUrl()});
}
