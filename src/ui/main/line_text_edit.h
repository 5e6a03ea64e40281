#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QStringView>
#include <QTextCursor>

#include <vector>

class QMimeData;
class QTextLayout;

namespace pellucor {

// The text a plain text box holds once text is put into it: a CR LF, a lone CR or LF, a
// paragraph or line separator and the frame marks each become one LF, a no-break space a
// space. This is what the box's toPlainText() then gives.
QString PlainTextOfBox(QStringView text);
// Appends PlainTextOfBox(text) to out.
void AppendPlainTextOfBox(QString &out, QStringView text);

// Cuts text handed over in any number of parts into the lines of a box, each line break as
// PlainTextOfBox reads it (a CR LF split between two parts is still one break). Every line
// costs one allocation.
class BoxLineSplitter {
public:
    void add(QStringView text);
    // The lines of all the text added: always at least one, the last one after the last break.
    std::vector<QString> finish();

private:
    void endLine();

    std::vector<QString> m_lines;
    QString m_line; // the line not ended yet
    bool m_afterCr = false;
};

// A plain text box over a list of lines, without wrapping. Only the lines in view are laid out
// and drawn, and putting a text in or taking it out costs time linear in the text, so a box of a
// million lines is as quick as a short one; it edits, selects, scrolls and undoes as every other
// text box does. Text put in is kept as PlainTextOfBox reads it.
class LineTextEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A place in the text: the line and the character offset in it.
    struct Position {
        qsizetype line = 0;
        qsizetype column = 0;
        friend bool operator==(const Position &, const Position &) = default;
        friend auto operator<=>(const Position &, const Position &) = default;
    };

    explicit LineTextEdit(QWidget *parent = nullptr);
    ~LineTextEdit() override;

    // Replaces the whole text, as one change that cannot be undone; the caret goes to the start.
    void setPlainText(QStringView text);
    // The same for a text already cut into lines (at least one).
    void setLines(std::vector<QString> lines);
    QString toPlainText() const;
    qsizetype lineCount() const { return qsizetype(m_lines.size()); }
    const QString &line(qsizetype index) const { return m_lines[size_t(index)]; }
    // Counts every change of the text, including those made while signals are blocked.
    quint64 revision() const { return m_revision; }

    // Inserts text at the caret in place of the selection, as typing does.
    void insertPlainText(QStringView text);
    // Inserts text at a place of the text as one step of undo, away from the caret: the caret
    // and the selection stay on the text they were on.
    void insertText(Position at, QStringView text);
    Position endPosition() const;
    // The offset of a place in toPlainText() and back (clamped to the text). Kept cheap for
    // assistive technology, which asks in offsets: the line starts are summed again only once
    // the text has changed.
    qsizetype offsetOf(Position position) const;
    Position positionAtOffset(qsizetype offset) const;
    // The text between two places (from <= to), lines joined by a line feed.
    QString textBetween(Position from, Position to) const;

    Position cursorPosition() const { return m_caret; }
    Position anchorPosition() const { return m_anchor; }
    // Moves the caret to the start or the end of the text (other moves keep it).
    void moveCursor(QTextCursor::MoveOperation operation,
                    QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
    void setSelection(Position anchor, Position caret);
    bool hasSelection() const { return m_caret != m_anchor; }
    QString selectedText() const;
    void removeSelectedText();

    bool isUndoAvailable() const { return !m_undo.empty(); }
    bool isRedoAvailable() const { return !m_redo.empty(); }
    bool canPaste() const;
    bool tabChangesFocus() const { return m_tabChangesFocus; }
    void setTabChangesFocus(bool changes) { m_tabChangesFocus = changes; }

    // Tells assistive technology of every edit and move even when the platform reports none
    // listening: for a harness that listens through QAccessible::installUpdateHandler on a
    // platform without an accessibility bridge. Off, nothing is told unless one listens.
    static void setAccessibleEventsAlways(bool always);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    void clear();
    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste();
    void selectAll();

signals:
    void textChanged();
    void undoAvailable(bool available);
    void redoAvailable(bool available);
    void copyAvailable(bool available);
    void cursorPositionChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class LineTextEditAccessible;
    // Makes the box known to assistive technology; once, when the first box is made.
    static void installAccessibility();
    static bool accessibleListens();
    // What assistive technology is told when it listens: the text replaced at from, and where
    // the caret and the selection are now.
    void notifyAccessibleEdit(qsizetype offset, const QString &removed, const QString &inserted);
    void notifyAccessibleCaret();
    const std::vector<qsizetype> &lineStarts() const;

    // One step of undo: at start, removed was replaced by inserted.
    struct Edit {
        Position start;
        QString removed;
        QString inserted;
        bool typing = false;
    };
    enum class EditKind { Typing, Other };

    // Replaces the text between from and to (from <= to) by text (already as the box keeps it)
    // and returns where the inserted text ends. Records nothing and signals nothing.
    Position replaceRaw(Position from, Position to, QStringView text);
    // An edit by the user: replaces the selection by text, records it for undo and signals.
    void replaceSelection(QStringView text, EditKind kind);
    void applyEdit(Position from, Position to, QStringView text, bool recordUndo,
                   bool typing = false);
    void textEdited(bool undoWasAvailable, bool redoWasAvailable);
    // After an edit: the caret without a selection at caret, and the signals.
    void editDone(Position caret, bool undoWasAvailable, bool redoWasAvailable);
    // Undoes (backwards) or redoes the last step of from and moves it to to.
    void replay(std::vector<Edit> &from, std::vector<Edit> &to, bool backwards);

    void setCaret(Position caret, bool keepAnchor);
    void caretMoved(bool keepDesiredX = false);
    Position clamp(Position position) const;
    Position positionAt(QPoint viewportPoint) const;
    Position nextPosition(Position from, int steps, bool words) const;
    Position wordStart(Position at) const;
    Position wordEnd(Position at) const;

    int lineHeight() const;
    int visibleLines() const;
    qreal caretX(Position position) const;
    // Lays out one line; preedit is shown at preeditColumn (text being composed by an input
    // method).
    void layOut(QTextLayout &layout, const QString &text, qsizetype preeditColumn = -1,
                const QString &preedit = QString()) const;
    void ensureCaretVisible();
    void ensureVisible(Position position);
    // The box of the character at position in the viewport (after a line's text: a space).
    QRect characterRect(Position position) const;
    void updateScrollBars();
    void updateLongestLine(qsizetype first, qsizetype count);
    qreal contentWidth() const;
    void restartBlink();
    void insertFromMimeData(const QMimeData *offered);

    std::vector<QString> m_lines{QString()};
    Position m_caret;
    Position m_anchor;
    qreal m_desiredX = -1; // where up and down aim, kept across lines that are shorter
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
    bool m_mergeTyping = false; // the next typing joins the last step of undo
    quint64 m_revision = 0;
    bool m_tabChangesFocus = false;

    qsizetype m_longestLine = 0; // the index of a longest line by length
    bool m_longestDirty = false;
    mutable qreal m_measuredWidth = 0; // the widest line measured so far (drawn or longest)
    mutable qsizetype m_measuredLongest = -1;

    QString m_preedit;             // what an input method is composing at the caret
    qsizetype m_preeditCursor = 0; // the caret within it
    QBasicTimer m_blink;
    bool m_caretShown = false;
    QBasicTimer m_dragScroll;
    bool m_selecting = false;
    QPoint m_lastMouse;
    bool m_wordSelecting = false;
    Position m_wordAnchorStart;
    Position m_wordAnchorEnd;

    mutable std::vector<qsizetype> m_lineStarts; // the offsets of the lines, summed when asked
    mutable qsizetype m_startsKnown = 0;         // how many of them still hold since the last edit
    Position m_toldCaret;                        // as assistive technology last heard
    Position m_toldAnchor;
};

} // namespace pellucor
