// Times one crawl through the main window, from Start until the window is idle again, so the
// cost of the window's own work can be set beside pellucor-cli's time for the same crawl. It
// also measures what the user feels meanwhile: every 100 ms a key press is posted to the
// window, and the time until the window's thread handles it is noted.
//
// Usage: window_crawl_bench URL EXTENSIONS IGNORE_EXTENSIONS [CONNECTIONS] [--decisions]
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another (xcb under Xvfb).
// --decisions shows the Decisions list, so the crawl records its decisions.
// Prints one line: seconds, URL List and File List lengths, the CPU seconds of the window's
// thread, and the slowest and the median key press in milliseconds. The window's folders go to
// a temporary folder; nothing of the user's is read or written.
#include "core/net/network_library.h"
#include "ui/main/app_form.h"
#include "ui/main/line_text_edit.h"
#include "ui/main/spin_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Notes when each posted key press reaches its widget.
class KeyLatency : public QObject {
public:
    explicit KeyLatency(QWidget *target) : m_target(target) { target->installEventFilter(this); }

    void post() {
        if (m_posted >= 0)
            return; // the last one is still on its way
        m_posted = m_clock.nsecsElapsed();
        QCoreApplication::postEvent(
            m_target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier));
    }
    void start() { m_clock.start(); }
    double slowestMs() const {
        return m_delays.isEmpty() ? 0.0 : *std::max_element(m_delays.cbegin(), m_delays.cend());
    }
    double medianMs() const {
        if (m_delays.isEmpty())
            return 0.0;
        QList<double> sorted = m_delays;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(sorted.size() / 2);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_target && event->type() == QEvent::KeyPress && m_posted >= 0) {
            m_delays.append(double(m_clock.nsecsElapsed() - m_posted) / 1e6);
            m_posted = -1;
        }
        return false;
    }

private:
    QWidget *m_target;
    QElapsedTimer m_clock;
    qint64 m_posted = -1;
    QList<double> m_delays;
};

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pellucor::NetworkLibrary network;
    QStringList arguments = QApplication::arguments();
    const bool decisions = arguments.removeAll(QStringLiteral("--decisions")) > 0;
    if (arguments.size() < 4) {
        std::fprintf(stderr, "Usage: window_crawl_bench URL EXTENSIONS IGNORE_EXTENSIONS "
                             "[CONNECTIONS] [--decisions]\n");
        return 2;
    }
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("program"));
    QDir(dir.path()).mkpath(QStringLiteral("Desktop"));
    pellucor::TAppForm form(
        {QApplication::applicationFilePath(),
         dir.filePath(QStringLiteral("program/pellucor")),
         {dir.filePath(QStringLiteral("config")), dir.filePath(QStringLiteral("Desktop"))}});
    form.TimerChecker->stop(); // no update check during the measurement
    form.show();
    form.Memo1->setPlainText(arguments.at(1));
    form.Edit6->setText(arguments.at(2));
    form.Edit2->setText(arguments.at(3));
    form.SpinEdit2->setValue(999999999);
    form.CheckBoxRecursive->setChecked(true);
    if (arguments.size() > 4)
        form.SpinConnections->setValue(arguments.at(4).toInt());
    if (decisions)
        form.DecisionsDock->show();

    KeyLatency keys(form.Edit6);
    QTimer typing;
    typing.setInterval(100);
    QObject::connect(&typing, &QTimer::timeout, [&] { keys.post(); });

    QElapsedTimer timer;
    double cpuAtStart = 0;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (form.isRunning() || form.BitBtn1->text() != QLatin1String("Start"))
            return;
        const double cpu = ThreadCpuSeconds() - cpuAtStart;
        std::printf("%.2f %lld %lld %.2f %.1f %.1f\n", double(timer.elapsed()) / 1000.0,
                    qlonglong(form.state().urlList.size()), qlonglong(form.state().fileList.size()),
                    cpu, keys.slowestMs(), keys.medianMs());
        app.quit();
    });
    QTimer::singleShot(0, [&] {
        timer.start();
        cpuAtStart = ThreadCpuSeconds();
        form.BitBtn1->click();
        keys.start();
        typing.start();
        poll.start();
    });
    return app.exec();
}
