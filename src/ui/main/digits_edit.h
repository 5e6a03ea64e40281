#pragma once

#include <QLineEdit>

namespace pellucor {

// A one-line box that takes only digits when typed. Pasted text and text set by the program go
// in as they are: a value that is not a number is only rejected when a run starts.
class DigitsEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace pellucor
