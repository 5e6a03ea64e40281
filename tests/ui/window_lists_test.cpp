// The main window at the pace of its crawl and with long lists: a crawl that never waits for the
// window's thread, the controls it reads as it goes, list commands over any selection in one
// signal, and a layout that leaves the lists their room.
#include "modal_answerer.h"
#include "support/fixture_site.h"
#include "support/qt_printers.h"
#include "support/test_server.h"
#include "ui/main/app_form.h"
#include "ui/main/decisions_panel.h"
#include "ui/main/file_list_model.h"
#include "ui/main/line_text_edit.h"
#include "ui/main/spin_edit.h"
#include "ui_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace pellucor;
using namespace pellucor::test;

namespace {

// Opens a window for each test on a directory of its own. A crawl fills the lists in the window's
// state from another thread while the views follow on the window's thread, so tests compare the
// state, the models and the signals between them.
class WindowListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<TAppForm>(TestStartUpPaths(dir));
        form->show();
    }

    // Returns once the crawl has been started; follow it with waitForIdle() or watch urlList().
    void startCrawl(const QString &startUrls) {
        form->Memo1->setPlainText(startUrls);
        form->Edit6->setText(QStringLiteral("pdf zip"));
        form->BitBtn1->click();
    }
    // The caption must be back as well as the running flag cleared, so the window has finished its
    // own part of the end too.
    bool waitForIdle() {
        return WaitFor([this] {
            return !form->isRunning() && form->BitBtn1->text() == QLatin1String("Start");
        });
    }
    // Holds the lock while the entries are taken, because the crawl may be adding to the list at
    // that moment.
    QStringList urlList() {
        QMutexLocker lock(&form->listsLock());
        return form->state().urlList.entries();
    }
    // Each address carries its row number, so a test can work out which ones should remain after a
    // removal.
    void fillFileList(int count) {
        for (int i = 0; i < count; ++i)
            form->state().fileList.append(QStringLiteral("http://x.test/f%1.pdf").arg(i));
        form->fileListModel()->syncAppended(form->state().fileList.size());
    }
    void selectRows(const QList<int> &rows) {
        // One range per run of rows, as a user's shift-click makes it.
        QItemSelection selection;
        QAbstractItemModel *model = form->CheckListBox1->model();
        // For rows 0, 1, 2, 47, 48, 49 this makes two ranges, 0 to 2 and 47 to 49, with i going
        // from 0 to 3 to 6. Rows must come in ascending order for neighbours to be joined.
        for (qsizetype i = 0; i < rows.size();) {
            qsizetype last = i;
            while (last + 1 < rows.size() && rows.at(last + 1) == rows.at(last) + 1)
                ++last;
            selection.select(model->index(rows.at(i), 0), model->index(rows.at(last), 0));
            i = last + 1;
        }
        // Replaces any earlier selection, so an empty list of rows simply clears it.
        form->CheckListBox1->selectionModel()->select(
            selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QTemporaryDir dir;
    OpenedUrls opened;
    std::unique_ptr<TAppForm> form;
};

} // namespace

// Keeps the window's thread from handling events and watches the list of URLs grow all the same,
// then lets events run and checks that the views catch up.
TEST_F(WindowListsTest, TheCrawlGoesOnWhileTheWindowsThreadIsBusy) {
    FixtureSite site;
    startCrawl(site.site(QStringLiteral("/")));
    // The window's thread handles no event from here on: a crawl that waited for it at each
    // step would stand still.
    const QDeadlineTimer deadline(30000);
    // Sleeping runs no event loop. The deadline ends the loop if the crawl does stand still, and
    // the check below then fails instead of hanging.
    while (urlList().size() < 8 && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_EQ(urlList().size(), 8);
    EXPECT_EQ(form->ListView1->model()->rowCount(), 0); // shown only when the window looks

    // From here events are handled again, and the views take over all that was found meanwhile.
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(form->ListView1->model()->rowCount(), 8);
    EXPECT_EQ(form->CheckListBox1->model()->rowCount(), 6);
    EXPECT_EQ(form->StatusPanels[0]->text(), QStringLiteral("Total URLs: 8"));
    EXPECT_EQ(form->StatusPanels[1]->text(), QStringLiteral("Total Files: 6"));
}

// Offers one link to another host before the scope is widened and one after it. The second is
// followed, and the first is not picked up later.
TEST_F(WindowListsTest, AScopeChosenDuringACrawlDecidesTheLinksOfferedAfterIt) {
    TestServer server;
    // The same server under another host name, so these links lie outside the scope the crawl
    // starts with.
    const QString early = server.localhostUrl(QStringLiteral("/early.html"));
    const QString late = server.localhostUrl(QStringLiteral("/late.html"));
    server.page(QStringLiteral("/"),
                QStringLiteral("<a href=\"slow.html\">s</a> <a href=\"%1\">e</a>").arg(early));
    // Answered a while after it is asked for, so the scope can change meanwhile.
    server.delayed(QStringLiteral("/slow.html"), 1500,
                   QStringLiteral("<a href=\"%1\">l</a>").arg(late).toUtf8());
    server.page(QStringLiteral("/early.html"), QStringLiteral("early"));
    server.page(QStringLiteral("/late.html"), QStringLiteral("late"));
    startCrawl(server.url(QStringLiteral("/")));
    // Two entries, the start page and slow.html, mean that the start page's links have been
    // judged; early.html was turned down under the old scope.
    ASSERT_TRUE(WaitFor([this] { return urlList().size() >= 2; })); // "/" was scanned
    form->RadioButton3->click(); // All Domain Names, while slow.html is on its way
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(urlList(), QStringList({server.url(QStringLiteral("/")),
                                      server.url(QStringLiteral("/slow.html")), late}));
}

// Deletes selections of different shapes and counts the signals of the model, then checks that the
// list, its lookup by address and its failure marks agree.
TEST_F(WindowListsTest, DeleteRemovesAnySelectionWithOneSignalPerRunOrOneReset) {
    // A few runs of rows: a removal each. Many runs, or most of the list: one reset.
    struct Case {
        const char *what;
        int entries;
        QList<int> selected;
        int removals; // ranged removals signalled
        int resets;
    };
    // Rows 0, 2, 4 and so on to 198: a hundred runs of a single row.
    QList<int> everyOther;
    for (int row = 0; row < 200; row += 2)
        everyOther.append(row);
    QList<int> all;
    for (int row = 0; row < 30000; ++row)
        all.append(row);
    // Both reasons for a reset appear. Rows 0 to 26 form a single run but are 27 of 50, more than
    // half; every other row of 200 is just half, but in a hundred runs. Six rows of 50 in two runs
    // give two removals.
    const Case cases[] = {
        {"all of 30,000", 30000, all, 0, 1},
        {"two runs", 50, {0, 1, 2, 47, 48, 49}, 2, 0},
        {"most in one run",
         50,
         {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
          14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26},
         0,
         1},
        {"a hundred runs", 200, everyOther, 0, 1},
        {"none", 10, {}, 0, 0},
    };
    for (const Case &c : cases) {
        form->fileListModel()->clear();
        fillFileList(c.entries);
        // Marks row 0 as failed, so each case also shows what becomes of the mark.
        form->fileListModel()->setError(QStringLiteral("http://x.test/f0.pdf"),
                                        QStringLiteral("gone"));
        selectRows(c.selected);
        // The spies come after the filling and selecting, so they count the signals of the
        // deletion alone.
        QSignalSpy removed(form->fileListModel(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(form->fileListModel(), &QAbstractItemModel::modelReset);
        form->Delete1->trigger();

        EXPECT_EQ(removed.size(), c.removals) << c.what;
        EXPECT_EQ(reset.size(), c.resets) << c.what;
        const QSet<int> selected(c.selected.cbegin(), c.selected.cend());
        QStringList expected;
        for (int row = 0; row < c.entries; ++row) {
            if (!selected.contains(row))
                expected.append(QStringLiteral("http://x.test/f%1.pdf").arg(row));
        }
        const FileList &files = form->state().fileList;
        EXPECT_EQ(files.urls(), expected) << c.what;
        EXPECT_EQ(form->CheckListBox1->model()->rowCount(), expected.size()) << c.what;
        // Looks up rows at the start, in the middle and at the ends of the lists by address, since
        // contains() must agree with urls() after a removal. Rows beyond a shorter list are
        // skipped.
        for (const int row : {0, 1, 47, 49, 199}) {
            const QString url = QStringLiteral("http://x.test/f%1.pdf").arg(row);
            if (row < c.entries) {
                EXPECT_EQ(files.contains(url), expected.contains(url)) << c.what << " " << row;
            }
        }
        // The failure mark went with its entry: the address listed again carries none.
        EXPECT_EQ(form->fileListModel()->hasError(0), !selected.contains(0)) << c.what;
        // Lists the deleted address again at the end. A mark kept under the address would come
        // back with it.
        if (selected.contains(0)) {
            form->state().fileList.append(QStringLiteral("http://x.test/f0.pdf"));
            form->fileListModel()->syncAppended(form->state().fileList.size());
            // files refers to the live list, so its size already includes the entry just added,
            // and size - 1 is that entry's row.
            EXPECT_FALSE(form->fileListModel()->hasError(int(files.size() - 1))) << c.what;
        }
    }
}

// A signal for each row would mean 30,000 of them here; the whole change has to come as one.
TEST_F(WindowListsTest, CheckMarksOfALargeSelectionChangeWithOneSignal) {
    fillFileList(30000);
    form->SelectAll1->trigger();
    QSignalSpy changed(form->fileListModel(), &QAbstractItemModel::dataChanged);
    form->UncheckSelected1->trigger();
    EXPECT_EQ(changed.size(), 1);
    selectRows({5, 7, 29999});
    form->CheckSelected1->trigger();
    // The spy keeps counting, so 2 means one more signal, even though rows 5, 7 and 29999 do not
    // touch.
    EXPECT_EQ(changed.size(), 2);
    int checked = 0;
    for (qsizetype row = 0; row < form->state().fileList.size(); ++row)
        checked += form->state().fileList.isChecked(row) ? 1 : 0;
    EXPECT_EQ(checked, 3);
    EXPECT_TRUE(form->state().fileList.isChecked(29999));
}

// Checks the size of a file that is not served, which puts a long error text into the type column,
// and makes sure that this column does not squeeze the addresses.
TEST_F(WindowListsTest, AfterCheckSizesTheFileColumnKeepsHalfTheListAndErrorsShowWhole) {
    TestServer server;
    const QString missing = server.url(QStringLiteral("/missing.pdf"));
    form->state().fileList.append(missing);
    form->fileListModel()->syncAppended(1);
    // No crawl has run in this test, so the group is shown by hand to give the list a real width
    // to measure.
    form->GroupBox2->show();
    form->CheckSizes1->trigger();
    ASSERT_TRUE(WaitFor([this] { return !form->isRunning(); }));
    QTreeView *list = form->CheckListBox1;
    ASSERT_FALSE(list->isColumnHidden(FileListModel::TypeColumn));
    // Doubling the column avoids rounding a half: a list 401 pixels wide needs a column of at
    // least 201.
    EXPECT_GE(list->columnWidth(FileListModel::UrlColumn) * 2, list->viewport()->width());
    const QModelIndex type = list->model()->index(0, FileListModel::TypeColumn);
    EXPECT_TRUE(type.data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("error: ")));
    // The tooltip repeats the cell's full text, so an error cut off by a narrow column can still
    // be read.
    EXPECT_EQ(type.data(Qt::ToolTipRole), type.data(Qt::DisplayRole));
    // Narrower or wider, the addresses keep their half.
    for (const int width : {500, 1200}) {
        form->resize(width, form->height());
        // The new size reaches the columns through events, which have to run before the widths are
        // read.
        QApplication::processEvents();
        EXPECT_GE(list->columnWidth(FileListModel::UrlColumn) * 2, list->viewport()->width())
            << width;
    }
}

// Opens the decisions list after a crawl and checks that both lists above still have room for
// eight rows.
TEST_F(WindowListsTest, TheDecisionsListOpensWithoutTakingTheListsRows) {
    FixtureSite site;
    startCrawl(site.site(QStringLiteral("/")));
    ASSERT_TRUE(waitForIdle());
    form->ViewDecisions1->trigger();
    ASSERT_TRUE(WaitFor([this] { return form->DecisionsDock->isVisible(); }));
    QApplication::processEvents();
    // The element type is spelled out so that both views can go through one loop as their common
    // base class.
    for (QAbstractItemView *list :
         std::initializer_list<QAbstractItemView *>{form->ListView1, form->CheckListBox1}) {
        // Gives -1 for a list without rows, so the check that follows also protects the division
        // below it.
        const int row = list->sizeHintForRow(0);
        ASSERT_GT(row, 0) << list->objectName().toStdString();
        // Whole-number division counts complete rows only: at 20 pixels a row, eight of them need
        // a height of 160.
        EXPECT_GE(list->viewport()->height() / row, 8) << list->objectName().toStdString();
    }
}
