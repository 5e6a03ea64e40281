// Times the main window's list commands on long lists, and what an entry of each list costs in
// memory:
//   - Select All and Delete of every entry of a 30,000-entry File List;
//   - Load... of a 1,000,000-line file into the Start URLs box, against a plain text box's
//     setPlainText of the same text and against its text document's setPlainText alone (the
//     floors: Qt's text document), and exporting 1,000,000 entries;
//   - Select All, Check All Items, Uncheck, Invert and Delete on 1,000,000 File List entries;
//   - scrolling a 1,000,000-entry URL List and File List from top to bottom and back in 200
//     steps, each drawn at once: the slowest step is the longest pause a user would see;
//   - the heap each URL List and File List entry takes (addresses of 60 characters).
//
// Usage: window_lists_bench [ENTRIES] [load]    (default 1000000; "load": the Start URLs rows only)
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another. Its folders and files go
// to a temporary folder.
#include "ui/main/app_form.h"
#include "ui/main/file_chooser.h"
#include "ui/main/file_list_model.h"
#include "ui/main/line_text_edit.h"
#include "ui/main/url_list_model.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QListView>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <time.h>

namespace {

using namespace pellucor;

class FixedChooser : public FileChooser {
public:
    QString path;
    std::optional<TextFile> openStartUrls(QWidget *) override { return TextFile{path}; }
    std::optional<TextFile> saveStartUrls(QWidget *) override { return std::nullopt; }
    QString exportList(QWidget *, const QString &) override { return path; }
    QString downloadFolder(QWidget *, const QString &) override { return {}; }
    QString openCrawl(QWidget *) override { return {}; }
    QString saveCrawl(QWidget *) override { return {}; }
};

QString Address(qsizetype i) {
    // 60 characters, as the addresses of a documentation site run.
    return QStringLiteral("http://docs.example.test/library/section/page-%1.html")
        .arg(i, 9, 10, QLatin1Char('0'));
}

size_t HeapInUse() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Wall time, and the CPU time of the process (all its threads) and of the window's thread
// when asked for: on a machine shared with other work the wall time of a long command says
// more about the others than about the command.
double Seconds(const std::function<void()> &work, double *cpuSeconds = nullptr,
               double *mainThreadCpuSeconds = nullptr) {
    QElapsedTimer clock;
    clock.start();
    const std::clock_t cpu = std::clock();
    const double mainThreadCpu = ThreadCpuSeconds();
    work();
    QApplication::processEvents(); // the repaint the command caused
    if (cpuSeconds)
        *cpuSeconds = double(std::clock() - cpu) / CLOCKS_PER_SEC;
    if (mainThreadCpuSeconds)
        *mainThreadCpuSeconds = ThreadCpuSeconds() - mainThreadCpu;
    return double(clock.nsecsElapsed()) / 1e9;
}

// The slowest of the steps that take the view from top to bottom and back, each step drawn.
double SlowestScrollStepMs(QAbstractItemView *view) {
    QScrollBar *bar = view->verticalScrollBar();
    const int steps = 200;
    double slowest = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int step = 0; step <= steps; ++step) {
            const int value =
                int(qint64(bar->maximum()) * (pass == 0 ? step : steps - step) / steps);
            QElapsedTimer clock;
            clock.start();
            bar->setValue(value);
            view->viewport()->repaint();
            QApplication::processEvents();
            slowest = std::max(slowest, double(clock.nsecsElapsed()) / 1e6);
        }
    }
    return slowest;
}

void Row(const char *what, double value, const char *unit) {
    std::printf("%-58s %12.3f %s\n", what, value, unit);
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qsizetype entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1000000;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("program"));
    QDir(dir.path()).mkpath(QStringLiteral("Desktop"));
    TAppForm form(
        {QApplication::applicationFilePath(),
         dir.filePath(QStringLiteral("program/pellucor")),
         {dir.filePath(QStringLiteral("config")), dir.filePath(QStringLiteral("Desktop"))}});
    form.TimerChecker->stop();
    form.GroupBox2->show();
    form.show();
    auto chooser = std::make_unique<FixedChooser>();
    FixedChooser &files = *chooser;
    form.setFileChooser(std::move(chooser));
    FileListModel *fileModel = form.fileListModel();
    auto *urlModel = qobject_cast<UrlListModel *>(form.ListView1->model());
    auto fillFileList = [&](qsizetype count) {
        fileModel->clear();
        {
            QMutexLocker lock(&form.listsLock());
            for (qsizetype i = 0; i < count; ++i)
                form.state().fileList.append(Address(i));
        }
        fileModel->syncAppended(count);
        QApplication::processEvents();
    };

    const bool loadOnly = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("load");
    std::printf("%lld entries where not said otherwise\n\n", qlonglong(entries));

    if (!loadOnly) {
        fillFileList(30000);
        form.SelectAll1->trigger();
        Row("File List of 30,000: Delete of all (Select All first)",
            Seconds([&] { form.Delete1->trigger(); }), "s");

        // Memory: the heap before and after each list is filled.
        size_t before = HeapInUse();
        {
            QMutexLocker lock(&form.listsLock());
            for (qsizetype i = 0; i < entries; ++i)
                form.state().urlList.append(Address(i));
        }
        urlModel->setItemCount(entries);
        QApplication::processEvents();
        const double urlBytes = double(HeapInUse() - before) / double(entries);
        before = HeapInUse();
        fillFileList(entries);
        const double fileBytes = double(HeapInUse() - before) / double(entries);
        Row("URL List: heap per entry (60-character address)", urlBytes, "bytes");
        Row("File List: heap per entry (60-character address)", fileBytes, "bytes");

        Row("URL List: slowest step scrolling to the end and back",
            SlowestScrollStepMs(form.ListView1), "ms");
        Row("File List: slowest step scrolling to the end and back",
            SlowestScrollStepMs(form.CheckListBox1), "ms");

        files.path = dir.filePath(QStringLiteral("files.txt"));
        Row("File List: Export File List...", Seconds([&] { form.ExportFileList1->trigger(); }),
            "s");
        Row("File List: Select All", Seconds([&] { form.SelectAll1->trigger(); }), "s");
        Row("File List: Uncheck (all selected)", Seconds([&] { form.UncheckSelected1->trigger(); }),
            "s");
        Row("File List: Check All Items", Seconds([&] { form.CheckAll1->trigger(); }), "s");
        Row("File List: Invert", Seconds([&] { form.Invert1->trigger(); }), "s");
        Row("File List: Delete of all (Select All first)",
            Seconds([&] { form.Delete1->trigger(); }), "s");
        fillFileList(entries);
        {
            // As Ctrl-clicks make it: one range for each of 1,000 entries spread over the list.
            QItemSelection scattered;
            for (qsizetype row = 0; row < entries; row += qMax<qsizetype>(1, entries / 1000))
                scattered.append(QItemSelectionRange(fileModel->index(int(row), 0),
                                                     fileModel->index(int(row), 0)));
            form.CheckListBox1->selectionModel()->select(
                scattered, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        Row("File List: Delete of 1,000 entries spread over the list",
            Seconds([&] { form.Delete1->trigger(); }), "s");
    }

    // A list of addresses to load, one a line.
    files.path = dir.filePath(QStringLiteral("start.txt"));
    {
        QFile file(files.path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray text;
        for (qsizetype i = 0; i < entries; ++i)
            text += Address(i).toLatin1() + "\r\n";
        file.write(text);
    }
    double loadCpu = 0;
    double loadMainCpu = 0;
    const double load = Seconds([&] { form.Load1->trigger(); }, &loadCpu, &loadMainCpu);
    Row("Start URLs: Load... of a file of one address a line", load, "s");
    Row("  its CPU time, all threads", loadCpu, "s");
    Row("  its CPU time, the window's thread", loadMainCpu, "s");
    Row("Start URLs: Load... of it again over the loaded box",
        Seconds([&] { form.Load1->trigger(); }), "s");
    // The floors: the same text put into a plain text box of the same kind that stores
    // nothing, through the box and straight into its text document (as Load... fills it).
    QFile file(files.path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(file.readAll());
    double floorCpu = 0;
    double documentFloor = 0;
    double documentFloorCpu = 0;
    for (const bool throughTheBox : {true, false}) {
        QPlainTextEdit plain;
        plain.setFont(form.Memo1->font());
        plain.setLineWrapMode(QPlainTextEdit::NoWrap);
        // As in the box: scroll bars that come and go would lay out every line again.
        plain.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        plain.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        plain.resize(form.Memo1->size());
        plain.show();
        QApplication::processEvents();
        if (throughTheBox) {
            const double floor = Seconds([&] { plain.setPlainText(text); }, &floorCpu);
            Row("Start URLs: a plain text box's setPlainText of the same text", floor, "s");
            Row("  its CPU time", floorCpu, "s");
            Row("Start URLs: Load... against that plain text box, wall time", load / floor, "x");
        } else {
            documentFloor =
                Seconds([&] { plain.document()->setPlainText(text); }, &documentFloorCpu);
            Row("Start URLs: the same box's document's setPlainText", documentFloor, "s");
            Row("  its CPU time", documentFloorCpu, "s");
            Row("Start URLs: Load... against that document, wall time", load / documentFloor, "x");
            Row("Start URLs: Load... against that document, the window's thread's CPU time",
                loadMainCpu / documentFloorCpu, "x");
        }
    }
    return 0;
}
