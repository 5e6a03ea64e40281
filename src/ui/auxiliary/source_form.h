#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace pellucor {

// A window with the text of one page of the URL List, read-only in a fixed-pitch font. Each
// window keeps the text it was opened with; "UTF8 to ANSI" always starts from that text, so
// pressing it again changes nothing. The window is destroyed when it is closed.
class TSourceForm : public QWidget {
    Q_OBJECT
public:
    TSourceForm(const QString &url, const QString &sourceText, QWidget *parent = nullptr);

    const QString &SourceText() const { return m_sourceText; }

    QWidget *Panel1 = nullptr;
    QPushButton *BitBtn2 = nullptr; // UTF8 to ANSI
    QPlainTextEdit *Memo1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Copy1 = nullptr;
    QAction *SelectAll1 = nullptr;

public slots:
    void BitBtn2Click();
    void Copy1Click();
    void SelectAll1Click();

private:
    QString m_sourceText; // what the page fetcher returned for the window's address
};

} // namespace pellucor
