/*
 * Drives the URL grabber window through a real main window and test servers, and checks what a
 * grab leaves in the start URLs box, the status panels and the settings file. A typical test
 * registers its pages, opens the window with openGrabber(), fills the boxes and calls grab(),
 * which presses START and waits until the window is idle. The links a run finds land in the main
 * window, so they are read from form->Memo1 and StatusPanels[0] rather than from the grabber.
 * Pages have to be registered before START, because the pre-check requests the address during the
 * click itself.
 */
#include "modal_answerer.h"
#include "support/fixture_site.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "support/test_server.h"
#include "ui/grabber/url_grabber_form.h"
#include "ui/main/app_form.h"
#include "ui/main/digits_edit.h"
#include "ui/main/line_text_edit.h"
#include "ui_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace pellucor;
using namespace pellucor::test;

namespace {

// Gives each test its own data folder and a shown main window. Grabber windows are children of
// that main window, which is how the helpers find them and why TearDown() needs form to be
// non-null.
class GrabberFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<TAppForm>(TestStartUpPaths(dir));
        form->show();
        // Edit4 is the timeout box, and START refuses to run when it holds no valid integer, so it
        // gets a value before any test begins.
        form->Edit3->setText(QStringLiteral("3000"));
        form->Edit4->setText(QStringLiteral("3000"));
    }
    void TearDown() override {
        // No run may be left for the main window's teardown in the ordinary tests.
        for (TFormURLGrabber *grabber : form->findChildren<TFormURLGrabber *>())
            EXPECT_TRUE(WaitFor([grabber] { return !grabber->isRunning(); }));
    }

    // Returns the newest grabber window, or nullptr if none exists. Qt appends a new child to its
    // parent's list, so the last match is the one just opened. A window that was closed during a
    // run is still a child until it is destroyed, so it can be in the list too.
    TFormURLGrabber *openGrabber() {
        form->URLGrabber1->trigger();
        const QList<TFormURLGrabber *> windows = form->findChildren<TFormURLGrabber *>();
        return windows.isEmpty() ? nullptr : windows.last();
    }
    // START, then wait until the run has ended and its window is idle again.
    bool grab(TFormURLGrabber *grabber) {
        // The click returns once the pre-check is over, with the run still going. Both conditions
        // must hold, as the button text also has to be back to START. A START that was refused
        // meets them at once, so true means idle and not that links were added; callers check the
        // results themselves.
        grabber->Button1->click();
        return WaitFor([grabber] {
            return !grabber->isRunning() && grabber->Button1->text() == QLatin1String("START");
        });
    }
    // An empty box gives a list of one empty string, not an empty list, because split() keeps
    // empty parts. Tests that start from an empty box and expect one link compare the whole text
    // instead.
    QStringList startLines() const { return form->Memo1->toPlainText().split(QLatin1Char('\n')); }
    QString mainPanel0() const { return form->StatusPanels[0]->text(); }
    // Reads the file from disk at each call, so it shows what has really been stored and not what
    // the window holds in memory.
    QString settingsText() const {
        return QString::fromUtf8(ReadFile(dir.filePath(QStringLiteral("program/settings.ini"))));
    }

    // Declared before form so that it is destroyed after it: the main window can still write its
    // settings while it goes down.
    QTemporaryDir dir;
    std::unique_ptr<TAppForm> form;
};

// A page on the fixture site whose links span its hosts and kinds.
QString LinksPage(const FixtureSite &site) {
    // Holds six links but five different addresses, since /one.html comes twice with different
    // quotes. Served as /dir/links.html, the relative ones resolve under /dir/, so
    // files/Report.PDF#p2 becomes /dir/files/Report.PDF without its fragment.
    return QStringLiteral(R"(<a href="/one.html">1</a> <a href="%1/w.html">w</a>)"
                          R"( <a href="%2/o.html">o</a> <a href="files/Report.PDF#p2">pdf</a>)"
                          R"( <img src="pic.png"> <a href='/one.html'>again</a>)")
        .arg(site.host(QStringLiteral("www.site")), site.host(QStringLiteral("other")));
}

} // namespace

TEST_F(GrabberFormTest, OpensFromTheMenuAndTheToolBarAsANewIdleWindowEachTime) {
    TFormURLGrabber *first = openGrabber();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("URL Grabber"));
    EXPECT_EQ(first->size(), QSize(484, 177));
    EXPECT_EQ(first->Edit1->text(), QStringLiteral("https://www.kestrix.example/"));
    EXPECT_EQ(first->Edit2->text(), QString());
    EXPECT_TRUE(first->RadioButton3->isChecked());
    EXPECT_EQ(first->RadioButton3->text(), QStringLiteral("All Domain Names"));
    EXPECT_EQ(first->RadioButton1->text(), QStringLiteral("Domain Name"));
    EXPECT_EQ(first->RadioButton2->text(), QStringLiteral("Subdomain Name Only"));
    EXPECT_EQ(first->Button1->text(), QStringLiteral("START"));
    EXPECT_TRUE(first->Button1->isDefault());
    EXPECT_EQ(first->Button2->text(), QStringLiteral("Close"));

    QToolButton *button = nullptr;
    // Finds the button by the action it carries, so the text and tool tip checked below are not
    // also what it was found by.
    for (QToolButton *candidate : form->ToolBar1->findChildren<QToolButton *>())
        if (candidate->defaultAction() == form->URLGrabber1)
            button = candidate;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("URL Grabber"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Extract links from URL"));
    // Changes the first window so that the default address found in the second shows that it has
    // its own fresh boxes.
    first->Edit1->setText(QStringLiteral("typed"));
    button->click();
    const QList<TFormURLGrabber *> windows = form->findChildren<TFormURLGrabber *>();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows.last()->Edit1->text(), QStringLiteral("https://www.kestrix.example/"));
    // The second opens away from the first, so neither hides the other.
    ASSERT_TRUE(windows.contains(first));
    // With exactly two windows, the one that is not first is the second, whatever order the list
    // has.
    TFormURLGrabber *second = windows.at(windows.indexOf(first) == 0 ? 1 : 0);
    // The distance is |dx| + |dy|, so a shift of 16 right and 16 down is just enough.
    EXPECT_GE((second->pos() - first->pos()).manhattanLength(), 32);
}

TEST_F(GrabberFormTest, StartAddsTheAdmittedLinksToTheStartUrlsBox) {
    FixtureSite site;
    site.server.page(QStringLiteral("/dir/links.html"), LinksPage(site));
    TFormURLGrabber *grabber = openGrabber();
    // Typed without a scheme: "http://" goes in front before any request.
    grabber->Edit1->setText(site.site(QStringLiteral("/dir/links.html")).mid(7));
    grabber->RadioButton1->setChecked(true); // Domain Name: other.localhost stays out
    // One of the page's links is already a line of the box, to show that a grab skips it.
    form->Memo1->setPlainText(site.site(QStringLiteral("/one.html")));
    ASSERT_TRUE(grab(grabber));

    EXPECT_EQ(grabber->Edit1->text(), site.site(QStringLiteral("/dir/links.html")));
    // The old line stays first and new links follow in page order, with the capitals of Report.PDF
    // kept.
    EXPECT_EQ(startLines(), QStringList({site.site(QStringLiteral("/one.html")),
                                         site.www(QStringLiteral("/w.html")),
                                         site.site(QStringLiteral("/dir/files/Report.PDF")),
                                         site.site(QStringLiteral("/dir/pic.png"))}));
    // Five different addresses, less /one.html, which was there already, and /o.html on the other
    // host, leave 3.
    EXPECT_EQ(mainPanel0(), QStringLiteral("3 new links added"));
    EXPECT_EQ(grabber->state().GrabbedLinkCount, 3);
    EXPECT_EQ(grabber->StatusPanel->text(), QString());
    EXPECT_TRUE(grabber->Button1->isEnabled());
    // The pre-check and the run each fetched the page once.
    EXPECT_EQ(site.server.hits(QStringLiteral("/dir/links.html")), 2);
    // The box's new text has been stored.
    EXPECT_TRUE(settingsText().contains(QStringLiteral("StartURL=") +
                                        startLines().join(QStringLiteral("#13#10"))))
        << settingsText().toStdString();

    // The same page again adds nothing: every link is a line of the box by now.
    ASSERT_TRUE(grab(grabber));
    EXPECT_EQ(startLines().size(), 4);
    EXPECT_EQ(mainPanel0(), QStringLiteral("0 new links added"));
}

TEST_F(GrabberFormTest, ContainsFilterIgnoresCaseAndAnEmptyBoxTakesTheFirstLinkWhole) {
    FixtureSite site;
    site.server.page(QStringLiteral("/dir/links.html"), LinksPage(site));
    TFormURLGrabber *grabber = openGrabber();
    grabber->Edit1->setText(site.site(QStringLiteral("/dir/links.html")));
    grabber->Edit2->setText(QStringLiteral("pdf"));
    form->Memo1->clear();
    ASSERT_TRUE(grab(grabber));
    // Comparing the whole text also shows that no empty line was left in front of the first link.
    EXPECT_EQ(form->Memo1->toPlainText(), site.site(QStringLiteral("/dir/files/Report.PDF")));
    EXPECT_EQ(mainPanel0(), QStringLiteral("1 new links added"));

    // With the filter emptied every admitted link comes, after the lines already there.
    grabber->Edit2->clear();
    ASSERT_TRUE(grab(grabber));
    // Report.PDF keeps its place and is not added twice. The link to the other host comes in as
    // well, because this window still has its opening scope, All Domain Names.
    EXPECT_EQ(startLines(), QStringList({site.site(QStringLiteral("/dir/files/Report.PDF")),
                                         site.site(QStringLiteral("/one.html")),
                                         site.www(QStringLiteral("/w.html")),
                                         site.other(QStringLiteral("/o.html")),
                                         site.site(QStringLiteral("/dir/pic.png"))}));
}

TEST_F(GrabberFormTest, ARedirectingStartAddressRewritesTheUrlBoxAndTheScope) {
    FixtureSite site;
    // The redirect leads from the site host to its www host, so the two would give different
    // answers under the scope chosen below.
    site.server.redirect(QStringLiteral("/go"), site.www(QStringLiteral("/landing/")));
    site.server.page(QStringLiteral("/landing/"),
                     QStringLiteral(R"(<a href="next.html"> <a href="%1/home.html">)")
                         .arg(site.host(QStringLiteral("site"))));
    TFormURLGrabber *grabber = openGrabber();
    grabber->Edit1->setText(site.site(QStringLiteral("/go")));
    grabber->RadioButton2->setChecked(true); // Subdomain Name Only
    form->Memo1->clear();
    ASSERT_TRUE(grab(grabber));
    EXPECT_EQ(grabber->Edit1->text(), site.www(QStringLiteral("/landing/")));
    EXPECT_EQ(grabber->state().RedirectTarget, site.www(QStringLiteral("/landing/")));
    // The mark of the pre-check's redirect must be cleared by the end, while the target stays
    // readable in the state.
    EXPECT_FALSE(grabber->state().RedirectPreCheck);
    // Judged against the www host that served the page: its own link comes, site's does not.
    EXPECT_EQ(startLines(), QStringList({site.www(QStringLiteral("/landing/next.html"))}));
    EXPECT_EQ(site.server.hits(QStringLiteral("/go")), 1); // the run asked for the new address
}

TEST_F(GrabberFormTest, WarnsAboutAnEmptyAddressAndABadTimeout) {
    TFormURLGrabber *grabber = openGrabber();
    // Blanks and a tab count as no address, and the box is left as typed.
    grabber->Edit1->setText(QStringLiteral(" \t "));
    QString seen;
    {
        // The message box holds up the click until it is closed, so the answerer must exist before
        // the key press. The block ends its life before the next one is made.
        ModalAnswerer answer([&](QWidget *dialog) {
            seen = MessageBoxText(dialog);
            ClickButton(dialog, QStringLiteral("OK"));
        });
        // This works because START is the window's default button.
        QTest::keyClick(grabber->Edit1, Qt::Key_Return); // Enter presses START
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(seen, QStringLiteral("Warning: Please enter URL!"));
    EXPECT_EQ(grabber->Button1->text(), QStringLiteral("START"));
    EXPECT_EQ(grabber->Edit1->text(), QStringLiteral(" \t "));
    EXPECT_FALSE(grabber->isRunning());

    // HTTP in capitals counts as a scheme; an emptied timeout box starts nothing.
    TestServer server;
    grabber->Edit1->setText(QStringLiteral("HTTP://127.0.0.1:%1/").arg(server.port()));
    form->Edit4->clear();
    {
        ModalAnswerer answer([&](QWidget *dialog) {
            seen = MessageBoxText(dialog);
            ClickButton(dialog, QStringLiteral("OK"));
        });
        grabber->Button1->click();
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(seen.endsWith(QStringLiteral("'' is not a valid integer value")))
        << seen.toStdString();
    EXPECT_EQ(grabber->Edit1->text(), QStringLiteral("HTTP://127.0.0.1:%1/").arg(server.port()));
    EXPECT_EQ(grabber->Button1->text(), QStringLiteral("START"));
    EXPECT_FALSE(grabber->isRunning());
    // An empty request list shows that the timeout is read before the pre-check goes to the
    // network.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(GrabberFormTest, AnUnfetchablePageReportsOnlyWhenShowErrorsIsChecked) {
    TestServer server;
    TFormURLGrabber *grabber = openGrabber();
    grabber->Edit1->setText(server.url(QStringLiteral("/missing")));
    // A marker text, so that the count checked after the first run must have been written by that
    // run.
    form->StatusPanels[0]->setText(QStringLiteral("before"));

    ASSERT_TRUE(form->ShowErrors1->isChecked());
    QString seen;
    {
        ModalAnswerer answer([&](QWidget *dialog) {
            seen = MessageBoxText(dialog);
            ClickButton(dialog, QStringLiteral("OK"));
        });
        ASSERT_TRUE(grab(grabber));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(seen.startsWith(QStringLiteral("ERROR: "))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("404"))) << seen.toStdString();
    EXPECT_EQ(mainPanel0(), QStringLiteral("0 new links added"));

    form->ShowErrors1->trigger();
    ASSERT_FALSE(form->ShowErrors1->isChecked());
    {
        ModalAnswerer answer([&](QWidget *dialog) { seen = MessageBoxText(dialog); });
        ASSERT_TRUE(grab(grabber));
        // Keeps the event loop going a little longer, so a message box that came up late would
        // still be noticed.
        QTest::qWait(100);
        EXPECT_FALSE(answer.answered()) << seen.toStdString();
    }
    EXPECT_EQ(mainPanel0(), QStringLiteral("0 new links added"));
}

TEST_F(GrabberFormTest, StopOnlyChangesTheButtonAndTheRunStillAddsItsLinks) {
    TestServer server;
    // The delay keeps the run alive long enough to see the STOP and Stopping... states before the
    // page arrives.
    server.delayed(QStringLiteral("/slow/"), 1200, "<a href=\"late.html\">late</a>");
    TFormURLGrabber *grabber = openGrabber();
    grabber->Edit1->setText(server.url(QStringLiteral("/slow/")));
    form->Memo1->clear();
    grabber->Button1->click(); // returns after the pre-check, with the run fetching
    EXPECT_EQ(grabber->Button1->text(), QStringLiteral("STOP"));
    EXPECT_TRUE(grabber->isRunning());
    ASSERT_TRUE(WaitFor([grabber] { return !grabber->StatusPanel->text().isEmpty(); }));
    EXPECT_EQ(grabber->StatusPanel->text(),
              QStringLiteral("Loading: ") + server.url(QStringLiteral("/slow/")));

    grabber->Button1->click();
    EXPECT_EQ(grabber->Button1->text(), QStringLiteral("Stopping..."));
    EXPECT_FALSE(grabber->Button1->isEnabled());
    grabber->Button1->click(); // disabled: nothing happens
    EXPECT_EQ(grabber->Button1->text(), QStringLiteral("Stopping..."));

    // The same wait as in grab(), written out because the checks above need the time between the
    // click and the end of the run.
    ASSERT_TRUE(WaitFor([grabber] {
        return !grabber->isRunning() && grabber->Button1->text() == QLatin1String("START");
    }));
    EXPECT_TRUE(grabber->Button1->isEnabled());
    EXPECT_EQ(form->Memo1->toPlainText(), server.url(QStringLiteral("/slow/late.html")));
}

TEST_F(GrabberFormTest, ClosingStoresTheStartUrlsAndDestroysTheWindow) {
    TFormURLGrabber *grabber = openGrabber();
    // Becomes null when the window is destroyed, which lets the test watch for that without
    // touching a dead pointer.
    QPointer<TFormURLGrabber> watched(grabber);
    {
        // A change the box's own handler never stored.
        const QSignalBlocker quiet(form->Memo1);
        form->Memo1->setPlainText(QStringLiteral("http://kept.test/a\nhttp://kept.test/b"));
    }
    // Shows that the text is not on disk yet, so finding it after Escape can be put down to the
    // closing.
    ASSERT_FALSE(settingsText().contains(QStringLiteral("kept.test")));
    QTest::keyClick(grabber, Qt::Key_Escape);
    // Checked without waiting, so the storing must happen during the close; the destruction may
    // follow later from the event loop.
    EXPECT_TRUE(settingsText().contains(
        QStringLiteral("StartURL=http://kept.test/a#13#10http://kept.test/b")));
    ASSERT_TRUE(WaitFor([&] { return watched.isNull(); }));

    // The Close button does the same.
    grabber = openGrabber();
    watched = grabber;
    grabber->Button2->click();
    ASSERT_TRUE(WaitFor([&] { return watched.isNull(); }));
}

TEST_F(GrabberFormTest, ClosingDuringARunKeepsTheWindowUntilTheRunHasEnded) {
    TestServer server;
    server.delayed(QStringLiteral("/slow/"), 1000, "<a href=\"late.html\">late</a>");
    TFormURLGrabber *grabber = openGrabber();
    QPointer<TFormURLGrabber> watched(grabber);
    grabber->Edit1->setText(server.url(QStringLiteral("/slow/")));
    form->Memo1->clear();
    grabber->Button1->click();
    ASSERT_TRUE(grabber->isRunning());

    grabber->Button2->click();
    EXPECT_FALSE(grabber->isVisible());
    // Long enough for a pending deletion to be carried out, and far shorter than the 1000 ms the
    // page takes.
    QTest::qWait(50);
    EXPECT_FALSE(watched.isNull()); // the run still needs it

    // A second window opened meanwhile stays idle: the run keeps to its own window.
    TFormURLGrabber *second = openGrabber();
    // The closed window is still a child here, so this makes sure that openGrabber() returned the
    // new one.
    ASSERT_NE(second, grabber);
    ASSERT_TRUE(WaitFor([&] { return watched.isNull(); }));
    EXPECT_EQ(second->Button1->text(), QStringLiteral("START"));
    EXPECT_EQ(second->StatusPanel->text(), QString());
    EXPECT_FALSE(second->isRunning());
    // The run went to its end: its link came, and the box was stored with it.
    EXPECT_EQ(form->Memo1->toPlainText(), server.url(QStringLiteral("/slow/late.html")));
    EXPECT_EQ(mainPanel0(), QStringLiteral("1 new links added"));
    EXPECT_TRUE(settingsText().contains(QStringLiteral("StartURL=") +
                                        server.url(QStringLiteral("/slow/late.html"))));
}

TEST_F(GrabberFormTest, TearingDownTheMainWindowDuringARunDoesNotCrash) {
    TestServer server;
    server.delayed(QStringLiteral("/slow/"), 800, "<a href=\"late.html\">late</a>");
    TFormURLGrabber *grabber = openGrabber();
    grabber->Edit1->setText(server.url(QStringLiteral("/slow/")));
    grabber->Button1->click();
    // Without a run in progress the reset below would not test the wait.
    ASSERT_TRUE(grabber->isRunning());
    QElapsedTimer timer;
    timer.start();
    form.reset(); // waits for the run, whose steps find the main window gone
    // A generous limit above the 800 ms delay: it catches a teardown that hangs, not a slow one.
    // The grabber pointer is dangling from here on, as the window went with its parent.
    EXPECT_LT(timer.elapsed(), 10000);
    // TearDown() goes through form, so a main window must exist again, here on the same data
    // folder.
    form = std::make_unique<TAppForm>(StartUpPaths{
        QCoreApplication::applicationFilePath(),
        dir.filePath(QStringLiteral("program/pellucor")),
        {dir.filePath(QStringLiteral("config")), dir.filePath(QStringLiteral("Desktop"))}});
}
