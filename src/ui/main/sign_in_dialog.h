#pragma once

#include "core/net/http_client.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

namespace pellucor {

// Asks for the user name and password of a site that answered 401. What is typed goes to that
// site alone, for the run, and is kept nowhere.
class SignInDialog : public QDialog {
    Q_OBJECT

public:
    SignInDialog(const QString &host, QWidget *parent);

    // Shows the box and waits: the credentials for host, or none when cancelled.
    static std::optional<HttpCredentials> ask(const QString &host, QWidget *parent);

    QLineEdit *EditUser = nullptr;
    QLineEdit *EditPassword = nullptr;
    QPushButton *ButtonOk = nullptr;
};

} // namespace pellucor
