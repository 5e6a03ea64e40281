// Times one crawl through the main window on the offscreen platform, from Start until the
// window is idle again, so the cost of the window's own steps (list views, status texts, the
// marshalled calls) can be set beside pellucor-cli's time for the same crawl.
//
// Usage: window_crawl_bench URL EXTENSIONS IGNORE_EXTENSIONS [CONNECTIONS]
// Prints: seconds, URL List and File List lengths. The window's folders go to a temporary
// folder; nothing of the user's is read or written.
#include "core/net/network_library.h"
#include "ui/main/app_form.h"
#include "ui/main/spin_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pellucor::NetworkLibrary network;
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr,
                     "Usage: window_crawl_bench URL EXTENSIONS IGNORE_EXTENSIONS [CONNECTIONS]\n");
        return 2;
    }
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("program"));
    QDir(dir.path()).mkpath(QStringLiteral("Desktop"));
    pellucor::TAppForm form({QApplication::applicationFilePath(),
                             dir.filePath(QStringLiteral("program/pellucor")),
                             {dir.filePath(QStringLiteral("config")),
                              dir.filePath(QStringLiteral("Desktop"))}});
    form.TimerChecker->stop(); // no update check during the measurement
    form.show();
    form.Memo1->setPlainText(arguments.at(1));
    form.Edit6->setText(arguments.at(2));
    form.Edit2->setText(arguments.at(3));
    form.SpinEdit2->setValue(999999999);
    form.CheckBoxRecursive->setChecked(true);
    if (arguments.size() > 4)
        form.SpinConnections->setValue(arguments.at(4).toInt());

    QElapsedTimer timer;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (form.isRunning() || form.BitBtn1->text() != QLatin1String("Start"))
            return;
        std::printf("%.2f %lld %lld\n", double(timer.elapsed()) / 1000.0,
                    qlonglong(form.state().urlList.size()), qlonglong(form.state().fileList.size()));
        app.quit();
    });
    QTimer::singleShot(0, [&] {
        timer.start();
        form.BitBtn1->click();
        poll.start();
    });
    return app.exec();
}
