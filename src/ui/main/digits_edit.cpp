/*
 * Refuses typed characters other than 0 to 9 and passes other keys on.
 */
#include "ui/main/digits_edit.h"

#include <QKeyEvent>

namespace pellucor {

void DigitsEdit::keyPressEvent(QKeyEvent *event) {
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    if (printable && event->modifiers().testFlag(Qt::ControlModifier) == false) {
        for (const QChar c : text) {
            // isDigit() also accepts digits of other scripts; the comparison leaves only ASCII
            // ones.
            if (!c.isDigit() || c.unicode() > '9') {
                event->ignore();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace pellucor
