#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace pellucor::test {

// Answers the next modal dialog: a short repeating timer looks for it while the code under
// test sits in the dialog's own event loop, hands it to answer, and stops. The test never
// leaves a dialog open: a dialog the answer did not close is rejected.
class ModalAnswerer : public QObject {
public:
    explicit ModalAnswerer(std::function<void(QWidget *)> answer);
    bool answered() const { return m_answered; }

private:
    std::function<void(QWidget *)> m_answer;
    QTimer m_timer;
    bool m_answered = false;
};

// The text and title of a message box, and a click on its button with the given caption.
QString MessageBoxText(QWidget *dialog);
void ClickButton(QWidget *dialog, const QString &caption);
// Chooses path in a file dialog and accepts it, through the dialog's public interface.
void ChooseFile(QWidget *dialog, const QString &path);

} // namespace pellucor::test
