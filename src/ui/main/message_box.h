#pragma once

#include <QMessageBox>

namespace pellucor {

// A modal message box with one OK button. The text is always plain text: messages carry
// addresses and server texts, which must never be read as markup.
void ShowMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                 const QString &text);

} // namespace pellucor
