#include "ui/auxiliary/limited_text_edit.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace pellucor {

LimitedTextEdit::LimitedTextEdit(int maxLength, QWidget *parent)
    : QPlainTextEdit(parent), m_maxLength(maxLength) {
    // The change is noted while the document is being edited and cut once the edit is done.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        m_insertedAt = position;
        m_inserted = added;
    });
    connect(this, &QPlainTextEdit::textChanged, this, &LimitedTextEdit::trimInsertion);
}

QString LimitedTextEdit::crlfText() const {
    return toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

int LimitedTextEdit::crlfLength() const {
    const QTextDocument *doc = document();
    // characterCount() holds one separator per block, the last one included.
    return doc->characterCount() - 1 + doc->blockCount() - 1;
}

void LimitedTextEdit::trimInsertion() {
    if (m_trimming)
        return;
    int excess = crlfLength() - m_maxLength;
    if (excess <= 0 || m_inserted <= 0)
        return;
    const int end = std::min(m_insertedAt + m_inserted, document()->characterCount() - 1);
    QTextCursor cursor(document());
    cursor.setPosition(m_insertedAt);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    const QString inserted = cursor.selectedText(); // line breaks as U+2029
    // Walk back from the end of the insertion until enough has been given up.
    int cut = 0;
    for (int i = int(inserted.size()) - 1; i >= 0 && excess > 0; --i, ++cut)
        excess -= inserted.at(i) == QChar::ParagraphSeparator ? 2 : 1;
    m_trimming = true;
    cursor.setPosition(end - cut);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
    m_trimming = false;
    m_inserted = 0;
}

} // namespace pellucor
