/*
 * Polls for the active modal widget and passes it to a callback, so a test can answer a dialog
 * whose own event loop blocks the calling code. The free functions are meant for use inside that
 * callback. They read a message box, press a button or pick a file.
 */
#include "modal_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace pellucor::test {

ModalAnswerer::ModalAnswerer(std::function<void(QWidget *)> answer) : m_answer(std::move(answer)) {
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped before the answer runs, because an answer that spins the event loop would
        // otherwise be called again for the same dialog.
        m_timer.stop();
        m_answered = true;
        // The answer may delete the dialog, so the check afterwards goes through a guarded
        // pointer.
        QPointer<QWidget> guard(modal);
        m_answer(modal);
        if (guard && guard->isVisible()) {
            if (auto *dialog = qobject_cast<QDialog *>(guard.data()))
                dialog->reject();
        }
    });
    m_timer.start();
}

QString MessageBoxText(QWidget *dialog) {
    auto *box = qobject_cast<QMessageBox *>(dialog);
    return box ? box->windowTitle() + QStringLiteral(": ") + box->text()
               : QStringLiteral("<not a message box>");
}

void ClickButton(QWidget *dialog, const QString &caption) {
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        // text() returns a copy, so dropping the mnemonic marker (&Yes becomes Yes) leaves the
        // button unchanged.
        if (button->text().remove(QLatin1Char('&')) == caption) {
            button->click();
            return;
        }
    }
}

void ChooseFile(QWidget *dialog, const QString &path) {
    auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
    if (!fileDialog)
        return;
    // selectFile() leaves a name box that has the focus alone, as it would a user's typing.
    if (QWidget *focused = fileDialog->focusWidget())
        focused->clearFocus();
    fileDialog->selectFile(path);
    static_cast<QDialog *>(fileDialog)->accept(); // public on QDialog
}

} // namespace pellucor::test
