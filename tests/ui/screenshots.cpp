// Takes pictures of the main window for people to look at (not a test): idle after start-up,
// after a crawl of a small site served on loopback, while a large file downloads and after a
// download in which one file failed. Run it through scripts/screenshots.sh.
#include "support/fixture_site.h"
#include "support/test_server.h"
#include "ui/main/app_form.h"
#include "ui/main/file_list_model.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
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

// The whole screen, for windows side by side.
bool SaveScreen(QScreen *screen, const QString &path) {
    QApplication::processEvents();
    QTest::qWait(300);
    const bool saved = screen->grabWindow(0).save(path);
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
    form.CheckBox1->click();

    // Sizes asked for: Size and Type beside the addresses, which keep half the list.
    form.CheckSizes1->trigger();
    timer.restart();
    while (form.isRunning() && timer.elapsed() < 20000)
        QTest::qWait(20);
    ok = Save(&form, outDir + QStringLiteral("/main-window-sizes.png")) && ok;

    // The Decisions list, filled by a crawl started while it is open, in a window of its own.
    form.ViewDecisions1->trigger();
    form.BitBtn1->click();
    timer.restart();
    while (form.isRunning() && timer.elapsed() < 20000)
        QTest::qWait(20);
    form.Memo1->setPlainText(site.site(QStringLiteral("/")));
    ok = SaveScreen(form.screen(), outDir + QStringLiteral("/main-window-decisions.png")) && ok;
    form.ViewDecisions1->trigger();

    // A large file on a slow line, and one that is gone.
    test::TestServer server;
    server.slow(QStringLiteral("/files/large.zip"), 10 * 1024 * 1024, 64 * 1024, 25);
    form.state().fileList.append(server.url(QStringLiteral("/files/large.zip")));
    form.state().fileList.append(server.url(QStringLiteral("/files/gone.pdf")));
    form.fileListModel()->syncAppended(form.state().fileList.size());
    form.ShowErrors1->trigger(); // no box over the picture
    form.Edit5->setText(home.filePath(QStringLiteral("Downloads")));
    form.BitBtn2->click();
    timer.restart();
    while (!form.StatusPanels[2]->text().contains(QLatin1Char('%')) && timer.elapsed() < 20000)
        QTest::qWait(20);
    QTest::qWait(1200);
    ok = Save(&form, outDir + QStringLiteral("/main-window-downloading.png")) && ok;
    timer.restart();
    while (form.isRunning() && timer.elapsed() < 60000)
        QTest::qWait(20);
    ok = Save(&form, outDir + QStringLiteral("/main-window-after-download.png")) && ok;
    return ok ? 0 : 1;
}
