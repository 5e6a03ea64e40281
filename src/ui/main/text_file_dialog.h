#pragma once

#include <QFileDialog>

class QComboBox;

namespace pellucor {

// The open and save dialogs of the Start URLs box: a file dialog with an encoding choice,
// "UTF-8" (first and preselected) or "ANSI".
class TextFileDialog : public QFileDialog {
    Q_OBJECT
public:
    enum class Encoding { Utf8, Ansi };

    TextFileDialog(QWidget *parent, AcceptMode mode, const QStringList &nameFilters);

    Encoding encoding() const;
    void setEncoding(Encoding encoding);

private:
    QComboBox *m_encoding = nullptr;
};

} // namespace pellucor
