#pragma once

#include <QPlainTextEdit>

namespace pellucor {

// A multi-line box that holds at most maxLength characters, each line break counted as the
// two characters (CR LF) it becomes when the text is sent. What is typed or pasted beyond the
// limit is dropped from the end of the insertion.
class LimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LimitedTextEdit(int maxLength, QWidget *parent = nullptr);

    int maxLength() const { return m_maxLength; }
    // The text with CR LF line breaks, as it is sent.
    QString crlfText() const;
    int crlfLength() const;

private:
    void trimInsertion();

    int m_maxLength;
    int m_insertedAt = 0;
    int m_inserted = 0;
    bool m_trimming = false;
};

} // namespace pellucor
