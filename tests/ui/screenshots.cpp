// Takes pictures of the main window for people to look at (not a test): idle after start-up,
// and after a crawl of a small site served on loopback. Run it through scripts/screenshots.sh.
#include "support/fixture_site.h"
#include "ui/main/app_form.h"

#include <QApplication>
#include <QCheckBox>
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
    QScreen *screen = window->screen();
    // The screen shows the frame and any dialog; without a real screen grab the window itself.
    QPixmap picture =
        QGuiApplication::platformName() == QLatin1String("offscreen")
            ? window->grab()
            : screen->grabWindow(0, window->frameGeometry().x(), window->frameGeometry().y(),
                                 window->frameGeometry().width(), window->frameGeometry().height());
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
    const StartUpPaths paths{
        QCoreApplication::applicationFilePath(),
        home.filePath(QStringLiteral("program/pellucor")),
        {home.filePath(QStringLiteral("config")), home.filePath(QStringLiteral("Desktop"))}};

    TAppForm form(paths);
    form.show();
    bool ok = Save(&form, outDir + QStringLiteral("/main-window-idle.png"));

    test::FixtureSite site;
    form.Memo1->setPlainText(site.site(QStringLiteral("/")));
    form.Edit6->setText(QStringLiteral("pdf zip"));
    form.BitBtn1->click();
    QElapsedTimer timer;
    timer.start();
    while (form.isRunning() && timer.elapsed() < 20000)
        QTest::qWait(20);
    form.Memo1->setPlainText(site.site(QStringLiteral("/")));
    ok = Save(&form, outDir + QStringLiteral("/main-window-after-crawl.png")) && ok;

    form.CheckBox1->click();
    ok = Save(&form, outDir + QStringLiteral("/main-window-options.png")) && ok;
    return ok ? 0 : 1;
}
