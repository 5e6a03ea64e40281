#pragma once

#include "core/grabber/grabber_state.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace pellucor {

class LineTextEdit;
class StartUrlsAppender;
class TAppForm;
class WindowGrabberHost;

namespace urlgrabber {
class GrabberCollector;
using TCollector = GrabberCollector;
} // namespace urlgrabber

// The URL grabber window: one page's address, a Contains filter and a domain scope; START
// fetches that page on a run of its own and adds the links it admits to the main window's
// Start URLs box. Not modal; several may be open at once, each with its own runs.
class TFormURLGrabber : public QDialog {
    Q_OBJECT
public:
    explicit TFormURLGrabber(TAppForm &form);
    ~TFormURLGrabber() override;

    // Called for each admitted link, on this thread while the run waits: applies the Contains
    // filter, counts the link and adds it to the Start URLs box.
    void Ekle(const QString &str);

    bool isRunning() const { return !m_workers.isEmpty(); }
    urlgrabber::GrabberState &state() { return m_state; }

    QLineEdit *Edit1 = nullptr;           // URL
    QLineEdit *Edit2 = nullptr;           // Contains
    QRadioButton *RadioButton3 = nullptr; // All Domain Names
    QRadioButton *RadioButton1 = nullptr; // Domain Name
    QRadioButton *RadioButton2 = nullptr; // Subdomain Name Only
    QPushButton *Button1 = nullptr;       // START / STOP / Stopping...
    QPushButton *Button2 = nullptr;       // Close
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel = nullptr; // the status bar's one panel

public slots:
    void Button1Click();
    void Button2Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override; // Esc closes the window like Close does
    void showEvent(QShowEvent *event) override;

private:
    friend class WindowGrabberHost;

    void FormClose();
    void CollectorThreadTerminate(urlgrabber::TCollector *collector);
    void EndOfRun(); // the run's end step: START again, status emptied
    // What START controls; the button's caption follows it.
    enum class RunState { Idle, Running, Stopping };
    void setRunState(RunState state);
    bool readTimeouts();
    void preCheck();
    bool zlibCompression() const;

    QPointer<TAppForm> m_form;
    // The main window's parts the runs use, each guarded on its own: when the main window is
    // torn down its parts go before this window does.
    QPointer<LineTextEdit> m_memo;
    QPointer<QLabel> m_mainStatus; // panel 0 of the main window's status bar
    QPointer<QAction> m_showErrors;
    QPointer<QAction> m_zlibCompression;
    QPointer<StartUrlsAppender> m_appender;

    urlgrabber::GrabberState m_state;
    std::unique_ptr<WindowGrabberHost> m_host;
    // Runs that have not ended yet: the end step frees START a moment before its thread ends.
    QList<urlgrabber::TCollector *> m_workers;
    RunState m_runState = RunState::Idle;
    bool m_closed = false;     // closed while a run went on: destroyed once it has ended
    bool m_destroying = false; // waiting for a run in the destructor: no boxes, no sounds
    bool m_centred = false;
};

} // namespace pellucor
