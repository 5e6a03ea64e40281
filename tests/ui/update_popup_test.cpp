/*
 * Tests the update popup on a live event loop: unfolding, countdown, dragging, its link, its close
 * button and hover colour. ShownPopup builds a popup and waits until it rests in the screen
 * corner, and Drag sends synthetic mouse events to its child widgets. The countdown is a global
 * shared by all popups, so the fixture sets it before each test. One further test runs the whole
 * main window against a local HTTPS service, redirecting the check through process-wide settings
 * that it puts back at the end.
 */
#include "core/app/app_identity.h"
#include "core/net/http_client.h"
#include "core/options/maker_site.h"
#include "core/update/update_check.h"
#include "core/update/update_store.h"
#include "support/qt_printers.h"
#include "support/test_server.h"
#include "ui/main/app_form.h"
#include "ui/update/new_ver.h"
#include "ui_test_support.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>
#include <httplib.h>

using namespace pellucor;
using namespace pellucor::test;

namespace {

// The countdown as the program starts with it, before any test shortens it.
const qint64 kInitialCountdown = PopupCloseCountdown;

const QString kDownload = QStringLiteral("https://downloads.kestrix.example/pellucor-1.6.tar.gz");

// A mouse event at a point of the screen, delivered to widget as the system would.
void SendMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, const QPoint &global) {
    // Qt's buttons() describes the state after the event, so a release reports nothing held, while
    // a move still reports the dragging button. The button that caused the event is NoButton for a
    // move.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
    // The local position is worked out anew for each event, because the popup may have moved under
    // the cursor since the last one.
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Presses button on widget, moves the cursor by offset and lets go.
void Drag(QWidget *widget, Qt::MouseButton button, const QPoint &offset) {
    const QPoint start = widget->mapToGlobal(widget->rect().center());
    SendMouse(widget, QEvent::MouseButtonPress, button, start);
    // Two moves, so a drag has to stay right across steps: an offset of (-200, 150) goes through
    // (-100, 75) first, and counting the first half twice would end in the wrong place.
    SendMouse(widget, QEvent::MouseMove, button, start + offset / 2);
    SendMouse(widget, QEvent::MouseMove, button, start + offset);
    SendMouse(widget, QEvent::MouseButtonRelease, button, start + offset);
}

// The resting place: 320 by 68 pixels, 5 from the right and top edges of the whole screen, panels
// included. On a 1920 pixel wide screen at the origin, x is 1920 - 320 - 5 = 1595 and y is 5.
QRect CornerGeometry() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QRect(screen.x() + screen.width() - 320 - 5, screen.y() + 5, 320, 68);
}

// A popup as the main window makes it, unfolded and in its place.
std::unique_ptr<TNewVer> ShownPopup(const QString &downloadUrl = kDownload,
                                    QWidget *mainWindow = nullptr) {
    // Nothing here calls show(): the popup appears by itself once the event loop runs, which the
    // waits below provide.
    auto popup = std::make_unique<TNewVer>(QStringLiteral("Pellucor"), QStringLiteral("1.6"),
                                           downloadUrl, mainWindow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
    // Being visible is not enough, since the popup unfolds to its full size; a drag begun earlier
    // would start from a moving window. These are EXPECTs because ASSERT macros cannot be used in
    // a function that returns a value.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->geometry() == CornerGeometry(); }, 2000));
    return popup;
}

// Resets the global countdown before each test, so the 3 that one test sets, or the 0 it ends on,
// does not reach the next.
class UpdatePopup : public ::testing::Test {
protected:
    void SetUp() override { PopupCloseCountdown = 60; } // long enough for any test's steps
};

} // namespace

TEST_F(UpdatePopup, UnfoldsInTheScreensCornerOnTopWithoutTakingTheFocus) {
    QWidget main;
    main.resize(300, 200);
    main.show();
    main.activateWindow();
    // The main window must hold the focus before the popup appears, or the last check would say
    // nothing about the popup leaving it alone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 2000));

    const auto popup = ShownPopup(kDownload, &main);
    EXPECT_EQ(popup->Label1->text(), QStringLiteral("UPDATE AVAILABLE"));
    EXPECT_EQ(popup->Label2->text(), QStringLiteral("Click to download Pellucor 1.6"));
    const Qt::WindowFlags flags = popup->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(popup->windowType(), Qt::Tool); // no task-bar button
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 1000));
}

TEST_F(UpdatePopup, CountsDownAndFoldsAwayWhereverItWasDragged) {
    EXPECT_EQ(kInitialCountdown, 11);
    // Set after SetUp and before the popup exists, so this popup counts down from 3.
    PopupCloseCountdown = 3;
    const auto popup = ShownPopup();
    // Turns null if the popup is deleted, which shows whether folding away merely hides it. The
    // unique_ptr remains the owner.
    QPointer<TNewVer> alive(popup.get());

    Drag(popup->Label1, Qt::LeftButton, QPoint(-200, 150));
    const QRect dragged = CornerGeometry().translated(-200, 150);
    EXPECT_EQ(popup->geometry(), dragged);

    // Waiting for the first tick proves the countdown is running, so the visibility check below
    // falls between its start and its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PopupCloseCountdown < 3; }, 2000));
    EXPECT_TRUE(popup->isVisible()) << "still there while the countdown runs";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, 5000));
    EXPECT_EQ(PopupCloseCountdown, 0);
    EXPECT_FALSE(popup->TimerClose->isActive());
    // Only hidden, and at the place it was dragged to, also once the window system has
    // reported the fold's last steps.
    EXPECT_FALSE(alive.isNull());
    // The full size is expected as well as the position: after folding, the hidden window has its
    // 320 by 68 geometry back.
    EXPECT_EQ(popup->geometry(), dragged);
    QTest::qWait(200);
    EXPECT_EQ(popup->geometry(), dragged);
}

TEST_F(UpdatePopup, DragsOnlyWithTheLeftButtonAndNotFromTheLinkOrTheButton) {
    const auto popup = ShownPopup();
    const QPoint offset(-50, 30);
    struct Case {
        const char *name;
        QWidget *widget;
        Qt::MouseButton button;
        bool moves;
    };
    // The cases share one popup, so the moves add up: six of them shift it by (-300, 180) in
    // total. The middle button drags as the left one does.
    const Case cases[] = {
        {"window", popup.get(), Qt::LeftButton, true},
        {"Panel1", popup->Panel1, Qt::LeftButton, true},
        {"Image1", popup->Image1, Qt::LeftButton, true},
        {"Label1", popup->Label1, Qt::LeftButton, true},
        {"Panel3", popup->Panel3, Qt::LeftButton, true},
        {"Label1 middle button", popup->Label1, Qt::MiddleButton, true},
        {"Label1 right button", popup->Label1, Qt::RightButton, false},
        {"Image1 right button", popup->Image1, Qt::RightButton, false},
        {"Panel2", popup->Panel2, Qt::LeftButton, false},
        {"Button1", popup->Button1, Qt::RightButton, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken afresh for each case, since earlier cases have already moved the popup away from
        // the corner.
        const QPoint before = popup->pos();
        Drag(c.widget, c.button, offset);
        EXPECT_EQ(popup->pos(), c.moves ? before + offset : before);
    }
    // The link line: pressing and moving off it neither drags nor opens anything.
    OpenedUrls opened;
    const QPoint before = popup->pos();
    // 200 pixels down is far outside a popup 68 pixels high, so the button is released off the
    // link and this is no click.
    Drag(popup->Label2, Qt::LeftButton, QPoint(0, 200));
    EXPECT_EQ(popup->pos(), before);
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(UpdatePopup, LinkOpensOnlyWebAddressesElseTheMakersHomePage) {
    const QString home = MakerHomeUrl();
    struct Case {
        QString downloadUrl;
        QString opened;
    };
    const Case cases[] = {
        {kDownload, kDownload},
        {QStringLiteral("HTTP://downloads.kestrix.example/get?v=1.6&os=linux"),
         QStringLiteral("http://downloads.kestrix.example/get?v=1.6&os=linux")},
        {QString(), home},
        {QStringLiteral("file:///etc/passwd"), home},
        {QStringLiteral("javascript:alert(1)"), home},
        {QStringLiteral("ftp://downloads.kestrix.example/pellucor.tar.gz"), home},
        {QStringLiteral("https://"), home},
        {QStringLiteral("/pellucor-1.6.tar.gz"), home},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.downloadUrl.toStdString());
        // Installed before the click and new for each case, so the count of 1 belongs to this
        // click alone. It also takes the file, ftp and javascript schemes, so a wrongly opened
        // address fails the comparison instead of reaching the desktop.
        OpenedUrls opened;
        const auto popup = ShownPopup(c.downloadUrl);
        QTest::mouseClick(popup->Label2, Qt::LeftButton);
        ASSERT_EQ(opened.urls.size(), 1);
        EXPECT_EQ(opened.urls.first(), QUrl(c.opened));
        EXPECT_FALSE(popup->isVisible());
    }
}

TEST_F(UpdatePopup, CloseButtonOnlyHides) {
    OpenedUrls opened;
    const auto popup = ShownPopup();
    QPointer<TNewVer> alive(popup.get());
    QTest::mouseClick(popup->Button1, Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    // Runs the event loop, so that a deletion queued with deleteLater() would have happened before
    // the pointer is checked.
    QTest::qWait(50);
    EXPECT_FALSE(alive.isNull());
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST_F(UpdatePopup, LinkLineTakesTheHighlightColourWhileTheCursorIsOnIt) {
    const auto popup = ShownPopup();
    const QColor highlight = popup->palette().color(QPalette::Highlight);
    const QColor text = popup->palette().color(QPalette::WindowText);
    // With equal colours both waits below would succeed at once and prove nothing.
    ASSERT_NE(highlight, text);
    auto linkColour = [&] {
        return popup->Label2->palette().color(QPalette::WindowText);
    };

    // This moves the real cursor, and the enter event comes back through the window system, so the
    // colour is polled instead of read straight away.
    QCursor::setPos(popup->Label2->mapToGlobal(popup->Label2->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return linkColour() == highlight; }, 1000));
    QCursor::setPos(popup->Label1->mapToGlobal(popup->Label1->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return linkColour() == text; }, 1000));
}

// The whole road: the window starts the check, the local service announces 1.6, the popup
// shows, and the menu item then switches notifications off in the check's store.
TEST(UpdateFromMainWindow, CheckAnnouncesANewVersionAndTheMenuItemSwitchesItOff) {
    // This test does not use the fixture, so it sets the countdown itself.
    PopupCloseCountdown = 60;
    test::TestServer service(test::TestServer::Scheme::Https);
    service.page(
        QStringLiteral("/php/check2.php"),
        QStringLiteral("<version>1.6</version>\r\n<url>%1</url>\r\n\r\n<result>1</result>\r\n")
            .arg(kDownload),
        QStringLiteral("text/plain"));
    const QString savedCa = NetSettings::extraCaFile();
    // Lets the client accept the local service's test certificate. Like the host variable below,
    // it must be in place before the window is made, because the window starts the check itself.
    NetSettings::setExtraCaFile(test::TestCertificates::get().caFile);
    const QByteArray savedHost = qgetenv("PELLUCOR_MAKER_HOST");
    qputenv("PELLUCOR_MAKER_HOST", QStringLiteral("127.0.0.1:%1").arg(service.port()).toUtf8());

    QTemporaryDir home;
    const StartUpPaths paths = TestStartUpPaths(home);
    {
        TAppForm form(paths);
        form.show();
        // The item stays disabled until the check has finished, which makes its enabling the
        // signal to wait for below. It is already checked by default.
        EXPECT_FALSE(form.UpdateNotifications1->isEnabled());
        EXPECT_TRUE(form.UpdateNotifications1->isChecked());

        ASSERT_TRUE(QTest::qWaitFor([&] { return form.UpdateNotifications1->isEnabled(); }, 15000));
        EXPECT_FALSE(form.TimerChecker->isActive());
        EXPECT_TRUE(form.UpdateNotifications1->isChecked());
        // An ASSERT, because the lines below dereference the pointer.
        ASSERT_NE(form.NewVer, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.NewVer->isVisible(); }, 2000));
        EXPECT_EQ(form.NewVer->Label2->text(), QStringLiteral("Click to download Pellucor 1.6"));
        EXPECT_EQ(form.NewVer->linkAddress(), kDownload);
        EXPECT_EQ(service.hits(QStringLiteral("/php/check2.php")), 1);

        const QString store =
            UpdateStore::DefaultPath(home.filePath(QStringLiteral("config")),
                                     QStringLiteral("KESTRIX"), QStringLiteral("Pellucor"));
        // Each trigger flips the item and writes the choice at once: 0, then 1. A new UpdateStore
        // reads the file each time, so the value comes from disk and not from the form's memory.
        form.UpdateNotifications1->trigger();
        EXPECT_FALSE(form.UpdateNotifications1->isChecked());
        EXPECT_EQ(UpdateStore(store).readString(QStringLiteral("ShowUpdate")), QStringLiteral("0"));
        form.UpdateNotifications1->trigger();
        EXPECT_TRUE(form.UpdateNotifications1->isChecked());
        EXPECT_EQ(UpdateStore(store).readString(QStringLiteral("ShowUpdate")), QStringLiteral("1"));
        // The choice lives in the check's own store, not in settings.ini.
        QFile settings(AppDataFolder() + QStringLiteral("settings.ini"));
        // The file has to exist and open, or the search for the key would pass on empty content.
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        EXPECT_FALSE(settings.readAll().contains("ShowUpdate"));
    }

    // Put back after the inner block has destroyed the form, so its check never sees the restored
    // host.
    qputenv("PELLUCOR_MAKER_HOST", savedHost);
    NetSettings::setExtraCaFile(savedCa);
}

// A picture for people to look at: written when PELLUCOR_SCREENSHOT_DIR names a folder.
TEST_F(UpdatePopup, Picture) {
    const auto popup = ShownPopup();
    // Moves the cursor to the opposite corner from the popup, so the link is pictured without its
    // highlight; the wait gives it time to repaint.
    QCursor::setPos(0, 0);
    QTest::qWait(200);
    const QPixmap picture = popup->grab();
    // grab() returns device pixels, so at a ratio of 2 the picture is 640 by 136 and the division
    // brings it back to 320 by 68.
    ASSERT_EQ(picture.size() / picture.devicePixelRatio(), QSize(320, 68));
    const QImage image = picture.toImage();
    // A blank grab has very few distinct colours, while text and an image give many, so counting
    // them tells the two apart without a reference picture.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 16) << "an empty picture";
    const QString folder = qEnvironmentVariable("PELLUCOR_SCREENSHOT_DIR");
    // The size and colour checks above run either way; the variable decides just whether a file is
    // written.
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(folder + QStringLiteral("/update-popup.png")));
    }
}

