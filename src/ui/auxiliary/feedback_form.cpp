/*
 * Collects a message, an optional mood and an optional e-mail address and posts them to the
 * maker's host. The constructor builds and connects the controls; the mood panels report presses,
 * and the form decides which one stays selected. Send checks the message first and the address
 * second, then builds the fields, posts them and judges the answer, closing the form on success.
 * Key presses in the text box, the e-mail box and the Send button pass through the form's event
 * filter before the control sees them, and that is where Esc closes the window.
 */
#include "ui/auxiliary/feedback_form.h"

#include "core/app/app_identity.h"
#include "core/feedback/email_check.h"
#include "core/net/form_post.h"
#include "core/options/maker_site.h"
#include "core/text/ascii.h"
#include "ui/auxiliary/auxiliary_resources.h"
#include "ui/auxiliary/limited_text_edit.h"
#include "ui/auxiliary/mood_panel.h"
#include "ui/auxiliary/svg_pixmap.h"
#include "ui/main/message_box.h"
#include "ui/main/ui_fonts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace pellucor {

// The post and host set here are read again at each Send, so a caller can replace them after
// construction.
TFeedbackForm::TFeedbackForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      post(&PostFormFields), host(MakerHost()) {
    // The mood panels and the Send icon load their pictures from the resources further down, so
    // registration has to come first.
    InitAuxiliaryResources();
    // Closing deletes the form, so it must be created with new, and pointers to it or its controls
    // are invalid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(UiFont(11));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 4);
    layout->setSpacing(4);

    Panel3 = new QWidget(this);
    Panel3->setFixedHeight(46);
    auto *moods = new QHBoxLayout(Panel3);
    moods->setContentsMargins(0, 2, 0, 2);
    Panel4 =
        new MoodPanel(QStringLiteral("I like it!"), QStringLiteral(":/pictures/like.svg"), Panel3);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel5 = new MoodPanel(QStringLiteral("I dislike it!"),
                           QStringLiteral(":/pictures/dislike.svg"), Panel3);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    // Equal stretch factors give the two panels the same share of the row's width.
    moods->addWidget(Panel4, 1);
    moods->addWidget(Panel5, 1);
    layout->addWidget(Panel3);

    auto *heading = new QLabel(QStringLiteral("We would really appreciate your feedback."), this);
    heading->setFont(UiFont(16));
    layout->addWidget(heading);
    auto *question = new QLabel(QStringLiteral("What did you like or dislike?"), this);
    question->setFont(UiFont(13, true));
    layout->addWidget(question);

    Memo1 = new LimitedTextEdit(kMaxMessageLength, this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(UiFont(13));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the e-mail box instead of typing a tab character into the message.
    Memo1->setTabChangesFocus(true);
    layout->addWidget(Memo1, 1);

    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(30);
    auto *emailRow = new QHBoxLayout(Panel1);
    emailRow->setContentsMargins(0, 2, 0, 2);
    auto *emailLabel = new QLabel(QStringLiteral("Include my e-mail:"), Panel1);
    emailLabel->setFont(UiFont(13));
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(UiFont(13));
    Edit1->setMaxLength(kMaxEmailLength);
    emailRow->addWidget(emailLabel);
    emailRow->addWidget(Edit1, 1);
    layout->addWidget(Panel1);

    Panel2 = new QWidget(this);
    Panel2->setFixedHeight(39);
    auto *sendRow = new QHBoxLayout(Panel2);
    sendRow->setContentsMargins(0, 3, 0, 3);
    BitBtn1 = new QPushButton(QStringLiteral("Send"), Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFixedSize(172, 33);
    BitBtn1->setFont(UiFont(16));
    BitBtn1->setIcon(
        SvgPixmap(QStringLiteral(":/pictures/feedback.svg"), QSize(24, 24), devicePixelRatioF()));
    BitBtn1->setIconSize(QSize(24, 24));
    // Enter in the text box starts a new line; it never sends.
    BitBtn1->setAutoDefault(false);
    sendRow->addStretch(1);
    sendRow->addWidget(BitBtn1);
    layout->addWidget(Panel2);

    connect(BitBtn1, &QPushButton::clicked, this, &TFeedbackForm::BitBtn1Click);
    connect(Panel4, &MoodPanel::leftPressed, this, &TFeedbackForm::Image1MouseDown);
    connect(Panel5, &MoodPanel::leftPressed, this, &TFeedbackForm::Image2MouseDown);
    // Keys go to the control that has the focus, so the form has to filter these three to see Esc
    // before they handle it.
    for (QWidget *control : std::initializer_list<QWidget *>{Memo1, Edit1, BitBtn1})
        control->installEventFilter(this);

    // Client area 525 x 326, fixed, centred on the screen.
    setFixedSize(525, 326);
    // Needs the final size set above, since rect() supplies half the window. On an available area
    // of 1920 x 1040 at (0, 0) the centres are (959, 519) and (262, 162), which puts the top left
    // corner at (697, 357).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

void TFeedbackForm::FormCreate() {
    setWindowTitle(AppProductName() + QStringLiteral(" feedback"));
}

// toggleMood leaves at most one panel selected, so the order of the two tests does not affect the
// result.
FeedbackMood TFeedbackForm::mood() const {
    if (Panel4->isSelected())
        return FeedbackMood::Like;
    if (Panel5->isSelected())
        return FeedbackMood::Dislike;
    return FeedbackMood::None;
}

// Works like a pair of radio buttons that can also be switched off: pressing the selected panel
// clears it and returns the form to no mood, while pressing the other one moves the selection.
void TFeedbackForm::toggleMood(MoodPanel *pressed, MoodPanel *other) {
    if (pressed->isSelected()) {
        pressed->setSelected(false);
        return;
    }
    pressed->setSelected(true);
    other->setSelected(false);
}

void TFeedbackForm::Image1MouseDown() {
    toggleMood(Panel4, Panel5);
}

void TFeedbackForm::Image2MouseDown() {
    toggleMood(Panel5, Panel4);
}

void TFeedbackForm::BitBtn1Click() {
    const QString message = TrimControl(Memo1->crlfText());
    // The test comes after trimming and before anything is sent; a mood alone is not enough to
    // send.
    if (message.isEmpty()) {
        Memo1->setFocus();
        QApplication::beep();
        return;
    }
    const QString email = TrimControl(Edit1->text());
    // An empty address is accepted because the field is optional; just a non-empty one has to pass
    // the check.
    if (!email.isEmpty() && !IsValidEmail(email)) {
        Edit1->setFocus();
        ShowMessage(this, QMessageBox::Critical, QStringLiteral("Failure"),
                    QStringLiteral("Invalid e-mail address!"));
        return;
    }
    const QStringList fields =
        FeedbackFields(AppCaption(), AppVersion(), FeedbackText(mood(), message), email);

    // Override cursors form a stack, so this call needs exactly one matching restore. It is
    // restored before the message boxes below, which would otherwise show the busy cursor too.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const QString response = PostFeedback(host, fields, post);
    QApplication::restoreOverrideCursor();

    if (IsFeedbackReceived(response)) {
        ShowMessage(this, QMessageBox::Information, QStringLiteral("Success"),
                    QStringLiteral("Your feedback is received.\n\nThank you!"));
        // Reached after the user has dismissed the message. On failure the form stays open with
        // its text and mood intact, so Send can be tried again.
        close();
    } else {
        ShowMessage(this, QMessageBox::Critical, QStringLiteral("Failure"),
                    QStringLiteral("Something went wrong. Your feedback could not be "
                                   "delivered.\n\nPlease try again later."));
    }
}

bool TFeedbackForm::eventFilter(QObject *watched, QEvent *event) {
    // Esc in the text box, the e-mail box or on Send closes the window; the key goes no further.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        (watched == Memo1 || watched == Edit1 || watched == BitBtn1)) {
        close();
        // Returning true ends the handling here, so the control does not receive the key.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFeedbackForm::keyPressEvent(QKeyEvent *event) {
    // No other cancel key: Esc elsewhere does not close the window.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handler rejects the dialog on Esc; returning before calling it keeps the
        // window open.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace pellucor
