/*
 * Opens the main window on a temporary folder and works it as a user would, by filling boxes,
 * clicking buttons and triggering actions, then checks the widgets, the settings file, the saved
 * files and the requests that reached a local server. Runs go on while the event loop turns, so a
 * test starts one, waits with WaitFor until isRunning() is false and then reads the lists. A modal
 * box blocks the call that opens it, so its ModalAnswerer has to exist before the click. Tests of
 * stored settings destroy the window and open another on the same folder.
 */
#include "core/app/app_identity.h"
#include "core/probe/file_probe.h"
#include "core/text/format_count.h"
#include "modal_answerer.h"
#include "scripted_file_chooser.h"
#include "support/fixture_site.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "support/test_server.h"
#include "ui/main/app_form.h"
#include "ui/main/decisions_panel.h"
#include "ui/main/digits_edit.h"
#include "ui/main/file_chooser.h"
#include "ui/main/file_list_model.h"
#include "ui/main/line_text_edit.h"
#include "ui/main/sign_in_dialog.h"
#include "ui/main/spin_edit.h"
#include "ui/main/start_urls_load.h"
#include "ui/main/text_file_dialog.h"
#include "ui_test_support.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

using namespace pellucor;
using namespace pellucor::test;

namespace {

// GoogleTest builds a new fixture object for every test, so the folder, the opened addresses and
// the window are not shared between tests.
class AppFormTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on with a null form
    // when the folder cannot be made.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        form = openForm();
    }

    StartUpPaths paths() const { return TestStartUpPaths(dir); }
    // Uses the same paths at every call, so a window opened later finds the settings the one
    // before it left. Call form.reset() first: in "form = openForm()" the new window is built
    // before the old one is destroyed, and for that time two windows would share one settings
    // file.
    std::unique_ptr<TAppForm> openForm() {
        auto window = std::make_unique<TAppForm>(paths());
        window->show();
        return window;
    }
    QString settingsPath() const { return dir.filePath(QStringLiteral("program/settings.ini")); }
    // Reads the file anew at every call, so a check sees what is on disk at that moment and not
    // what the window holds in memory. Decoding as UTF-8 lets addresses with accents be compared
    // as text.
    QString settingsText() const { return QString::fromUtf8(ReadFile(settingsPath())); }

    // Returns once the click is handled, usually with the crawl still going, so callers wait
    // afterwards. When Start has something to warn about, the box opens inside the click; the
    // caller then needs a ModalAnswerer in place before this call.
    void startCrawl(const QString &startUrls,
                    const QString &extensions = QStringLiteral("pdf zip")) {
        form->Memo1->setPlainText(startUrls);
        form->Edit6->setText(extensions);
        form->BitBtn1->click();
    }
    // Waits for both signs of the end, because the button gets its idle text back shortly before
    // the thread is done. Made for crawls; after a download the tests watch BitBtn2 in the same
    // way.
    bool waitForIdle() {
        return WaitFor([this] {
            return !form->isRunning() && form->BitBtn1->text() == QLatin1String("Start");
        });
    }
    QString panel(int i) const { return form->StatusPanels[i]->text(); }
    QStringList fileUrls() const { return form->state().fileList.urls(); }
    // Fills the list without a crawl. An empty checks list means that every entry is checked;
    // otherwise it needs one mark for each address, since checks.at(i) is read for all of them.
    void fillFileList(const QStringList &urls, const QList<bool> &checks = {}) {
        for (int i = 0; i < urls.size(); ++i)
            form->state().fileList.append(urls.at(i), checks.isEmpty() || checks.at(i));
        // The entries went straight into the state, past the model, so the model has to be told
        // the new size before the view can show the rows.
        form->fileListModel()->syncAppended(form->state().fileList.size());
    }
    // Replaces the selection instead of adding to it. clear() also drops the current row, so with
    // an empty list nothing is selected and nothing is current.
    void select(QAbstractItemView *view, const QList<int> &rows) {
        view->selectionModel()->clear();
        for (int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select);
        // The first row becomes the current one as well, as after a real click. NoUpdate moves the
        // current row without touching the selection made above.
        if (!rows.isEmpty())
            view->selectionModel()->setCurrentIndex(view->model()->index(rows.first(), 0),
                                                    QItemSelectionModel::NoUpdate);
    }
    QList<bool> checks() const {
        QList<bool> marks;
        for (qsizetype i = 0; i < form->state().fileList.size(); ++i)
            marks.append(form->state().fileList.isChecked(i));
        return marks;
    }

    // Puts scripted answers in place of the file dialogs. The window takes over the chooser, so
    // the reference stays good only while the window keeps it: do not use it after form.reset() or
    // after setting another chooser.
    ScriptedFileChooser &useScriptedChooser() {
        auto chooser = std::make_unique<ScriptedFileChooser>();
        // Taken before the move, since the local pointer is null after it.
        ScriptedFileChooser &answers = *chooser;
        form->setFileChooser(std::move(chooser));
        return answers;
    }

    QTemporaryDir dir;
    // Tests read here which addresses the window asked the desktop to open, and in which order.
    OpenedUrls opened;
    // Declared last so that it is destroyed first, while the folder with its settings file still
    // exists.
    std::unique_ptr<TAppForm> form;
};

} // namespace

// Reads the window straight after its first start, before any box is touched. isVisible() is true
// only when the parents are shown too, so the visibility checks here and below depend on
// openForm() having shown the window.
TEST_F(AppFormTest, StartsIdleWithTheBuiltInOptions) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("KESTRIX - Pellucor"));
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("Start"));
    EXPECT_TRUE(form->BitBtn1->isEnabled());
    EXPECT_EQ(form->BitBtn2->text(), QStringLiteral("Download"));
    // Disabled because there is no list to download yet. Tests that fill the list by hand have to
    // enable this button themselves.
    EXPECT_FALSE(form->BitBtn2->isEnabled());
    EXPECT_FALSE(form->GroupBox2->isVisible());
    EXPECT_FALSE(form->Panel4->isVisible()); // option rows hidden
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_TRUE(form->CheckBoxRecursive->isChecked());
    EXPECT_TRUE(form->ShowErrors1->isChecked());
    EXPECT_TRUE(form->ZlibCompression1->isChecked());
    EXPECT_EQ(form->Edit6->text(), QStringLiteral("js css"));
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("https://www.kestrix.example/"));
    EXPECT_EQ(form->Edit5->text(), dir.filePath(QStringLiteral("Desktop/WebsiteDownloads")));
    // A first start leaves the computed folder and the recursion flag in the file.
    EXPECT_TRUE(settingsText().contains(QStringLiteral("Recursive=1")));
    EXPECT_TRUE(
        settingsText().contains(QStringLiteral("DownloadDirectory=") + form->Edit5->text()));
}

// The whole path: a crawl, then a download from the list it left. Five files are listed; one is
// unchecked and one is below the minimum size, so three are saved, while the progress bar still
// counts to five.
TEST_F(AppFormTest, CrawlThenDownloadSavesTheCheckedFiles) {
    FixtureSite site;
    const QString target = dir.filePath(QStringLiteral("saved"));
    form->Edit5->setText(target);
    form->MemoIgnore->setPlainText(site.site(QStringLiteral("/unwanted/*")));
    // The checks after this follow the click without any wait, so they see the running state. With
    // a wait in between, a short crawl could already be over.
    startCrawl(site.site(QStringLiteral("/")));

    // Crawling: STOP, the Download bar and the option rows disabled, File List shown.
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("STOP"));
    EXPECT_FALSE(form->Panel7->isEnabled());
    EXPECT_FALSE(form->Panel4->isEnabled());
    EXPECT_FALSE(form->Panel6->isEnabled());
    EXPECT_TRUE(form->GroupBox2->isVisible());
    EXPECT_FALSE(form->ProgressBar1->isVisible());
    ASSERT_TRUE(waitForIdle());

    EXPECT_TRUE(form->BitBtn1->isEnabled());
    EXPECT_TRUE(form->BitBtn2->isEnabled());
    EXPECT_TRUE(form->Panel4->isEnabled());
    // Here both lists are read through their models, so these counts also show that the views were
    // told of the rows the crawl added.
    EXPECT_EQ(form->ListView1->model()->rowCount(), 7);
    EXPECT_EQ(form->ListView1->model()->index(2, 0).data().toString(),
              site.www(QStringLiteral("/w.html")));
    EXPECT_EQ(form->CheckListBox1->model()->rowCount(), 5);
    EXPECT_EQ(panel(0), QStringLiteral("Total URLs: 7"));
    EXPECT_EQ(panel(1), QStringLiteral("Total Files: 5"));
    EXPECT_EQ(panel(2), QString());

    // Leave one file unchecked: it is stepped over.
    form->fileListModel()->setChecked(2, false);
    form->BitBtn2->click();
    EXPECT_FALSE(form->BitBtn1->isEnabled());
    EXPECT_EQ(form->BitBtn2->text(), QStringLiteral("STOP"));
    EXPECT_TRUE(form->ProgressBar1->isVisible());
    // The bar runs over all entries, the unchecked one included; an entry that is stepped over
    // counts as done.
    EXPECT_EQ(form->ProgressBar1->maximum(), 5);
    ASSERT_TRUE(WaitFor([this] {
        return !form->isRunning() && form->BitBtn2->text() == QLatin1String("Download");
    }));

    EXPECT_TRUE(form->BitBtn1->isEnabled());
    EXPECT_TRUE(form->BitBtn2->isEnabled());
    EXPECT_EQ(form->ProgressBar1->value(), 5);
    EXPECT_TRUE(form->ProgressBar1->isVisible());
    // The three bodies differ in length (2000, 3000 and 4000), so a file saved under another
    // file's name or cut short would show.
    EXPECT_EQ(ReadFile(target + QStringLiteral("/one.pdf")), FixtureSite::FileBody(2000));
    EXPECT_EQ(ReadFile(target + QStringLiteral("/two.zip")), FixtureSite::FileBody(3000));
    EXPECT_EQ(ReadFile(target + QStringLiteral("/three.pdf")), FixtureSite::FileBody(4000));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/w.pdf"))); // unchecked
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/B.pdf"))); // below the minimum size
    // Counting the folder also catches what the name checks cannot, such as a part of a file left
    // behind or a file saved under an unexpected name.
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 3);
}

// The pages have no end, so the crawl can finish here only through the stop.
TEST_F(AppFormTest, StopDuringACrawl) {
    TestServer server;
    server.endlessPages(QStringLiteral("/page"), 150);
    startCrawl(server.url(QStringLiteral("/page?n=1")));
    // Stopping after three addresses makes sure that the crawl is well under way; a stop pressed
    // at once might come before the first page.
    ASSERT_TRUE(WaitFor([this] { return form->state().urlList.size() >= 3; }));
    form->BitBtn1->click();
    // The click only asks for the stop. Until the crawl has noticed it, both buttons stay
    // disabled, so the stop cannot be pressed twice and no download can start beside the ending
    // crawl.
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("Stopping"));
    EXPECT_FALSE(form->BitBtn1->isEnabled());
    EXPECT_FALSE(form->BitBtn2->isEnabled());
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(form->BitBtn1->isEnabled());
    EXPECT_EQ(panel(2), QString());
    // Pages already on their way may still add addresses after the stop, so the test allows some
    // slack above three, but not a crawl that simply went on.
    EXPECT_LT(form->state().urlList.size(), 10);
}

// Stops while one of six slow files is on its way. The rest must be stepped over without a
// request, yet the bar has to reach the end.
TEST_F(AppFormTest, StopDuringADownloadStepsOverTheRest) {
    TestServer server;
    QStringList urls;
    for (int i = 1; i <= 6; ++i) {
        server.slow(QStringLiteral("/f%1.bin").arg(i), 20000, 1000, 60);
        urls.append(server.url(QStringLiteral("/f%1.bin").arg(i)));
    }
    form->ShowErrors1->trigger(); // the cut-off transfer would otherwise report itself
    ASSERT_FALSE(form->ShowErrors1->isChecked());
    form->Edit5->setText(dir.filePath(QStringLiteral("slow")));
    form->SpinConnections->setValue(1); // one file at a time: none fetched ahead of the stop
    fillFileList(urls);
    // No crawl has run, so the button is still disabled, and click() does nothing on a disabled
    // button.
    form->BitBtn2->setEnabled(true);
    form->BitBtn2->click();
    // A value of 1 means that the first entry is done, so the stop falls into a later transfer and
    // not before the first.
    ASSERT_TRUE(WaitFor([this] { return form->ProgressBar1->value() >= 1; }));
    form->BitBtn2->click();
    EXPECT_EQ(form->BitBtn2->text(), QStringLiteral("Stopping"));
    EXPECT_FALSE(form->BitBtn2->isEnabled());
    ASSERT_TRUE(WaitFor([this] { return !form->isRunning(); }));
    // Can be checked without a further wait, as the button gets its idle text before the thread
    // ends.
    EXPECT_EQ(form->BitBtn2->text(), QStringLiteral("Download"));
    EXPECT_EQ(form->ProgressBar1->value(), 6); // every entry stepped through
    // The entry that was done and the one that was cut off account for two requests, and the bound
    // leaves room for one more. Without the stop there would be six.
    EXPECT_LE(server.requests().size(), 3);
}

// The same site gives five files without a limit. With 2 the crawl ends at the second, and the
// list keeps the order in which the links were found.
TEST_F(AppFormTest, FileLimitEndsTheCrawl) {
    FixtureSite site;
    form->SpinEdit2->setValue(2);
    startCrawl(site.site(QStringLiteral("/")));
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(fileUrls(), QStringList({site.site(QStringLiteral("/files/one.pdf")),
                                       site.site(QStringLiteral("/files/two.zip"))}));
    EXPECT_EQ(panel(1), QStringLiteral("Total Files: 2"));
}

// Start works in steps, and the two warnings stop it at different ones. An empty box is noticed
// before anything is changed; a bad timeout is noticed only after the scheme was added and the
// lists were emptied.
TEST_F(AppFormTest, StartWarnsAboutAnEmptyBoxAndABadTimeout) {
    // This entry shows how far Start got: it survives the first warning and is gone after the
    // second.
    fillFileList({QStringLiteral("http://kept.test/a.pdf")});
    // Spaces, tabs and line breaks alone count as an empty box.
    form->Memo1->setPlainText(QStringLiteral("  \n\t "));
    QString seen;
    {
        // The answerer lives in a block of its own, so it is gone before the next one is set up
        // for the second warning.
        ModalAnswerer answer([&](QWidget *dialog) {
            seen = MessageBoxText(dialog);
            ClickButton(dialog, QStringLiteral("OK"));
        });
        form->BitBtn1->click();
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(seen, QStringLiteral("Warning: Please enter Start URL!"));
    EXPECT_EQ(fileUrls(), QStringList{QStringLiteral("http://kept.test/a.pdf")});

    form->Memo1->setPlainText(QStringLiteral("site.test"));
    // Set by code, so the filter that drops letters while typing does not apply, and the bad value
    // reaches Start.
    form->Edit3->setText(QStringLiteral("12x"));
    {
        ModalAnswerer answer([&](QWidget *dialog) {
            seen = MessageBoxText(dialog);
            ClickButton(dialog, QStringLiteral("OK"));
        });
        form->BitBtn1->click();
    }
    EXPECT_TRUE(seen.endsWith(QStringLiteral("'12x' is not a valid integer value")))
        << seen.toStdString();
    // The scheme was added and the lists emptied, but no crawl started.
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("http://site.test"));
    // Compare the first warning, which left this list alone.
    EXPECT_TRUE(fileUrls().isEmpty());
    EXPECT_FALSE(form->isRunning());
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("Start"));
    EXPECT_TRUE(form->Panel4->isEnabled());
    EXPECT_TRUE(form->GroupBox2->isVisible());
}

TEST_F(AppFormTest, SchemeGoesInFrontOfTheWholeText) {
    struct Case {
        QString typed;
        QString after;
    };
    const Case cases[] = {
        {QStringLiteral("127.0.0.1:9/\n127.0.0.1:9/b"),
         QStringLiteral("http://127.0.0.1:9/\n127.0.0.1:9/b")},
        {QStringLiteral("HTTP://127.0.0.1:9/"), QStringLiteral("http://HTTP://127.0.0.1:9/")},
        {QStringLiteral("\nhttp://127.0.0.1:9/"), QStringLiteral("http://\nhttp://127.0.0.1:9/")},
        {QStringLiteral("https://127.0.0.1:9/"), QStringLiteral("https://127.0.0.1:9/")},
    };
    for (const Case &c : cases) {
        // Nothing of the test listens on port 9, so these crawls end quickly; what matters is what
        // Start did to the text before them.
        startCrawl(c.typed);
        EXPECT_EQ(form->Memo1->toPlainText(), c.after);
        ASSERT_TRUE(waitForIdle());
    }
    // The loop's last text is the one left in the file. It already had a scheme, so it is stored
    // just as it was typed.
    EXPECT_TRUE(settingsText().contains(QStringLiteral("StartURL=https://127.0.0.1:9/")));
}

// The mask is looked at within the run, not by the click, so the window has already gone into its
// running state and has to find its way back.
TEST_F(AppFormTest, AnInvalidMaskIsReportedAndTheWindowReturnsToIdle) {
    FixtureSite site;
    form->MemoIgnore->setPlainText(QStringLiteral("[oops"));
    QString seen;
    // Lives to the end of the test, because the box may come up only while the wait below runs the
    // event loop.
    ModalAnswerer answer([&](QWidget *dialog) {
        seen = MessageBoxText(dialog);
        ClickButton(dialog, QStringLiteral("OK"));
    });
    startCrawl(site.site(QStringLiteral("/")));
    ASSERT_TRUE(WaitFor([&] { return answer.answered() && !form->isRunning(); }));
    // The mask has five characters; position 6 is the place after the last one, where the set is
    // still not closed.
    EXPECT_EQ(seen, QStringLiteral("ERROR: '[oops' is an invalid mask at (6)"));
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("Start"));
    EXPECT_TRUE(form->BitBtn1->isEnabled());
    EXPECT_TRUE(form->Panel6->isEnabled());
    EXPECT_EQ(panel(2), QString());
}

// Changes a setting in nearly every box, then looks at them twice: as lines of the file while the
// window is still open, and as boxes of a second window that read the file. The values differ from
// the built-in ones, so a setting that is not stored cannot pass by chance.
TEST_F(AppFormTest, SettingsAreWrittenOnChangeAndLoadedByTheNextWindow) {
    form->CheckBox1->click();
    // One choice among radio buttons is stored as two flags: with the third button both DomainOnly
    // and SubDomainOnly are 0.
    form->RadioButton3->click();
    form->CheckBoxRecursive->click();
    form->Edit3->setText(QStringLiteral("750"));
    // Checked through the second window only; the list of expected lines below does not name this
    // setting.
    form->ComboBox1->setCurrentIndex(2);
    form->Edit6->setText(QStringLiteral("pdf doc"));
    form->Edit2->setText(QStringLiteral("css"));
    form->MemoIgnore->setPlainText(QStringLiteral("*/a/*\n*/b/*"));
    form->Memo1->setPlainText(QStringLiteral("http://one.test/\nhttp://two.test/"));
    form->SpinEdit1->setValue(0);
    form->SpinEdit2->setValue(25);
    form->SpinConnections->setValue(7);
    form->ShowErrors1->trigger();
    form->ZlibCompression1->trigger();

    // Read without closing the window: every change has to be in the file as soon as it is made.
    const QString text = settingsText();
    // A value has to stay on one line of the file, so a line break within it is written as #13#10,
    // the codes of CR and LF. The check boxes are stored as 0 or 1, the two menu actions as ON or
    // OFF.
    for (const char *line :
         {"ShowOptions=1", "DomainOnly=0", "SubDomainOnly=0", "Recursive=0",
          "ConnectionTimeout=750", "FileExtensions=pdf doc", "IgnoreExtensions=css",
          "IgnoreURLs=*/a/*#13#10*/b/*", "StartURL=http://one.test/#13#10http://two.test/",
          "MinimumFilesize=0", "FileLimit=25", "Connections=7", "ShowErrors=OFF",
          "ZlibCompression=OFF"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.toStdString();

    // The first window has to be gone before the second reads the file; assigning alone would
    // build the new one first.
    form.reset();
    form = openForm();
    EXPECT_TRUE(form->Panel4->isVisible());
    EXPECT_TRUE(form->RadioButton3->isChecked());
    EXPECT_FALSE(form->CheckBoxRecursive->isChecked());
    EXPECT_EQ(form->Edit3->text(), QStringLiteral("750"));
    // Compared with the item's own text, so the test does not depend on how the choices are
    // worded.
    EXPECT_EQ(form->ComboBox1->currentText(), form->ComboBox1->itemText(2));
    EXPECT_EQ(form->Edit6->text(), QStringLiteral("pdf doc"));
    EXPECT_EQ(form->MemoIgnore->toPlainText(), QStringLiteral("*/a/*\n*/b/*"));
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("http://one.test/\nhttp://two.test/"));
    EXPECT_EQ(form->SpinEdit1->value(), 0);
    EXPECT_EQ(form->SpinEdit2->value(), 25);
    EXPECT_EQ(form->SpinConnections->value(), 7);
    EXPECT_FALSE(form->ShowErrors1->isChecked());
    EXPECT_FALSE(form->ZlibCompression1->isChecked());
}

// While the user types, a value outside the range may stand in the box, since it can be the
// beginning of a longer number. What counts meanwhile is limitedValue(), which is also what gets
// stored.
TEST_F(AppFormTest, FileLimitIsCorrectedWhenTheBoxIsLeft) {
    form->CheckBox1->click();
    form->SpinEdit2->setFocus();
    form->SpinEdit2->selectAll();
    // The text is selected, so the key replaces it and the box holds just 0.
    QTest::keyClicks(form->SpinEdit2, QStringLiteral("0"));
    // The typed 0 shows until the box is left, but what is stored stays in the range.
    EXPECT_EQ(form->SpinEdit2->text(), QStringLiteral("0"));
    EXPECT_EQ(form->SpinEdit2->limitedValue(), 1);
    EXPECT_TRUE(settingsText().contains(QStringLiteral("FileLimit=1")));
    // The value out of range must not reach the file even for a moment, or a window closed now
    // would leave it to the next start.
    EXPECT_FALSE(settingsText().contains(QStringLiteral("FileLimit=0")));
    // Leaving the box; delivered by hand, since no window manager activates the window here.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    // sendEvent() delivers the event before it returns, so the correction can be checked on the
    // next line.
    QApplication::sendEvent(form->SpinEdit2, &leave);
    EXPECT_EQ(form->SpinEdit2->value(), 1);
    EXPECT_TRUE(settingsText().contains(QStringLiteral("FileLimit=1")));
}

// The filter works key by key: of "1a2-3" the letter and the minus are dropped and 123 remains.
// The extensions box keeps what is typed but turns capitals into small letters.
TEST_F(AppFormTest, TimeoutBoxesTakeOnlyDigitsWhenTyped) {
    form->CheckBox1->click();
    form->Edit3->clear();
    form->Edit3->setFocus();
    QTest::keyClicks(form->Edit3, QStringLiteral("1a2-3"));
    EXPECT_EQ(form->Edit3->text(), QStringLiteral("123"));
    form->Edit6->clear();
    QTest::keyClicks(form->Edit6, QStringLiteral("PDF Zip"));
    EXPECT_EQ(form->Edit6->text(), QStringLiteral("pdf zip"));
}

// Runs the command twice, once for each answer. "No" must leave everything as it was; "Yes"
// deletes the file, asks for the restart and closes the window.
TEST_F(AppFormTest, ResetToDefaultsRemovesTheFileAndRestarts) {
    ASSERT_TRUE(QFile::exists(settingsPath()));
    int restarts = 0;
    // Stands in for the real restart, so the test counts the call and no second program is
    // started.
    form->restartProcess = [&] {
        ++restarts;
    };
    {
        ModalAnswerer answer([](QWidget *dialog) { ClickButton(dialog, QStringLiteral("No")); });
        form->ResettoDefaults1->trigger();
    }
    EXPECT_TRUE(QFile::exists(settingsPath()));
    EXPECT_EQ(restarts, 0);
    QString seen;
    {
        ModalAnswerer answer([&](QWidget *dialog) {
            seen = MessageBoxText(dialog);
            ClickButton(dialog, QStringLiteral("Yes"));
        });
        form->ResettoDefaults1->trigger();
    }
    EXPECT_EQ(seen, QStringLiteral("Confirmation: Restart Application?"));
    // The file has to stay away although the window closed after deleting it: writing the settings
    // on closing would bring the old values back.
    EXPECT_FALSE(QFile::exists(settingsPath()));
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(form->isVisible());
}

// Compares whole files: a UTF-8 byte order mark, then one address a line, with CR LF after the
// last one too.
TEST_F(AppFormTest, ExportsBothListsByteForByte) {
    FixtureSite site;
    form->MemoIgnore->setPlainText(site.site(QStringLiteral("/unwanted/*")));
    // Without recursion the URL List holds just the two start lines, so the expected file can be
    // written out in full.
    form->CheckBoxRecursive->setChecked(false);
    startCrawl(site.site(QStringLiteral("/")) + QStringLiteral("\n") +
               site.site(QStringLiteral("/a.html")));
    ASSERT_TRUE(waitForIdle());
    form->fileListModel()->setChecked(0, false); // unchecked entries are exported too

    const QString urls = dir.filePath(QStringLiteral("urls.txt"));
    const QString files = dir.filePath(QStringLiteral("files.txt"));
    ScriptedFileChooser &chooser = useScriptedChooser();
    // The scripted answers are used up in the order of the three commands below; the empty name
    // stands for a cancelled dialog.
    chooser.names = {urls, files, QString()};
    form->ExportURLList1->trigger();
    form->ExportFileList1->trigger();
    form->ExportFileList1->trigger(); // cancelled: nothing written, nothing forgotten
    EXPECT_EQ(ReadFile(urls), QByteArray("\xEF\xBB\xBF") +
                                  (site.site(QStringLiteral("/")) + QStringLiteral("\r\n") +
                                   site.site(QStringLiteral("/a.html")) + QStringLiteral("\r\n"))
                                      .toUtf8());
    EXPECT_EQ(ReadFile(files),
              QByteArray("\xEF\xBB\xBF") +
                  (site.site(QStringLiteral("/files/one.pdf")) + QStringLiteral("\r\n") +
                   site.site(QStringLiteral("/files/two.zip")) + QStringLiteral("\r\n"))
                      .toUtf8());
    // Each export proposes the name chosen last.
    EXPECT_EQ(chooser.previousNames, QStringList({QString(), urls, files}));
}

// Works the real dialogs, which the scripted chooser replaces in other tests.
TEST_F(AppFormTest, TheFileDialogsGiveTheNameEncodingAndSuffixChosen) {
    DialogFileChooser chooser;
    const QString list = dir.filePath(QStringLiteral("list"));
    {
        ModalAnswerer answer([&](QWidget *dialog) { ChooseFile(dialog, list); });
        // The name was given without a suffix, so the dialog adds .txt; start.txt below already
        // has one and comes back unchanged.
        EXPECT_EQ(chooser.exportList(form.get(), QString()), list + QStringLiteral(".txt"));
        EXPECT_TRUE(answer.answered());
    }
    const QString start = dir.filePath(QStringLiteral("start.txt"));
    {
        ModalAnswerer answer([&](QWidget *dialog) {
            auto *textDialog = qobject_cast<TextFileDialog *>(dialog);
            // A fatal check leaves only this lambda, not the test; the checks after the block
            // still run and report what is missing.
            ASSERT_NE(textDialog, nullptr);
            textDialog->setEncoding(TextFileDialog::Encoding::Ansi);
            ChooseFile(dialog, start);
        });
        const std::optional<FileChooser::TextFile> chosen = chooser.saveStartUrls(form.get());
        EXPECT_TRUE(answer.answered());
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->path, start);
        EXPECT_EQ(chosen->encoding, TextFileDialog::Encoding::Ansi);
    }
    {
        // Cancelling gives an empty optional, which callers can tell from a chosen file.
        ModalAnswerer answer([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
        EXPECT_FALSE(chooser.openStartUrls(form.get()).has_value());
    }
}

// Saved files are RTF, so the text has to come back whichever encoding is named when loading: each
// round saves with one and loads with the other.
TEST_F(AppFormTest, SaveThenLoadGivesTheSameText) {
    // The accent lies outside ASCII, and braces are control characters in RTF; both would be lost
    // or misread if they were written as they stand.
    const QString text = QStringLiteral("http://one.test/caf\u00E9\nhttp://two.test/{x}");
    form->Memo1->setPlainText(text);
    ScriptedFileChooser &chooser = useScriptedChooser();
    const auto kUtf8 = TextFileDialog::Encoding::Utf8;
    const auto kAnsi = TextFileDialog::Encoding::Ansi;
    for (auto [saveAs, loadAs] : {std::pair{kUtf8, kAnsi}, std::pair{kAnsi, kUtf8}}) {
        const QString path =
            dir.filePath(QStringLiteral("start%1.txt").arg(saveAs == kUtf8 ? 0 : 1));
        // The first entry answers Save, the second Load; both name the same file but with
        // different encodings.
        chooser.textFiles = {{path, saveAs}, {path, loadAs}};
        form->Save1->trigger();
        EXPECT_TRUE(ReadFile(path).startsWith("{\\rtf1"));
        // Emptied in between, so the comparison after loading cannot pass on text that was simply
        // still there.
        form->Clear1->trigger();
        EXPECT_EQ(form->Memo1->toPlainText(), QString());
        form->Load1->trigger();
        EXPECT_EQ(form->Memo1->toPlainText(), text) << path.toStdString();
    }

    // A plain UTF-8 file read as ANSI shows its bytes as ANSI characters.
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("http://caf\xC3\xA9.test/");
    file.close();
    chooser.textFiles = {{plain, kAnsi}};
    // Unlike the RTF files above, a plain file has nothing that tells its encoding, so here the
    // choice in the dialog decides: the two bytes of the accent become two characters.
    form->Load1->trigger();
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("http://caf\u00C3\u00A9.test/"));
    EXPECT_TRUE(settingsText().contains(QStringLiteral("StartURL=http://caf\u00C3\u00A9.test/")));
}

// Checks what a load does to the box besides its text: the number of change signals, the cursor
// and the undo history.
TEST_F(AppFormTest, LoadReplacesTheBoxAsOneChangeWithTheCursorAtTheStart) {
    form->Memo1->setPlainText(QStringLiteral("http://old.test/"));
    form->Memo1->moveCursor(QTextCursor::End);
    // Typing puts something into the undo history and moves the cursor away from the start.
    // Without it the last two expectations would hold even if the load did nothing about them.
    form->Memo1->insertPlainText(QStringLiteral("typed"));
    ASSERT_TRUE(form->Memo1->isUndoAvailable());
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // CR LF, a lone LF and a lone CR each end one line.
    file.write("http://a.test/\r\nhttp://b.test/\nhttp://caf\xC3\xA9.test/\rhttp://d.test/");
    file.close();
    ScriptedFileChooser &chooser = useScriptedChooser();
    chooser.textFiles = {{path, TextFileDialog::Encoding::Utf8}};
    // Created after the box was filled, so it counts the changes made by the load alone.
    QSignalSpy changes(form->Memo1, &LineTextEdit::textChanged);
    form->Load1->trigger();
    EXPECT_EQ(changes.size(), 1); // one write of the settings file, however long the list
    EXPECT_EQ(
        form->Memo1->toPlainText(),
        QStringLiteral("http://a.test/\nhttp://b.test/\nhttp://caf\u00E9.test/\nhttp://d.test/"));
    // Three breaks make four lines. Counting CR LF as two breaks would give five.
    EXPECT_EQ(form->Memo1->lineCount(), 4);
    EXPECT_EQ(form->Memo1->cursorPosition(), LineTextEdit::Position());
    EXPECT_FALSE(form->Memo1->isUndoAvailable()); // the old text is not brought back
    EXPECT_TRUE(settingsText().contains(
        QStringLiteral("StartURL=http://a.test/#13#10http://b.test/#13#10http://caf\u00E9.test/"
                       "#13#10http://d.test/\n")));
}

// What Load... stores is the text the box shows, worked out without the box: every kind of
// line break and the characters a text box changes, alone and side by side.
TEST_F(AppFormTest, TheTextStoredByLoadIsTheTextTheBoxShows) {
    // The last text holds a null character. QStringLiteral takes its length from the literal, so
    // the characters after the null are part of the text as well.
    const QString texts[] = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("a\r\nb\nc\rd"),
        QStringLiteral("\r\r\n\n\r\r"),
        QStringLiteral("a\n\rb\r\n\r\nc\r"),
        QStringLiteral("x\u2028y\u2029z\uFDD0w\uFDD1v"),
        QStringLiteral("\r\u2029\u2028\n"),
        QStringLiteral("no\u00A0break caf\u00E9 \U0001F600 \t\v\f end\n"),
        QStringLiteral("\uFFFC\u0000\u200B\uFEFF"),
    };
    for (const QString &text : texts) {
        // The box itself is the measure: it converts the text in its own way, and the function has
        // to arrive at the same result.
        form->Memo1->setPlainText(text);
        EXPECT_EQ(PlainTextOfBox(text), form->Memo1->toPlainText()) << text.toStdString();
    }
}

// A file is read and decoded piece by piece: no piece may end inside a line break or a
// character, or the box would get a line or a character the file does not have.
TEST_F(AppFormTest, FilePiecesEndAfterLineBreaksAndDecodeAsTheWhole) {
    // The literal is split before "bad" because a hex escape takes in every hex digit that
    // follows, and b, a and d are such digits. The lone C3, FF and FE are not valid UTF-8, so the
    // pieces also have to agree with the whole on damaged text.
    const QByteArray bytes = "caf\xC3\xA9\r\nline\rnext\n\n\xF0\x9F\x98\x80\r\r\n\xE2\x82\xAC"
                             "bad\xC3\r\n\xFF\xFE a longer line at the end";
    const QString whole = QString::fromUtf8(bytes);
    // Every size is tried, from 0 and sizes smaller than one character up to one more than the
    // file. So each possible cut falls once on each line break and each character of several
    // bytes.
    for (qsizetype size = 0; size <= bytes.size() + 1; ++size) {
        SCOPED_TRACE(size);
        QBuffer file;
        file.setData(bytes);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        LineBreakPieces pieces(file, size);
        QByteArrayList read;
        QString decoded;
        // An empty piece marks the end of the file.
        for (QByteArrayView piece = pieces.next(); !piece.isEmpty(); piece = pieces.next()) {
            // No piece in the loop is empty, so there cannot be more pieces than bytes. The check
            // ends a reader that does not move on, which would otherwise loop for ever.
            ASSERT_LE(read.size(), bytes.size());
            // Kept as a copy, so the comparison below does not depend on how long the view stays
            // valid.
            read.append(piece.toByteArray());
            // Each piece is decoded by itself, with nothing carried over. A piece that ended
            // inside a character would give replacement characters and differ from the whole.
            decoded += QString::fromUtf8(piece);
        }
        // The last piece is left out, because the file does not end with a line break.
        for (qsizetype i = 0; i + 1 < read.size(); ++i) {
            // A CR at the end of a piece is fine when it stands alone. When the next piece begins
            // with LF, one CR LF was cut in two and would count as two line breaks.
            EXPECT_TRUE(read.at(i).endsWith('\n') ||
                        (read.at(i).endsWith('\r') && !read.at(i + 1).startsWith('\n')));
        }
        EXPECT_EQ(read.join(), bytes);
        EXPECT_EQ(decoded, whole);
        // Asking again after the end has to give the end again.
        EXPECT_TRUE(pieces.next().isEmpty());
    }
    QBuffer empty;
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_TRUE(LineBreakPieces(empty, 4).next().isEmpty());
}

// A file of many pieces, in both encodings: every line break and special character lands
// near the ends of some pieces.
TEST_F(AppFormTest, LoadOfALongFileFillsTheBoxAndStoresItOnce) {
    const char *const breaks[] = {"\r\n", "\n", "\r", "\xE2\x80\xA8"}; // U+2028 in UTF-8
    QStringList lines;
    QByteArray utf8 = "\xEF\xBB\xBF";
    QByteArray ansi;
    // The four breaks take turns, and the lines grow with their number, so the ends of the pieces
    // fall on changing places. The UTF-8 text comes to about 3.18 million bytes, just above the
    // 3145728 asked for below; shorter lines would fail that check.
    for (int i = 0; i < 40000; ++i) {
        const QByteArray line = "http://caf\xC3\xA9.test/list/page-" + QByteArray::number(i) +
                                "\xC2\xA0(no-break)/more/words/to/make/the/line/long";
        // The box gives back a no-break space as an ordinary one, so the expected text has
        // ordinary ones too.
        lines.append(QString::fromUtf8(line).replace(QChar::Nbsp, QLatin1Char(' ')));
        utf8 += line + breaks[i % 4];
        // In the ANSI text the accent and the no-break space are one byte each. The line separator
        // has no ANSI byte, so every fourth line ends with LF instead and both files give the same
        // expected text.
        ansi += QByteArray(line).replace("\xC3\xA9", "\xE9").replace("\xC2\xA0", "\xA0") +
                (i % 4 == 3 ? QByteArray("\n") : QByteArray(breaks[i % 4]));
    }
    // The text ends with a break, so the box shows 40001 lines, the last of them empty.
    const QString expected = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    ASSERT_GT(utf8.size(), 3 * (1 << 20)); // pieces of a megabyte
    ScriptedFileChooser &chooser = useScriptedChooser();
    struct Case {
        QByteArray bytes;
        TextFileDialog::Encoding encoding;
        qsizetype boxLines; // a line separator ends a line as every other break
    };
    const Case cases[] = {{utf8, TextFileDialog::Encoding::Utf8, 40001},
                          {ansi, TextFileDialog::Encoding::Ansi, 40001}};
    for (const auto &[bytes, encoding, boxLines] : cases) {
        SCOPED_TRACE(encoding == TextFileDialog::Encoding::Utf8 ? "UTF-8" : "ANSI");
        // Puts the box back to a short text for each case; otherwise the second case would begin
        // with the very text it expects.
        form->Memo1->setPlainText(QStringLiteral("http://old.test/"));
        const QString path = dir.filePath(QStringLiteral("long.txt"));
        WriteFile(path, bytes);
        chooser.textFiles = {{path, encoding}};
        QSignalSpy changes(form->Memo1, &LineTextEdit::textChanged);
        form->Load1->trigger();
        // One signal for the whole load, although the file comes in several pieces: a signal for
        // each piece would store a half-loaded list.
        EXPECT_EQ(changes.size(), 1);
        EXPECT_EQ(form->Memo1->toPlainText(), expected);
        EXPECT_EQ(form->Memo1->lineCount(), boxLines);
        EXPECT_EQ(form->Memo1->cursorPosition(), LineTextEdit::Position());
        QString stored = expected;
        stored.replace(QLatin1Char('\n'), QStringLiteral("#13#10"));
        // The breaks on both sides are part of the search, so this is the whole value and not the
        // beginning or the end of a longer one.
        EXPECT_TRUE(
            settingsText().contains(QStringLiteral("\nStartURL=") + stored + QLatin1Char('\n')));
        // The loaded text is not undone, but what is typed after it is.
        EXPECT_FALSE(form->Memo1->isUndoAvailable());
        // Undo has to work from the loaded text onwards: it takes back the typed word and stops
        // there.
        form->Memo1->insertPlainText(QStringLiteral("typed"));
        form->Memo1->undo();
        EXPECT_EQ(form->Memo1->toPlainText(), expected);
    }
}

// The file is opened by the thread that reads it: a file that cannot be opened is said and
// leaves the box as it was; an empty file empties it.
TEST_F(AppFormTest, LoadOfAMissingOrEmptyFile) {
    form->Memo1->setPlainText(QStringLiteral("http://kept.test/"));
    ScriptedFileChooser &chooser = useScriptedChooser();
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    chooser.textFiles = {{missing, TextFileDialog::Encoding::Utf8}};
    // One spy serves both loads, so its count goes from 0 after the missing file to 1 after the
    // empty one.
    QSignalSpy changes(form->Memo1, &LineTextEdit::textChanged);
    QString said;
    {
        ModalAnswerer answer([&](QWidget *dialog) {
            said = MessageBoxText(dialog);
            // reject() closes the dialog whatever buttons it has.
            static_cast<QDialog *>(dialog)->reject();
        });
        form->Load1->trigger();
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(said.contains(QStringLiteral("Cannot open file \"%1\".").arg(missing)))
        << said.toStdString();
    // The box was not written at all; putting the same text back would have sent a signal.
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("http://kept.test/"));
    // The break at the end of the searched text makes sure that nothing follows the address; in
    // the last check of this test it makes sure that the value is empty.
    EXPECT_TRUE(settingsText().contains(QStringLiteral("StartURL=http://kept.test/\n")));

    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    WriteFile(empty, QByteArray());
    chooser.textFiles = {{empty, TextFileDialog::Encoding::Utf8}};
    form->Load1->trigger();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(form->Memo1->toPlainText(), QString());
    EXPECT_TRUE(settingsText().contains(QStringLiteral("StartURL=\n")));
}

// The new text is stored by another thread than the window's; a failure there is said as any
// other failed settings write, and the box still gets the file.
TEST_F(AppFormTest, LoadSaysASettingsFileThatCannotBeWritten) {
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    WriteFile(path, "http://a.test/\nhttp://b.test/\n");
    ScriptedFileChooser &chooser = useScriptedChooser();
    chooser.textFiles = {{path, TextFileDialog::Encoding::Utf8}};
    ASSERT_TRUE(QFile::remove(settingsPath()));
    // A folder under the file's name makes every attempt to write it fail, also for a user whom
    // file permissions would not hold back.
    ASSERT_TRUE(QDir().mkpath(settingsPath()));
    QString said;
    ModalAnswerer answer([&](QWidget *dialog) {
        said = MessageBoxText(dialog);
        static_cast<QDialog *>(dialog)->reject();
    });
    form->Load1->trigger();
    // Holds without a wait: the command does not return before the failure has been shown, even
    // though another thread did the writing.
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(said.contains(QStringLiteral("Unable to write to ")) &&
                said.contains(settingsPath()))
        << said.toStdString();
    EXPECT_TRUE(form->SettingsNotice->isVisible());
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("http://a.test/\nhttp://b.test/\n"));
}

// Each step starts from the marks the step before it left, so the order of the commands matters.
// Marks are read from the state, not from the view.
TEST_F(AppFormTest, CheckCommandsOnThreeEntries) {
    fillFileList({QStringLiteral("http://a.test/1.pdf"), QStringLiteral("http://a.test/2.pdf"),
                  QStringLiteral("http://a.test/3.pdf")},
                 {true, false, true});
    form->Invert1->trigger();
    EXPECT_EQ(checks(), QList<bool>({false, true, false}));
    // The entry between the two is already checked after the inversion, so the command leaves all
    // three checked.
    select(form->CheckListBox1, {0, 2});
    form->CheckSelected1->trigger();
    EXPECT_EQ(checks(), QList<bool>({true, true, true}));
    select(form->CheckListBox1, {1});
    form->UncheckSelected1->trigger();
    EXPECT_EQ(checks(), QList<bool>({true, false, true}));
    form->CheckNone1->trigger();
    EXPECT_EQ(checks(), QList<bool>({false, false, false}));
    form->CheckAll1->trigger();
    EXPECT_EQ(checks(), QList<bool>({true, true, true}));

    select(form->CheckListBox1, {0, 2});
    form->CopyFileURL1->trigger();
    // Copied addresses are joined by CR LF with no break after the last, unlike the exported
    // files, which end with one.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("http://a.test/1.pdf\r\nhttp://a.test/3.pdf"));
    // The first and third entries are still selected. Removing the first moves the third up by
    // one, so going on with the old row numbers would miss it.
    form->Delete1->trigger();
    EXPECT_EQ(fileUrls(), QStringList{QStringLiteral("http://a.test/2.pdf")});
    EXPECT_EQ(form->CheckListBox1->model()->rowCount(), 1);
    form->SelectAll1->trigger();
    EXPECT_EQ(form->CheckListBox1->selectionModel()->selectedRows().size(), 1);
}

// Three commands ask for an address to be opened, but only two get through: the web page and the
// help page. The file: entry between them must open nothing.
TEST_F(AppFormTest, UrlListCommandsOpenOnlyWebAddresses) {
    FixtureSite site;
    site.server.page(QStringLiteral("/odd.html"), QStringLiteral("<p>odd</p>"));
    // Only the first line gets a scheme, so a second start line can be any address.
    form->CheckBoxRecursive->setChecked(false);
    startCrawl(site.site(QStringLiteral("/odd.html")) + QStringLiteral("\nfile:///etc/passwd"));
    ASSERT_TRUE(waitForIdle());
    // A fatal check, because the next line reads the second entry.
    ASSERT_EQ(form->state().urlList.size(), 2);
    EXPECT_EQ(form->state().urlList.at(1), QStringLiteral("file:///etc/passwd"));

    select(form->ListView1, {0});
    form->CopyURL1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), site.site(QStringLiteral("/odd.html")));
    form->GotoWebPage1->trigger();
    select(form->ListView1, {1});
    form->GotoWebPage1->trigger();
    form->Help2->trigger();
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls.at(0), QUrl(site.site(QStringLiteral("/odd.html"))));
    EXPECT_EQ(opened.urls.at(1), QUrl(QStringLiteral("http://www.kestrix.example/help/pellucor/")));
}

// Tries a folder that can be made, one that cannot and an empty box. Only the first may lead to an
// opened folder.
TEST_F(AppFormTest, OpenFolderCreatesTheFolderOrWarns) {
    const QString nested = dir.filePath(QStringLiteral("a/b/c"));
    // Three levels are missing, so the parents have to be created too.
    form->Edit5->setText(nested);
    form->Button1->click();
    EXPECT_TRUE(QFileInfo(nested).isDir());
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.first(), QUrl::fromLocalFile(nested));

    // A path below a plain file can never be created.
    QFile blocker(dir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = dir.filePath(QStringLiteral("plain-file/sub"));
    form->Edit5->setText(impossible);
    QString seen;
    {
        ModalAnswerer answer([&](QWidget *dialog) {
            seen = MessageBoxText(dialog);
            ClickButton(dialog, QStringLiteral("OK"));
        });
        form->Button1->click();
    }
    EXPECT_EQ(seen, QStringLiteral("Warning: Download Folder does NOT exists!\r\r") + impossible);

    form->Edit5->clear();
    {
        ModalAnswerer answer([&](QWidget *dialog) {
            seen = MessageBoxText(dialog);
            ClickButton(dialog, QStringLiteral("OK"));
        });
        form->Button1->click();
    }
    EXPECT_TRUE(seen.endsWith(QStringLiteral("Unable to create directory"))) << seen.toStdString();
    // Still the one from the first click: neither of the failed tries opened anything.
    EXPECT_EQ(opened.urls.size(), 1);
}

// close() is turned down at first and only asks the crawl to stop; the window closes by itself
// when the crawl has ended. Closing at once would take away the lists the crawl still works on.
TEST_F(AppFormTest, ClosingDuringACrawlWaitsForIt) {
    TestServer server;
    server.endlessPages(QStringLiteral("/page"), 100);
    startCrawl(server.url(QStringLiteral("/page?n=1")));
    ASSERT_TRUE(WaitFor([this] { return form->state().urlList.size() >= 2; }));
    form->close();
    EXPECT_TRUE(form->isVisible()); // still waiting for the crawl to notice the stop
    ASSERT_TRUE(WaitFor([this] { return !form->isVisible(); }));
    EXPECT_FALSE(form->isRunning());
}

// The File List is hidden until a first Start, so a crawl that finds nothing is run before its
// width is measured.
TEST_F(AppFormTest, FileListTakesHalfTheWidth) {
    form->Memo1->setPlainText(QStringLiteral("http://127.0.0.1:9/"));
    form->BitBtn1->click();
    ASSERT_TRUE(waitForIdle());
    for (int width : {900, 700, 1201}) {
        form->resize(width, 640);
        // Lets the layout follow the new size before the widths are read.
        QApplication::processEvents();
        const int total = form->Splitter2->width();
        // The splitter's handle takes a part of the width, so a side can be a little narrower than
        // half; the extra 1 covers the rounding.
        EXPECT_NEAR(form->GroupBox2->width(), total / 2, form->Splitter2->handleWidth() + 1)
            << width;
    }
}

TEST_F(AppFormTest, StartingAgainTheMomentARunEndsIsSafe) {
    FixtureSite site;
    form->CheckBoxRecursive->setChecked(false);
    form->Edit6->setText(QStringLiteral("pdf"));
    form->Edit5->setText(dir.filePath(QStringLiteral("saved")));
    form->Memo1->setPlainText(site.site(QStringLiteral("/d.html")));
    // The end step frees a button just before its thread ends: press it again the very
    // moment it reads "Start" (or "Download"), before anything else happens.
    for (QPushButton *button : {form->BitBtn1, form->BitBtn2}) {
        // The text at rest is read before the first click, since it changes to "STOP" during a
        // run. The crawl comes before the download in this loop because the download needs the
        // list it fills.
        const QString idle = button->text();
        int clicks = 0;
        QTimer eager;
        // An interval of 0 fires each time the event loop comes round, so the button is pressed at
        // the first turn on which it can be.
        eager.setInterval(0);
        QObject::connect(&eager, &QTimer::timeout, [&] {
            // Five runs one after the other are enough. Without the limit the timer would start a
            // new run for ever and the wait below would not end.
            if (clicks < 5 && button->isEnabled() && button->text() == idle) {
                ++clicks;
                button->click();
            }
        });
        eager.start();
        // The fifth click starts a last run, so the count alone is not enough: that run has to end
        // before the timer and its lambda go away.
        ASSERT_TRUE(WaitFor([&] { return clicks == 5 && !form->isRunning(); }))
            << idle.toStdString();
    }
    // Five crawls leave one entry, since every Start empties the list first.
    EXPECT_EQ(fileUrls(), QStringList{site.site(QStringLiteral("/files/three.pdf"))});
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("saved/three.pdf"))),
              FixtureSite::FileBody(4000));
}

TEST_F(AppFormTest, DownloadOfAnEmptyListEndsAtOnce) {
    form->Memo1->setPlainText(QStringLiteral("http://127.0.0.1:9/"));
    // This crawl is what frees the Download button; it does so even when no file was found.
    form->BitBtn1->click();
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(fileUrls().isEmpty());
    form->BitBtn2->click();
    ASSERT_TRUE(WaitFor([this] { return !form->isRunning(); }));
    EXPECT_EQ(form->BitBtn2->text(), QStringLiteral("Download"));
    EXPECT_TRUE(form->BitBtn1->isEnabled());
    EXPECT_TRUE(form->ProgressBar1->isVisible());
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    // A progress bar whose minimum and maximum are equal at 0 shows an endless movement, so an
    // empty download needs some range above its minimum.
    EXPECT_GT(form->ProgressBar1->maximum(),
              form->ProgressBar1->minimum()); // an empty bar, not a busy one
}

// Text that comes from a server or an address may hold HTML tags. Labels and message boxes guess
// the format by default and could draw it as markup, so both are checked for plain text.
TEST_F(AppFormTest, ServerTextsAreShownAsPlainText) {
    TestServer server;
    server.route(QStringLiteral("/f.pdf"),
                 [](const httplib::Request &, httplib::Response &response) {
                     response.status = 500;
                     response.set_content("oops", "text/plain");
                 });
    form->Edit5->setText(dir.filePath(QStringLiteral("saved")));
    fillFileList({server.url(QStringLiteral("/f.pdf?<b>bold</b>"))});
    // Begins with another format than the expected one, so the check fails if the answer never
    // read the box.
    Qt::TextFormat format = Qt::RichText;
    QString seen;
    ModalAnswerer answer([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        // Leaves the lambda before the pointer is used when another kind of dialog came up.
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        seen = MessageBoxText(dialog);
        ClickButton(dialog, QStringLiteral("OK"));
    });
    form->BitBtn2->setEnabled(true);
    form->BitBtn2->click();
    ASSERT_TRUE(WaitFor([&] { return answer.answered() && !form->isRunning(); }));
    EXPECT_EQ(seen, QStringLiteral("ERROR: HTTP/1.1 500 Internal Server Error"));
    EXPECT_EQ(format, Qt::PlainText);
    for (QLabel *panel : form->StatusPanels)
        EXPECT_EQ(panel->textFormat(), Qt::PlainText);
}

TEST_F(AppFormTest, AnEmptiedNumberBoxCountsAsItsMinimum) {
    form->CheckBox1->click();
    // The two boxes have different minimums, 0 and 1, and an emptied box has to count as its own.
    for (SpinEdit *box : {form->SpinEdit1, form->SpinEdit2}) {
        box->setFocus();
        box->selectAll();
        // Everything is selected, so one key press empties the box.
        QTest::keyClick(box, Qt::Key_Backspace);
    }
    EXPECT_EQ(form->SpinEdit1->number(), 0);
    EXPECT_EQ(form->SpinEdit2->limitedValue(), 1);
    EXPECT_TRUE(settingsText().contains(QStringLiteral("MinimumFilesize=0")))
        << settingsText().toStdString();
    EXPECT_TRUE(settingsText().contains(QStringLiteral("FileLimit=1")))
        << settingsText().toStdString();
}

// The list keeps the address with its space, as the page or the user wrote it; it is encoded only
// when it is handed to the desktop.
TEST_F(AppFormTest, OpenUrlCopesWithAddressesAsPagesWriteThem) {
    fillFileList({});
    form->CheckBoxRecursive->setChecked(false);
    startCrawl(QStringLiteral("http://127.0.0.1:9/my file.html"));
    ASSERT_TRUE(waitForIdle());
    select(form->ListView1, {0});
    form->GotoWebPage1->trigger();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.first().toEncoded(), QByteArray("http://127.0.0.1:9/my%20file.html"));
}

TEST_F(AppFormTest, AnUnwritableSettingsFileIsSaidOnceThenShownInTheStatusBar) {
    // The window from the setup has to go first, since a window decides at its start where its
    // settings are kept.
    form.reset();
    // A folder where the file should go: in the per-user folder, where a program folder that
    // fails its probe sends the settings (a folder beside the program sends them there too).
    WriteFile(dir.filePath(QStringLiteral("program/chk.tmp")), "");
    ASSERT_TRUE(
        QDir().mkpath(dir.filePath(QStringLiteral("config/KESTRIX/Pellucor/settings.ini"))));
    QStringList boxes;
    QTimer closer;
    // Closes and records every message box that comes up, also those during the start. A second
    // box would then be counted instead of holding up the test.
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes.append(box->text());
            box->reject();
        }
    });
    closer.start();
    form = openForm();
    // Each change tries to store the settings and fails again. The pause after it is three timer
    // periods, enough for a box to be seen and closed.
    for (const char *text : {"pdf", "pdf zip", "zip"}) {
        form->Edit6->setText(QString::fromLatin1(text));
        QTest::qWait(60);
    }
    QTest::qWait(100);
    // One box for the start and all three changes together; after it the notice in the status bar
    // is the only sign.
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Unable to write to ")));
    EXPECT_TRUE(form->SettingsNotice->isVisible());
    EXPECT_EQ(form->SettingsNotice->text(), QStringLiteral("Settings are not being saved"));
}

// Another user who can write to the program's folder could plant settings.ini there as a link
// to a file of this user's; the settings go to the per-user folder instead, and the status bar
// says so at start.
TEST_F(AppFormTest, SettingsGoPerUserWhenOthersCouldTamperWithTheProgramFolder) {
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString perUser = dir.filePath(QStringLiteral("config/KESTRIX/Pellucor/settings.ini"));
    // Recognizable content for the file the link points to, compared again after the settings were
    // stored.
    const QByteArray victim = "root:x:0:0:root:/root:/bin/bash\n";
    const QString victimPath = dir.filePath(QStringLiteral("passwd"));
    WriteFile(victimPath, victim);
    struct Case {
        const char *name;
        std::function<void()> prepare;
        const char *notice;
        QStringList programEntries; // afterwards
    };
    const Case cases[] = {
        {"a link",
         [&] { QFile::link(victimPath, settingsPath()); },
         "Settings kept per user: settings.ini is a link",
         {QStringLiteral("settings.ini")}},
        {"a folder anyone can write",
         [&] { ::chmod(QFile::encodeName(program).constData(), 01777); },
         "Settings kept per user: program folder writable by others",
         {}},
    };
    // The cases share one folder, so each round clears away what the last one left and ends by
    // setting the folder's mode back to 0755. That keeps the open mode of one case out of the
    // next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Destroyed before the files are removed, so the old window cannot write them again.
        form.reset();
        // Removing a link deletes the link itself and leaves its target alone.
        QFile::remove(settingsPath());
        QFile::remove(perUser);
        c.prepare();
        form = openForm();
        EXPECT_EQ(AppDataFolder(), dir.filePath(QStringLiteral("config/KESTRIX/Pellucor/")));
        EXPECT_EQ(panel(2), QString::fromUtf8(c.notice));
        form->Edit6->setText(QStringLiteral("pdf"));
        // Shows that settings really are kept in the per-user file, and not merely that they stay
        // away from the program folder.
        EXPECT_TRUE(
            QString::fromUtf8(ReadFile(perUser)).contains(QStringLiteral("FileExtensions=pdf")));
        EXPECT_FALSE(form->SettingsNotice->isVisible());
        // Had the settings been written through the link, this content would be gone.
        EXPECT_EQ(ReadFile(victimPath), victim);
        // The folder holds the link in the first case and nothing in the second, so the start
        // leaves no trial file behind in either.
        EXPECT_EQ(Entries(program), c.programEntries);
        // In the first case the entry has to be still a link, not a file that took its place; in
        // the second there is nothing, and the answer is false.
        EXPECT_EQ(QFileInfo(settingsPath()).isSymLink(), !c.programEntries.isEmpty());
        ::chmod(QFile::encodeName(program).constData(), 0755);
    }
}

// The same command as in the idle window, but closing and restarting have to wait for the crawl,
// while the settings file goes at once.
TEST_F(AppFormTest, ResetToDefaultsDuringACrawlWaitsForTheCrawl) {
    TestServer server;
    server.endlessPages(QStringLiteral("/page"), 100);
    int restarts = 0;
    form->restartProcess = [&] {
        ++restarts;
    };
    startCrawl(server.url(QStringLiteral("/page?n=1")));
    ASSERT_TRUE(WaitFor([this] { return form->state().urlList.size() >= 2; }));
    {
        ModalAnswerer answer([](QWidget *dialog) { ClickButton(dialog, QStringLiteral("Yes")); });
        form->ResettoDefaults1->trigger();
    }
    // Looked at twice, here and after the crawl has ended, because the end of the crawl must not
    // write the file again.
    EXPECT_FALSE(QFile::exists(settingsPath()));
    ASSERT_TRUE(WaitFor([this] { return !form->isVisible(); }));
    EXPECT_FALSE(form->isRunning());
    EXPECT_FALSE(QFile::exists(settingsPath()));
    EXPECT_EQ(restarts, 1);
}

// The list records only while it is shown, so the dock has to be open before the crawl starts.
TEST_F(AppFormTest, TheDecisionsListShowsFiltersAndExportsWhyLinksWereLeft) {
    FixtureSite site;
    form->MemoIgnore->setPlainText(site.site(QStringLiteral("/unwanted/*")));
    EXPECT_FALSE(form->DecisionsDock->isVisible());
    // Nothing is selected, so this also shows that the command opens the list without a chosen
    // address.
    select(form->ListView1, {});
    form->WhyLeftOut1->trigger(); // the URL List popup opens it
    ASSERT_TRUE(form->DecisionsDock->isVisible());
    startCrawl(site.site(QStringLiteral("/")));
    ASSERT_TRUE(waitForIdle());

    // The model the view shows, with the filters applied. It is read again after each change of a
    // filter, so the same pointer serves for all the counts.
    QAbstractItemModel *rows = form->Decisions->view()->model();
    // Taken with no filter set, as the measure for the filtered counts below.
    const int all = rows->rowCount();
    EXPECT_GT(all, 10);
    auto shown = [rows] {
        QStringList names;
        for (int row = 0; row < rows->rowCount(); ++row)
            names.append(rows->index(row, 0).data().toString());
        return names;
    };
    // By decision...
    form->Decisions->decisionBox()->setCurrentIndex(
        form->Decisions->decisionBox()->findData(QStringLiteral("ignore mask")));
    // Without this check the next line would also hold for an empty list, as 0 equals 0.
    EXPECT_FALSE(shown().isEmpty());
    EXPECT_EQ(shown().count(QStringLiteral("ignore mask")), shown().size());
    // ... and by text in any field, ignoring case.
    form->Decisions->decisionBox()->setCurrentIndex(0);
    // Typed in capitals although the addresses have small letters, to show that case does not
    // matter.
    form->Decisions->textBox()->setText(QStringLiteral("UNWANTED"));
    const QStringList unwanted = shown();
    EXPECT_FALSE(unwanted.isEmpty());
    EXPECT_LT(unwanted.size(), all);

    const QString path = dir.filePath(QStringLiteral("why.txt"));
    ScriptedFileChooser &chooser = useScriptedChooser();
    chooser.names = {path};
    form->Decisions->exportButton()->click();
    const QByteArray written = ReadFile(path);
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF"));
    // The text filter is still set, so the export holds just the rows shown: one CR LF for each of
    // them.
    EXPECT_EQ(written.count("\r\n"), unwanted.size());
    EXPECT_TRUE(written.contains(
        (QStringLiteral("ignore mask\t") + site.site(QStringLiteral("/unwanted/*"))).toUtf8()));
    // One line per distinct decision, its number of offers last.
    for (const QByteArray &line : written.mid(3).split('\n')) {
        // The file ends with a break, so splitting gives one empty piece after the last line.
        if (line.isEmpty())
            continue;
        // Splitting at LF leaves a CR at the end of each line, which trimmed() takes off.
        const QList<QByteArray> fields = line.trimmed().split('\t');
        ASSERT_EQ(fields.size(), 6) << line.toStdString();
        // toInt() gives 0 for text that is no number, so this also shows that the last field is
        // one.
        EXPECT_GE(fields.last().toInt(), 1) << line.toStdString();
    }

    // Hidden, the list records nothing and says so.
    form->ViewDecisions1->trigger();
    EXPECT_FALSE(form->DecisionsDock->isVisible());
    startCrawl(site.site(QStringLiteral("/")));
    ASSERT_TRUE(waitForIdle());
    // The filter is cleared first, so no rows means that nothing was recorded and not that rows
    // were filtered out.
    form->Decisions->textBox()->clear();
    EXPECT_EQ(form->Decisions->view()->model()->rowCount(), 0);
}

// Four entries, one for each way a size can turn out: refused with an error, answered to HEAD, not
// asked because it is unchecked, and answered only to GET.
TEST_F(AppFormTest, CheckSizesFillsSizeAndTypeAndTheCheckedTotal) {
    TestServer server;
    server.bytes(QStringLiteral("/a.pdf"), QByteArray(3000, 'a'),
                 QStringLiteral("application/pdf"));
    server.route(
        QStringLiteral("/b.zip"), [](const httplib::Request &request, httplib::Response &response) {
            if (request.method == "HEAD") {
                response.status = 405; // HEAD refused: a GET cut after the headers asks instead
                return;
            }
            response.set_content(std::string(1000, 'b'), "application/zip");
        });
    const QString a = server.url(QStringLiteral("/a.pdf"));
    const QString b = server.url(QStringLiteral("/b.zip"));
    const QString gone = server.url(QStringLiteral("/gone.pdf"));
    const QString unchecked = server.url(QStringLiteral("/unchecked.pdf"));
    fillFileList({gone, a, unchecked, b}, {true, true, false, true});
    EXPECT_TRUE(form->CheckListBox1->isColumnHidden(1)); // addresses alone until asked

    form->CheckSizes1->trigger();
    EXPECT_FALSE(form->CheckListBox1->isColumnHidden(1));
    // The same action now stops the run, and it gets its first name back when the run is over.
    EXPECT_EQ(form->CheckSizes1->text(), QStringLiteral("Stop Checking Sizes"));
    ASSERT_TRUE(WaitFor([this] { return !form->isRunning(); }));
    EXPECT_EQ(form->CheckSizes1->text(), QStringLiteral("Check Sizes"));
    QAbstractItemModel *model = form->CheckListBox1->model();
    auto cell = [model](int row, int column) {
        return model->index(row, column).data().toString();
    };
    EXPECT_EQ(cell(0, 1), QString());
    EXPECT_EQ(cell(0, 2), QStringLiteral("error: HTTP/1.1 404 Not Found"));
    EXPECT_EQ(cell(1, 1), HumanSize(3000));
    EXPECT_EQ(cell(1, 2), QStringLiteral("application/pdf"));
    EXPECT_EQ(cell(2, 2), QString()); // not checked, not asked
    EXPECT_EQ(cell(3, 1), HumanSize(1000));
    // Asked of the server itself: an unchecked file must not cost a request.
    EXPECT_EQ(server.hits(QStringLiteral("/unchecked.pdf")), 0);
    // The same words as the command line's probe: a file that failed could not be asked.
    EXPECT_EQ(panel(2),
              QStringLiteral("Checked: %1 in 2 files, 1 could not be asked").arg(HumanSize(4000)));
    // The total follows the check marks without asking again. Taking out 3000 leaves the 1000 of
    // one file; the newly checked entry has no size yet and is counted apart from the one that
    // failed.
    form->fileListModel()->setChecked(1, false);
    form->fileListModel()->setChecked(2, true); // checked after the sizes were asked
    EXPECT_EQ(panel(2),
              QStringLiteral("Checked: %1 in 1 files, 1 of unknown size, 1 could not be asked")
                  .arg(HumanSize(1000)));

    // Sorting by size reorders the File List itself: a download follows the order shown.
    form->CheckListBox1->header()->sectionClicked(1);
    // Smallest first: the two entries without a size come before 1000 and 3000.
    EXPECT_EQ(fileUrls(), QStringList({gone, unchecked, b, a}));
    form->CheckListBox1->header()->sectionClicked(1);
    // Largest first: the two entries without a size are now at the end, but in the same order as
    // before, so entries that compare equal are not turned round.
    EXPECT_EQ(fileUrls(), QStringList({a, b, gone, unchecked}));
}

// Each answer takes 10 seconds, and the stop has to be through in under 3. So a run that waits for
// its open requests before it ends cannot pass.
TEST_F(AppFormTest, EscapeStopsCheckSizesAtOnce) {
    TestServer server;
    QStringList urls;
    for (int i = 0; i < 6; ++i) {
        server.delayed(QStringLiteral("/slow%1.pdf").arg(i), 10000, QByteArray("x"));
        urls.append(server.url(QStringLiteral("/slow%1.pdf").arg(i)));
    }
    fillFileList(urls);
    form->CheckSizes1->trigger();
    ASSERT_TRUE(form->isRunning());
    EXPECT_FALSE(form->BitBtn1->isEnabled()); // no crawl while the sizes are asked
    QElapsedTimer stopping;
    // Started before the command, so the time the command itself takes is counted as well.
    stopping.start();
    form->StopRun1->trigger();
    ASSERT_TRUE(WaitFor([this] { return !form->isRunning(); }, 5000));
    EXPECT_LT(stopping.elapsed(), 3000);
    EXPECT_TRUE(form->BitBtn1->isEnabled());
    EXPECT_EQ(form->CheckSizes1->text(), QStringLiteral("Check Sizes"));
}

// Goes through the request options in three parts: cookies used by a crawl and its download, all
// options stored and read by a second window, and wrong values refused before anything is sent.
TEST_F(AppFormTest, RequestOptionsAreStoredAndOpenASiteBehindASignIn) {
    // Pages and files answer 403 without the sign-in cookie.
    TestServer server;
    // Copied into both handlers, so the page and the file ask for the same cookie.
    const auto signedIn = [](const httplib::Request &request) {
        return request.get_header_value("Cookie").find("session=ok") != std::string::npos;
    };
    server.route(QStringLiteral("/"),
                 [signedIn](const httplib::Request &request, httplib::Response &response) {
                     if (!signedIn(request)) {
                         response.status = 403;
                         return;
                     }
                     response.set_content("<a href=\"/files/a.pdf\">a</a>", "text/html");
                 });
    const QByteArray body(2000, 'c');
    server.route(QStringLiteral("/files/a.pdf"), [signedIn, body](const httplib::Request &request,
                                                                  httplib::Response &response) {
        if (!signedIn(request)) {
            response.status = 403;
            return;
        }
        response.set_content(body.constData(), size_t(body.size()), "application/octet-stream");
    });
    const QString cookies = dir.filePath(QStringLiteral("cookies.txt"));
    // The fields are separated by tabs, with the cookie's name and value last; spaces instead
    // would not make a valid line.
    WriteFile(cookies, "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tok\n");
    const QString target = dir.filePath(QStringLiteral("saved"));
    form->Edit5->setText(target);

    form->EditCookies->setText(cookies);
    EXPECT_TRUE(settingsText().contains(QStringLiteral("CookiesFile=") + cookies));
    startCrawl(server.url(QStringLiteral("/")), QStringLiteral("pdf"));
    ASSERT_TRUE(waitForIdle());
    // The file can be listed only if the page was sent, so this shows that the crawl carried the
    // cookie.
    EXPECT_EQ(fileUrls(), QStringList{server.url(QStringLiteral("/files/a.pdf"))});
    form->BitBtn2->click();
    ASSERT_TRUE(WaitFor([this] {
        return !form->isRunning() && form->BitBtn2->text() == QLatin1String("Download");
    }));
    // The file is guarded as well, so the download has to send the cookie too.
    EXPECT_EQ(ReadFile(target + QStringLiteral("/a.pdf")), body);

    form->EditProxy->setText(QStringLiteral("none"));
    form->MemoHeaders->setPlainText(QStringLiteral("X-A: 1\nX-B: 2"));
    form->CheckSendReferer->setChecked(true);
    form->CheckUseNetrc->setChecked(true);
    form->SpinDelay->setValue(250);
    form->CheckDelaySpread->setChecked(true);
    form->CheckRespectRobots->setChecked(true);
    for (const char *line : {"Proxy=none", "Headers=X-A: 1#13#10X-B: 2", "SendReferer=1",
                             "UseNetrc=1", "Delay=250", "DelaySpread=1", "RespectRobots=1"})
        EXPECT_TRUE(settingsText().contains(QString::fromLatin1(line))) << line;

    // As in the test of the other settings, the old window goes first and the new one has only the
    // file to read from.
    form.reset();
    form = openForm();
    EXPECT_EQ(form->EditCookies->text(), cookies);
    EXPECT_EQ(form->EditProxy->text(), QStringLiteral("none"));
    EXPECT_EQ(form->MemoHeaders->toPlainText(), QStringLiteral("X-A: 1\nX-B: 2"));
    EXPECT_TRUE(form->CheckSendReferer->isChecked());
    EXPECT_TRUE(form->CheckUseNetrc->isChecked());
    EXPECT_EQ(form->SpinDelay->value(), 250);
    EXPECT_TRUE(form->CheckDelaySpread->isChecked());
    EXPECT_TRUE(form->CheckRespectRobots->isChecked());
    // Back to defaults for what follows: no proxy from the options, no pace.
    form->EditProxy->clear();
    form->SpinDelay->setValue(0);
    form->MemoHeaders->setPlainText(QStringLiteral("Bad header"));

    // A line that is no header, and an unreadable cookies file, are said before any request;
    // the window stays idle.
    QString seen;
    {
        ModalAnswerer answer([&](QWidget *dialog) {
            seen = MessageBoxText(dialog);
            ClickButton(dialog, QStringLiteral("OK"));
        });
        // The box comes up within the click, so the answerer can be asked right after this call,
        // without a wait.
        startCrawl(server.url(QStringLiteral("/")), QStringLiteral("pdf"));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("Not a header line"))) << seen.toStdString();
    EXPECT_FALSE(form->isRunning());
    // The header has to be valid again, or the next Start would stop at it and not reach the
    // cookies file.
    form->MemoHeaders->clear();
    form->EditCookies->setText(dir.filePath(QStringLiteral("missing.txt")));
    {
        ModalAnswerer answer([&](QWidget *dialog) {
            seen = MessageBoxText(dialog);
            ClickButton(dialog, QStringLiteral("OK"));
        });
        startCrawl(server.url(QStringLiteral("/")), QStringLiteral("pdf"));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("Cannot read the cookies file")))
        << seen.toStdString();
    EXPECT_FALSE(form->isRunning());
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("Start"));
    // The option rows were not opened in this test, so the window itself has to bring the box with
    // the wrong value into view.
    EXPECT_TRUE(form->EditCookies->isVisible());
}

// A site behind HTTP sign-in: with Show Errors on, the window asks once per host and Start, and
// what the user typed serves the crawl and the download after it; a wrong password or a
// refusal is not asked again, and with Show Errors off nobody is asked.
TEST_F(AppFormTest, ASiteAskingForASignInIsAskedOncePerHostAndStart) {
    TestServer server;
    const QByteArray body(2000, 'c');
    // Makes a handler that sends its content to requests with the right sign-in and a 401 to
    // others. The handler keeps its own copy of the content, as it is called long after this
    // function has returned.
    const auto guarded = [](const QByteArray &content, const char *type) {
        return [content, type](const httplib::Request &request, httplib::Response &response) {
            if (request.get_header_value("Authorization") != "Basic dXNlcjpwdw==") { // user:pw
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"members\"");
                return;
            }
            response.set_content(content.constData(), size_t(content.size()), type);
        };
    };
    server.route(QStringLiteral("/"),
                 guarded("<a href=\"/a.pdf\">a</a> <a href=\"/b.pdf\">b</a>", "text/html"));
    server.route(QStringLiteral("/a.pdf"), guarded(body, "application/octet-stream"));
    server.route(QStringLiteral("/b.pdf"), guarded(body, "application/octet-stream"));
    const QStringList files{server.url(QStringLiteral("/a.pdf")),
                            server.url(QStringLiteral("/b.pdf"))};
    const QString target = dir.filePath(QStringLiteral("saved"));
    form->Edit5->setText(target);
    // With no minimum size, nothing but a missing sign-in can keep a file from being saved.
    form->SpinEdit1->setValue(0);
    QStringList asked; // the hosts named by the boxes shown
    // Makes the answer for one box. The password is copied because the answer is used later; the
    // list of hosts is shared, so it adds up over all crawls of the test.
    const auto signIn = [&](const QString &password) {
        return [&asked, password](QWidget *dialog) {
            auto *box = qobject_cast<SignInDialog *>(dialog);
            ASSERT_NE(box, nullptr) << dialog->metaObject()->className();
            // The label begins with the host, so its first word tells for whom the box asks.
            asked.append(box->findChild<QLabel *>()->text().section(QLatin1Char(' '), 0, 0));
            EXPECT_FALSE(box->ButtonOk->isEnabled()); // not without a user name
            box->EditUser->setText(QStringLiteral("user"));
            box->EditPassword->setText(password);
            EXPECT_EQ(box->EditPassword->echoMode(), QLineEdit::Password);
            box->ButtonOk->click();
        };
    };
    // Keeps the answerer alive for the whole crawl, since the box comes up when the server's 401
    // arrives and not at the click. The result tells whether a box came up at all.
    const auto crawlWith = [&](const std::function<void(QWidget *)> &answer) {
        ModalAnswerer answerer(answer);
        startCrawl(server.url(QStringLiteral("/")), QStringLiteral("pdf"));
        EXPECT_TRUE(waitForIdle());
        return answerer.answered();
    };

    EXPECT_TRUE(crawlWith(signIn(QStringLiteral("pw"))));
    // One box for the whole crawl.
    EXPECT_EQ(asked, QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(fileUrls(), files);
    {
        // The download goes on with the sign-in of its crawl: nobody is asked again.
        ModalAnswerer unexpected([&](QWidget *dialog) { asked.append(dialog->windowTitle()); });
        form->BitBtn2->click();
        ASSERT_TRUE(WaitFor([this] {
            return !form->isRunning() && form->BitBtn2->text() == QLatin1String("Download");
        }));
        // The answerer is there only to catch a box that should not come; without it such a box
        // would hold up the test.
        EXPECT_FALSE(unexpected.answered());
    }
    EXPECT_EQ(ReadFile(target + QStringLiteral("/a.pdf")), body);
    EXPECT_EQ(ReadFile(target + QStringLiteral("/b.pdf")), body);
    EXPECT_EQ(asked.size(), 1);
    // Nothing of it stays behind.
    EXPECT_FALSE(settingsText().contains(QStringLiteral("user"))) << settingsText().toStdString();

    // A new Start asks anew; a wrong password is refused once and not asked for again.
    EXPECT_TRUE(crawlWith(signIn(QStringLiteral("wrong"))));
    // One box from the first Start and one from this. The wrong password was answered with another
    // 401, which must not bring up a third.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(fileUrls(), QStringList());
    // Cancelled: the page is an empty one, as any page that cannot be had.
    EXPECT_TRUE(crawlWith([](QWidget *dialog) { ClickButton(dialog, QStringLiteral("Cancel")); }));
    EXPECT_EQ(fileUrls(), QStringList());
    // Show Errors off: no box at all.
    form->ShowErrors1->setChecked(false);
    // False because no box came up; the crawl ends by itself with an empty list.
    EXPECT_FALSE(crawlWith([](QWidget *dialog) { ClickButton(dialog, QStringLiteral("Cancel")); }));
    EXPECT_EQ(fileUrls(), QStringList());
}

// Opening the option rows has to take its space from the rest of the window.
TEST_F(AppFormTest, TheRequestOptionsFitWithoutMakingTheWindowTaller) {
    const QSize before = form->size();
    form->CheckBox1->click(); // the option rows, the request options among them
    // Lets the layout settle, so the sizes below are those with the rows open.
    QApplication::processEvents();
    EXPECT_TRUE(form->PanelRequests->isVisible());
    EXPECT_TRUE(form->MemoHeaders->isVisible());
    EXPECT_EQ(form->size(), before);
    // The size alone could be right while the content needs more room; the smallest size the
    // layout asks for has to fit into the old window too.
    EXPECT_LE(form->minimumSizeHint().height(), before.height());
    EXPECT_LE(form->minimumSizeHint().width(), before.width());
    // The lists keep room for a few lines.
    EXPECT_GT(form->ListView1->height(), 3 * form->ListView1->fontMetrics().height());
}
