/*
 * Presents a LineTextEdit to assistive technology as one string addressed by integer offsets. A
 * factory registered with QAccessible builds an adapter for a box, and the adapter keeps no text,
 * caret or selection of its own. A query turns its offsets into line and column through the box,
 * asks the box, and turns any place it gets back into an offset. The reads before, at and after an
 * offset share one helper that finds the unit around it, with -1, -1 standing for no unit.
 */
#include "ui/main/line_text_edit.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace pellucor {

// What assistive technology reads and edits of a LineTextEdit: its text as one string with a
// line feed between lines, as toPlainText() gives it. Every edit goes through the box's own
// edit path, so it is one step of undo and signals as typing does.
class LineTextEditAccessible : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
public:
    explicit LineTextEditAccessible(LineTextEdit *box)
        : QAccessibleWidget(box, QAccessible::EditableText) {}

    // The two text interfaces are separate bases at different addresses within the object, so each
    // pointer has to be cast to its own base before it becomes void *. Returning plain this would
    // hand out the wrong one.
    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value)
            return box()->toPlainText();
        return QAccessibleWidget::text(type);
    }

    // The text interface.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override {
        *startOffset = *endOffset = 0;
        // The offsets are already zeroed here, so an unknown index or an empty selection reports
        // 0, 0.
        if (selectionIndex != 0 || !box()->hasSelection())
            return;
        // The caret may lie before the anchor, hence the ordering. std::minmax returns references
        // to the temporaries, so the pair type is spelled out to copy them before they expire.
        const auto [from, to] = std::pair<LineTextEdit::Position, LineTextEdit::Position>(
            std::minmax(box()->cursorPosition(), box()->anchorPosition()));
        *startOffset = offsetOf(from);
        *endOffset = offsetOf(to);
    }
    int selectionCount() const override { return box()->hasSelection() ? 1 : 0; }
    // The box has a single selection, so adding one replaces whatever was selected.
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0 && box()->hasSelection())
            box()->setSelection(box()->cursorPosition(), box()->cursorPosition());
    }
    // The start becomes the anchor and the end the caret, so an end below the start selects
    // backwards.
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0)
            box()->setSelection(positionOf(startOffset), positionOf(endOffset));
    }
    int cursorPosition() const override { return offsetOf(box()->cursorPosition()); }
    void setCursorPosition(int position) override {
        const LineTextEdit::Position at = positionOf(position);
        box()->setSelection(at, at);
    }
    // The end is clamped to no less than the start, as textBetween needs ordered places: 5 and 2
    // in a text of 10 become 5, 5 and give an empty string.
    QString text(int startOffset, int endOffset) const override {
        const int count = characterCount();
        startOffset = std::clamp(startOffset, 0, count);
        endOffset = std::clamp(endOffset, startOffset, count);
        return box()->textBetween(positionOf(startOffset), positionOf(endOffset));
    }
    // The character just before this unit belongs to the previous one. With lines "ab" and "cd",
    // offset 4 is in line unit 3 to 5, so offset 2 is looked up and gives 0 to 3, "ab" with its
    // line feed. A start of 0 or -1 means there is nothing before.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override {
        const auto [start, end] = unitAt(offset, boundaryType);
        if (start <= 0)
            return noText(startOffset, endOffset);
        return unitText(unitAt(start - 1, boundaryType), startOffset, endOffset);
    }
    // Unit ends are exclusive, so the end of this unit is the first offset of the next.
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override {
        const auto [start, end] = unitAt(offset, boundaryType);
        if (start < 0 || end >= characterCount())
            return noText(startOffset, endOffset);
        return unitText(unitAt(end, boundaryType), startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override {
        return unitText(unitAt(offset, boundaryType), startOffset, endOffset);
    }
    int characterCount() const override { return int(box()->offsetOf(box()->endPosition())); }
    // The offset just past the last character is accepted too, since the caret can stand there.
    QRect characterRect(int offset) const override {
        if (offset < 0 || offset > characterCount())
            return QRect();
        const QRect inViewport = box()->characterRect(positionOf(offset));
        return QRect(box()->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    }
    int offsetAtPoint(const QPoint &point) const override {
        const QPoint inViewport = box()->viewport()->mapFromGlobal(point);
        if (!box()->viewport()->rect().contains(inViewport))
            return -1;
        return offsetOf(box()->positionAt(inViewport));
    }
    // The start is scrolled to last, so it is the end that stays in view when both do not fit.
    void scrollToSubstring(int startIndex, int endIndex) override {
        box()->ensureVisible(positionOf(endIndex));
        box()->ensureVisible(positionOf(startIndex));
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override {
        // One font and colour throughout: the whole text is one run without attributes.
        const int count = characterCount();
        if (offset < 0 || offset > count)
            return noText(startOffset, endOffset);
        *startOffset = 0;
        *endOffset = count;
        return QString();
    }

    // The editable text interface.
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }
    // Unlike replaceText, this does not go through the selection, so the user's own selection
    // survives.
    void insertText(int offset, const QString &text) override {
        box()->insertText(positionOf(offset), text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override {
        const auto [from, to] = std::pair<LineTextEdit::Position, LineTextEdit::Position>(
            std::minmax(positionOf(startOffset), positionOf(endOffset)));
        // Nothing would change in the text, yet going on would still move the caret and drop the
        // selection.
        if (from == to && text.isEmpty())
            return;
        box()->setSelection(from, to);
        box()->insertPlainText(text);
    }

private:
    using Unit = std::pair<int, int>; // start and end offsets; -1, -1 for none

    // The cast holds because the constructor takes nothing but a LineTextEdit.
    LineTextEdit *box() const { return static_cast<LineTextEdit *>(widget()); }
    int offsetOf(LineTextEdit::Position position) const { return int(box()->offsetOf(position)); }
    LineTextEdit::Position positionOf(int offset) const { return box()->positionAtOffset(offset); }

    static QString noText(int *startOffset, int *endOffset) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    QString unitText(Unit unit, int *startOffset, int *endOffset) const {
        if (unit.first < 0)
            return noText(startOffset, endOffset);
        *startOffset = unit.first;
        *endOffset = unit.second;
        return text(unit.first, unit.second);
    }

    // The character, word, sentence or line that holds offset. A line holds its line feed, so
    // that reading line after line reads the whole text; the end of the text is in the last
    // line and in no smaller unit. The box does not wrap: a paragraph is a line.
    Unit unitAt(int offset, QAccessible::TextBoundaryType type) const {
        const int count = characterCount();
        // Checked before the conversion, because positionAtOffset clamps and would turn a bad
        // offset into a valid place.
        if (offset < 0 || offset > count)
            return {-1, -1};
        if (type == QAccessible::NoBoundary)
            return {0, count};
        const LineTextEdit::Position at = positionOf(offset);
        const int lineStart = offset - int(at.column);
        const QString &line = box()->line(at.line);
        const bool last = at.line + 1 == box()->lineCount();
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary)
            return {lineStart, lineStart + int(line.size()) + (last ? 0 : 1)};
        // Has to come before the line feed test: at the end of the text the column also equals the
        // line's length, but no line feed follows, and offset + 1 would pass the end.
        if (offset == count)
            return {count, count};
        if (at.column == line.size())
            return {offset, offset + 1}; // the line feed
        const QTextBoundaryFinder::BoundaryType finderType =
            type == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
            : type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                : QTextBoundaryFinder::Sentence;
        // The finder sees one line only, so its boundaries are columns and lineStart is added back
        // below. In "ab cd" column 4 gives the word 3 to 5, and column 2, already on a boundary,
        // gives the space, 2 to 3.
        QTextBoundaryFinder finder(finderType, line);
        finder.setPosition(int(at.column));
        qsizetype start = at.column;
        if (!finder.isAtBoundary())
            start = finder.toPreviousBoundary();
        // toPreviousBoundary may have moved the finder, so it is put back to search forward from
        // the same column.
        finder.setPosition(int(at.column));
        const qsizetype end = finder.toNextBoundary();
        // The finder answers -1 when it finds no boundary; the line's own ends then stand in.
        return {lineStart + int(std::max<qsizetype>(start, 0)),
                lineStart + int(end < 0 ? line.size() : end)};
    }
};

namespace {

// Qt offers the class names of an object from its own class up through its bases, so a subclass of
// the box is matched as well. Returning null leaves the object to other factories.
QAccessibleInterface *AccessibleOfLineTextEdit(const QString &className, QObject *object) {
    if (className == QLatin1String(LineTextEdit::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        if (auto *box = qobject_cast<LineTextEdit *>(object))
            return new LineTextEditAccessible(box);
    }
    return nullptr;
}

} // namespace

void LineTextEdit::installAccessibility() {
    // A static local is initialized once, so later calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleOfLineTextEdit);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace pellucor
