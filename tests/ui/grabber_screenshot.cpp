// Takes a picture of the URL grabber window for people to look at (not a test): after a grab of
// a small page served on loopback, with the scope the window opens with. Run it through
// scripts/screenshots.sh.
#include "support/fixture_site.h"
#include "ui/grabber/url_grabber_form.h"
#include "ui/main/app_form.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace pellucor;

namespace {

bool Save(QWidget *window, const QString &path) {
    QApplication::processEvents();
    QTest::qWait(300);
    const QRect frame = window->frameGeometry();
    const QPixmap picture =
        QGuiApplication::platformName() == QLatin1String("offscreen")
            ? window->grab()
            : window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const bool saved = picture.save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellucor"));
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(outDir);

    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("program"));
    QDir(home.path()).mkpath(QStringLiteral("Desktop"));
    TAppForm form(
        {QCoreApplication::applicationFilePath(),
         home.filePath(QStringLiteral("program/pellucor")),
         {home.filePath(QStringLiteral("config")), home.filePath(QStringLiteral("Desktop"))}});
    form.show();

    test::FixtureSite site;
    form.URLGrabber1->trigger();
    auto *grabber = form.findChild<TFormURLGrabber *>();
    grabber->Edit1->setText(site.site(QStringLiteral("/")));
    grabber->Edit2->setText(QStringLiteral("html"));
    form.Memo1->clear();
    grabber->Button1->click();
    QElapsedTimer timer;
    timer.start();
    while (grabber->isRunning() && timer.elapsed() < 20000)
        QTest::qWait(20);
    grabber->raise();
    grabber->activateWindow();
    return Save(grabber, outDir + QStringLiteral("/grabber-window.png")) ? 0 : 1;
}
