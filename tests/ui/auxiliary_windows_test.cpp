// The page source viewer, the feedback form and the about box, driven as a user would, against
// real servers on loopback.
#include "core/app/app_identity.h"
#include "core/net/form_post.h"
#include "core/net/http_client.h"
#include "modal_answerer.h"
#include "support/fixture_site.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "support/test_server.h"
#include "ui/auxiliary/about_box.h"
#include "ui/auxiliary/feedback_form.h"
#include "ui/auxiliary/limited_text_edit.h"
#include "ui/auxiliary/mood_panel.h"
#include "ui/auxiliary/source_form.h"
#include "ui/main/app_form.h"
#include "ui/main/line_text_edit.h"
#include "ui_test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrlQuery>

#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>

using namespace pellucor;
using namespace pellucor::test;

namespace {

// The identity texts the windows show, read from this executable's version data.
void InitIdentity() {
    // The static initializer runs once per process, however many tests call this. The comma
    // expression throws away the call's own result and leaves true to store.
    static const bool done = (InitAppIdentity(QCoreApplication::applicationFilePath()), true);
    Q_UNUSED(done);
}

// ---------------------------------------------------------------------------------------------
// Page source viewer

class SourceViewerTest : public ::testing::Test {
protected:
    // Each test gets a main window whose start-up paths come from its own temporary folder. A
    // failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<TAppForm>(TestStartUpPaths(dir));
        form->show();
    }

    // Crawls the given start lines without recursion, so they are the URL List.
    void crawl(const QString &startUrls) {
        // Waits for two things, the crawl having ended and the button reading Start again, so
        // callers find the window ready for the next command. A timeout marks the test as failed
        // but returns only from this helper, so the caller goes on.
        form->CheckBoxRecursive->setChecked(false);
        form->Memo1->setPlainText(startUrls);
        form->BitBtn1->click();
        ASSERT_TRUE(WaitFor([this] {
            return !form->isRunning() && form->BitBtn1->text() == QLatin1String("Start");
        }));
    }
    void selectRow(int row) {
        // ClearAndSelect replaces an earlier selection, so exactly this row is selected
        // afterwards.
        QListView *view = form->ListView1;
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect);
    }
    // Finds the viewers as children of the main window. A closed viewer drops out of the list once
    // it is destroyed.
    QList<TSourceForm *> sourceWindows() const { return form->findChildren<TSourceForm *>(); }
    // Show Source... on the selected row; the window opens when the page has arrived.
    TSourceForm *showSource() {
        // The count is taken before the command because viewers from earlier calls may still be
        // open. Only growth of the list shows that a new one has arrived. A timeout gives nullptr,
        // which callers check before using the window.
        const qsizetype before = sourceWindows().size();
        form->ShowSource1->trigger();
        if (!WaitFor([&] { return sourceWindows().size() > before; }))
            return nullptr;
        return sourceWindows().constLast();
    }

    // Declared before the form because members are destroyed in reverse order: the window goes
    // first and the folder it works in is removed after it.
    QTemporaryDir dir;
    std::unique_ptr<TAppForm> form;
};

// Follows one page from the crawl through a redirect into the viewer, then through the conversion,
// the clipboard and the closing of the window.
TEST_F(SourceViewerTest, ShowsALatin1PageAndReadsItAgainAsUtf8) {
    FixtureSite site;
    // UTF-8 text with one byte that is not UTF-8: the page decoder falls back to 1252.
    site.server.bytes(QStringLiteral("/latin"),
                      QByteArray("caf\xE9 Gr\xC3\xBC\xC3\x9F"
                                 "e\n"),
                      QStringLiteral("text/html"));
    site.server.redirect(QStringLiteral("/moved"), site.site(QStringLiteral("/latin")));
    crawl(site.site(QStringLiteral("/moved")));
    ASSERT_EQ(form->ListView1->model()->rowCount(), 1);
    // Taken after the crawl, so that the viewer's own request can be told apart from the crawl's.
    const int hitsAfterCrawl = site.server.hits(QStringLiteral("/latin"));

    // A stop left over from an earlier crawl does not cut the viewer's fetch off.
    form->state().stopRequested.set();
    selectRow(0);
    TSourceForm *window = showSource();
    ASSERT_NE(window, nullptr);
    // One more hit shows that the viewer fetches the page again instead of reusing what the crawl
    // read. The title below is the address in the list, not the redirect's target.
    EXPECT_EQ(site.server.hits(QStringLiteral("/latin")), hitsAfterCrawl + 1);
    EXPECT_EQ(window->windowTitle(), site.site(QStringLiteral("/moved")));
    EXPECT_TRUE(window->isVisible());
    // In 1252 the byte E9 is é, C3 BC reads as Ã and ¼, and C3 9F as Ã and Ÿ. The served text ends
    // in a bare LF, but SourceText holds CR LF, while the edit box below gives plain \n for the
    // same line end.
    EXPECT_EQ(window->SourceText(), QStringLiteral("caf\u00E9 Gr\u00C3\u00BC\u00C3\u0178e\r\n"));
    EXPECT_EQ(window->Memo1->toPlainText(),
              QStringLiteral("caf\u00E9 Gr\u00C3\u00BC\u00C3\u0178e\n"));
    EXPECT_TRUE(window->Memo1->isReadOnly());
    EXPECT_EQ(form->StatusPanels[2]->text(),
              QStringLiteral("Redirecting %1...").arg(site.site(QStringLiteral("/latin"))));

    // "UTF8 to ANSI" starts from the fetched text each time: pressing it twice changes nothing.
    for (int press = 0; press < 2; ++press) {
        window->BitBtn2->click();
        // Read as UTF-8, C3 BC becomes ü and C3 9F becomes ß. The lone E9 starts no valid
        // sequence, so it turns into the replacement character U+FFFD.
        EXPECT_EQ(window->Memo1->toPlainText(), QStringLiteral("caf\uFFFD Gr\u00FC\u00DFe\n"));
    }

    // Copy and Select All of the popup menu.
    window->SelectAll1->trigger();
    window->Copy1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("caf\uFFFD Gr\u00FC\u00DFe\n"));

    // Each use opens one more window; closing one destroys it.
    QPointer<TSourceForm> first(window);
    ASSERT_NE(showSource(), nullptr);
    EXPECT_EQ(sourceWindows().size(), 2);
    first->close();
    EXPECT_TRUE(WaitFor([&] { return first.isNull(); }));
}

TEST_F(SourceViewerTest, NothingSelectedOpensNothingAndAFailedPageOpensEmpty) {
    FixtureSite site;
    crawl(site.site(QStringLiteral("/missing-page")));
    ASSERT_EQ(form->ListView1->model()->rowCount(), 1);
    const int hits = site.server.hits(QStringLiteral("/missing-page"));

    // The crawl may leave a row selected, so the selection is cleared before the command is tried
    // without one.
    form->ListView1->selectionModel()->clearSelection();
    form->ShowSource1->trigger();
    // That nothing happens can only be seen by waiting: a fetch started by mistake gets 300 ms to
    // reach the server or open a window.
    QTest::qWait(300);
    EXPECT_TRUE(sourceWindows().isEmpty());
    EXPECT_EQ(site.server.hits(QStringLiteral("/missing-page")), hits);

    // A 404 page: the window opens with an empty text and no message.
    selectRow(0);
    // The handler does nothing. The object is here for answered(), which would report a message
    // box that came up while it lives.
    ModalAnswerer noBox([](QWidget *) {});
    TSourceForm *window = showSource();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Memo1->toPlainText().isEmpty());
    // Leaves time for a message box that might follow the window, before checking that there was
    // none.
    QTest::qWait(100);
    EXPECT_FALSE(noBox.answered());
}

TEST_F(SourceViewerTest, TheWindowsKeepAnsweringWhileThePageArrives) {
    // Counts the requests for the page. It is atomic because the handler runs on a server thread
    // while the test reads it on its own.
    std::atomic<int> served{0};
    FixtureSite site;
    // The crawl gets the page at once; the viewer's requests wait.
    site.server.route(QStringLiteral("/slow"),
                      [&](const httplib::Request &, httplib::Response &response) {
                          // The old value is compared: the crawl's request sees 0 and is answered
                          // at once, while the viewer's two requests see 1 and 2 and wait 1500 ms
                          // each.
                          if (served++ > 0)
                              site.server.pause(1500);
                          response.set_content("late text", "text/plain");
                      });
    crawl(site.site(QStringLiteral("/slow")));
    selectRow(0);

    // The command returns before the page has arrived, and the main window goes on answering.
    form->ShowSource1->trigger();
    // Checked with no event processing in between, so a command that waited for the page would
    // show up here as an open window.
    EXPECT_TRUE(sourceWindows().isEmpty());
    form->CopyURL1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), site.site(QStringLiteral("/slow")));
    ASSERT_TRUE(WaitFor([&] { return !sourceWindows().isEmpty(); }));
    // The served text has no line end at all. The source text still ends its last line with CR LF.
    EXPECT_EQ(sourceWindows().constFirst()->SourceText(), QStringLiteral("late text\r\n"));

    // Destroying the main window while a page is on its way cuts the transfer and waits for its
    // thread: it must neither hang for the server's delay nor crash.
    form->ShowSource1->trigger();
    // Three requests are the crawl, the first viewer and this one. Waiting for the third makes
    // sure that the transfer has reached the server, which is now in its pause, before the window
    // is destroyed.
    ASSERT_TRUE(WaitFor([&] { return served.load() == 3; }));
    // Destroys the main window inside the test body instead of at teardown, while the answer is
    // still outstanding.
    form.reset();
}

// Two viewers are open together and both are converted before either is checked, so a text shared
// between them would show up as the wrong content in one of them.
TEST(SourceForm, TwoWindowsEachConvertTheirOwnTextAsPlainUnwrappedText) {
    const QString longLine = QString(3000, QLatin1Char('x'));
    TSourceForm rtf(QStringLiteral("http://one.test/"),
                    QStringLiteral("{\\rtf1 \u00C3\u00A9t\u00C3\u00A9}\r\n") + longLine +
                        QStringLiteral("\r\n"));
    TSourceForm other(QStringLiteral("http://two.test/"), QStringLiteral("na\u00C3\u00AFve\r\n"));
    rtf.show();
    other.show();
    // The rich text signature is shown as its characters.
    EXPECT_TRUE(rtf.Memo1->toPlainText().startsWith(QStringLiteral("{\\rtf1 ")));
    EXPECT_EQ(rtf.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The line of 3000 characters is wider than the window. Without wrapping that gives the
    // horizontal scroll bar a range above 0.
    EXPECT_GT(rtf.Memo1->horizontalScrollBar()->maximum(), 0);

    rtf.BitBtn2->click();
    other.BitBtn2->click();
    // C3 A9, shown before as two characters, becomes one é. The braces and the long line are ASCII
    // and stay as they were.
    EXPECT_EQ(rtf.Memo1->toPlainText(),
              QStringLiteral("{\\rtf1 \u00E9t\u00E9}\n") + longLine + QStringLiteral("\n"));
    EXPECT_EQ(other.Memo1->toPlainText(), QStringLiteral("na\u00EFve\n"));
    EXPECT_EQ(other.windowTitle(), QStringLiteral("http://two.test/"));
}

// ---------------------------------------------------------------------------------------------
// Feedback form

class FeedbackFormTest : public ::testing::Test {
protected:
    // The extra CA file is a static setting that outlives a test. The old value is kept here and
    // put back in TearDown, and in between the test servers' certificates can be verified.
    void SetUp() override {
        InitIdentity();
        m_savedCa = NetSettings::extraCaFile();
        NetSettings::setExtraCaFile(TestCertificates::get().caFile);
    }
    void TearDown() override { NetSettings::setExtraCaFile(m_savedCa); }

    // The feedback service: records each post's fields in the order received.
    void serve(TestServer &server, int status, const std::string &answer) {
        // The handler keeps a pointer to the fixture, so a server must not outlive it. The tests
        // hold their servers as local variables, which are gone before the fixture is. Status and
        // answer are copied into the handler.
        server.route(
            QStringLiteral("/php/feedback.php"),
            [this, status, answer](const httplib::Request &request, httplib::Response &response) {
                QList<QPair<QString, QString>> fields;
                // Splits the form-encoded body at & and each pair at its first equals sign. A list
                // of pairs, unlike a map, keeps the order and any repeated field, so a test can
                // compare both.
                for (const QByteArray &pair : QByteArray::fromStdString(request.body).split('&')) {
                    const qsizetype equals = pair.indexOf('=');
                    // Plus signs become spaces before the percent codes are decoded. The other way
                    // round, a plus sent as %2B would be decoded first and then turned into a
                    // space too.
                    auto decode = [](QByteArray part) {
                        return QString::fromUtf8(
                            QByteArray::fromPercentEncoding(part.replace('+', ' ')));
                    };
                    fields.append({decode(pair.left(equals)), decode(pair.mid(equals + 1))});
                }
                // Taken after the decoding and held to the end of the handler, since posts() reads
                // the same list from the test's thread.
                std::lock_guard lock(m_mutex);
                m_posts.append(fields);
                response.status = status;
                response.set_content(answer, "text/plain");
            });
    }
    QList<QList<QPair<QString, QString>>> posts() {
        // Returns a copy made under the lock, so callers can look at it while the server records
        // more.
        std::lock_guard lock(m_mutex);
        return m_posts;
    }

    // A new form sending to host, shown as the command shows it (without blocking the test).
    QPointer<TFeedbackForm> openForm(const QString &host) {
        // Returned as a QPointer because the form destroys itself when it closes. Tests read a
        // null pointer as "closed" and must check it before touching the form.
        auto *form = new TFeedbackForm;
        form->host = host;
        form->show();
        return form;
    }
    // Presses Send and returns the message box it showed ("" when none).
    QString send(TFeedbackForm *form) {
        // The answerer must exist before the click, because the message box is modal and click()
        // does not return until it has been closed. By then the handler has stored the text in
        // shown and pressed OK.
        QString shown;
        ModalAnswerer answer([&shown](QWidget *dialog) {
            shown = MessageBoxText(dialog);
            ClickButton(dialog, QStringLiteral("OK"));
        });
        form->BitBtn1->click();
        return shown;
    }
    // Deletes a form that a test left open. One that has closed itself has already set the pointer
    // to null and is skipped.
    static void cleanUp(QPointer<TFeedbackForm> &form) {
        if (form)
            delete form.data();
    }

private:
    QString m_savedCa;
    std::mutex m_mutex;
    QList<QList<QPair<QString, QString>>> m_posts;
};

TEST_F(FeedbackFormTest, ChecksTheTextAndTheAddressBeforeSending) {
    TestServer server;
    serve(server, 200, "OK");
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    const QString invalid = QStringLiteral("Failure: Invalid e-mail address!");
    const QString received = QStringLiteral("Success: Your feedback is received.\n\nThank you!");
    // One row per attempt. Fields that a row does not name keep the defaults given here, so a row
    // that says nothing about the message sends "hi", and one without box expects no message box.
    struct Case {
        const char *name;
        QString message = QStringLiteral("hi");
        QString email;
        bool like = false;
        QString box;                                  // the message box shown, "" for none
        QWidget *(*focus)(TFeedbackForm *) = nullptr; // where the focus goes; none: not checked
        bool sent = false;
    };
    // The return type is spelled out as QWidget * so that the lambda converts to the function
    // pointer type of Case::focus. A deduced type would be that of the edit box and would not fit.
    auto memo = [](TFeedbackForm *f) -> QWidget * {
        return f->Memo1;
    };
    auto edit = [](TFeedbackForm *f) -> QWidget * {
        return f->Edit1;
    };
    // Blank text is refused silently, with just the focus moved, and a chosen mood does not make
    // up for it. A bad address gets a message box. An address of spaces counts as none, and spaces
    // around a valid one do not matter.
    const Case cases[] = {
        {.name = "blank text, even with a mood",
         .message = QStringLiteral(" \n\t \n"),
         .like = true,
         .focus = memo},
        {.name = "no dot after the at sign",
         .email = QStringLiteral("me@example"),
         .box = invalid,
         .focus = edit},
        {.name = "ends in a hyphen",
         .email = QStringLiteral("me@example.com-"),
         .box = invalid,
         .focus = edit},
        {.name = "accented letter",
         .email = QStringLiteral("j\u00F6rg@example.com"),
         .box = invalid,
         .focus = edit},
        {.name = "blank address", .email = QStringLiteral("   "), .box = received, .sent = true},
        {.name = "plus before the at sign",
         .email = QStringLiteral(" me+pellucor@mail.example.org "),
         .box = received,
         .sent = true},
    };
    for (const Case &c : cases) {
        // All rows share one server, so each compares against the number of posts before its own
        // attempt.
        const qsizetype before = posts().size();
        QPointer<TFeedbackForm> form = openForm(host);
        form->Memo1->setPlainText(c.message);
        form->Edit1->setText(c.email);
        if (c.like)
            QTest::mouseClick(form->Panel4, Qt::LeftButton);
        EXPECT_EQ(send(form), c.box) << c.name;
        EXPECT_EQ(posts().size(), before + (c.sent ? 1 : 0)) << c.name;
        // The form is tested first because after a successful send it may already be destroyed.
        // Rows without a focus function skip the check.
        if (QWidget *expected = form && c.focus ? c.focus(form) : nullptr) {
            // Asks the form for its own focus widget, which does not depend on the window being
            // the active one on the desktop.
            EXPECT_EQ(form->focusWidget(), expected) << c.name;
        }
        // Sent: the window closes after the success message.
        if (c.sent)
            EXPECT_TRUE(WaitFor([&] { return form.isNull(); })) << c.name;
        else
            EXPECT_FALSE(form.isNull()) << c.name;
        cleanUp(form);
    }
}

TEST_F(FeedbackFormTest, SendsTheFieldsInOrderOverHttpWhenHttpsFails) {
    TestServer server; // plain HTTP: the HTTPS attempt fails, the HTTP one is received
    serve(server, 200, "OK\r\n");
    QPointer<TFeedbackForm> form = openForm(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    // Chooses the dislike mood, which shows up below as a sentence at the start of the feedback
    // field.
    QTest::mouseClick(form->Panel5, Qt::LeftButton);
    form->Memo1->setPlainText(QStringLiteral("  slow\non big sites  \n"));
    form->Edit1->setText(QStringLiteral("me@example.org"));
    EXPECT_EQ(send(form), QStringLiteral("Success: Your feedback is received.\n\nThank you!"));
    const auto received = posts();
    // Exactly one post: the failed HTTPS attempt leaves no record, and the HTTP one is not
    // repeated.
    ASSERT_EQ(received.size(), 1);
    using Field = QPair<QString, QString>;
    // The mood sentence is followed by a single CR, then the typed text. Spaces and line breaks
    // around the text are gone, and the LF inside it is sent as CR LF, so "  slow\non big sites
    // \n" arrives as "slow\r\non big sites".
    EXPECT_EQ(received.first(),
              (QList<Field>{{QStringLiteral("cmd"), QStringLiteral("feedback")},
                            {QStringLiteral("appname"), AppCaption()},
                            {QStringLiteral("version"), AppVersion()},
                            {QStringLiteral("feedback"),
                             QStringLiteral("I dislike it!\rslow\r\non big sites")},
                            {QStringLiteral("email"), QStringLiteral("me@example.org")}}));
    EXPECT_EQ(AppCaption(), QStringLiteral("KESTRIX - Pellucor"));
    EXPECT_TRUE(WaitFor([&] { return form.isNull(); }));
}

// Success takes an answer that is exactly OK apart from white space around it. Each server gives a
// different near miss, except the last, which shows that " OK \n" over HTTPS is accepted.
TEST_F(FeedbackFormTest, AnythingButOkKeepsTheWindowOpenWithWhatWasTyped) {
    const QString failure = QStringLiteral("Failure: Something went wrong. Your feedback could not "
                                           "be delivered.\n\nPlease try again later.");
    TestServer lowerCase;
    serve(lowerCase, 200, "ok");
    TestServer errorPage;
    // The page contains OK inside other text, so a search for the word anywhere in the answer
    // would wrongly pass it.
    serve(errorPage, 500, "<html><body>OK</body></html>");
    TestServer secureErrorPage(TestServer::Scheme::Https); // its body is returned, and is not OK
    serve(secureErrorPage, 503, "<html>Service Unavailable</html>");
    ClosingServer silent;
    TestServer secure(TestServer::Scheme::Https);
    serve(secure, 200, " OK \n");
    struct Case {
        const char *name;
        QString host;
        QString box;
    };
    const Case cases[] = {
        {"ok in lower case", QStringLiteral("127.0.0.1:%1").arg(lowerCase.port()), failure},
        {"error page", QStringLiteral("127.0.0.1:%1").arg(errorPage.port()), failure},
        {"https error page", QStringLiteral("127.0.0.1:%1").arg(secureErrorPage.port()), failure},
        {"no answer", QUrl(silent.url()).authority(), failure},
        {"OK over https", QStringLiteral("127.0.0.1:%1").arg(secure.port()),
         QStringLiteral("Success: Your feedback is received.\n\nThank you!")},
    };
    for (const Case &c : cases) {
        QPointer<TFeedbackForm> form = openForm(c.host);
        QTest::mouseClick(form->Panel4, Qt::LeftButton);
        form->Memo1->setPlainText(QStringLiteral("keep me"));
        form->Edit1->setText(QStringLiteral("me@example.org"));
        EXPECT_EQ(send(form), c.box) << c.name;
        // The override cursor belongs to the whole application, so it has to be gone again after a
        // failure as well as after a success.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.name;
        // The expected message also decides the expected end: after a failure the form stays with
        // text, address and mood untouched, and after a success it closes.
        if (c.box == failure) {
            ASSERT_FALSE(form.isNull()) << c.name;
            EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("keep me")) << c.name;
            EXPECT_EQ(form->Edit1->text(), QStringLiteral("me@example.org")) << c.name;
            EXPECT_EQ(form->mood(), FeedbackMood::Like) << c.name;
        } else {
            EXPECT_TRUE(WaitFor([&] { return form.isNull(); })) << c.name;
        }
        cleanUp(form);
    }
}

// Sends nothing, so the address given to the form is never contacted here.
TEST_F(FeedbackFormTest, MoodPanelsToggleAndExcludeEachOther) {
    QPointer<TFeedbackForm> form = openForm(QStringLiteral("127.0.0.1:1"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Pellucor feedback"));
    EXPECT_EQ(form->mood(), FeedbackMood::None);
    QTest::mouseClick(form->Panel4, Qt::LeftButton);
    EXPECT_EQ(form->mood(), FeedbackMood::Like);
    // The frame shows the state: sunken while selected, raised when not. A second click on the
    // same panel takes the choice back.
    EXPECT_EQ(form->Panel4->frameShadow(), QFrame::Sunken);
    QTest::mouseClick(form->Panel4, Qt::LeftButton);
    EXPECT_EQ(form->mood(), FeedbackMood::None);
    EXPECT_EQ(form->Panel4->frameShadow(), QFrame::Raised);

    QTest::mouseClick(form->Panel4->image(), Qt::LeftButton); // the picture counts as the panel
    QTest::mouseClick(form->Panel5, Qt::LeftButton);
    // Selecting the second panel releases the first, so at most one mood is set.
    EXPECT_FALSE(form->Panel4->isSelected());
    EXPECT_TRUE(form->Panel5->isSelected());
    QTest::mouseClick(form->Panel4, Qt::RightButton); // other buttons do nothing
    // Still the mood from before the right click on the other panel.
    EXPECT_EQ(form->mood(), FeedbackMood::Dislike);
    cleanUp(form);
}

TEST_F(FeedbackFormTest, LimitsTheBoxesAndClosesOnEscInItsControlsOnly) {
    QPointer<TFeedbackForm> form = openForm(QStringLiteral("127.0.0.1:1"));
    EXPECT_EQ(form->Edit1->maxLength(), 100);
    // One character over the limit: the insertion is cut to what fits, not refused as a whole.
    form->Memo1->insertPlainText(QString(10001, QLatin1Char('a')));
    EXPECT_EQ(form->Memo1->toPlainText().size(), 10000);
    // A line break counts as the CR LF it is sent as.
    form->Memo1->setPlainText(QString(9998, QLatin1Char('a')));
    // Setting the text leaves the cursor at the start, so without this the line break would go in
    // front of the letters.
    form->Memo1->moveCursor(QTextCursor::End);
    // 9998 letters plus two for the line break make 10000, so the break still fits and "bc" is
    // dropped. Counted as one character, the break would have left room for the b.
    form->Memo1->insertPlainText(QStringLiteral("\nbc"));
    EXPECT_EQ(form->Memo1->crlfText(), QString(9998, QLatin1Char('a')) + QStringLiteral("\r\n"));

    QTest::keyClick(form, Qt::Key_Escape); // on the window itself: no cancel key
    // Lets a close that the key might have caused take effect before the form is checked.
    QApplication::processEvents();
    ASSERT_FALSE(form.isNull());
    // The plus in front of each lambda turns it into a plain function pointer, which gives the
    // list elements one common type.
    for (QWidget *(*control)(TFeedbackForm *) :
         {+[](TFeedbackForm *f) -> QWidget * { return f->Memo1; },
          +[](TFeedbackForm *f) -> QWidget * { return f->Edit1; },
          +[](TFeedbackForm *f) -> QWidget * {
              return f->BitBtn1;
          }}) {
        // A new form for each control, since Esc destroys the one it is pressed in. The outer form
        // stays open through the loop and is deleted at the end.
        QPointer<TFeedbackForm> open = openForm(QStringLiteral("127.0.0.1:1"));
        open->Memo1->setPlainText(QStringLiteral("typed"));
        QTest::keyClick(control(open), Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return open.isNull(); }));
        cleanUp(open);
    }
    cleanUp(form);
}

// ---------------------------------------------------------------------------------------------
// About box

class AboutBoxTest : public ::testing::Test {
protected:
    // The box lives on the heap behind a QPointer, so a test may destroy or replace it. TearDown
    // deletes whatever is there then, and deleting a null pointer does nothing.
    void SetUp() override {
        InitIdentity();
        box = new TAboutBox;
        box->show();
    }
    void TearDown() override { delete box.data(); }

    QPointer<TAboutBox> box;
};

TEST_F(AboutBoxTest, ShowsTheProgramAndRainsAroundThePanel) {
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Pellucor"));
    EXPECT_EQ(box->Label2->text(), QStringLiteral("Pellucor ") + AppVersion());
    EXPECT_EQ(box->size(), QSize(446, 374));
    // The panel sits in the middle: 48 + 350 + 48 gives the width of 446, and 42 + 291 + 41 the
    // height of 374. The strips around it are where the rain can be seen.
    EXPECT_EQ(box->Panel1->geometry(), QRect(48, 42, 350, 291));
    EXPECT_EQ(box->PanelEgg->geometry(), QRect(61, 77, 324, 220));
    EXPECT_FALSE(box->PanelEgg->isVisible());
    EXPECT_FALSE(box->Image2->pixmap().isNull());
    EXPECT_FALSE(box->ImageEgg->pixmap().isNull());
    EXPECT_TRUE(box->tmTimer->isActive());
    EXPECT_EQ(box->tmTimer->interval(), 50);
    EXPECT_EQ(box->rain().RainGlyphs, QStringLiteral("kes"));
    // Two drops for each column of the character grid.
    EXPECT_EQ(box->rain().RainDropCount, 2 * box->rain().matrixWidth);

    // The rain keeps stepping while the window is open, and draws green on black outside the
    // panel.
    const int frame = box->rain().RainFrame;
    // Ten steps at 50 ms take about half a second, so the limit of 5000 ms leaves ample room on a
    // slow machine.
    ASSERT_TRUE(WaitFor([&] { return box->rain().RainFrame >= frame + 10; }, 5000));
    const QImage picture = box->grab().toImage();
    bool green = false;
    for (int y = 0; y < picture.height() && !green; ++y) {
        // The panel begins at x = 48, so stopping at 40 keeps its own pixels out of the search.
        // Both loops end at the first match.
        for (int x = 0; x < 40 && !green; ++x) { // left of the panel
            const QColor c = picture.pixelColor(x, y);
            // Black fails because its green part is 0. Dark shades pass as long as neither red nor
            // blue is stronger than green.
            green = c.green() > 0 && c.green() >= c.red() && c.green() >= c.blue();
        }
    }
    EXPECT_TRUE(green);
}

// Walks through the whole cycle: a double-click on one picture starts a timed slide that uncovers
// the other, and a double-click on that one puts the panel back.
TEST_F(AboutBoxTest, HiddenPictureSlidesOutAndBackWithItsGuards) {
    QTest::mouseDClick(box->Image1, Qt::LeftButton);
    EXPECT_TRUE(box->PanelEgg->isVisible());
    EXPECT_TRUE(box->TimerEgg->isActive());
    // The slide has begun once the panel has left its place.
    ASSERT_TRUE(WaitFor([&] { return box->Panel1->x() > 48; }, 5000));
    // Some position right of 48, noted so that the next check can tell whether a second
    // double-click set the slide back.
    const int slid = box->Panel1->x();
    // Neither picture's double-click interrupts the slide.
    QTest::mouseDClick(box->Image1, Qt::LeftButton);
    // A restarted slide would have the panel back near 48. Greater or equal is used because a
    // timer step may or may not have run in between.
    EXPECT_GE(box->Panel1->x(), slid);
    QTest::mouseDClick(box->ImageEgg, Qt::LeftButton);
    // Once the slide is over, the same double-click hides this panel, so its still being visible
    // shows that the click was ignored.
    EXPECT_TRUE(box->PanelEgg->isVisible());
    ASSERT_TRUE(WaitFor([&] { return !box->TimerEgg->isActive(); }, 10000));
    // The slide stops its own timer when the panel has left the window on the right, past x = 446.
    EXPECT_GT(box->Panel1->x(), box->width());

    QTest::mouseDClick(box->ImageEgg, Qt::LeftButton);
    // The way back has no slide: the panel is in its old place as soon as the double-click has
    // been handled, so nothing is waited for.
    EXPECT_FALSE(box->PanelEgg->isVisible());
    EXPECT_EQ(box->Panel1->geometry(), QRect(48, 42, 350, 291));
}

// The menu remembers when it closed and ignores a press that follows within 100 ms, once. The test
// sets the time by hand, so the result does not depend on the speed of the machine.
TEST_F(AboutBoxTest, InfoMenuClosedByItsButtonDoesNotOpenAgainAtOnce) {
    qint64 now = 1000;
    box->buttonMenu().clock = [&now] {
        return now;
    };
    int opened = 0;
    QString firstItems;
    // A click on the button does not return while the menu is open, so the menu has to be closed
    // from inside, by a timer that looks for an open popup every 10 ms. Each menu found is counted
    // in opened.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            ++opened;
            if (firstItems.isEmpty()) {
                for (QAction *action : menu->actions())
                    firstItems += action->text() + QLatin1Char('|');
                // The menu hangs below the button, with its top left corner at the button's bottom
                // left corner.
                EXPECT_EQ(menu->pos(),
                          box->BitBtn2->mapToGlobal(QPoint(0, box->BitBtn2->height())));
            }
            menu->close();
        }
    });
    closer.start();

    box->BitBtn2->click(); // opens; closed at 1000
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(firstItems, QStringLiteral("Acknowledgements...|How to uninstall...|License...|"));
    // The click that closed the menu: its press arrives as the menu closes, its release
    // 180 ms later. It does not open the menu again.
    QTest::mousePress(box->BitBtn2, Qt::LeftButton);
    // The press came at 1000, the moment the menu closed, but the release comes after the 100 ms
    // are over. The menu stays shut only because the time of the press decides, not that of the
    // release.
    now = 1180;
    QTest::mouseRelease(box->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    now = 1250; // a later click opens it
    box->BitBtn2->click();
    EXPECT_EQ(opened, 2);
    now = 1300; // within 100 ms of its closing: taken as the closing click
    box->BitBtn2->click();
    EXPECT_EQ(opened, 2);
    // 1310 is just 60 ms after the closing at 1250, yet the menu opens, because the click at 1300
    // has already been swallowed for that closing.
    now = 1310; // the guard was used up
    box->BitBtn2->click();
    EXPECT_EQ(opened, 3);
    // 190 ms after the closing at 1310, so no guard applies.
    now = 1500;
    box->BitBtn2->click();
    EXPECT_EQ(opened, 4);
}

TEST_F(AboutBoxTest, OpensTheMakersPagesAndTheLicenseBesideTheProgram) {
    // Collects the addresses that the box asks the desktop to open, in order, so they can be
    // compared below.
    OpenedUrls opened;
    // Optional: when the variable is not set, the host stays unchecked, and just the scheme and
    // the path of the addresses are compared.
    const QString host = qEnvironmentVariable("PELLUCOR_MAKER_HOST", QStringLiteral(""));
    box->Credits1->trigger();
    box->Howtouninstall1->trigger();
    QTest::mouseClick(box->Label5, Qt::LeftButton, {}, box->Label5->rect().center());
    ASSERT_EQ(opened.urls.size(), 3);
    EXPECT_TRUE(opened.urls.at(0).toString().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(opened.urls.at(0).toString().endsWith(
        QStringLiteral("/blog/credits-and-acknowledgements/")));
    EXPECT_TRUE(opened.urls.at(1).toString().startsWith(QStringLiteral("http://")));
    EXPECT_TRUE(opened.urls.at(1).toString().endsWith(
        QStringLiteral("/blog/how-to-uninstall-kestrix-software/")));
    EXPECT_EQ(opened.urls.at(2).toString(), box->Label5->toolTip());
    EXPECT_EQ(opened.urls.at(2).toString(), QStringLiteral("http://%1/").arg(box->Label5->text()));
    if (!host.isEmpty()) {
        EXPECT_EQ(box->Label5->text(), host);
    }

    QTemporaryDir folder;
    // Points the box at an empty folder, so the license file is missing at first and can be added
    // later.
    box->programFolder = folder.path();
    QString shown;
    {
        // The answerer lives in its own block so that it is gone before the command runs again
        // below, where no message box is expected.
        ModalAnswerer answer([&shown](QWidget *dialog) {
            shown = MessageBoxText(dialog);
            ClickButton(dialog, QStringLiteral("OK"));
        });
        box->LicensePrivacyPolicy1->trigger();
    }
    EXPECT_EQ(shown, QStringLiteral("License: File not found!"));
    // A missing file leads to the message alone; nothing is opened.
    EXPECT_EQ(opened.urls.size(), 3);

    // The same box finds the file now, so it looks in the folder at each use and does not remember
    // the earlier miss.
    WriteFile(folder.filePath(QStringLiteral("license.txt")), "terms");
    box->LicensePrivacyPolicy1->trigger();
    ASSERT_EQ(opened.urls.size(), 4);
    EXPECT_EQ(opened.urls.at(3),
              QUrl::fromLocalFile(folder.filePath(QStringLiteral("license.txt"))));
}

TEST_F(AboutBoxTest, DraggedByItsPanelButNotByTheRightButton) {
    const QPoint start = box->pos();
    // Builds the event by hand to control both the button that changed and the buttons held. The
    // global position is worked out when the event is sent, so it takes in any move the window has
    // made by then.
    auto mouse = [](QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButton button,
                    Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    mouse(box->Panel1, QEvent::MouseButtonPress, QPoint(200, 180), Qt::LeftButton, Qt::LeftButton);
    // A move event carries no button of its own; the held left button is what marks it as a drag.
    // The pointer goes from (200, 180) to (230, 200), which is the (30, 20) expected below.
    mouse(box->Panel1, QEvent::MouseMove, QPoint(230, 200), Qt::NoButton, Qt::LeftButton);
    // The window has moved by now, so the same local point lies a further (30, 20) along on the
    // screen. The release must not move the window by that amount again.
    mouse(box->Panel1, QEvent::MouseButtonRelease, QPoint(230, 200), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(box->pos(), start + QPoint(30, 20));

    const QPoint moved = box->pos();
    // The same sequence with the right button, and a larger distance so that a move could not be
    // missed.
    mouse(box->Panel1, QEvent::MouseButtonPress, QPoint(200, 180), Qt::RightButton,
          Qt::RightButton);
    mouse(box->Panel1, QEvent::MouseMove, QPoint(260, 220), Qt::NoButton, Qt::RightButton);
    mouse(box->Panel1, QEvent::MouseButtonRelease, QPoint(260, 220), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(box->pos(), moved);
}

TEST_F(AboutBoxTest, OkAndEscClose) {
    QPointer<TAboutBox> first(box);
    // Turns closing into destruction, so the click on OK can be seen through the guarded pointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->BitBtn1->click();
    EXPECT_TRUE(WaitFor([&] { return first.isNull(); }));

    // The first box is destroyed by now. The new one takes its place in the fixture, and TearDown
    // deletes it.
    box = new TAboutBox;
    box->show();
    box->BitBtn2->setFocus();
    QTest::keyClick(box->BitBtn2, Qt::Key_Escape);
    // Without the delete-on-close attribute Esc merely hides the box, so visibility is what is
    // checked, and at once.
    EXPECT_FALSE(box->isVisible());
}

// ---------------------------------------------------------------------------------------------
// The commands in the main window

TEST(MainWindowCommands, OpenTheWindowsFromTheirMenusAndButtons) {
    QTemporaryDir dir;
    // The program and Desktop folders are made before the window starts, since its start-up paths
    // refer to them. The config path is passed on without being created.
    QDir(dir.path()).mkpath(QStringLiteral("program"));
    QDir(dir.path()).mkpath(QStringLiteral("Desktop"));
    TAppForm form(
        {QCoreApplication::applicationFilePath(),
         dir.filePath(QStringLiteral("program/pellucor")),
         {dir.filePath(QStringLiteral("config")), dir.filePath(QStringLiteral("Desktop"))}});
    form.show();

    QStringList help;
    // Help is the last menu in the bar. Separators are written as "-" so that the grouping is
    // compared along with the texts.
    for (QAction *action : form.menuBar()->actions().constLast()->menu()->actions())
        help.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(help, (QStringList{QStringLiteral("Online Help"), QStringLiteral("-"),
                                 QStringLiteral("Update Notifications"), QStringLiteral("-"),
                                 QStringLiteral("Send Feedback..."), QStringLiteral("About...")}));
    QStringList popup;
    for (QAction *action : form.ListView1->actions())
        popup.append(action->text());
    EXPECT_EQ(popup, (QStringList{QStringLiteral("Copy URL"), QStringLiteral("Open URL..."),
                                  QStringLiteral("Show Source..."),
                                  QStringLiteral("Why was a link left out?")}));
    QStringList buttons;
    for (QAction *action : form.ToolBar1->actions()) {
        // The cast gives nullptr for a separator's widget. The next statement asks for a separator
        // first, so the pointer is used for real buttons only.
        auto *button = qobject_cast<QToolButton *>(form.ToolBar1->widgetForAction(action));
        buttons.append(action->isSeparator()
                           ? QStringLiteral("-")
                           : button->text() + QLatin1Char(':') + button->toolTip());
    }
    EXPECT_EQ(
        buttons.mid(buttons.size() - 4),
        (QStringList{QStringLiteral("-"), QStringLiteral("Feedback:Show feedback form"),
                     QStringLiteral("About:Show aboutbox"), QStringLiteral("Help:Online help")}));

    // Each command opens its window modally; the About button and the Feedback button run the
    // menu items.
    QString about;
    {
        // Set up before the click, because the command returns only after its modal window has
        // been closed, and it is this handler that closes it.
        ModalAnswerer answer([&about](QWidget *dialog) {
            about = dialog->windowTitle();
            if (auto *box = qobject_cast<TAboutBox *>(dialog))
                box->BitBtn1->click();
        });
        // The second from the end is About, following the order of the last four entries checked
        // above.
        qobject_cast<QToolButton *>(form.ToolBar1->widgetForAction(form.ToolBar1->actions().at(
                                        form.ToolBar1->actions().size() - 2)))
            ->click();
    }
    EXPECT_EQ(about, QStringLiteral("About Pellucor"));
    // The about box no longer exists when its command has returned, so repeated use does not pile
    // up hidden windows.
    EXPECT_TRUE(form.findChildren<TAboutBox *>().isEmpty());

    QString feedback;
    {
        ModalAnswerer answer([&feedback](QWidget *dialog) {
            feedback = dialog->windowTitle();
            // Esc in the text box closes the form without sending, so no server is needed.
            if (auto *f = qobject_cast<TFeedbackForm *>(dialog))
                QTest::keyClick(f->Memo1, Qt::Key_Escape);
        });
        form.SendFeedback1->trigger();
    }
    EXPECT_EQ(feedback, QStringLiteral("Pellucor feedback"));
    QApplication::processEvents();
    // Processing events alone can leave a pending deleteLater() untouched when no event loop is
    // running. Sending the deferred deletions explicitly makes sure that a closed form is gone
    // before the search for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.findChildren<TFeedbackForm *>().isEmpty());
}

} // namespace
