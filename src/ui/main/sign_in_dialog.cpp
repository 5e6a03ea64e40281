/*
 * Builds a modal form and turns its two text fields into credentials tied to one host. The static
 * ask() creates the dialog, runs it and reads the fields before the dialog is destroyed on return.
 * The user name drives the OK button, so an empty name yields no credentials.
 */
#include "ui/main/sign_in_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellucor {

SignInDialog::SignInDialog(const QString &host, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Sign In"));
    setObjectName(QStringLiteral("SignInDialog"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(
        QStringLiteral("%1 asks for a user name and password.\nThey go to this site only, for "
                       "this run, and are kept nowhere.")
            .arg(host),
        this);
    // The host is part of this text, so it is shown literally.
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    auto *form = new QFormLayout;
    EditUser = new QLineEdit(this);
    EditPassword = new QLineEdit(this);
    EditPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("User name:"), EditUser);
    form->addRow(QStringLiteral("Password:"), EditPassword);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ButtonOk = buttons->button(QDialogButtonBox::Ok);
    // The user box starts empty and textChanged comes only with a change, so the starting state is
    // set by hand.
    ButtonOk->setEnabled(false);
    connect(EditUser, &QLineEdit::textChanged, this,
            [this](const QString &user) { ButtonOk->setEnabled(!user.isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    EditUser->setFocus();
}

std::optional<HttpCredentials> SignInDialog::ask(const QString &host, QWidget *parent) {
    SignInDialog dialog(host, parent);
    // An empty name counts as cancelled even if the dialog was accepted. An empty password is let
    // through.
    if (dialog.exec() != QDialog::Accepted || dialog.EditUser->text().isEmpty())
        return std::nullopt;
    return HttpCredentials{dialog.EditUser->text(), dialog.EditPassword->text(), {host}};
}

} // namespace pellucor
