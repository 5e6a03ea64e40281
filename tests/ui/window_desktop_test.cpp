// The main window as a desktop user meets it: number boxes at the ends of their ranges, the
// progress and outcome of a download, keyboard shortcuts, dropped addresses and the layout
// kept between starts.
#include "core/text/format_count.h"
#include "modal_answerer.h"
#include "support/fixture_site.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "support/test_server.h"
#include "ui/main/app_form.h"
#include "ui/main/digits_edit.h"
#include "ui/main/download_progress_text.h"
#include "ui/main/file_list_model.h"
#include "ui/main/line_text_edit.h"
#include "ui/main/spin_edit.h"
#include "ui/main/start_urls_drop.h"
#include "ui/main/window_state.h"
#include "ui_test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <climits>
#include <gtest/gtest.h>
#include <httplib.h>

using namespace pellucor;
using namespace pellucor::test;

namespace {

// Answers every message box while it lives, writing down what each said.
class BoxCollector {
public:
    // Without an answer function, a box is accepted just as it stands. The timer starts here, so
    // the collector must exist before the code that opens a box runs.
    explicit BoxCollector(std::function<void(QMessageBox *)> answer = {})
        : m_answer(std::move(answer)) {
        // A modal box spins its own event loop inside the call that opened it, so the test gets no
        // control back until the box closes. A timer still fires in that inner loop and can reach
        // the box.
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The cast gives null when no modal widget is up or when it is another kind of dialog,
            // and both are left alone.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The mark sits on the box itself: a box still open at the next tick is not written
            // down twice, while a new box with the same text counts again.
            if (box == nullptr || box->property("seen").toBool())
                return;
            box->setProperty("seen", true);
            texts.append(box->text());
            if (m_answer)
                m_answer(box);
            // Accepting waits for the next turn of the event loop, after the answer function has
            // run. With the box as context, the call is dropped if the box is destroyed first.
            QTimer::singleShot(0, box, [box] { box->accept(); });
        });
        m_timer.start();
    }
    // One entry per box, in the order they came up, so the size is the number of boxes shown.
    QStringList texts;

private:
    std::function<void(QMessageBox *)> m_answer;
    // Declared after the members its handler uses and so destroyed before them: no tick can find
    // them gone.
    QTimer m_timer;
};

// Gives each test a window of its own on a temporary directory. Settings, saved files and the
// window's layout are looked for below that directory, so a test can check what reached the disk,
// or destroy the window and open another on the same directory to play a restart.
class WindowDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here leaves SetUp at once and the test body does not run, so no window is
        // opened on a directory that does not exist.
        ASSERT_TRUE(dir.isValid());
        form = openForm();
    }

    // Opens a window on this test's directory. For a restart, reset form first: a plain assignment
    // would build the new window while the old one is still alive.
    std::unique_ptr<TAppForm> openForm() {
        auto window = std::make_unique<TAppForm>(TestStartUpPaths(dir));
        window->show();
        window->activateWindow();
        // Focus and shortcuts depend on the active window, and a platform without a window manager
        // may not activate one on request.
        QApplication::setActiveWindow(window.get());
        // Lets the events of showing and activating run before a test sends input or measures
        // anything.
        QTest::qWait(20);
        return window;
    }
    // Reads the file anew at each call, so a check sees what has been written and not what the
    // window holds in memory.
    QString settingsText() const {
        return QString::fromUtf8(ReadFile(dir.filePath(QStringLiteral("program/settings.ini"))));
    }
    // Panel 0 holds the count of URLs, panel 1 the count of files, panel 2 the progress and then
    // the outcome of a download.
    QString panel(int i) const { return form->StatusPanels[i]->text(); }
    QStringList fileUrls() const { return form->state().fileList.urls(); }
    QList<bool> checks() const {
        QList<bool> marks;
        for (qsizetype i = 0; i < form->state().fileList.size(); ++i)
            marks.append(form->state().fileList.isChecked(i));
        return marks;
    }
    // Puts checked entries straight into the window's state, with no crawl. The model learns of
    // them from syncAppended, which takes the new total and not the number added.
    void fillFileList(const QStringList &urls) {
        for (const QString &url : urls)
            form->state().fileList.append(url, true);
        form->fileListModel()->syncAppended(form->state().fileList.size());
    }
    // Selects the rows one by one, so they may have gaps between them. The list of rows must not
    // be empty, because its first entry becomes the current row.
    void select(QAbstractItemView *view, const QList<int> &rows) {
        view->selectionModel()->clear();
        for (int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select);
        // NoUpdate moves the current row without touching the selection just made.
        view->selectionModel()->setCurrentIndex(view->model()->index(rows.first(), 0),
                                                QItemSelectionModel::NoUpdate);
    }
    // Starts a download into "saved" and does not wait for its end. The button is enabled by hand,
    // since the entries may have come from fillFileList and click() does nothing on a disabled
    // button.
    void download() {
        form->Edit5->setText(dir.filePath(QStringLiteral("saved")));
        form->BitBtn2->setEnabled(true);
        form->BitBtn2->click();
    }
    // Waits for the caption as well as the running flag: a stopped run shows "Stopping" for a
    // while, and the next click should meet a button that is ready again.
    bool waitForDownload() {
        return WaitFor([this] {
            return !form->isRunning() && form->BitBtn2->text() == QLatin1String("Download");
        });
    }
    // Runs a crawl to its end. False means that it did not finish in time, so callers assert on
    // the result.
    bool crawlOnce(const QString &start) {
        form->Memo1->setPlainText(start);
        form->BitBtn1->click();
        return WaitFor([this] {
            return !form->isRunning() && form->BitBtn1->text() == QLatin1String("Start");
        });
    }
    // Drags a splitter's handle by delta pixels, as the mouse does.
    static void dragHandle(QSplitter *splitter, int delta) {
        // Handle 1 lies between the first and second widget; Qt keeps handle 0 hidden.
        QSplitterHandle *handle = splitter->handle(1);
        const QPoint from = handle->rect().center();
        const QPoint to = splitter->orientation() == Qt::Horizontal ? from + QPoint(delta, 0)
                                                                    : from + QPoint(0, delta);
        // Sends each event directly, so it has been handled on return. The left button is named as
        // the cause throughout, while the last argument tells which buttons are still held: none
        // on release.
        auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    // Declared before the window and so removed after it: the directory is still there while the
    // window is being destroyed.
    QTemporaryDir dir;
    std::unique_ptr<TAppForm> form;
};

} // namespace

// Takes each box to its lowest and then its highest value and tries to step past it by arrow key,
// page key and stepBy. The value must stay put, and the settings file must hold the same number.
TEST_F(WindowDesktopTest, NumberBoxesStopAtTheEndsOfTheirRanges) {
    // Opens the option rows, because a hidden box cannot take the keyboard focus.
    form->CheckBox1->click();
    struct Case {
        SpinEdit *box;
        int minimum;
        int maximum;
        // The name under which settings.ini keeps the box's value.
        const char *key;
    };
    const Case cases[] = {
        {form->SpinEdit2, 1, 999999999, "FileLimit"},
        {form->SpinConnections, 1, 16, "Connections"},
        {form->SpinEdit1, INT_MIN, INT_MAX, "MinimumFilesize"}, // no range of its own
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key) + QLatin1Char('=');
        c.box->setFocus();
        c.box->setValue(c.minimum);
        // For SpinEdit1 the end is INT_MIN itself, where a plain subtraction would overflow an int
        // instead of stopping.
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_PageDown}) {
            QTest::keyClick(c.box, k);
            EXPECT_EQ(c.box->value(), c.minimum);
            EXPECT_EQ(c.box->number(), c.minimum);
        }
        c.box->stepBy(-3); // the wheel's way
        EXPECT_EQ(c.box->value(), c.minimum);
        // The line break is part of what is looked for: without it, "Connections=1" would also be
        // found in "Connections=16".
        EXPECT_TRUE(settingsText().contains(key + QString::number(c.minimum) + QLatin1Char('\n')))
            << settingsText().toStdString();
        c.box->setValue(c.maximum);
        for (Qt::Key k : {Qt::Key_Up, Qt::Key_PageUp}) {
            QTest::keyClick(c.box, k);
            EXPECT_EQ(c.box->value(), c.maximum);
            EXPECT_EQ(c.box->number(), c.maximum);
        }
        c.box->stepBy(3);
        EXPECT_EQ(c.box->value(), c.maximum);
        EXPECT_TRUE(settingsText().contains(key + QString::number(c.maximum) + QLatin1Char('\n')));
        // Up from the bottom and down from the top still move.
        QTest::keyClick(c.box, Qt::Key_Down);
        EXPECT_EQ(c.box->value(), c.maximum - 1);
    }
    // A number typed past the top of a range cannot be typed at all.
    form->SpinConnections->setFocus();
    form->SpinConnections->selectAll();
    QTest::keyClicks(form->SpinConnections, QStringLiteral("99"));
    // The first 9 lies within 1 to 16, the second would make 99. The check asks for the bound
    // alone and leaves open which digits remain.
    EXPECT_LE(form->SpinConnections->limitedValue(), 16);
    EXPECT_FALSE(settingsText().contains(QStringLiteral("Connections=99")));
}

// Samples the status panel while the file arrives, then checks that the figures moved, that the
// outcome replaced them and that the whole file is on disk.
TEST_F(WindowDesktopTest, ProgressOfALargeFileShowsWhileItArrives) {
    TestServer server;
    // In decimal units this reads exactly "10.0 MB", which the pattern below spells out; change
    // the two together.
    constexpr qint64 kSize = 10'000'000;
    server.slow(QStringLiteral("/big.bin"), kSize, 64 * 1024, 15);
    fillFileList({server.url(QStringLiteral("/big.bin"))});
    download();
    // Anchored at both ends, so a text with anything missing or added does not match. The first
    // group is the unit of the bytes received, the second the percentage, which is read below.
    const QRegularExpression progress(
        QStringLiteral("^Downloading big\\.bin \\(1 / 1\\): [0-9.]+ (bytes|kB|MB) of "
                       "10\\.0 MB \\(([0-9]+)%\\), [0-9.]+ (bytes|kB|MB)/s; 0 of 1 files done$"));
    // A set, because polling meets the same text many times and just the distinct percentages
    // count.
    QSet<int> percents;
    QStringList seen;
    // The condition does the sampling too: each poll notes the panel's text before it asks whether
    // the run has ended.
    ASSERT_TRUE(WaitFor([&] {
        const QString text = panel(2);
        // Keeps changes only, so that the list stays readable when a failure prints it.
        if (seen.isEmpty() || seen.last() != text)
            seen.append(text);
        const QRegularExpressionMatch match = progress.match(text);
        if (match.hasMatch())
            percents.insert(match.captured(2).toInt());
        return !form->isRunning();
    }));
    EXPECT_GE(percents.size(), 3) << seen.join(QLatin1Char('\n')).toStdString();
    // At least one figure strictly between the ends is required, as 0 and 100 alone would not show
    // progress.
    EXPECT_TRUE(
        std::any_of(percents.begin(), percents.end(), [](int p) { return p > 0 && p < 100; }));
    // The bar still counts files; the panel keeps the outcome.
    EXPECT_EQ(form->ProgressBar1->maximum(), 1);
    EXPECT_EQ(form->ProgressBar1->value(), 1);
    EXPECT_EQ(panel(2), QStringLiteral("1 saved"));
    const QFileInfoList saved =
        QDir(dir.filePath(QStringLiteral("saved"))).entryInfoList(QDir::Files);
    // Exactly one file may be there, so a partial file left beside the finished one would fail
    // this.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().size(), kSize);
}

// Checks the text functions with fixed numbers. The percentage is rounded down: 5,000,000 of
// 10,485,760 bytes is 47.68 percent and reads 47%.
TEST_F(WindowDesktopTest, ProgressTextsWithAndWithoutALength) {
    // Decimal units, as everywhere sizes show: 10,485,760 bytes are 10.5 MB.
    EXPECT_EQ(TransferProgressText(5'000'000, 10 * 1024 * 1024, 1'000'000),
              QStringLiteral("5.0 MB of 10.5 MB (47%), 1.0 MB/s"));
    // A length of -1 means that it is unknown: the text then has neither a total nor a percentage.
    EXPECT_EQ(TransferProgressText(1536, -1, 0), QStringLiteral("1.5 kB, 0 bytes/s"));
    // The file's name takes the place of the whole address, the dots after it go, and the counter
    // stays.
    EXPECT_EQ(
        TransferActivityText(QStringLiteral("Downloading http://h.test/a/large.zip... (7 / 8)"),
                             QStringLiteral("1 kB")),
        QStringLiteral("Downloading large.zip (7 / 8): 1 kB"));
    // An address that ends in a slash has no file name to show, so the address itself is kept.
    EXPECT_EQ(TransferActivityText(QStringLiteral("Downloading http://h.test/... (1 / 2)"),
                                   QStringLiteral("1 kB")),
              QStringLiteral("Downloading http://h.test/ (1 / 2): 1 kB"));
    // The arguments are the files saved, those below the minimum size, those failed, and whether
    // the run was stopped.
    EXPECT_EQ(DownloadSummaryText(48, 1, 2, false),
              QStringLiteral("48 saved, 1 below the minimum size, 2 failed"));
    // Failures and small files are named only when there are some: the 0 here leaves no trace. The
    // saved count is given even at zero, as in "0 saved, 3 failed".
    EXPECT_EQ(DownloadSummaryText(3, 0, 1, true), QStringLiteral("3 saved, 1 failed, stopped"));
}

TEST_F(WindowDesktopTest, DownloadFiguresNameTheFileTheRateAndTheFilesDone) {
    struct Case {
        // A fileReceived of -1 stands for no file under way and leaves out its part of the text; a
        // fileExpected of -1 stands for an unknown length.
        qint64 fileReceived, fileExpected, filesDone, filesChecked;
        double rate;
        const char *text;
    };
    // The total shown never falls below the files done: 5 done with 2 checked reads "5 of 5".
    // Thousands are grouped in the counts, so 1200 becomes 1,200.
    const Case cases[] = {
        {5'000'000, 10'000'000, 3, 8, 2e6, "5.0 MB of 10.0 MB (50%), 2.0 MB/s; 3 of 8 files done"},
        {1536, -1, 0, 1, 0, "1.5 kB, 0 bytes/s; 0 of 1 files done"},
        // Before the file's first byte; and more done than checked, once the user unchecked some.
        {-1, -1, 1200, 3000, 512e3, "512.0 kB/s; 1,200 of 3,000 files done"},
        {-1, -1, 5, 2, 0, "0 bytes/s; 5 of 5 files done"},
    };
    for (const Case &c : cases) {
        DownloadFigures figures;
        figures.fileReceived = c.fileReceived;
        figures.fileExpected = c.fileExpected;
        figures.filesDone = c.filesDone;
        figures.filesChecked = c.filesChecked;
        figures.bytesPerSecond = c.rate;
        EXPECT_EQ(DownloadProgressText(figures), QString::fromUtf8(c.text));
    }
}

// Downloads one good, one too small and one missing file, then retries the missing one once the
// server has it. Marks, check boxes and the server's hit counts show that the other two are left
// alone.
TEST_F(WindowDesktopTest, FailedEntriesAreMarkedAndCanBeRetriedAlone) {
    TestServer server;
    server.bytes(QStringLiteral("/good.pdf"), QByteArray(2000, 'g'),
                 QStringLiteral("application/octet-stream"));
    // At 100 bytes this falls below the minimum size the window starts with, while the 2000 bytes
    // above pass it; the expected outcome depends on that.
    server.bytes(QStringLiteral("/small.pdf"), QByteArray(100, 's'),
                 QStringLiteral("application/octet-stream"));
    // Atomic because the server answers on a thread of its own while the test flips the value.
    std::atomic<bool> available{false};
    server.route(QStringLiteral("/missing.pdf"),
                 [&available](const httplib::Request &, httplib::Response &response) {
                     if (!available) {
                         response.status = 404;
                         return;
                     }
                     response.set_content(std::string(3000, 'm'), "application/octet-stream");
                 });
    // trigger() toggles the setting, so this turns the boxes off only because they are on in a new
    // window.
    form->ShowErrors1->trigger(); // no boxes in this test
    fillFileList({server.url(QStringLiteral("/good.pdf")), server.url(QStringLiteral("/small.pdf")),
                  server.url(QStringLiteral("/missing.pdf"))});
    download();
    ASSERT_TRUE(waitForDownload());
    EXPECT_EQ(panel(2), QStringLiteral("1 saved, 1 below the minimum size, 1 failed"));

    FileListModel *model = form->fileListModel();
    // Rows follow the order in which the addresses were added, so row 2 is the missing file. The
    // file below the minimum size in row 1 is no failure and carries no mark.
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = model->index(row);
        const bool failed = row == 2;
        EXPECT_EQ(model->hasError(row), failed) << row;
        EXPECT_EQ(index.data(Qt::DecorationRole).value<QIcon>().isNull(), !failed) << row;
        // A failed entry's tooltip gives the reason, here the HTTP status; the others show their
        // own address.
        if (failed)
            EXPECT_TRUE(index.data(Qt::ToolTipRole).toString().contains(QStringLiteral("404")))
                << index.data(Qt::ToolTipRole).toString().toStdString();
        else
            EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), fileUrls().at(row));
    }
    // The popup offers it; it checks the failed entry only.
    EXPECT_TRUE(form->CheckListBox1->actions().contains(form->CheckFailedOnly1));
    form->CheckFailedOnly1->trigger();
    EXPECT_EQ(checks(), QList<bool>({false, false, true}));

    // A second Download asks for just that file; once saved, its mark goes.
    available = true;
    // Taken before the retry, so that any new request for the two other files would show as a
    // difference.
    const int before =
        server.hits(QStringLiteral("/good.pdf")) + server.hits(QStringLiteral("/small.pdf"));
    download();
    ASSERT_TRUE(waitForDownload());
    // One request in the first run and one in the retry: a 404 is not asked for again within a
    // run.
    EXPECT_EQ(server.hits(QStringLiteral("/missing.pdf")), 2);
    EXPECT_EQ(server.hits(QStringLiteral("/good.pdf")) + server.hits(QStringLiteral("/small.pdf")),
              before);
    EXPECT_EQ(panel(2), QStringLiteral("1 saved"));
    EXPECT_FALSE(model->hasError(2));
    EXPECT_TRUE(model->index(2).data(Qt::DecorationRole).value<QIcon>().isNull());
    // No extensions were given, so the saved names end in .jpg.
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("saved/missing.pdf.jpg"))),
              QByteArray(3000, 'm'));
}

// Ticks the box's own check box at the first failure and expects silence for the rest of that run,
// then starts a second run to see that the choice was not kept.
TEST_F(WindowDesktopTest, ErrorBoxesCanBeSilencedForTheRestOfTheRun) {
    TestServer server;
    QStringList urls;
    // Three failures, so that one box and a box for each of them cannot be confused.
    for (int i = 1; i <= 3; ++i)
        urls.append(server.url(QStringLiteral("/dead%1.pdf").arg(i))); // none is served
    fillFileList(urls);
    {
        BoxCollector boxes([](QMessageBox *box) {
            // A fatal failure here leaves this function only. The box is still accepted
            // afterwards, so the test does not hang.
            ASSERT_NE(box->checkBox(), nullptr);
            EXPECT_EQ(box->checkBox()->text(), QStringLiteral("Don't show again during this run"));
            box->checkBox()->setChecked(true);
        });
        download();
        ASSERT_TRUE(waitForDownload());
        // The other two failures open no box, yet the panel below still counts all three.
        EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(panel(2), QStringLiteral("0 saved, 3 failed"));
    EXPECT_TRUE(form->ShowErrors1->isChecked()); // the setting itself is left alone
    {
        // The next run shows its boxes again; without the choice, every one of them.
        BoxCollector boxes;
        // The same three entries are tried again, since a failed entry stays checked.
        download();
        ASSERT_TRUE(waitForDownload());
        EXPECT_EQ(boxes.texts.size(), 3);
    }
}

// Sends real key events to the boxes and lists and checks the effect of each: crawl started and
// stopped, download stopped, entries copied and removed.
TEST_F(WindowDesktopTest, ShortcutsStartStopDeleteAndCopy) {
    // Ctrl+Return starts a crawl from the Start URLs box; Escape stops it.
    TestServer server;
    // Each page leads on to more, so the crawl does not run out of work before Escape is pressed.
    server.endlessPages(QStringLiteral("/page"), 100);
    form->Memo1->setPlainText(server.url(QStringLiteral("/page?n=1")));
    form->Memo1->setFocus();
    const QString typed = form->Memo1->toPlainText();
    QTest::keyClick(form->Memo1, Qt::Key_Return, Qt::ControlModifier);
    // Checked without waiting: the crawl has to start within the handling of the key itself.
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("STOP"));
    EXPECT_EQ(form->Memo1->toPlainText(), typed); // no line break typed
    // Icons cannot be compared with each other, so both are drawn at 16 pixels and their images
    // compared.
    EXPECT_EQ(form->BitBtn1->icon().pixmap(16).toImage(),
              QIcon(QStringLiteral(":/icons/stop.svg")).pixmap(16).toImage());
    ASSERT_TRUE(WaitFor([this] { return form->state().urlList.size() >= 2; }));
    QTest::keyClick(form->Memo1, Qt::Key_Escape);
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("Stopping"));
    ASSERT_TRUE(WaitFor([this] { return !form->isRunning(); }));
    EXPECT_EQ(form->BitBtn1->icon().pixmap(16).toImage(),
              QIcon(QStringLiteral(":/icons/start.svg")).pixmap(16).toImage());

    // Escape stops a download too.
    server.slow(QStringLiteral("/slow.bin"), 200000, 1000, 50);
    // Drops whatever the crawl has put into the list, so the download has just the slow file to
    // fetch.
    form->fileListModel()->clear();
    form->ShowErrors1->trigger();
    fillFileList({server.url(QStringLiteral("/slow.bin"))});
    download();
    ASSERT_TRUE(WaitFor([this] { return panel(2).contains(QStringLiteral("/s")); }));
    // Sent to the file list this time, so Escape has to work outside the Start URLs box as well.
    QTest::keyClick(form->CheckListBox1, Qt::Key_Escape);
    EXPECT_EQ(form->BitBtn2->text(), QStringLiteral("Stopping"));
    ASSERT_TRUE(waitForDownload());

    // Ctrl+C copies every selected entry of the list in focus; Delete removes them.
    form->fileListModel()->clear();
    fillFileList({QStringLiteral("http://a.test/1.pdf"), QStringLiteral("http://a.test/2.pdf"),
                  QStringLiteral("http://a.test/3.pdf")});
    form->CheckListBox1->setFocus();
    // The gap at row 1 matters: a copy of everything from the first to the last selected row would
    // give a third address.
    select(form->CheckListBox1, {0, 2});
    QTest::keyClick(form->CheckListBox1, Qt::Key_C, Qt::ControlModifier);
    // Addresses are joined by CR LF, with no line break after the last.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("http://a.test/1.pdf\r\nhttp://a.test/3.pdf"));
    // Copying leaves the selection in place, so the same two rows are the ones to go.
    QTest::keyClick(form->CheckListBox1, Qt::Key_Delete);
    EXPECT_EQ(fileUrls(), QStringList{QStringLiteral("http://a.test/2.pdf")});

    form->state().urlList.clear();
    FixtureSite site;
    form->Edit6->setText(QStringLiteral("pdf"));
    ASSERT_TRUE(crawlOnce(site.site(QStringLiteral("/"))));
    // Row 2 is selected and read below, so the list needs at least three entries.
    ASSERT_GE(form->state().urlList.size(), 3);
    form->ListView1->setFocus();
    select(form->ListView1, {0, 2});
    QTest::keyClick(form->ListView1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              form->state().urlList.at(0) + QStringLiteral("\r\n") + form->state().urlList.at(2));
}

// Ctrl+Tab must put a tab into the text, while Tab alone must leave the text as it is and move the
// focus on.
TEST_F(WindowDesktopTest, TabLeavesTheMultiLineBoxesAndCtrlTabTypesATab) {
    // Both boxes have to be visible to take the focus, so the option rows are opened first.
    form->CheckBox1->click();
    // Takes any type of box, as long as it has the calls of a plain text editor.
    auto check = [&](auto *box) {
        box->setPlainText(QStringLiteral("x"));
        box->setFocus();
        ASSERT_EQ(form->focusWidget(), box);
        QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
        // Setting the text leaves the cursor at its start, so the tab comes before the x.
        EXPECT_EQ(box->toPlainText(), QStringLiteral("\tx"));
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->toPlainText(), QStringLiteral("\tx"));
        EXPECT_NE(form->focusWidget(), box);
    };
    check(form->Memo1);
    check(form->MemoIgnore);
}

// Starts a crawl with a timeout that is no number. The window must name the field, open the closed
// option rows, put the focus there and not start.
TEST_F(WindowDesktopTest, ABadTimeoutIsNamedShownAndFocused) {
    ASSERT_FALSE(form->Panel4->isVisible());
    form->Edit4->setText(QStringLiteral(""));
    form->Memo1->setPlainText(QStringLiteral("http://127.0.0.1:9/"));
    // Must exist before the click: the box opens inside click(), which does not return until the
    // box is answered. For the same reason the count can be checked right after it.
    BoxCollector boxes;
    form->BitBtn1->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts.first(),
              QStringLiteral("Response Timeout (ms): '' is not a valid integer value"));
    EXPECT_TRUE(form->Panel4->isVisible());
    EXPECT_TRUE(form->CheckBox1->isChecked());
    // Opening the rows for the user is kept in the settings just like a click on the check box.
    EXPECT_TRUE(settingsText().contains(QStringLiteral("ShowOptions=1")));
    EXPECT_EQ(form->focusWidget(), static_cast<QWidget *>(form->Edit4));
    EXPECT_FALSE(form->isRunning());
}

// Nine digits is the longest count the file limit allows, as its box ends at 999999999.
TEST_F(WindowDesktopTest, StatusPanelsHoldNineDigitCounts) {
    for (int i = 0; i < 2; ++i) {
        QLabel *label = form->StatusPanels[i];
        const QString text =
            (i == 0 ? QStringLiteral("Total URLs: ") : QStringLiteral("Total Files: ")) +
            FormatCount(999999999);
        // Measures with the label's own font and against the room inside its margins, so the
        // result holds for the font in use.
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(text)) << i;
    }
}

// Sends a drag and a drop as the system would. The addresses are picked out of running text and go
// below the one already there.
TEST_F(WindowDesktopTest, DroppedTextAddsItsAddressesOneAPerLine) {
    form->Memo1->setPlainText(QStringLiteral("http://first.test/"));
    QMimeData data;
    // The comma after one address and the angle brackets around another must not become part of
    // them.
    data.setText(
        QStringLiteral("See http://a.test/x and\nhttps://b.test/y, also <http://c.test/z>."));
    // In a scrolling editor the drag events arrive at the viewport, not at the outer widget.
    QWidget *target = form->Memo1->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(
        form->Memo1->toPlainText(),
        QStringLiteral("http://first.test/\nhttp://a.test/x\nhttps://b.test/y\nhttp://c.test/z"));
    // Waits, because the change may reach the file later than the drop. A line break is written
    // there as #13#10.
    EXPECT_TRUE(WaitFor(
        [this] { return settingsText().contains(QStringLiteral("#13#10http://c.test/z")); }));
    // Text without an address is no list of start URLs.
    QMimeData plain;
    plain.setText(QStringLiteral("just words"));
    EXPECT_TRUE(UrlsInDroppedData(&plain).isEmpty());
    QMimeData links;
    links.setUrls(
        {QUrl(QStringLiteral("https://d.test/")), QUrl(QStringLiteral("file:///etc/passwd"))});
    // The link to a local file is left out; the web address alone remains.
    EXPECT_EQ(UrlsInDroppedData(&links), QStringList{QStringLiteral("https://d.test/")});
}

// Sets size, position and both splitters in one window, closes it and compares a second one opened
// on the same directory. Then it does the same for the maximized state.
TEST_F(WindowDesktopTest, ALayoutSavedByOneWindowIsRestoredByTheNext) {
    form->CheckBox1->click(); // option rows shown
    // The same crawl runs in the second window before its split is measured, so both are compared
    // in the same state.
    ASSERT_TRUE(crawlOnce(QStringLiteral("http://127.0.0.1:9/")));
    form->resize(900, 720);
    form->move(40, 30);
    QTest::qWait(20);
    // A positive distance moves the handle to the right, which takes room from the second side.
    dragHandle(form->Splitter2, 200); // the File List narrower
    dragHandle(form->Splitter1, 40);  // the option rows taller
    QTest::qWait(20);
    const QList<int> split = form->Splitter2->sizes();
    // A share and not a width, since widths change with the window: sides of 600 and 300 give 300
    // / 900, about 0.33.
    const double share = double(split.at(1)) / double(split.at(0) + split.at(1));
    // Makes sure that the drag had an effect; otherwise the checks below could pass with the split
    // untouched.
    ASSERT_LT(share, 0.4);
    const int rows = form->Splitter1->sizes().at(0);
    const QRect geometry = form->geometry();

    // A resize keeps the user's split.
    form->resize(1000, 720);
    QTest::qWait(20);
    const QList<int> wider = form->Splitter2->sizes();
    // The margin of 0.01 leaves room for rounding to whole pixels, about 10 of them at a width of
    // 1000.
    EXPECT_NEAR(double(wider.at(1)) / double(wider.at(0) + wider.at(1)), share, 0.01);

    // Goes back to the size noted above, because that is the geometry the next window is compared
    // with.
    form->resize(geometry.size());
    QTest::qWait(20);
    form->close();
    // The old window has to be gone before the next one opens and reads the layout from disk.
    form.reset();
    form = openForm();
    QTest::qWait(50);
    EXPECT_EQ(form->geometry(), geometry);
    EXPECT_TRUE(form->Panel4->isVisible());
    EXPECT_EQ(form->Splitter1->sizes().at(0), rows);
    ASSERT_TRUE(crawlOnce(QStringLiteral("http://127.0.0.1:9/")));
    const QList<int> restored = form->Splitter2->sizes();
    EXPECT_NEAR(double(restored.at(1)) / double(restored.at(0) + restored.at(1)), share, 0.01);
    // Kept apart from settings.ini.
    EXPECT_FALSE(settingsText().contains(QStringLiteral("Geometry")));
    EXPECT_TRUE(
        QFile::exists(dir.filePath(QStringLiteral("config/KESTRIX/Pellucor/window-state.conf"))));

    // Maximized comes back maximized.
    form->showMaximized();
    QTest::qWait(20);
    form->close();
    form.reset();
    form = openForm();
    EXPECT_TRUE(form->windowState().testFlag(Qt::WindowMaximized));
}

// Plants a position far off every screen in the state file and opens a window on it, then checks
// the placing rule with made-up screens.
TEST_F(WindowDesktopTest, AWindowLeftOnAScreenThatIsGoneComesBackOnOne) {
    // Closed and destroyed before the file is edited, so nothing this window writes on its way out
    // can replace the planted value.
    form->close();
    form.reset();
    {
        // The block ends the object's life before the next window opens, and QSettings writes its
        // changes to the file when it is destroyed.
        QSettings state(dir.filePath(QStringLiteral("config/KESTRIX/Pellucor/window-state.conf")),
                        QSettings::IniFormat);
        state.setValue(QStringLiteral("Window/Geometry"), QRect(-30000, -30000, 640, 500));
    }
    form = openForm();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(form->geometry()));
    EXPECT_TRUE(screen.contains(form->geometry().topLeft()));
    // Placement as a rule: a window whose title bar lies on a screen stays put.
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    EXPECT_EQ(PlaceOnScreens(QRect(2000, 100, 800, 600), screens), QRect(2000, 100, 800, 600));
    // Off both screens, the window is centred on the first at its own size: (1920 - 800) / 2 = 560
    // and (1080 - 600) / 2 = 240.
    EXPECT_EQ(PlaceOnScreens(QRect(4000, 100, 800, 600), screens), QRect(560, 240, 800, 600));
    // A window larger than the screen is cut down to it, which leaves 0, 0 as its corner.
    EXPECT_EQ(PlaceOnScreens(QRect(-500, -500, 3000, 2000), screens), QRect(0, 0, 1920, 1080));
}
