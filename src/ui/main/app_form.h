#pragma once

#include "core/app/app_folders.h"
#include "core/crawler/shared_run_state.h"
#include "core/journal/journal_batch.h"
#include "core/net/http_client.h"
#include "core/options/defaults.h"
#include "core/options/scope_mode.h"

#include <QMainWindow>
#include <QRecursiveMutex>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QTreeView;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QThread;
class QTimer;
class QToolBar;
class QToolButton;

namespace pellucor {

class LineTextEdit;

struct AppOptions;
class CrawlRecorder;
class DecisionsPanel;
class DigitsEdit;
class FileChooser;
class FileListModel;
class LastCrawl;
class Settings;
class SpinEdit;
class CrawlCollector;
using TCollector = CrawlCollector;
class TDownloader;
class TNewVer;
class UrlListModel;
class WindowCrawlHost;
class WindowDownloadHost;

// Where start-up takes the program's identity and folders from. Tests point the folders into a
// temporary folder; the program uses FromApplication().
struct StartUpPaths {
    QString versionFile;   // the file whose version data names the program
    QString programFile;   // settings live beside it when its folder is writable
    SystemFolders folders; // per-user configuration base and desktop

    static StartUpPaths FromApplication();
};

// The main window: the start addresses and every crawl option, the URL List and the File List,
// and the Start/Stop and Download/Stop controls of the two background runs.
class TAppForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TAppForm(const StartUpPaths &paths = StartUpPaths::FromApplication(),
                      QWidget *parent = nullptr);
    ~TAppForm() override;

    // The window steps the runs perform on this thread.
    void EndOfRun();
    void IslemTamam();
    void setActivity(const QString &text); // status panel 2

    SharedRunState &state() { return m_state; }
    // Held wherever the URL List, the File List or the Decisions list is read or changed while
    // a crawl may be changing them on its own thread (WindowCrawlHost).
    QRecursiveMutex &listsLock() { return m_listsLock; }
    bool isRunning() const;

    // How Reset to Defaults starts the new instance; tests replace it.
    std::function<void()> restartProcess;

    // Where file and folder names come from: the file dialogs unless replaced (tests do).
    void setFileChooser(std::unique_ptr<FileChooser> chooser);

    // Controls, named as the rest of the program knows them.
    LineTextEdit *Memo1 = nullptr;
    QRadioButton *RadioButton1 = nullptr; // Domain Name Only
    QRadioButton *RadioButton2 = nullptr; // Subdomain Name Only
    QRadioButton *RadioButton3 = nullptr; // All Domain Names
    QCheckBox *CheckBoxRecursive = nullptr;
    QPushButton *BitBtn1 = nullptr;      // Start / STOP
    QCheckBox *CheckBox1 = nullptr;      // Show Options
    QLineEdit *Edit6 = nullptr;          // File Extensions
    QLineEdit *Edit5 = nullptr;          // Download Location
    QToolButton *Button1 = nullptr;      // Open Folder
    QPushButton *BitBtn7 = nullptr;      // Browse...
    QWidget *Panel4 = nullptr;           // timeouts and agent
    DigitsEdit *Edit3 = nullptr;         // Connection Timeout (ms)
    DigitsEdit *Edit4 = nullptr;         // Response Timeout (ms)
    QComboBox *ComboBox1 = nullptr;      // Agent
    QWidget *Panel5 = nullptr;           // ignore extensions
    QLineEdit *Edit2 = nullptr;          // Ignore URL Extensions
    QWidget *Panel9 = nullptr;           // size and limit
    SpinEdit *SpinEdit1 = nullptr;       // Minimum Filesize (bytes)
    SpinEdit *SpinEdit2 = nullptr;       // File Limit
    SpinEdit *SpinConnections = nullptr; // pages a crawl, and files a download, fetch at once
    QWidget *Panel6 = nullptr;      // ignore URLs
    // The request options (app_form_requests.cpp).
    QWidget *PanelRequests = nullptr;
    QLineEdit *EditCookies = nullptr; // Cookies File
    QLineEdit *EditProxy = nullptr;   // Proxy
    QPlainTextEdit *MemoHeaders = nullptr; // Headers, beside Ignore URLs
    QCheckBox *CheckSendReferer = nullptr;
    QCheckBox *CheckUseNetrc = nullptr;   // Use .netrc
    SpinEdit *SpinDelay = nullptr;        // Delay between requests (ms), per host
    QCheckBox *CheckDelaySpread = nullptr; // +/-50%
    QCheckBox *CheckRespectRobots = nullptr;
    // The request options as the controls hold them, with a new session for a run, into
    // options. False, after saying why, when the session cannot be made (an unreadable cookies
    // file).
    bool readRequestOptions(CrawlOptions &options);
    // A site of the run answered 401: with Show Errors on, asks the user for its user name and
    // password; else, or when cancelled, none.
    std::optional<HttpCredentials> askSignIn(const QString &host);
    QPlainTextEdit *MemoIgnore = nullptr;
    QSplitter *Splitter1 = nullptr;     // option rows above, lists below
    QSplitter *Splitter2 = nullptr;     // URL List left, File List right
    QListView *ListView1 = nullptr;     // URL List
    QGroupBox *GroupBox2 = nullptr;     // File List group
    QWidget *Panel7 = nullptr;          // the Download button's bar
    QPushButton *BitBtn2 = nullptr;     // Download / STOP
    QTreeView *CheckListBox1 = nullptr; // File List, with the Size and Type of Check Sizes
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *StatusPanels[3] = {};
    QLabel *SettingsNotice = nullptr;     // shown while settings.ini cannot be written
    QLabel *JournalNotice = nullptr;      // shown while the crawl journal cannot be kept
    QDockWidget *DecisionsDock = nullptr; // the Decisions list, hidden until asked for
    DecisionsPanel *Decisions = nullptr;
    QAction *ViewDecisions1 = nullptr; // View > Decisions
    QAction *WhyLeftOut1 = nullptr;    // URL List popup: opens the Decisions list
    QAction *CheckSizes1 = nullptr;    // File List popup: ask the servers about the checked files
    QTimer *TimerTotalUrls = nullptr;
    QTimer *TimerChecker = nullptr; // starts the update check, then waits for its end
    TNewVer *NewVer = nullptr;      // the update popup, once the check asked for it
    QToolBar *ToolBar1 = nullptr;

    QAction *Clear1 = nullptr;
    QAction *Load1 = nullptr;
    QAction *Save1 = nullptr;
    QAction *ContinueCrawl1 = nullptr;   // goes on with the last crawl, stopped or interrupted
    QAction *ReopenLastCrawl1 = nullptr; // shows the last crawl's lists again
    QAction *OpenCrawl1 = nullptr;       // a crawl saved as a file becomes the last crawl
    QAction *SaveCrawl1 = nullptr;       // the last crawl as a file of its own
    QAction *ExportURLList1 = nullptr;
    QAction *ExportFileList1 = nullptr;
    QAction *URLGrabber1 = nullptr;
    QAction *Exit1 = nullptr;
    QAction *ShowErrors1 = nullptr;
    QAction *ZlibCompression1 = nullptr;
    QAction *ResettoDefaults1 = nullptr;
    QAction *Help2 = nullptr;
    QAction *UpdateNotifications1 = nullptr;
    QAction *SendFeedback1 = nullptr;
    QAction *About1 = nullptr;
    QAction *CopyURL1 = nullptr;
    QAction *GotoWebPage1 = nullptr;
    QAction *ShowSource1 = nullptr;
    QAction *CopyFileURL1 = nullptr;
    QAction *Delete1 = nullptr;
    QAction *SelectAll1 = nullptr;
    QAction *CheckSelected1 = nullptr;
    QAction *UncheckSelected1 = nullptr;
    QAction *CheckAll1 = nullptr;
    QAction *CheckNone1 = nullptr;
    QAction *Invert1 = nullptr;
    QAction *CheckFailedOnly1 = nullptr; // checks exactly the entries whose download failed
    QAction *StartCrawl1 = nullptr;      // Ctrl+Return: Start, when the button offers it
    QAction *StopRun1 = nullptr;         // Escape: STOP of the crawl or the download

    FileListModel *fileListModel() const { return m_fileModel; }

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void TimerTotalUrlsTimer();
    void TimerCheckerTimer();
    void UpdateNotifications1Click();

    void Clear1Click();
    void Load1Click();
    void Save1Click();
    void ContinueCrawl1Click();
    void ReopenLastCrawl1Click();
    void OpenCrawl1Click();
    void SaveCrawl1Click();
    void ExportURLList1Click();
    void ExportFileList1Click();
    void URLGrabber1Click();
    void Memo1Change(); // stores the Start URLs box as "StartURL"
    void Exit1Click();
    void Help2Click();
    void CopyURL1Click();
    void GotoWebPage1Click();
    void ShowSource1Click();
    void SendFeedback1Click();
    void About1Click();
    void CopyFileURL1Click();
    void Delete1Click();
    void SelectAll1Click();
    void CheckSelected1Click();
    void UncheckSelected1Click();
    void CheckAll1Click();
    void CheckNone1Click();
    void Invert1Click();
    void CheckFailedOnly1Click();

    void CheckBox1Click();
    void BitBtn7Click();
    void Button1Click();
    void ShowErrors1Click();
    void ZlibCompression1Click();
    void ResettoDefaults1Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class WindowCrawlHost;
    friend class WindowDownloadHost;

    void buildMenus();
    void buildToolBar();
    void buildCentralArea();
    void buildStatusBar();
    void buildDecisions();
    void exportDecisions();
    void placeDecisions(); // a floating Decisions list beside the window
    void buildSizeChecks();
    void CheckSizes1Click();
    void showCheckedTotal();
    void showSizeColumns(bool shown);
    void fitSizeColumns(); // the File column keeps at least half the list's width
    QWidget *buildStartUrlsPage();
    QWidget *buildOptionRows();
    QWidget *buildRequestRows(QWidget *parent);
    void addHeadersBox(QHBoxLayout *ignoreUrlsRow, QWidget *parent);
    void connectRequestOptions();
    void loadRequestOptions(const AppOptions &options);
    QWidget *buildLists();
    void connectHandlers();
    void connectAuxiliaryCommands();
    void buildDesktopConveniences(); // shortcuts, drops, remembered layout
    // Which run the two buttons control: the buttons' captions and pictures follow it.
    enum class RunState { Idle, Crawling, CrawlStopping, Downloading, DownloadStopping };
    void setRunState(RunState state);
    bool crawling() const; // a crawl runs, stopping or not
    void applyFileListShare();
    void applyOptionRowsHeight();
    void restoreWindowLayout();
    void saveWindowLayout();
    void focusBadTimeout(QWidget *box);

    void FormCreate(const StartUpPaths &paths);
    void loadSettings();
    void showOptionRows(bool shown);
    void setRunRowsEnabled(bool enabled);
    void setBusyCursor(bool busy);
    // Starts the crawl thread on m_state: a new crawl, or the one the state holds.
    void startCollector(bool continuing);

    // The crawl journal (app_form_journal.cpp).
    void openLastCrawl();          // at start-up
    void offerInterruptedCrawl();  // the question after a crash
    void updateCrawlActions();
    void beginJournal();           // a new crawl's, at Start
    void keepJournal();            // the shown crawl's, read from the journal
    void attachJournal(bool fresh); // a new journal, or the last crawl's taken up
    void setRecorder(std::unique_ptr<CrawlRecorder> recorder);
    void showCrawl(const CrawlRecord &record);
    bool showLastCrawl();          // read and shown, or said why not
    void putCrawlOptions();        // the shown crawl's options into the controls
    void showJournalProblem(const QString &message);
    void journalStep(); // after each of the crawl's steps
    void MyCollectorThreadTerminate(TCollector *collector);
    void MyDownloaderThreadTerminate(TDownloader *downloader);
    void threadEnded(QThread *thread, const QString &failure); // both termination handlers
    // The list views' row counts and the status panels from the crawl's current state.
    void refreshFromRun();
    void finishPendingClose();

    // Runs a handler step; an error it raises reaches the user the way unexpected errors do.
    void guarded(const std::function<void()> &step);
    void showException(const QString &message);
    void writeSetting(const std::function<void(Settings &)> &write);

    QString startUrlsText() const; // the box's text with CR LF line breaks
    QString ignoreUrlsText() const;
    QStringList exportLines(bool urlList);
    void exportList(bool urlList);
    ScopeMode scopeMode() const;
    void setScopeMode(ScopeMode scope);

    SharedRunState m_state;
    std::unique_ptr<Settings> m_settings;
    UrlListModel *m_urlModel = nullptr;
    FileListModel *m_fileModel = nullptr;
    std::unique_ptr<WindowCrawlHost> m_crawlHost;
    // The last crawl's journal, and the recorder that keeps it in step with the shown lists:
    // after the crawl's steps (through the crawl host) and the user's edits (by a timer).
    std::unique_ptr<LastCrawl> m_lastCrawl;
    std::unique_ptr<CrawlRecorder> m_recorder;
    QTimer *m_journalTimer = nullptr; // writes the user's edits of the lists
    bool m_listsAreLastCrawl = false; // the shown lists are those of the journal's crawl
    bool m_journalBroken = false;     // the recorder failed: the journal lags the lists
    bool m_offerPending = false;      // ask about the interrupted crawl once shown
    std::optional<CrawlOutline> m_lastOutline; // the journal's crawl while not shown
    std::unique_ptr<WindowDownloadHost> m_downloadHost;
    // Worker threads that have not ended yet. A run's end step frees the buttons a moment
    // before its thread ends, so a new run may start while the old thread is finishing.
    QList<QThread *> m_workers;
    RunState m_runState = RunState::Idle;
    bool m_resetPending = false; // Reset to Defaults waits for the window to close
    bool m_busyCursor = false;
    bool m_startUrlsStoredByLoad = false; // Load... is filling the box and stores its text
    // Figures kept only in settings.ini, copied into each crawl's options.
    qint64 m_maxPageSize = defaults::kMaxPageSize;
    int m_minimumSpeed = defaults::kMinimumSpeed;
    int m_minimumSpeedSeconds = defaults::kMinimumSpeedSeconds;
    QRecursiveMutex m_listsLock;
    bool m_decisionsPlaced = false;
    QTimer *m_refreshTimer = nullptr; // shows the crawl's progress a few times a second
    QThread *m_sizeChecker = nullptr; // Check Sizes while it runs
    QTimer *m_totalTimer = nullptr;   // redraws the checked total while Check Sizes runs
    bool m_settingsWriteReported = false;
    bool m_closePending = false;
    QString m_lastExportPath; // the export dialog proposes the name used last
    std::unique_ptr<FileChooser> m_fileChooser;
    QString m_configBase; // the update check keeps its store under it
    bool m_updateCheckStarted = false;
    // The user's split of the window, kept between starts (window_state.h).
    double m_fileListShare = 0.5;
    int m_optionRowsHeight = -1;
};

} // namespace pellucor
