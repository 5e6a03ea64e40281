// The request options of the main window: what every request of a run sends or how it goes
// (cookies). Each is off while its box is empty or unchecked, and the requests are then exactly
// as without it.
#include "core/app/app_options.h"
#include "core/app/settings.h"
#include "core/error.h"
#include "core/net/request_options.h"
#include "core/net/sign_in_book.h"
#include "ui/main/app_form.h"
#include "ui/main/sign_in_dialog.h"
#include "ui/main/spin_edit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace pellucor {
namespace {

// Builds the request rows, stores their edits and turns them into the options a crawl starts with.
// buildRequestRows and addHeadersBox create the widgets, so both must have run before
// connectRequestOptions and loadRequestOptions, which use them without a null test. Edits go out
// through writeSetting as they happen. readRequestOptions takes the values from the widgets, not
// from the stored settings, and can refuse the start.
constexpr int kLabelWidth = 150; // as the other rows' first labels

// addLayout makes the new row a child of rows, which then owns it; callers only borrow the
// pointer.
QHBoxLayout *RequestRow(QVBoxLayout *rows, QWidget *parent) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    rows->addLayout(row);
    (void)parent;
    return row;
}

// The width is a minimum, so a longer text widens its label instead of being cut.
QLabel *FirstLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setMinimumWidth(kLabelWidth);
    return label;
}

} // namespace

// All widgets made here are children of PanelRequests, so disabling that one panel for a run
// disables them together. showOptionRows also counts its size hint into the height of the option
// pane.
QWidget *TAppForm::buildRequestRows(QWidget *parent) {
    PanelRequests = new QWidget(parent);
    auto *rows = new QVBoxLayout(PanelRequests);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    auto *first = RequestRow(rows, PanelRequests);
    EditCookies = new QLineEdit(PanelRequests);
    EditCookies->setPlaceholderText(QStringLiteral("none"));
    EditCookies->setToolTip(
        QStringLiteral("A cookies.txt file (Netscape format, as browsers' export extensions "
                       "write it), sent with the crawl, Check Sizes and the download. Cookies "
                       "the sites set are kept for the run only."));
    first->addWidget(FirstLabel(QStringLiteral("Cookies File:"), PanelRequests));
    first->addWidget(EditCookies, 1);
    EditProxy = new QLineEdit(PanelRequests);
    EditProxy->setPlaceholderText(QStringLiteral("from the environment"));
    EditProxy->setToolTip(
        QStringLiteral("The proxy every request goes through, as http://host:port (https "
                       "through it with CONNECT). Empty: the environment's http_proxy, "
                       "https_proxy and no_proxy; none: no proxy at all."));
    first->addSpacing(8);
    first->addWidget(new QLabel(QStringLiteral("Proxy:"), PanelRequests));
    first->addWidget(EditProxy, 1);

    auto *second = RequestRow(rows, PanelRequests);
    CheckSendReferer = new QCheckBox(QStringLiteral("Send Referer"), PanelRequests);
    CheckSendReferer->setToolTip(
        QStringLiteral("Downloads and Check Sizes send the page each file was found on, for "
                       "sites that refuse direct links to their files."));
    SpinDelay = new SpinEdit(PanelRequests);
    // The range is 0 to 3,600,000 ms, so the longest delay is one hour.
    SpinDelay->setLimits(0, 3600 * 1000);
    SpinDelay->setValue(0);
    SpinDelay->setMinimumWidth(90);
    SpinDelay->setToolTip(QStringLiteral("The least time between two requests to one host "
                                         "(pages, Check Sizes and downloads); 0: none."));
    CheckDelaySpread = new QCheckBox(QStringLiteral("+/-50%"), PanelRequests);
    CheckDelaySpread->setToolTip(
        QStringLiteral("Each pause drawn anew between half and one and a half times the delay."));
    CheckUseNetrc = new QCheckBox(QStringLiteral("Use .netrc"), PanelRequests);
    CheckUseNetrc->setToolTip(
        QStringLiteral("Sign in with the user names and passwords of ~/.netrc (HTTP Basic or "
                       "Digest), only to their own hosts and never over http after https."));
    CheckRespectRobots = new QCheckBox(QStringLiteral("Respect robots.txt"), PanelRequests);
    CheckRespectRobots->setToolTip(
        QStringLiteral("Leave out the links a site's robots.txt disallows for the Agent; the "
                       "Decisions list names the rule."));
    second->addWidget(FirstLabel(QStringLiteral("Delay between requests (ms):"), PanelRequests));
    second->addWidget(SpinDelay);
    second->addWidget(CheckDelaySpread);
    second->addSpacing(12);
    second->addWidget(CheckSendReferer);
    second->addWidget(CheckRespectRobots);
    // The box joins the first row, after Proxy, although the second row is already filled: call
    // order sets the place within a row, not between rows.
    first->addSpacing(8);
    first->addWidget(CheckUseNetrc);
    second->addStretch(1);
    return PanelRequests;
}

// The box goes into the caller's row and belongs to parent, not to PanelRequests. Its stretch of 1
// lets it share the spare width of that row.
void TAppForm::addHeadersBox(QHBoxLayout *ignoreUrlsRow, QWidget *parent) {
    MemoHeaders = new QPlainTextEdit(parent);
    MemoHeaders->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoHeaders->setMinimumHeight(40);
    MemoHeaders->setPlaceholderText(QStringLiteral("Name: value"));
    MemoHeaders->setToolTip(
        QStringLiteral("Header lines sent with every request, one per line (\"Name: value\"). "
                       "Authorization and Cookie go only to the host asked for."));
    auto *label = new QLabel(QStringLiteral("Headers:"), parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ignoreUrlsRow->addSpacing(8);
    ignoreUrlsRow->addWidget(label);
    ignoreUrlsRow->addWidget(MemoHeaders, 1);
}

// These signals also fire when code changes a value, so once connected, the handlers run for the
// changes loadRequestOptions makes too.
void TAppForm::connectRequestOptions() {
    connect(EditCookies, &QLineEdit::textChanged, this, [this](const QString &text) {
        // text is captured by reference, so writeSetting has to call the function before it
        // returns; the string need not outlive this slot.
        writeSetting([&text](Settings &s) { s.writeCookiesFile(text); });
    });
    connect(EditProxy, &QLineEdit::textChanged, this, [this](const QString &text) {
        writeSetting([&text](Settings &s) { s.writeProxy(text); });
    });
    connect(MemoHeaders, &QPlainTextEdit::textChanged, this, [this] {
        writeSetting([this](Settings &s) { s.writeHeaders(MemoHeaders->toPlainText()); });
    });
    connect(SpinDelay, &SpinEdit::numberChanged, this, [this] {
        writeSetting([this](Settings &s) { s.writeDelay(SpinDelay->limitedValue()); });
    });
    using WriteFlag = void (Settings::*)(bool) const;
    // Pairs each check box with the setter that stores it. A new box needs an entry here and its
    // own line in loadRequestOptions and in readRequestOptions.
    const std::pair<QCheckBox *, WriteFlag> boxes[] = {
        {CheckSendReferer, &Settings::writeSendReferer},
        {CheckUseNetrc, &Settings::writeUseNetrc},
        {CheckDelaySpread, &Settings::writeDelaySpread},
        {CheckRespectRobots, &Settings::writeRespectRobots},
    };
    for (const auto &[box, write] : boxes) {
        // The setter pointer is copied into the lambda because the boxes array is gone by the time
        // a signal fires.
        connect(box, &QCheckBox::toggled, this, [this, write = write](bool checked) {
            writeSetting([write, checked](Settings &s) { (s.*write)(checked); });
        });
    }
}

// Texts are shown as stored, spaces included; trimming happens only in readRequestOptions.
void TAppForm::loadRequestOptions(const AppOptions &options) {
    EditCookies->setText(options.cookiesFile);
    EditProxy->setText(options.proxy);
    // setPlainText drops the undo history and moves the cursor even when the text is the same, so
    // equal text is left alone.
    if (options.headers != MemoHeaders->toPlainText())
        MemoHeaders->setPlainText(options.headers);
    CheckSendReferer->setChecked(options.sendReferer);
    CheckUseNetrc->setChecked(options.useNetrc);
    SpinDelay->setLimitedValue(options.delayMs);
    CheckDelaySpread->setChecked(options.delaySpread);
    CheckRespectRobots->setChecked(options.respectRobots);
}

// Returns false once the error has been shown, and the caller must then not start. By that time
// options is already partly overwritten, so pass a working copy, as BitBtn1Click does.
bool TAppForm::readRequestOptions(CrawlOptions &options) {
    // A box holding only spaces becomes empty here and so counts as off.
    options.CookiesFile = EditCookies->text().trimmed();
    options.Proxy = EditProxy->text().trimmed();
    // Empty lines are kept: "A: 1", a blank line and "B: 2" give three entries, and an empty box
    // gives one empty entry.
    options.Headers = MemoHeaders->toPlainText().split(QLatin1Char('\n'));
    options.SendReferer = CheckSendReferer->isChecked();
    options.UseNetrc = CheckUseNetrc->isChecked();
    options.DelayMs = SpinDelay->limitedValue();
    options.DelaySpread = CheckDelaySpread->isChecked();
    options.RespectRobots = CheckRespectRobots->isChecked();
    options.SignIns = std::make_shared<SignInBook>(); // a run's sign-ins start afresh
    try {
        // Comes last because it needs the filled options. Only an Error is turned into a message
        // here; other exceptions pass through to the caller.
        StartRequestSession(options);
    } catch (const Error &error) {
        // Shown and focused: the box may sit in the hidden option rows.
        if (!CheckBox1->isChecked()) {
            CheckBox1->setChecked(true);
            // setChecked does not emit clicked, so the handler is called directly to show the rows
            // and store the choice.
            CheckBox1Click();
        }
        showException(error.message());
        // The box to focus is chosen by the start of the message, so this text must stay the same
        // as the one the header check throws. Any other message leads to the cookies box.
        if (error.message().startsWith(QLatin1String("Not a header line")))
            MemoHeaders->setFocus();
        else
            EditCookies->setFocus();
        return false;
    }
    return true;
}

// With Show Errors off no dialog opens and the caller gets no credentials. The dialog is a widget,
// so this must be called on the GUI thread.
std::optional<HttpCredentials> TAppForm::askSignIn(const QString &host) {
    if (!ShowErrors1->isChecked())
        return std::nullopt;
    return SignInDialog::ask(host, this);
}

} // namespace pellucor
