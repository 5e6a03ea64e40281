/*
 * Gives the picture programs their entry point and their way of saving a window. main creates the
 * folder and turns the result of TakeScreenshots into the exit code, 0 or 1.
 */
#include "screenshot_main.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdio>

namespace pellucor::test {

bool Save(QWidget *window, const QString &path, int settleMs) {
    QApplication::processEvents();
    QTest::qWait(settleMs);
    // Read after the wait, since a window manager may add the frame or move the window some time
    // after show().
    const QRect frame = window->frameGeometry();
    const QPixmap picture =
        QGuiApplication::platformName() == QLatin1String("offscreen")
            ? window->grab()
            : window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const bool saved = picture.save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace pellucor::test

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellucor"));
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(outDir);
    return TakeScreenshots(outDir) ? 0 : 1;
}
