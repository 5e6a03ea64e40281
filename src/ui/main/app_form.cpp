/*
 * Builds the main window in code and ties its controls to the stored settings. The constructor
 * makes models and hosts, then the widgets, then connects the handlers, and only then loads the
 * settings, so values that differ from the built-in ones pass through the same handlers as a
 * user's edit. Later a changed option goes from its control through writeSetting into the settings
 * file at once; scope and file limit also go to the crawl host. The lists in m_state are shared
 * with the models under m_listsLock.
 */
#include "ui/main/app_form.h"

#include "core/app/app_identity.h"
#include "core/app/settings.h"
#include "core/crawler/collector.h"
#include "core/downloader/downloader.h"
#include "core/error.h"
#include "core/journal/crawl_recorder.h"
#include "core/journal/last_crawl.h"
#include "core/options/defaults.h"
#include "core/text/line_list.h"
#include "ui/auxiliary/auxiliary_resources.h"
#include "ui/main/digits_edit.h"
#include "ui/main/file_chooser.h"
#include "ui/main/file_list_model.h"
#include "ui/main/line_text_edit.h"
#include "ui/main/lower_case_validator.h"
#include "ui/main/message_box.h"
#include "ui/main/spin_edit.h"
#include "ui/main/ui_fonts.h"
#include "ui/main/url_list_model.h"
#include "ui/main/window_crawl_host.h"
#include "ui/main/window_download_host.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// The pictures live in a static library, whose resources the linker keeps only when asked.
static void InitUiResources() {
    // Qt requires this macro outside any namespace, which is why the helper is a global function.
    Q_INIT_RESOURCE(resources);
}

namespace pellucor {
namespace {

// Gives the row labels a common width so the boxes after them line up. It is a minimum, so a
// longer text still shows in full.
constexpr int kLabelWidth = 150;

QLabel *RowLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setMinimumWidth(kLabelWidth);
    return label;
}

// Made with row as its parent, the layout is installed on it and owned by it.
QHBoxLayout *RowLayout(QWidget *row) {
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);
    return layout;
}

} // namespace

// The program's own file serves as version file and program file alike. Needs the application
// object to exist, because Qt works out the path from it.
StartUpPaths StartUpPaths::FromApplication() {
    const QString program = QCoreApplication::applicationFilePath();
    return {program, program, SystemFolders::FromSystem()};
}

TAppForm::TAppForm(const StartUpPaths &paths, QWidget *parent)
    : QMainWindow(parent), m_fileChooser(std::make_unique<DialogFileChooser>()) {
    InitUiResources();
    InitAuxiliaryResources();
    setFont(UiFont(11));
    // The models must exist before buildLists sets them on the views. They get the same mutex that
    // the destructor holds for its last capture.
    m_urlModel = new UrlListModel(m_state.urlList, m_listsLock, this);
    m_fileModel = new FileListModel(m_state.fileList, m_listsLock, this);
    // Made before the handlers are connected, because loading a stored scope or file limit can
    // already call setScope and setFileLimit on it.
    m_crawlHost = std::make_unique<WindowCrawlHost>(*this);
    m_downloadHost = std::make_unique<WindowDownloadHost>(*this);
    // Starts another copy of the program without arguments; being detached, it lives on when this
    // process ends.
    restartProcess = [] {
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    };

    buildMenus();
    buildToolBar();
    buildCentralArea();
    buildStatusBar();
    buildDecisions();
    buildSizeChecks();
    setWindowIcon(QIcon(QStringLiteral(":/icons/pellucor.svg")));

    TimerTotalUrls = new QTimer(this);
    TimerTotalUrls->setInterval(1000);
    connect(TimerTotalUrls, &QTimer::timeout, this, &TAppForm::TimerTotalUrlsTimer);
    // The lists and panels follow a crawl at this pace, whatever the pace of its steps.
    m_refreshTimer = new QTimer(this);
    // 50 ms means at most 20 refreshes a second, even when a crawl makes hundreds of steps in that
    // time.
    m_refreshTimer->setInterval(50);
    connect(m_refreshTimer, &QTimer::timeout, this, &TAppForm::refreshFromRun);
    TimerChecker = new QTimer(this);
    TimerChecker->setInterval(1000);
    connect(TimerChecker, &QTimer::timeout, this, &TAppForm::TimerCheckerTimer);
    // Of the three timers set up here, this one is started at once.
    TimerChecker->start();

    // Client area 690 x 598, centred on the screen.
    resize(690, 598 + menuBar()->sizeHint().height() + ToolBar1->sizeHint().height() +
                    statusBar()->sizeHint().height());
    // Null when there is no screen; the window then stays where the system puts it.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // rect() starts at (0, 0), so its centre is the distance from the window's corner to its
        // middle. On an area 1920 wide starting at 0, a window 690 wide goes to x = 959 - 344 =
        // 615.
        move(area.center() - rect().center());
    }

    // Must follow the build steps, whose widgets it uses, and come before FormCreate, so that
    // loaded values reach the handlers.
    connectHandlers();
    FormCreate(paths);
    buildDesktopConveniences();
    restoreWindowLayout();
    openLastCrawl();
}

TAppForm::~TAppForm() {
    // A run still going (the window was destroyed without closing) must not outlive the state.
    // Its steps need this thread's events, so wait by handling them.
    m_state.stopRequested.set();
    // WaitForMoreEvents sleeps until something arrives, so waiting costs no processor time. The
    // loop ends when the handling of those events has emptied m_workers.
    while (!m_workers.isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The user's last edits of the lists go into the journal before it closes.
    if (m_recorder) {
        // capture reads the lists, so the lock is held for the whole call; it is released at the
        // end of this block, before the widgets are taken down.
        QMutexLocker lock(&m_listsLock);
        m_recorder->capture(m_state);
    }
    // Tearing the widgets down moves the focus and so changes boxes; nothing of this window
    // may answer any more.
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
}

// Creates the actions that the later build steps share: buildToolBar puts some on buttons and
// buildLists hangs others on the lists, so this must run first. Most handlers are connected later,
// in connectHandlers.
void TAppForm::buildMenus() {
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    Clear1 = file->addAction(QIcon(QStringLiteral(":/icons/clear.svg")), QStringLiteral("Clear"));
    Load1 = file->addAction(QIcon(QStringLiteral(":/icons/load.svg")), QStringLiteral("Load..."));
    Save1 = file->addAction(QIcon(QStringLiteral(":/icons/save.svg")), QStringLiteral("Save..."));
    file->addSeparator();
    ContinueCrawl1 = file->addAction(QStringLiteral("Continue Crawl"));
    ReopenLastCrawl1 = file->addAction(QStringLiteral("Reopen Last Crawl"));
    OpenCrawl1 = file->addAction(QStringLiteral("Open Crawl..."));
    SaveCrawl1 = file->addAction(QStringLiteral("Save Crawl..."));
    // What they offer depends on the runs and on the journal: judged when the menu opens,
    // and whenever a run starts or ends.
    connect(file, &QMenu::aboutToShow, this, &TAppForm::updateCrawlActions);
    file->addSeparator();
    ExportURLList1 = file->addAction(QStringLiteral("Export URL List..."));
    ExportFileList1 = file->addAction(QStringLiteral("Export File List..."));
    file->addSeparator();
    URLGrabber1 = file->addAction(QIcon(QStringLiteral(":/icons/grabber.svg")),
                                  QStringLiteral("URL Grabber..."));
    file->addSeparator();
    Exit1 = file->addAction(QStringLiteral("Exit"));

    QMenu *settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    ShowErrors1 = settings->addAction(QStringLiteral("Show Errors"));
    ShowErrors1->setCheckable(true);
    // The built-in choice, in force until loadSettings puts in the stored one.
    ShowErrors1->setChecked(true);
    ZlibCompression1 = settings->addAction(QStringLiteral("Zlib Compression"));
    ZlibCompression1->setCheckable(true);
    ZlibCompression1->setChecked(true);
    settings->addSeparator();
    ResettoDefaults1 = settings->addAction(QStringLiteral("Reset to Defaults..."));

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    Help2 =
        help->addAction(QIcon(QStringLiteral(":/icons/help.svg")), QStringLiteral("Online Help"));
    Help2->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    // Enabled by the update check once it has run.
    UpdateNotifications1 = help->addAction(QStringLiteral("Update Notifications"));
    UpdateNotifications1->setCheckable(true);
    UpdateNotifications1->setChecked(true);
    UpdateNotifications1->setEnabled(false);
    help->addSeparator();
    SendFeedback1 = help->addAction(QIcon(QStringLiteral(":/icons/feedback.svg")),
                                    QStringLiteral("Send Feedback..."));
    About1 =
        help->addAction(QIcon(QStringLiteral(":/icons/about.svg")), QStringLiteral("About..."));

    // These belong to no menu here. buildLists adds the first three to the URL List and the others
    // to the File List, where they form the right-click menus.
    CopyURL1 = new QAction(QStringLiteral("Copy URL"), this);
    GotoWebPage1 = new QAction(QStringLiteral("Open URL..."), this);
    ShowSource1 = new QAction(QStringLiteral("Show Source..."), this);
    CopyFileURL1 = new QAction(QStringLiteral("Copy File URL"), this);
    Delete1 = new QAction(QStringLiteral("Delete"), this);
    SelectAll1 = new QAction(QStringLiteral("Select All"), this);
    CheckSelected1 = new QAction(QStringLiteral("Check"), this);
    UncheckSelected1 = new QAction(QStringLiteral("Uncheck"), this);
    CheckAll1 = new QAction(QStringLiteral("Check All Items"), this);
    CheckNone1 = new QAction(QStringLiteral("Uncheck All Items"), this);
    Invert1 = new QAction(QStringLiteral("Invert"), this);
}

void TAppForm::buildToolBar() {
    ToolBar1 = addToolBar(QStringLiteral("Tools"));
    // Qt tells tool bars apart by object name when a window's layout is saved or restored, so
    // changing it would lose a stored position.
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(24, 24));
    // Each button runs its menu item, so both paths behave alike.
    auto addButton = [this](QAction *action, const QString &caption, const QString &hint) {
        auto *button = new QToolButton(ToolBar1);
        // setDefaultAction copies the action's text and tool tip into the button, so the shorter
        // caption and the hint have to be set after it.
        button->setDefaultAction(action);
        button->setText(caption);
        button->setToolTip(hint);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        ToolBar1->addWidget(button);
    };
    addButton(Clear1, QStringLiteral("Clear"), QStringLiteral("Clear URL list"));
    addButton(Load1, QStringLiteral("Load"), QStringLiteral("Load from file"));
    addButton(Save1, QStringLiteral("Save"), QStringLiteral("Save to file"));
    ToolBar1->addSeparator();
    addButton(URLGrabber1, QStringLiteral("URL Grabber"), QStringLiteral("Extract links from URL"));
    ToolBar1->addSeparator();
    addButton(SendFeedback1, QStringLiteral("Feedback"), QStringLiteral("Show feedback form"));
    addButton(About1, QStringLiteral("About"), QStringLiteral("Show aboutbox"));
    addButton(Help2, QStringLiteral("Help"), QStringLiteral("Online help"));
}

QWidget *TAppForm::buildStartUrlsPage() {
    // Made without a parent; addTab in buildCentralArea takes it over.
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *left = new QVBoxLayout;
    Memo1 = new LineTextEdit(page);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(UiFont(16));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The built-in content. No handler is connected yet, so filling the controls during the build
    // stores nothing.
    Memo1->setPlainText(defaults::StartUrl());
    // Makes a right click send a signal instead of opening the box's own menu; connectHandlers
    // answers it.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(Memo1, 1);

    auto *scopeRow = new QHBoxLayout;
    RadioButton3 = new QRadioButton(QStringLiteral("All Domain Names"), page);
    RadioButton1 = new QRadioButton(QStringLiteral("Domain Name Only"), page);
    RadioButton2 = new QRadioButton(QStringLiteral("Subdomain Name Only"), page);
    // The same choice that scopeMode() falls back to when neither of the other two is checked.
    RadioButton1->setChecked(true);
    CheckBoxRecursive = new QCheckBox(QStringLiteral("Recursive URL Scan"), page);
    CheckBoxRecursive->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{RadioButton3, RadioButton1, RadioButton2,
                                                       CheckBoxRecursive})
        scopeRow->addWidget(w);
    scopeRow->addStretch(1);
    left->addLayout(scopeRow);
    // The stretch of 1 gives all spare width to the text box and its row; the button column keeps
    // its own width.
    layout->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    BitBtn1 =
        new QPushButton(QIcon(QStringLiteral(":/icons/start.svg")), QStringLiteral("Start"), page);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFont(UiFont(13, true));
    BitBtn1->setMinimumSize(110, 44);
    BitBtn1->setIconSize(QSize(20, 20));
    CheckBox1 = new QCheckBox(QStringLiteral("Show Options"), page);
    right->addWidget(BitBtn1);
    right->addWidget(CheckBox1);
    right->addStretch(1);
    layout->addLayout(right);
    return page;
}

QWidget *TAppForm::buildOptionRows() {
    auto *rows = new QWidget;
    auto *layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel4 = new QWidget(rows);
    auto *timeouts = RowLayout(Panel4);
    // The timeouts stay text in these boxes: loadSettings puts in the stored text and the handlers
    // write back what is typed. The grabber turns them into numbers at START and refuses a text
    // that is not a whole number.
    Edit3 = new DigitsEdit(QString::number(defaults::kConnectionTimeoutMs), Panel4);
    Edit4 = new DigitsEdit(QString::number(defaults::kResponseTimeoutMs), Panel4);
    Edit3->setMaximumWidth(70);
    Edit4->setMaximumWidth(70);
    ComboBox1 = new QComboBox(Panel4);
    ComboBox1->setEditable(true);
    ComboBox1->addItems(defaults::AgentPresets());
    // Without this, Enter would add a typed agent to the list of presets.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // Sizes the box for 20 characters, as set below, instead of for its longest agent text, which
    // would force a much wider window.
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox1->setMinimumContentsLength(20);
    timeouts->addWidget(RowLabel(QStringLiteral("Connection Timeout (ms):"), Panel4));
    timeouts->addWidget(Edit3);
    timeouts->addSpacing(8);
    timeouts->addWidget(new QLabel(QStringLiteral("Response Timeout (ms):"), Panel4));
    timeouts->addWidget(Edit4);
    timeouts->addSpacing(8);
    timeouts->addWidget(new QLabel(QStringLiteral("Agent:"), Panel4));
    timeouts->addWidget(ComboBox1, 1);

    Panel5 = new QWidget(rows);
    auto *ignoreExtensions = RowLayout(Panel5);
    Edit2 = new QLineEdit(defaults::IgnoreExtensions(), Panel5);
    // The box is the validator's parent, so the two are destroyed together.
    Edit2->setValidator(new LowerCaseValidator(Edit2));
    Edit2->setToolTip(QStringLiteral("Extensions must be separated by space."));
    ignoreExtensions->addWidget(RowLabel(QStringLiteral("Ignore URL Extensions:"), Panel5));
    ignoreExtensions->addWidget(Edit2, 1);

    Panel9 = new QWidget(rows);
    auto *sizeAndLimit = RowLayout(Panel9);
    SpinEdit1 = new SpinEdit(Panel9);
    SpinEdit1->setValue(int(defaults::kMinimumFilesize));
    SpinEdit2 = new SpinEdit(Panel9);
    SpinEdit2->setLimits(int(defaults::kFileLimitMin), int(defaults::kFileLimitMax));
    SpinEdit2->setValue(int(defaults::kFileLimit));
    SpinEdit1->setMinimumWidth(110);
    SpinEdit2->setMinimumWidth(110);
    sizeAndLimit->addWidget(RowLabel(QStringLiteral("Minimum Filesize (bytes):"), Panel9));
    sizeAndLimit->addWidget(SpinEdit1);
    sizeAndLimit->addSpacing(16);
    sizeAndLimit->addWidget(new QLabel(QStringLiteral("File Limit:"), Panel9));
    sizeAndLimit->addWidget(SpinEdit2);
    SpinConnections = new SpinEdit(Panel9);
    SpinConnections->setLimits(defaults::kConnectionsMin, defaults::kConnectionsMax);
    SpinConnections->setValue(defaults::kConnections);
    SpinConnections->setToolTip(
        QStringLiteral("Pages, and files of a download, fetched at once. The lists and the "
                       "saved files come out the same for any number."));
    sizeAndLimit->addSpacing(16);
    sizeAndLimit->addWidget(new QLabel(QStringLiteral("Connections:"), Panel9));
    sizeAndLimit->addWidget(SpinConnections);
    sizeAndLimit->addStretch(1);

    Panel6 = new QWidget(rows);
    auto *ignoreUrls = RowLayout(Panel6);
    MemoIgnore = new QPlainTextEdit(Panel6);
    MemoIgnore->setPlainText(defaults::IgnoreUrls());
    MemoIgnore->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoIgnore->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoIgnore->setMinimumHeight(40);
    auto *ignoreLabel = RowLabel(QStringLiteral("Ignore URLs:"), Panel6);
    // Aligned to the top, because this row grows in height and the label would otherwise drift to
    // its middle.
    ignoreLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ignoreUrls->addWidget(ignoreLabel);
    ignoreUrls->addWidget(MemoIgnore, 1);
    addHeadersBox(ignoreUrls, Panel6);

    // The order on screen comes from these calls, not from the order in which the rows were made
    // above.
    layout->addWidget(Panel4);
    layout->addWidget(Panel5);
    layout->addWidget(Panel9);
    layout->addWidget(buildRequestRows(rows));
    // The one row with a stretch: spare height goes to the ignore list, while the rows above keep
    // theirs.
    layout->addWidget(Panel6, 1);
    return rows;
}

QWidget *TAppForm::buildLists() {
    // Made without a parent, like the group boxes in it; Splitter1 takes it over when
    // buildCentralArea adds it.
    Splitter2 = new QSplitter(Qt::Horizontal);
    // Keeps the user from dragging either list down to nothing, where it would be hard to find
    // again.
    Splitter2->setChildrenCollapsible(false);

    auto *urlGroup = new QGroupBox(QStringLiteral("URL List"));
    auto *urlLayout = new QVBoxLayout(urlGroup);
    urlLayout->setContentsMargins(4, 4, 4, 4);
    ListView1 = new QListView(urlGroup);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(m_urlModel);
    ListView1->setUniformItemSizes(
        true); // long lists stay fast: rows are never measured one by one
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view builds its right-click menu from the actions added to it below, in that order.
    ListView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListView1->addActions({CopyURL1, GotoWebPage1, ShowSource1});
    urlLayout->addWidget(ListView1);

    GroupBox2 = new QGroupBox(QStringLiteral("File List"));
    auto *fileLayout = new QVBoxLayout(GroupBox2);
    fileLayout->setContentsMargins(4, 4, 4, 4);
    Panel7 = new QWidget(GroupBox2);
    auto *downloadBar = new QHBoxLayout(Panel7);
    downloadBar->setContentsMargins(0, 0, 0, 0);
    BitBtn2 = new QPushButton(QIcon(QStringLiteral(":/icons/download.svg")),
                              QStringLiteral("Download"), Panel7);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setFont(UiFont(13, true));
    BitBtn2->setMinimumHeight(34);
    BitBtn2->setIconSize(QSize(20, 20));
    BitBtn2->setEnabled(false);
    downloadBar->addWidget(BitBtn2, 1);
    CheckListBox1 = new QTreeView(GroupBox2);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setModel(m_fileModel);
    // Spares the view measuring each row, as with the URL List; it holds only as long as all rows
    // have the same height.
    CheckListBox1->setUniformRowHeights(true);
    // A tree view used as a flat list: no branch marks, and the next line stops rows from being
    // expanded.
    CheckListBox1->setRootIsDecorated(false);
    CheckListBox1->setItemsExpandable(false);
    CheckListBox1->setAllColumnsShowFocus(true);
    CheckListBox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    CheckListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CheckListBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The menu is made from a list of actions, so even the dividing line has to be an action. The
    // window owns it.
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    CheckListBox1->addActions({CopyFileURL1, Delete1, SelectAll1, separator, CheckSelected1,
                               UncheckSelected1, CheckAll1, CheckNone1, Invert1});
    ProgressBar1 = new QProgressBar(GroupBox2);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->hide();
    fileLayout->addWidget(Panel7);
    fileLayout->addWidget(CheckListBox1, 1);
    fileLayout->addWidget(ProgressBar1);

    Splitter2->addWidget(urlGroup);
    Splitter2->addWidget(GroupBox2);
    GroupBox2->hide(); // until the first Start
    return Splitter2;
}

void TAppForm::buildCentralArea() {
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(2);

    auto *pages = new QTabWidget(central);
    pages->addTab(buildStartUrlsPage(), QStringLiteral("Start URLs"));
    // The 2 here and the 5 of the splitter below share out the spare height: of 700 pixels about
    // 200 go to the Start URLs and 500 to the splitter, as far as minimum sizes allow.
    layout->addWidget(pages, 2);

    auto *extensionsRow = new QWidget(central);
    auto *extensions = RowLayout(extensionsRow);
    Edit6 = new QLineEdit(defaults::FileExtensions(), extensionsRow);
    Edit6->setValidator(new LowerCaseValidator(Edit6));
    Edit6->setToolTip(QStringLiteral("Extensions must be separated by space"));
    extensions->addWidget(RowLabel(QStringLiteral("File Extensions:"), extensionsRow));
    extensions->addWidget(Edit6, 1);
    layout->addWidget(extensionsRow);

    auto *locationRow = new QWidget(central);
    auto *location = RowLayout(locationRow);
    Edit5 = new QLineEdit(locationRow);
    Button1 = new QToolButton(locationRow);
    Button1->setIcon(QIcon(QStringLiteral(":/icons/folder.svg")));
    Button1->setToolTip(QStringLiteral("Open Folder"));
    BitBtn7 = new QPushButton(QStringLiteral("Browse..."), locationRow);
    location->addWidget(RowLabel(QStringLiteral("Download Location:"), locationRow));
    location->addWidget(Edit5, 1);
    location->addWidget(Button1);
    location->addWidget(BitBtn7);
    layout->addWidget(locationRow);

    Splitter1 = new QSplitter(Qt::Vertical, central);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(buildOptionRows());
    Splitter1->addWidget(buildLists());
    // When the window grows, the extra height goes to the lists (factor 1) and the option rows
    // (factor 0) keep theirs.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    layout->addWidget(Splitter1, 5);
    // Matches the Show Options box, which starts unchecked. It comes after buildOptionRows has
    // made the rows, and loadSettings calls it again with the stored choice.
    showOptionRows(false);

    setCentralWidget(central);
}

void TAppForm::buildStatusBar() {
    // Panels 0 and 1 are 124 pixels wide and centred; panel 2 takes the rest.
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QLabel(statusBar());
        panel->setTextFormat(Qt::PlainText); // the panels show addresses taken from pages
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        if (i < 2) {
            panel->setFixedWidth(124);
            panel->setAlignment(Qt::AlignCenter);
        }
        // The stretch of 0 holds the first two panels at their fixed width; the 1 lets the last
        // one fill the bar.
        statusBar()->addWidget(panel, i < 2 ? 0 : 1);
        // Panel 2 is the one setActivity writes to; grabber windows keep a guarded pointer to
        // panel 0 and write their link status there.
        StatusPanels[i] = panel;
    }
    SettingsNotice = new QLabel(QStringLiteral("Settings are not being saved"), statusBar());
    SettingsNotice->setTextFormat(Qt::PlainText);
    SettingsNotice->setStyleSheet(QStringLiteral("color: #b00020;"));
    // Hidden until writeSetting fails. As a permanent widget it sits at the right end and is not
    // covered by temporary status messages.
    SettingsNotice->hide();
    statusBar()->addPermanentWidget(SettingsNotice);
    JournalNotice = new QLabel(statusBar());
    JournalNotice->setTextFormat(Qt::PlainText);
    JournalNotice->setStyleSheet(QStringLiteral("color: #b00020;"));
    JournalNotice->hide();
    statusBar()->addPermanentWidget(JournalNotice);
    statusBar()->setSizeGripEnabled(true);
}

// Must run exactly once: a second call would connect the handlers again, and each would then run
// twice for one click or change.
void TAppForm::connectHandlers() {
    connect(BitBtn1, &QPushButton::clicked, this, &TAppForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TAppForm::BitBtn2Click);

    // Connecting the menu's action covers the tool bar as well, since its button triggers the same
    // action.
    connect(Clear1, &QAction::triggered, this, &TAppForm::Clear1Click);
    connect(Load1, &QAction::triggered, this, &TAppForm::Load1Click);
    connect(Save1, &QAction::triggered, this, &TAppForm::Save1Click);
    connect(ContinueCrawl1, &QAction::triggered, this, &TAppForm::ContinueCrawl1Click);
    connect(ReopenLastCrawl1, &QAction::triggered, this, &TAppForm::ReopenLastCrawl1Click);
    connect(OpenCrawl1, &QAction::triggered, this, &TAppForm::OpenCrawl1Click);
    connect(SaveCrawl1, &QAction::triggered, this, &TAppForm::SaveCrawl1Click);
    connect(ExportURLList1, &QAction::triggered, this, &TAppForm::ExportURLList1Click);
    connect(ExportFileList1, &QAction::triggered, this, &TAppForm::ExportFileList1Click);
    connect(URLGrabber1, &QAction::triggered, this, &TAppForm::URLGrabber1Click);
    connect(Exit1, &QAction::triggered, this, &TAppForm::Exit1Click);
    connect(Help2, &QAction::triggered, this, &TAppForm::Help2Click);
    connect(UpdateNotifications1, &QAction::triggered, this, &TAppForm::UpdateNotifications1Click);
    connect(CopyURL1, &QAction::triggered, this, &TAppForm::CopyURL1Click);
    connect(GotoWebPage1, &QAction::triggered, this, &TAppForm::GotoWebPage1Click);
    connectAuxiliaryCommands();
    connect(CopyFileURL1, &QAction::triggered, this, &TAppForm::CopyFileURL1Click);
    connect(Delete1, &QAction::triggered, this, &TAppForm::Delete1Click);
    connect(SelectAll1, &QAction::triggered, this, &TAppForm::SelectAll1Click);
    connect(CheckSelected1, &QAction::triggered, this, &TAppForm::CheckSelected1Click);
    connect(UncheckSelected1, &QAction::triggered, this, &TAppForm::UncheckSelected1Click);
    connect(CheckAll1, &QAction::triggered, this, &TAppForm::CheckAll1Click);
    connect(CheckNone1, &QAction::triggered, this, &TAppForm::CheckNone1Click);
    connect(Invert1, &QAction::triggered, this, &TAppForm::Invert1Click);
    // triggered comes from the user's choice and not from setChecked, so loading the stored value
    // does not call this handler or the next one.
    connect(ShowErrors1, &QAction::triggered, this, &TAppForm::ShowErrors1Click);
    connect(ZlibCompression1, &QAction::triggered, this, &TAppForm::ZlibCompression1Click);
    connect(ResettoDefaults1, &QAction::triggered, this, &TAppForm::ResettoDefaults1Click);
    // clicked is not sent by setChecked either, which is why loadSettings calls showOptionRows
    // itself.
    connect(CheckBox1, &QCheckBox::clicked, this, &TAppForm::CheckBox1Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TAppForm::BitBtn7Click);
    connect(Button1, &QToolButton::clicked, this, &TAppForm::Button1Click);

    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // Built anew for each right click, so the enabled states below match the box at that
        // moment. exec() returns after the choice, which lets the menu live on the stack.
        QMenu menu(this);
        menu.addAction(QStringLiteral("Undo"), Memo1, &LineTextEdit::undo)
            ->setEnabled(Memo1->isUndoAvailable());
        menu.addSeparator();
        const bool selection = Memo1->hasSelection();
        menu.addAction(QStringLiteral("Cut"), Memo1, &LineTextEdit::cut)->setEnabled(selection);
        menu.addAction(QStringLiteral("Copy"), Memo1, &LineTextEdit::copy)->setEnabled(selection);
        menu.addAction(QStringLiteral("Paste"), Memo1, &LineTextEdit::paste)
            ->setEnabled(Memo1->canPaste());
        menu.addAction(QStringLiteral("Delete"), this, [this] { Memo1->removeSelectedText(); })
            ->setEnabled(selection);
        menu.addSeparator();
        menu.addAction(QStringLiteral("Select All"), Memo1, &LineTextEdit::selectAll);
        // The position is counted from the viewport, the area inside the scroll bars, so it is
        // mapped to the screen from there and not from the box.
        menu.exec(Memo1->viewport()->mapToGlobal(position));
    });

    // Every option is stored the moment it changes.
    connect(Memo1, &LineTextEdit::textChanged, this, &TAppForm::Memo1Change);
    connect(MemoIgnore, &QPlainTextEdit::textChanged, this,
            [this] { writeSetting([this](Settings &s) { s.writeIgnoreUrls(ignoreUrlsText()); }); });
    connect(CheckBoxRecursive, &QCheckBox::toggled, this, [this](bool checked) {
        writeSetting([checked](Settings &s) { s.writeRecursive(checked); });
    });
    for (QRadioButton *button : {RadioButton1, RadioButton2, RadioButton3}) {
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            // toggled fires for the button going off as well as the one going on; acting on the
            // second alone stores a change once. Qt has unchecked the old button by then, so
            // scopeMode() already gives the new scope.
            if (!checked)
                return;
            m_crawlHost->setScope(scopeMode()); // a running crawl reads it at every admission
            writeSetting([this](Settings &s) { s.writeScope(scopeMode()); });
        });
    }
    connect(Edit3, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Capturing text by reference is enough here and in the handlers below: writeSetting calls
        // the function before it returns and does not keep it.
        writeSetting([&text](Settings &s) { s.writeConnectionTimeout(text); });
    });
    connect(Edit4, &QLineEdit::textChanged, this, [this](const QString &text) {
        writeSetting([&text](Settings &s) { s.writeResponseTimeout(text); });
    });
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        writeSetting([&text](Settings &s) { s.writeAgent(text); });
    });
    connect(Edit6, &QLineEdit::textChanged, this, [this](const QString &text) {
        writeSetting([&text](Settings &s) { s.writeFileExtensions(text); });
    });
    connect(Edit2, &QLineEdit::textChanged, this, [this](const QString &text) {
        writeSetting([&text](Settings &s) { s.writeIgnoreExtensions(text); });
    });
    connect(Edit5, &QLineEdit::textChanged, this, [this](const QString &text) {
        writeSetting([&text](Settings &s) { s.writeDownloadDirectory(text); });
    });
    // The text, not the spin box's last valid value, kept in the range: an emptied box
    // stores its minimum and a number typed outside the range never reaches the file.
    connect(SpinEdit1, &SpinEdit::numberChanged, this, [this] {
        writeSetting([this](Settings &s) { s.writeMinimumFilesize(SpinEdit1->limitedValue()); });
    });
    connect(SpinEdit2, &SpinEdit::numberChanged, this, [this] {
        // The crawl host gets the limited value too, so a number half typed outside the range
        // never reaches a running crawl.
        m_crawlHost->setFileLimit(SpinEdit2->limitedValue()); // read at every added file
        writeSetting([this](Settings &s) { s.writeFileLimit(SpinEdit2->limitedValue()); });
    });
    connect(SpinConnections, &SpinEdit::numberChanged, this, [this] {
        writeSetting([this](Settings &s) { s.writeConnections(SpinConnections->limitedValue()); });
    });
    connectRequestOptions();
}

// The order is fixed: identity and folders come first because the path of settings.ini is built
// from AppDataFolder(), and loadSettings needs the m_settings made from it.
void TAppForm::FormCreate(const StartUpPaths &paths) {
    InitAppIdentity(paths.versionFile);
    InitAppFolders(paths.programFile, paths.folders);
    m_configBase = paths.folders.configBase;
    setWindowTitle(AppCaption());
    // The default folder is passed as a function, so it is worked out when Settings calls it and
    // not here.
    m_settings = std::make_unique<Settings>(AppDataFolder() + QStringLiteral("settings.ini"),
                                            [] { return DefaultDownloadFolder(); });
    CheckListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    loadSettings();
    // Edit5 holds the stored folder by now, so this must stay after loadSettings.
    SetDownloadFolder(Edit5->text());
    // Said once, where the activity goes: the next run's own texts replace it.
    if (const QString notice = AppDataFolderNotice(); !notice.isEmpty())
        setActivity(notice);
}

void TAppForm::loadSettings() {
    // Putting a value into a control is a change like any other: where it differs from the
    // control's built-in content, its handler writes the key back.
    const AppOptions options = m_settings->load();
    // Both sides are compared with CR LF breaks. Equal text is left alone, which spares refilling
    // a long box and storing it again through the change handler.
    if (options.startUrl != startUrlsText())
        Memo1->setPlainText(options.startUrl);
    CheckBox1->setChecked(options.showOptions);
    // Called directly because setting the check box from code sends no clicked signal.
    showOptionRows(options.showOptions);
    setScopeMode(options.scope);
    CheckBoxRecursive->setChecked(options.recursive);
    Edit3->setText(options.connectionTimeout);
    Edit4->setText(options.responseTimeout);
    ComboBox1->setCurrentText(options.agent);
    // Lower-cased before it goes in, as is Edit2 below: a stored "PDF Zip" shows as "pdf zip", and
    // if that differs from what the box held, the handler stores the lower-case form.
    Edit6->setText(options.fileExtensions.toLower());
    Edit2->setText(options.ignoreExtensions.toLower());
    if (options.ignoreUrls != ignoreUrlsText())
        MemoIgnore->setPlainText(options.ignoreUrls);
    Edit5->setText(options.downloadDirectory);
    // setLimitedValue takes the stored number, which a hand-edited file could put outside the
    // range the box allows.
    SpinEdit1->setLimitedValue(options.minimumFilesize);
    SpinEdit2->setLimitedValue(options.fileLimit);
    SpinConnections->setLimitedValue(options.connections);
    m_maxPageSize = options.maxPageSize;
    m_minimumSpeed = options.minimumSpeed;
    m_minimumSpeedSeconds = options.minimumSpeedSeconds;
    ShowErrors1->setChecked(options.showErrors);
    ZlibCompression1->setChecked(options.zlibCompression);
    loadRequestOptions(options);
    // Long values show from their start.
    for (QLineEdit *box : {Edit2, Edit5, Edit6, ComboBox1->lineEdit()})
        box->setCursorPosition(0);
    // Comes last, after the handlers have made any writes of their own while the controls were
    // filled.
    writeSetting([&options](Settings &s) { s.writeStartUpValues(options); });
}

// Besides the box's own signal, the links appender and a closing grabber window call this
// directly: the appender inserts with the box's signals blocked, so its links would otherwise not
// be stored.
void TAppForm::Memo1Change() {
    if (m_startUrlsStoredByLoad)
        return; // Load... stores the text itself, from its own copy
    // The box's own text, with its LF line breaks: the settings file stores any break the same
    // way, so turning them into CR LF first would only copy a box of a million lines once more.
    writeSetting([this](Settings &s) { s.writeStartUrl(Memo1->toPlainText()); });
}

// Runs write on the settings at once, on the caller's thread. Before FormCreate has made
// m_settings, or while m_resetPending is set, the change is dropped and the file stays as it is. A
// failed write shows the notice in the status bar, and the next one that succeeds hides it.
void TAppForm::writeSetting(const std::function<void(Settings &)> &write) {
    if (!m_settings || m_resetPending)
        return;
    try {
        write(*m_settings);
        SettingsNotice->hide();
    } catch (const Error &error) {
        // Said once a session: a settings file that cannot be written would otherwise answer
        // every keystroke with a box. Afterwards the status bar keeps saying it.
        if (!m_settingsWriteReported) {
            // Set before the box opens: the box handles events, and a second failing write during
            // it, such as the appender's delayed store, would open another one on top.
            m_settingsWriteReported = true;
            showException(error.message());
        }
        // Renewed at each failure, so the tool tip gives the latest reason even though the box
        // appeared just once.
        SettingsNotice->setToolTip(error.message());
        SettingsNotice->show();
    }
}

// Runs step and turns an Error or a standard exception into a message box, because exceptions must
// not escape into Qt's event handling. The rest of step is skipped; what it had already changed
// stays changed.
void TAppForm::guarded(const std::function<void()> &step) {
    try {
        step();
    } catch (const Error &error) {
        showException(error.message());
    } catch (const std::exception &error) {
        // what() gives plain bytes, read here in the system's own encoding; Error's message is
        // already a QString and needs no conversion.
        showException(QString::fromLocal8Bit(error.what()));
    }
}

void TAppForm::showException(const QString &message) {
    ShowMessage(this, QMessageBox::Critical, QCoreApplication::applicationName(), message);
}

// The box gives LF breaks and this returns CR LF: two lines "a" and "b" come back with both
// characters between them. loadSettings compares in this form, while Memo1Change stores the LF
// text.
QString TAppForm::startUrlsText() const {
    return CrLfLineBreaks(Memo1->toPlainText());
}

QString TAppForm::ignoreUrlsText() const {
    return CrLfLineBreaks(MemoIgnore->toPlainText());
}

// Checking one button unchecks the others, since they share a parent. If the wanted one is already
// checked, nothing changes and its handler does not run.
void TAppForm::setScopeMode(ScopeMode scope) {
    switch (scope) {
    case ScopeMode::DomainNameOnly:
        RadioButton1->setChecked(true);
        break;
    case ScopeMode::SubdomainNameOnly:
        RadioButton2->setChecked(true);
        break;
    case ScopeMode::AllDomainNames:
        RadioButton3->setChecked(true);
        break;
    }
}

// Domain Name Only is the answer when neither of the others is checked, so a valid scope comes
// back in any state of the buttons.
ScopeMode TAppForm::scopeMode() const {
    if (RadioButton2->isChecked())
        return ScopeMode::SubdomainNameOnly;
    if (RadioButton3->isChecked())
        return ScopeMode::AllDomainNames;
    return ScopeMode::DomainNameOnly;
}

void TAppForm::setActivity(const QString &text) {
    // The panels come from buildStatusBar, so this must not be called before it has run.
    StatusPanels[2]->setText(text);
}

void TAppForm::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    // The File List group keeps its share of the width (half unless the user moved the
    // splitter); the lists' splitter applies it once it has its new width.
    if (ComboBox1 && ComboBox1->lineEdit())
        ComboBox1->lineEdit()->deselect();
}

// Takes ownership of the new chooser and destroys the old one at once, so it must not be called
// while the old one still has a dialog open.
void TAppForm::setFileChooser(std::unique_ptr<FileChooser> chooser) {
    m_fileChooser = std::move(chooser);
}

} // namespace pellucor
