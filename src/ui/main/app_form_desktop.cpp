// What a desktop user expects of the main window beyond its commands: keyboard shortcuts, Tab
// leaving the multi-line boxes, addresses dropped onto the Start URLs box, status panels wide
// enough for large counts, pictures on the run buttons and a layout kept between starts.
#include "core/text/format_count.h"
#include "ui/main/app_form.h"
#include "ui/main/event_hook.h"
#include "ui/main/file_list_model.h"
#include "ui/main/line_text_edit.h"
#include "ui/main/start_urls_drop.h"
#include "ui/main/window_state.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace pellucor {

void TAppForm::buildDesktopConveniences() {
    // Tab moves on, as in every form; Ctrl+Tab still types a tab should one be wanted.
    auto tabMovesOn = [](auto *box) {
        box->setTabChangesFocus(true);
        new EventHook(box, [box](QEvent *event) {
            if (event->type() != QEvent::KeyPress)
                return false;
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::ControlModifier)
                return false;
            box->insertPlainText(QStringLiteral("\t"));
            return true;
        });
    };
    tabMovesOn(Memo1);
    tabMovesOn(MemoIgnore);

    StartCrawl1 = new QAction(QStringLiteral("Start"), this);
    StartCrawl1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    addAction(StartCrawl1);
    connect(StartCrawl1, &QAction::triggered, this, [this] {
        if (BitBtn1->isEnabled() && !crawling())
            BitBtn1->click();
    });
    StopRun1 = new QAction(QStringLiteral("Stop"), this);
    StopRun1->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(StopRun1);
    connect(StopRun1, &QAction::triggered, this, [this] {
        if (m_sizeChecker) {
            m_state.stopRequested.set();
            return;
        }
        if (m_runState == RunState::Crawling && BitBtn1->isEnabled())
            BitBtn1->click();
        else if (m_runState == RunState::Downloading && BitBtn2->isEnabled())
            BitBtn2->click();
    });

    // The list shortcuts act on the list that has the focus; the popups show them.
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QAction *copy : {CopyURL1, CopyFileURL1}) {
        copy->setShortcut(QKeySequence::Copy);
        copy->setShortcutContext(Qt::WidgetShortcut);
    }
    Delete1->setShortcut(QKeySequence::Delete);
    Delete1->setShortcutContext(Qt::WidgetShortcut);
    // The failure mark no taller than a line of text.
    const int markSize = CheckListBox1->fontMetrics().height() - 2;
    CheckListBox1->setIconSize(QSize(markSize, markSize));
    CheckFailedOnly1 = new QAction(QStringLiteral("Check Failed Only"), this);
    CheckListBox1->addAction(CheckFailedOnly1);
    connect(CheckFailedOnly1, &QAction::triggered, this, &TAppForm::CheckFailedOnly1Click);

    new StartUrlsDrop(*this);

    // Room for nine-digit counts in the user's own number format.
    const QFontMetrics metrics(StatusPanels[0]->font());
    const int countWidth =
        metrics.horizontalAdvance(QStringLiteral("Total Files: ") + FormatCount(999999999));
    for (int i = 0; i < 2; ++i)
        StatusPanels[i]->setFixedWidth(qMax(124, countWidth + 16));

    // The user's split stays as it was left, also through resizes.
    connect(Splitter2, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = Splitter2->sizes();
        if (sizes.size() == 2 && sizes.at(0) + sizes.at(1) > 0)
            m_fileListShare = double(sizes.at(1)) / double(sizes.at(0) + sizes.at(1));
    });
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
        if (Panel4->isVisible())
            m_optionRowsHeight = Splitter1->sizes().constFirst();
    });
    new EventHook(Splitter2, [this](QEvent *event) {
        if (event->type() == QEvent::Resize)
            applyFileListShare();
        return false;
    });
    new EventHook(Splitter1->widget(0), [this](QEvent *event) {
        // The rows show at start-up or through Show Options; the splitter places them later.
        if (event->type() == QEvent::Show)
            QTimer::singleShot(0, this, &TAppForm::applyOptionRowsHeight);
        return false;
    });
}

bool TAppForm::crawling() const {
    return m_runState == RunState::Crawling || m_runState == RunState::CrawlStopping;
}

void TAppForm::setRunState(RunState state) {
    m_runState = state;
    // The captions and pictures show the state; nothing decides from them.
    const auto show = [](QPushButton *button, bool running, bool stopping, const QString &idle,
                         const QString &idleIcon) {
        button->setText(stopping  ? QStringLiteral("Stopping")
                        : running ? QStringLiteral("STOP")
                                  : idle);
        button->setIcon(QIcon(running || stopping ? QStringLiteral(":/icons/stop.svg") : idleIcon));
    };
    show(BitBtn1, state == RunState::Crawling, state == RunState::CrawlStopping,
         QStringLiteral("Start"), QStringLiteral(":/icons/start.svg"));
    show(BitBtn2, state == RunState::Downloading, state == RunState::DownloadStopping,
         QStringLiteral("Download"), QStringLiteral(":/icons/download.svg"));
}

void TAppForm::applyFileListShare() {
    if (!GroupBox2->isVisible())
        return;
    const int width = Splitter2->width();
    const int fileList = int(width * m_fileListShare);
    Splitter2->setSizes({width - fileList, fileList});
}

void TAppForm::applyOptionRowsHeight() {
    if (m_optionRowsHeight <= 0 || !Splitter1->widget(0)->isVisible())
        return;
    const QList<int> sizes = Splitter1->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total > m_optionRowsHeight)
        Splitter1->setSizes({m_optionRowsHeight, total - m_optionRowsHeight});
}

void TAppForm::focusBadTimeout(QWidget *box) {
    box->setFocus(Qt::OtherFocusReason);
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->selectAll();
}

void TAppForm::restoreWindowLayout() {
    const WindowLayout layout = LoadWindowLayout(WindowStatePath(m_configBase));
    m_fileListShare = layout.fileListShare;
    m_optionRowsHeight = layout.optionRowsHeight;
    if (layout.geometry.isValid()) {
        QList<QRect> screens;
        if (const QScreen *primary = QGuiApplication::primaryScreen())
            screens.append(primary->availableGeometry());
        for (const QScreen *screen : QGuiApplication::screens())
            screens.append(screen->availableGeometry());
        setGeometry(PlaceOnScreens(layout.geometry, screens));
    }
    if (layout.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TAppForm::saveWindowLayout() {
    WindowLayout layout;
    layout.maximized = isMaximized();
    layout.geometry = layout.maximized ? normalGeometry() : geometry();
    if (Panel4->isVisible())
        m_optionRowsHeight = Splitter1->sizes().constFirst();
    layout.optionRowsHeight = m_optionRowsHeight;
    layout.fileListShare = m_fileListShare;
    SaveWindowLayout(WindowStatePath(m_configBase), layout);
}

} // namespace pellucor
