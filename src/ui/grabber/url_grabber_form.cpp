/*
 * Builds the grabber dialog and drives its runs. START checks the address, reads the main window's
 * options, follows redirects on this thread and then starts a collector thread, which reaches the
 * boxes through m_host. Links it admits come back through Ekle and go on to the appender shared by
 * the grabber windows. A run ends in two stages: EndOfRun frees the button, then
 * CollectorThreadTerminate takes the thread off m_workers. A closed window deletes itself once
 * that list is empty.
 */
#include "ui/grabber/url_grabber_form.h"

#include "core/error.h"
#include "core/grabber/grabbed_link.h"
#include "core/grabber/grabber_collector.h"
#include "core/grabber/grabber_fetcher.h"
#include "core/net/request_options.h"
#include "core/options/maker_site.h"
#include "core/text/ascii.h"
#include "ui/grabber/start_urls_appender.h"
#include "ui/grabber/window_grabber_host.h"
#include "ui/main/app_form.h"
#include "ui/main/digits_edit.h"
#include "ui/main/line_text_edit.h"
#include "ui/main/message_box.h"
#include "ui/main/ui_fonts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

namespace pellucor {
namespace {

constexpr int kClientWidth = 484;
constexpr int kClientHeight = 177;
// How far each further grabber window opens from the one before.
constexpr int kCascade = 32;

// The layout is made without a parent; addLayout hands it to column, which then owns it.
QHBoxLayout *Row(QVBoxLayout *column) {
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    column->addLayout(row);
    return row;
}

// Keeps the override cursor for as long as it lives.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so this push needs exactly one pop; the destructor
    // gives it even when an exception ends the scope.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor a second time for a single push.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

// The main window is the parent, so it destroys this window with itself. WindowGrabberHost gets
// *this before the controls exist, which works because its constructor just keeps the reference.
TFormURLGrabber::TFormURLGrabber(TAppForm &form)
    : QDialog(&form, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_form(&form), m_memo(form.Memo1), m_mainStatus(form.StatusPanels[0]),
      m_showErrors(form.ShowErrors1), m_zlibCompression(form.ZlibCompression1),
      m_appender(StartUrlsAppender::of(form)), m_host(std::make_unique<WindowGrabberHost>(*this)) {
    setObjectName(QStringLiteral("FormURLGrabber"));
    setWindowTitle(QStringLiteral("URL Grabber"));
    setModal(false);
    setFont(UiFont(11));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 0);
    column->setSpacing(6);

    QHBoxLayout *urlRow = Row(column);
    auto *urlLabel = new QLabel(QStringLiteral("URL:"), this);
    urlLabel->setFixedWidth(60);
    Edit1 = new QLineEdit(MakerHomeUrl(), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(UiFont(13));
    urlRow->addWidget(urlLabel);
    urlRow->addWidget(Edit1, 1);

    QHBoxLayout *containsRow = Row(column);
    auto *containsLabel = new QLabel(QStringLiteral("Contains:"), this);
    containsLabel->setFixedWidth(60);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setFont(UiFont(13));
    containsRow->addWidget(containsLabel);
    containsRow->addWidget(Edit2, 1);

    QHBoxLayout *scopeRow = Row(column);
    auto *indent = new QLabel(this);
    indent->setFixedWidth(63);
    RadioButton3 = new QRadioButton(QStringLiteral("All Domain Names"), this);
    RadioButton1 = new QRadioButton(QStringLiteral("Domain Name"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("Subdomain Name Only"), this);
    RadioButton3->setChecked(true);
    scopeRow->addWidget(indent);
    scopeRow->addWidget(RadioButton3);
    scopeRow->addWidget(RadioButton1);
    scopeRow->addWidget(RadioButton2);
    scopeRow->addStretch(1);

    QHBoxLayout *buttonRow = Row(column);
    Button1 = new QPushButton(this);
    // Gives the button its first caption, so it must follow the line that creates Button1.
    setRunState(RunState::Idle);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedSize(150, 34);
    Button1->setDefault(true); // Enter presses it
    Button2 = new QPushButton(QStringLiteral("Close"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFixedSize(150, 34);
    // Push buttons in a dialog are auto-default; left so, Close would answer Enter whenever it had
    // the focus.
    Button2->setAutoDefault(false);
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button1);
    buttonRow->addSpacing(12);
    buttonRow->addWidget(Button2);
    buttonRow->addStretch(1);

    column->addStretch(1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel = new QLabel(StatusBar1);
    StatusPanel->setTextFormat(Qt::PlainText); // addresses taken from pages
    StatusPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    StatusBar1->addWidget(StatusPanel, 1);
    column->addWidget(StatusBar1);

    setFixedSize(kClientWidth, kClientHeight);

    connect(Button1, &QPushButton::clicked, this, &TFormURLGrabber::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormURLGrabber::Button2Click);
}

TFormURLGrabber::~TFormURLGrabber() {
    // Destroyed with a run still going (the main window is being torn down): the run must not
    // outlive this window, and its steps need this thread. Only the run's own steps are handled
    // meanwhile; they find the main window's parts gone and do nothing.
    m_destroying = true;
    for (urlgrabber::TCollector *collector : std::as_const(m_workers)) {
        // Without this the thread's finished signal could call CollectorThreadTerminate, which
        // changes m_workers while this loop walks it and may open a box.
        disconnect(collector, nullptr, this, nullptr);
        // Waits 20 ms at a time and delivers the calls posted to this window in between; a run
        // waiting for one of its steps could otherwise never end.
        while (!collector->wait(20))
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

void TFormURLGrabber::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only the first show places the window; later ones leave it where the user moved it.
    if (m_centred)
        return;
    m_centred = true;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QPoint place = area.center() - rect().center();
    // Another grabber already there: this one opens down and to the right of it, so neither
    // hides the other.
    auto taken = [this](const QPoint &point) {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            // Distance is horizontal plus vertical, and under 16 pixels counts as taken: a window
            // 10 right and 5 down (15) blocks the place, one 10 and 10 away (20) does not.
            if (window != this && window->isVisible() && qobject_cast<TFormURLGrabber *>(window) &&
                (window->pos() - point).manhattanLength() < kCascade / 2)
                return true;
        }
        return false;
    };
    // Stops after 64 tries even if each place is taken. With one grabber at (500, 300), the next
    // goes to (532, 332).
    for (int tries = 0; tries < 64 && taken(place); ++tries) {
        place += QPoint(kCascade, kCascade);
        // A place that leaves the screen starts again near the top left corner, with the column
        // taken from the try number: try 3 gives 96 pixels right and 32 down.
        if (!area.contains(QRect(place, frameGeometry().size())))
            place = area.topLeft() + QPoint(kCascade * (tries % 8), kCascade);
    }
    move(place);
}

void TFormURLGrabber::Button1Click() {
    if (m_runState == RunState::Running) {
        // Only the button changes: the run goes on to its end, which brings START back.
        setRunState(RunState::Stopping);
        Button1->setEnabled(false);
        return;
    }
    // The button is disabled in this state, but the slot is public and can be called directly.
    if (m_runState == RunState::Stopping)
        return;

    if (TrimControl(Edit1->text()).isEmpty()) {
        ShowMessage(this, QMessageBox::Warning, QStringLiteral("Warning"),
                    QStringLiteral("Please enter URL!"));
        Edit1->setFocus();
        return;
    }
    // Set before the slow part so the button reads STOP while redirects are followed; the failure
    // path below sets Idle again.
    setRunState(RunState::Running);
    if (AsciiLower(Edit1->text().left(4)) != QLatin1String("http")) {
        Edit1->setText(QStringLiteral("http://") + Edit1->text());
        Edit1->repaint();
    }
    // Painted at once, because preCheck keeps this thread busy and an ordinary update would wait
    // until it returns.
    Button1->repaint();
    if (!readTimeouts()) {
        setRunState(RunState::Idle);
        return;
    }
    preCheck();

    auto *collector = new urlgrabber::TCollector(m_state, *m_host, this);
    // Listed before it starts, so isRunning() is true from the thread's first moment and a close
    // in between keeps the window alive.
    m_workers.append(collector);
    // With this window as context the lambda runs on its thread, not on the one that ends.
    connect(collector, &QThread::finished, this,
            [this, collector] { CollectorThreadTerminate(collector); });
    collector->start();
}

// Fills m_state.grabberOptions from the main window's controls. The options are collected in a
// local and stored last, so a false return leaves the earlier ones untouched.
bool TFormURLGrabber::readTimeouts() {
    if (!m_form)
        return false;
    urlgrabber::GrabberOptions options;
    options.Agent = m_form->ComboBox1->currentText();
    // Pairs each box with the field it fills, so both pass the same check; the first bad one ends
    // the loop.
    for (auto [box, field] : {std::pair{m_form->Edit3, &options.ConnectionTimeout},
                              std::pair{m_form->Edit4, &options.ResponseTimeout}}) {
        bool ok = false;
        *field = box->text().toInt(&ok, 10);
        if (!ok) {
            // As the main window's Start reports it; no request is made.
            ShowMessage(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                        QStringLiteral("'%1' is not a valid integer value").arg(box->text()));
            return false;
        }
    }
    CrawlOptions request;
    if (!m_form->readRequestOptions(request))
        return false;
    options.Request = UserRequestOptions(request);
    m_state.grabberOptions = options;
    return true;
}

void TFormURLGrabber::preCheck() {
    // Fetched here, on this thread, so every redirect can rewrite the URL box before the run
    // reads it: the run then judges its links against the host that really serves the page.
    // The result and any failure do not matter; the run fetches again and reports.
    m_state.RedirectPreCheck = true;
    // Emptied so a target from an earlier run cannot pass for this one's; redirected() fills it
    // again at each redirect.
    m_state.RedirectTarget.clear();
    {
        const BusyCursor busy;
        FailureMessageOf([this] {
            urlgrabber::FetchGrabberPage(Edit1->text(), m_state.grabberOptions, zlibCompression(),
                                         [this](const QString &location) {
                                             m_host->redirected(location);
                                             Edit1->repaint();
                                         });
        });
    }
    // From here on redirected() still records the target but leaves the URL box alone.
    m_state.RedirectPreCheck = false;
}

// Reads as off once the main window's action is gone.
bool TFormURLGrabber::zlibCompression() const {
    return m_zlibCompression && m_zlibCompression->isChecked();
}

// An empty or filtered link is neither counted nor added. An accepted one is counted even when the
// appender is already gone.
void TFormURLGrabber::Ekle(const QString &str) {
    if (str.isEmpty() || !urlgrabber::PassesContainsFilter(str, Edit2->text()))
        return;
    ++m_state.GrabbedLinkCount;
    if (m_appender)
        m_appender->append(str);
}

void TFormURLGrabber::setRunState(RunState state) {
    m_runState = state;
    // Indexed by the enum's value, so the order must follow RunState: Idle 0, Running 1, Stopping
    // 2.
    static const QString captions[] = {QStringLiteral("START"), QStringLiteral("STOP"),
                                       QStringLiteral("Stopping...")};
    Button1->setText(captions[int(state)]);
}

// The run calls this through m_host while its thread still exists, so START can be pressed again
// before that thread leaves m_workers. The flush stores links whose delayed store is still
// pending.
void TFormURLGrabber::EndOfRun() {
    setRunState(RunState::Idle);
    Button1->setEnabled(true);
    StatusPanel->clear();
    if (m_appender)
        m_appender->flush();
}

void TFormURLGrabber::CollectorThreadTerminate(urlgrabber::TCollector *collector) {
    // Taken off the list before the box below opens: the box handles events, and a close during it
    // must find isRunning() correct.
    m_workers.removeOne(collector);
    const QString failure = collector->failureMessage();
    collector->deleteLater();
    // Shown whatever Show Errors says: a run that broke off is never silent.
    if (!failure.isEmpty() && !m_closed)
        ShowMessage(this, QMessageBox::Critical, QStringLiteral("ERROR"), failure);
    // closeEvent left the deletion to the last run that ends; with another still listed, the
    // window stays.
    if (m_closed && !isRunning())
        deleteLater();
}

void TFormURLGrabber::Button2Click() {
    close();
}

// QDialog's own reject() would just hide the window and skip the bookkeeping in closeEvent.
void TFormURLGrabber::reject() {
    close();
}

// Does not call QDialog::closeEvent, which would call reject() and so lead back to close().
void TFormURLGrabber::closeEvent(QCloseEvent *event) {
    event->accept();
    // Further close events can reach a window that is waiting for its run; they must not store or
    // delete a second time.
    if (m_closed)
        return;
    FormClose();
    m_closed = true;
    // A run still going keeps the (now hidden) window until it has ended.
    if (!isRunning())
        deleteLater();
}

// Has the main window store the Start URLs text now, since the appender's delayed store may still
// be pending.
void TFormURLGrabber::FormClose() {
    if (m_form)
        m_form->Memo1Change();
}

} // namespace pellucor
