/*
 * A plain text box that keeps its text as a vector of lines and lays out a line when it has to
 * draw, measure or hit-test it. Typing, pastes, drops and input-method commits meet in
 * replaceSelection(), which passes through applyEdit() for undo and accessibility, replaceRaw()
 * for the lines, and editDone() for caret, scroll bars and signals. Undo and redo join at
 * replaceRaw() by way of replay(). Caret and anchor are line and column pairs with the selection
 * between them. The line starts, the longest line and the measured width are cached, so a change
 * of the lines has to invalidate them.
 */
#include "ui/main/line_text_edit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace pellucor {
namespace {

// The space between the frame and the text, as in the toolkit's own text boxes.
constexpr int kMargin = 4;

// The lines as one text, a LF between two lines.
QString JoinedLines(const std::vector<QString> &lines) {
    // One break fewer than there are lines. This counts on at least one line, which setLines() and
    // BoxLineSplitter::finish() both see to.
    qsizetype size = qsizetype(lines.size()) - 1;
    for (const QString &line : lines)
        size += line.size();
    QString text;
    text.reserve(size);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += lines[i];
    }
    return text;
}
// A layout line wide enough for any line: nothing is wrapped.
constexpr qreal kUnwrappedWidth = 1.0e7;
// Milliseconds between two steps of a drag held outside the text, so 20 steps a second.
constexpr int kDragScrollMs = 50;
bool g_accessibleEventsAlways = false;

// CR LF counts as two breaks here; callers that want it as one look at the next character
// themselves.
bool IsLineBreak(char16_t c) {
    switch (c) {
    case u'\r':
    case u'\n':
    case QChar::ParagraphSeparator:
    case QChar::LineSeparator:
    case 0xFDD0: // the marks that begin and end a frame, each a line break of a plain text
    case 0xFDD1:
        return true;
    default:
        return false;
    }
}

// Where text put at start ends.
LineTextEdit::Position PositionAfter(LineTextEdit::Position start, QStringView text) {
    // The column counts from the last LF. From {2, 5}, "ab" ends at {2, 7}, while "ab\ncde" ends
    // at {3, 3}: one line further, and the start column no longer matters. Other kinds of line
    // break are not seen, so the text must have been through PlainTextOfBox() first.
    const qsizetype lastBreak = text.lastIndexOf(QLatin1Char('\n'));
    if (lastBreak < 0)
        return {start.line, start.column + text.size()};
    return {start.line + text.count(QLatin1Char('\n')), text.size() - lastBreak - 1};
}

// Hands an event to assistive technology; when the box is told to speak though the platform
// has no one listening, straight to the update handler a harness installed.
void Tell(QAccessibleEvent *event) {
    if (QAccessible::isActive()) {
        QAccessible::updateAccessibility(event);
        return;
    }
    // Installing a handler returns the one before it, so the current handler is read by taking it
    // out and putting it straight back.
    const QAccessible::UpdateHandler handler = QAccessible::installUpdateHandler(nullptr);
    QAccessible::installUpdateHandler(handler);
    if (handler != nullptr)
        handler(event);
}

// Marks count as part of the word, so a letter followed by a combining accent is not split from
// it.
bool IsWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

} // namespace

// Appends text to out with each line break turned into one LF and no-break spaces into plain
// spaces. The result is never longer than the input, so out grows once to the largest possible
// size, is written through a raw pointer and then cut: "a\r\nb" reserves 4 characters and keeps 3.
// The text must not be a view into out, as the resize may move its storage.
void AppendPlainTextOfBox(QString &out, QStringView text) {
    const qsizetype start = out.size();
    out.resize(start + text.size());
    QChar *write = out.data() + start;
    for (qsizetype at = 0; at < text.size(); ++at) {
        char16_t c = text.at(at).unicode();
        // Skips the LF of a CR LF; c still holds the CR, which becomes the single LF below.
        if (c == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n')
            ++at;
        if (IsLineBreak(c))
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
        *write++ = QChar(c);
    }
    out.truncate(write - out.constData());
}

QString PlainTextOfBox(QStringView text) {
    QString result;
    AppendPlainTextOfBox(result, text);
    return result;
}

// Takes the text in pieces of any size. Finished lines go to m_lines, and the unfinished tail
// waits in m_line for the next piece. A CR at the very end of a piece is remembered, because the
// next one may begin with its LF: "a\r" followed by "\nb" gives the two lines "a" and "b", not
// three.
void BoxLineSplitter::add(QStringView text) {
    qsizetype at = 0;
    if (m_afterCr && !text.isEmpty() && text.front() == u'\n')
        at = 1; // the second half of a CR LF
    m_afterCr = false;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && !IsLineBreak(text.at(end).unicode()))
            ++end;
        QStringView run = text.sliced(at, end - at);
        if (m_line.isEmpty() && end < text.size())
            m_lines.emplace_back(run.toString()); // the common case: one allocation a line
        else {
            // Either the line began in an earlier piece, or no break follows and the run becomes
            // the start of the waiting tail.
            m_line += run;
            if (end < text.size())
                endLine();
        }
        if (end < text.size()) {
            // Spaces are converted once a line is complete, whichever way it got here, so a line
            // put together from several pieces is searched once as a whole.
            QString &line = m_lines.back();
            if (line.contains(QChar::Nbsp))
                line.replace(QChar::Nbsp, QLatin1Char(' '));
            if (text.at(end) == u'\r') {
                if (end + 1 < text.size() && text.at(end + 1) == u'\n')
                    ++end;
                else if (end + 1 == text.size())
                    m_afterCr = true;
            }
            ++end;
        }
        at = end;
    }
}

// The moved-from string is set to an empty one explicitly, since add() relies on m_line being
// empty to recognise the start of a line.
void BoxLineSplitter::endLine() {
    m_lines.push_back(std::move(m_line));
    m_line = QString();
}

// What follows the last break is a line too, even an empty one: "a\n" gives "a" and "", and no
// text at all gives one empty line. The result is therefore never empty, as the box requires.
std::vector<QString> BoxLineSplitter::finish() {
    m_line.replace(QChar::Nbsp, QLatin1Char(' '));
    endLine();
    m_afterCr = false;
    return std::move(m_lines);
}

LineTextEdit::LineTextEdit(QWidget *parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The vertical bar counts lines and the horizontal one counts pixels. Code that mixes scroll
    // values with coordinates has to multiply the vertical value by lineHeight().
    verticalScrollBar()->setSingleStep(1);
    updateScrollBars();
    installAccessibility();
}

LineTextEdit::~LineTextEdit() = default;

void LineTextEdit::setPlainText(QStringView text) {
    BoxLineSplitter splitter;
    splitter.add(text);
    setLines(splitter.finish());
}

// Replaces the whole text and forgets the undo history, the selection and the scroll position. An
// empty vector becomes one empty line, because endPosition(), lineStarts() and the layout code all
// read a line without asking whether there is one. State is reset before textEdited() emits, so a
// slot that queries the box finds caret, undo and lines in agreement.
void LineTextEdit::setLines(std::vector<QString> lines) {
    if (lines.empty())
        lines.emplace_back();
    // After the swap the parameter holds the old lines, which the accessibility message below
    // still needs.
    m_lines.swap(lines);
    m_startsKnown = 0;
    // Availability is read before the stacks are cleared; textEdited() compares it with the new
    // state and signals only a change.
    const bool undoWas = isUndoAvailable();
    const bool redoWas = isRedoAvailable();
    m_undo.clear();
    m_redo.clear();
    m_mergeTyping = false;
    const bool selectionWas = hasSelection();
    m_caret = m_anchor = Position();
    m_desiredX = -1;
    m_longestDirty = true;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    textEdited(undoWas, redoWas);
    if (selectionWas)
        emit copyAvailable(false);
    emit cursorPositionChanged();
    // Both texts are joined in full, which is costly for a long list, so it is done only when
    // someone listens.
    if (accessibleListens())
        notifyAccessibleEdit(0, JoinedLines(lines), toPlainText());
    notifyAccessibleCaret();
    // The old lines go last, after the box is already showing the new ones.
}

QString LineTextEdit::toPlainText() const {
    return JoinedLines(m_lines);
}

void LineTextEdit::clear() {
    setLines({});
}

LineTextEdit::Position LineTextEdit::endPosition() const {
    return {lineCount() - 1, m_lines.back().size()};
}

// The switch is one variable for the whole program and not a setting of this box.
void LineTextEdit::setAccessibleEventsAlways(bool always) {
    g_accessibleEventsAlways = always;
}

bool LineTextEdit::accessibleListens() {
    return g_accessibleEventsAlways || QAccessible::isActive();
}

const std::vector<qsizetype> &LineTextEdit::lineStarts() const {
    m_lineStarts.resize(m_lines.size());
    m_lineStarts[0] = 0;
    for (qsizetype i = std::max<qsizetype>(1, m_startsKnown); i < lineCount(); ++i)
        m_lineStarts[size_t(i)] = m_lineStarts[size_t(i - 1)] + line(i - 1).size() + 1;
    m_startsKnown = lineCount();
    return m_lineStarts;
}

qsizetype LineTextEdit::offsetOf(Position position) const {
    position = clamp(position);
    return lineStarts()[size_t(position.line)] + position.column;
}

// Finds the last line that starts at or before the offset. With the lines "ab" and "cde" the
// starts are 0 and 3: offset 2, the line break, gives {0, 2}, and offset 3 gives {1, 0}. The first
// start is 0 and the offset is raised to at least 0, so the index cannot fall below 0; an offset
// past the end lands at the end of the last line.
LineTextEdit::Position LineTextEdit::positionAtOffset(qsizetype offset) const {
    const std::vector<qsizetype> &starts = lineStarts();
    offset = std::max<qsizetype>(0, offset);
    const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
    const qsizetype index = (after - starts.begin()) - 1;
    return {index, std::min(offset - starts[size_t(index)], line(index).size())};
}

// The offset must be taken before the lines change. The event class follows from which side is
// empty; replacing a text by itself sends nothing.
void LineTextEdit::notifyAccessibleEdit(qsizetype offset, const QString &removed,
                                        const QString &inserted) {
    if (removed == inserted)
        return;
    const int at = int(offset);
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(this, at, inserted);
        Tell(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, at, removed);
        Tell(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, at, removed, inserted);
        Tell(&event);
    }
}

void LineTextEdit::notifyAccessibleCaret() {
    // The told positions are updated even when nobody listens. A listener that arrives later is
    // then told of the next move and not of one made long before.
    const Position caretWas = m_toldCaret;
    const Position anchorWas = m_toldAnchor;
    m_toldCaret = m_caret;
    m_toldAnchor = m_anchor;
    if (!accessibleListens() || (caretWas == m_caret && anchorWas == m_anchor))
        return;
    const int caret = int(offsetOf(m_caret));
    if (caretWas != m_caret) {
        QAccessibleTextCursorEvent event(this, caret);
        Tell(&event);
    }
    // Every empty selection maps to the same default pair, so a caret that merely moves with
    // nothing selected does not count as a change of selection.
    const auto range = [](Position a, Position b) {
        return a == b ? std::pair<Position, Position>()
                      : std::pair<Position, Position>(std::minmax(a, b));
    };
    const auto [from, to] = range(m_caret, m_anchor);
    if (range(caretWas, anchorWas) != std::pair(from, to)) {
        QAccessibleTextSelectionEvent event(this, int(offsetOf(from)), int(offsetOf(to)));
        event.setCursorPosition(caret);
        Tell(&event);
    }
}

// The line is limited first, because the column's limit is the length of that line. A column equal
// to the length is valid and stands after the last character.
LineTextEdit::Position LineTextEdit::clamp(Position position) const {
    position.line = std::clamp<qsizetype>(position.line, 0, lineCount() - 1);
    position.column = std::clamp<qsizetype>(position.column, 0, line(position.line).size());
    return position;
}

// Expects from not to be after to; callers order caret and anchor with min and max.
QString LineTextEdit::textBetween(Position from, Position to) const {
    if (from.line == to.line)
        return line(from.line).mid(from.column, to.column - from.column);
    QString text = line(from.line).mid(from.column);
    for (qsizetype i = from.line + 1; i < to.line; ++i) {
        text += QLatin1Char('\n');
        text += line(i);
    }
    text += QLatin1Char('\n');
    text += QStringView(line(to.line)).first(to.column);
    return text;
}

QString LineTextEdit::selectedText() const {
    return textBetween(std::min(m_caret, m_anchor), std::max(m_caret, m_anchor));
}

// Puts text in place of from..to and returns where it ends. It keeps the line starts and the
// longest line in step, but records no undo, sends no signal and leaves caret and anchor alone;
// those belong to the callers. Both positions must lie inside the text, in order, and the text may
// contain no line break other than LF.
LineTextEdit::Position LineTextEdit::replaceRaw(Position from, Position to, QStringView text) {
    m_startsKnown = std::min(m_startsKnown, from.line + 1); // the lines up to from keep theirs
    const qsizetype breaks = text.count(QLatin1Char('\n'));
    if (breaks == 0 && from.line == to.line) {
        QString &target = m_lines[size_t(from.line)];
        target.replace(from.column, to.column - from.column, text.data(), text.size());
        // The index of the longest line stays usable without a search: a line that outgrew it
        // takes its place, and just a shortened longest line forces contentWidth() to look through
        // them all again.
        if (!m_longestDirty && target.size() > line(m_longestLine).size())
            m_longestLine = from.line;
        else if (from.line == m_longestLine && to.column > from.column + text.size())
            m_longestDirty = true; // the longest line got shorter
        return {from.line, from.column + text.size()};
    }
    // The new lines in place of the lines from from.line to to.line.
    const QString suffix = line(to.line).mid(to.column);
    std::vector<QString> added;
    added.reserve(size_t(breaks));
    qsizetype at = text.indexOf(QLatin1Char('\n'));
    QString &first = m_lines[size_t(from.line)];
    first.truncate(from.column);
    first += text.first(at < 0 ? text.size() : at);
    while (at >= 0) {
        const qsizetype next = text.indexOf(QLatin1Char('\n'), at + 1);
        added.emplace_back(
            text.sliced(at + 1, (next < 0 ? text.size() : next) - at - 1).toString());
        at = next;
    }
    // Taken before the suffix is attached, so it marks the end of the inserted text and not of the
    // line.
    const Position end = added.empty() ? Position{from.line, first.size()}
                                       : Position{from.line + breaks, added.back().size()};
    (added.empty() ? first : added.back()) += suffix;

    const auto begin = m_lines.begin() + from.line + 1;
    const qsizetype removed = to.line - from.line;
    // Old lines are overwritten as far as new ones exist, and only the difference is inserted or
    // erased. That way the lines behind move at most once: with 1 line removed and 3 added, one is
    // overwritten and two are inserted in a single step.
    const qsizetype overwritten = std::min<qsizetype>(removed, qsizetype(added.size()));
    std::move(added.begin(), added.begin() + overwritten, begin);
    if (qsizetype(added.size()) > removed)
        m_lines.insert(begin + removed, std::make_move_iterator(added.begin() + overwritten),
                       std::make_move_iterator(added.end()));
    else
        m_lines.erase(begin + overwritten, begin + removed);

    // If the longest line was among those replaced, its length is no longer known. If it lies
    // behind them, its index shifts by the change in the number of lines.
    if (!m_longestDirty) {
        if (m_longestLine >= from.line && m_longestLine <= to.line)
            m_longestDirty = true;
        else if (m_longestLine > to.line)
            m_longestLine += qsizetype(added.size()) - removed;
    }
    if (!m_longestDirty) {
        // The longest line is outside the edit here, so comparing it with the new lines alone is
        // enough.
        for (qsizetype i = from.line; i <= end.line; ++i) {
            if (line(i).size() > line(m_longestLine).size())
                m_longestLine = i;
        }
    }
    return end;
}

void LineTextEdit::applyEdit(Position from, Position to, QStringView text, bool recordUndo,
                             bool typing) {
    const bool told = accessibleListens();
    // The old text and its offset have to be read before replaceRaw() overwrites them. They are
    // worked out only if undo or a listener will use them.
    QString removed = recordUndo || told ? textBetween(from, to) : QString();
    const qsizetype offset = told ? offsetOf(from) : 0;
    replaceRaw(from, to, text);
    if (told)
        notifyAccessibleEdit(offset, removed, text.toString());
    if (!recordUndo)
        return;
    // A new edit makes the undone ones meaningless, as their positions refer to a text that no
    // longer exists.
    m_redo.clear();
    // Typed text joins the previous undo step if it continues exactly where that step ended and
    // replaces nothing. Selecting "abc" and typing "x" then "y" leaves one step that removed "abc"
    // and inserted "xy", so a single undo brings "abc" back.
    if (typing && m_mergeTyping && !m_undo.empty() && m_undo.back().typing &&
        PositionAfter(m_undo.back().start, m_undo.back().inserted) == from && removed.isEmpty())
        m_undo.back().inserted += text;
    else
        m_undo.push_back({from, std::move(removed), text.toString(), typing});
    m_mergeTyping = typing;
}

// The common end of each change to the text. The two arguments are the availability from before
// the change, so the caller must read them before it touches the stacks.
void LineTextEdit::textEdited(bool undoWasAvailable, bool redoWasAvailable) {
    ++m_revision;
    // Zero also makes updateScrollBars() measure the longest line again, even if its index is
    // unchanged.
    m_measuredWidth = 0; // measured again as the lines are drawn
    updateScrollBars();
    viewport()->update();
    emit textChanged();
    if (undoWasAvailable != isUndoAvailable())
        emit undoAvailable(isUndoAvailable());
    if (redoWasAvailable != isRedoAvailable())
        emit redoAvailable(isRedoAvailable());
}

// The way in for typing, pasting and deleting. Line breaks are normalised first, because the
// positions and the undo record are computed from LF alone. Empty text over an empty selection
// returns early and leaves no undo step.
void LineTextEdit::replaceSelection(QStringView text, EditKind kind) {
    const QString kept = PlainTextOfBox(text);
    const Position from = std::min(m_caret, m_anchor);
    const Position to = std::max(m_caret, m_anchor);
    if (from == to && kept.isEmpty())
        return;
    const bool undoWas = isUndoAvailable();
    const bool redoWas = isRedoAvailable();
    applyEdit(from, to, kept, true, kind == EditKind::Typing);
    editDone(PositionAfter(from, kept), undoWas, redoWas);
}

// Caret and anchor are set before any signal goes out, because the old ones may lie beyond the end
// of the shortened text. Whether there was a selection is read before that.
void LineTextEdit::editDone(Position caret, bool undoWasAvailable, bool redoWasAvailable) {
    const bool selectionWas = hasSelection();
    m_caret = m_anchor = caret;
    m_desiredX = -1;
    textEdited(undoWasAvailable, redoWasAvailable);
    if (selectionWas)
        emit copyAvailable(false);
    emit cursorPositionChanged();
    notifyAccessibleCaret();
    ensureCaretVisible();
    restartBlink();
}

void LineTextEdit::insertPlainText(QStringView text) {
    replaceSelection(text, EditKind::Other);
}

// Inserts at a given place while caret and selection stay on the text they were on. It does not
// scroll, so text added elsewhere does not pull the view away from what the user is reading.
void LineTextEdit::insertText(Position at, QStringView text) {
    const QString kept = PlainTextOfBox(text);
    if (kept.isEmpty())
        return;
    at = clamp(at);
    const bool undoWas = isUndoAvailable();
    const bool redoWas = isRedoAvailable();
    m_mergeTyping = false;
    applyEdit(at, at, kept, true);
    const Position end = PositionAfter(at, kept);
    const Position caretWas = m_caret;
    // A place before the insertion stays; one at or behind it moves along. Inserting "ab\nc" at
    // {0, 2} ends at {1, 1}, so a caret at {0, 5} goes to {1, 4}, and one at {3, 7} just goes down
    // a line to {4, 7}.
    for (Position *place : {&m_caret, &m_anchor}) {
        if (*place < at)
            continue;
        if (place->line == at.line)
            *place = {end.line, end.column + place->column - at.column};
        else
            place->line += end.line - at.line;
    }
    textEdited(undoWas, redoWas);
    if (m_caret != caretWas)
        emit cursorPositionChanged();
    notifyAccessibleCaret();
}

void LineTextEdit::removeSelectedText() {
    if (hasSelection())
        replaceSelection(QStringView(), EditKind::Other);
}

void LineTextEdit::undo() {
    replay(m_undo, m_redo, true);
}

void LineTextEdit::redo() {
    replay(m_redo, m_undo, false);
}

// Undo and redo are the same exchange with the roles swapped: the text now in place is located
// from its start and its own length, and the other one is put there. The edit then moves to the
// opposite stack. It bypasses applyEdit(), which would record a new step and clear the redo stack.
void LineTextEdit::replay(std::vector<Edit> &from, std::vector<Edit> &to, bool backwards) {
    if (from.empty())
        return;
    const bool undoWas = isUndoAvailable();
    const bool redoWas = isRedoAvailable();
    Edit edit = std::move(from.back());
    from.pop_back();
    const QString &gone = backwards ? edit.inserted : edit.removed;
    const QString &back = backwards ? edit.removed : edit.inserted;
    const bool told = accessibleListens();
    const qsizetype offset = told ? offsetOf(edit.start) : 0;
    replaceRaw(edit.start, PositionAfter(edit.start, gone), back);
    if (told)
        notifyAccessibleEdit(offset, gone, back);
    // Has to come before the edit is moved away, since gone and back are references into it.
    const Position caret = PositionAfter(edit.start, back);
    to.push_back(std::move(edit));
    m_mergeTyping = false;
    editDone(caret, undoWas, redoWas);
}

// The copy comes first, as removing the text also ends the selection.
void LineTextEdit::cut() {
    if (!hasSelection())
        return;
    copy();
    removeSelectedText();
}

void LineTextEdit::copy() const {
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

bool LineTextEdit::canPaste() const {
    const QMimeData *offered = QGuiApplication::clipboard()->mimeData();
    return offered != nullptr && offered->hasText();
}

void LineTextEdit::paste() {
    insertFromMimeData(QGuiApplication::clipboard()->mimeData());
}

// Shared by paste, middle click and drop. Data that is missing or has no text changes nothing.
void LineTextEdit::insertFromMimeData(const QMimeData *offered) {
    if (offered != nullptr && offered->hasText())
        insertPlainText(offered->text());
}

void LineTextEdit::selectAll() {
    setSelection(Position(), endPosition());
}

void LineTextEdit::setSelection(Position anchor, Position caret) {
    m_anchor = clamp(anchor);
    setCaret(caret, true);
}

// Start and End are the operations acted on; any other leaves the caret where it is.
void LineTextEdit::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode) {
    const bool keep = mode == QTextCursor::KeepAnchor;
    switch (operation) {
    case QTextCursor::Start:
        setCaret(Position(), keep);
        break;
    case QTextCursor::End:
        setCaret(endPosition(), keep);
        break;
    default:
        break;
    }
}

// Moves the caret and, unless keepAnchor is set, the anchor with it, which drops the selection. It
// also ends the run of typing, so text typed after a move becomes an undo step of its own even if
// the caret returned to the same place.
void LineTextEdit::setCaret(Position caret, bool keepAnchor) {
    const bool selectionWas = hasSelection();
    const Position old = m_caret;
    m_caret = clamp(caret);
    if (!keepAnchor)
        m_anchor = m_caret;
    m_mergeTyping = false;
    viewport()->update();
    if (selectionWas != hasSelection())
        emit copyAvailable(hasSelection());
    if (old != m_caret)
        emit cursorPositionChanged();
    notifyAccessibleCaret();
    ensureCaretVisible();
    restartBlink();
}

// At least 1, because positionAt() and visibleLines() divide by it.
int LineTextEdit::lineHeight() const {
    return std::max(1, QFontMetrics(font()).height());
}

// Counts whole lines only, yet at least one, so that a page step in a very low box still moves.
int LineTextEdit::visibleLines() const {
    return std::max(1, (viewport()->height() - kMargin) / lineHeight());
}

// Lays out one line of text without wrapping. Painting, hit testing and caret movement all use it,
// so font, tab stops and shaping agree and a click lands on the character that is drawn there. The
// text being composed is inserted only for painting; elsewhere columns refer to the real text.
void LineTextEdit::layOut(QTextLayout &layout, const QString &text, qsizetype preeditColumn,
                          const QString &preedit) const {
    layout.setText(text);
    if (preeditColumn >= 0 && !preedit.isEmpty())
        layout.setPreeditArea(int(preeditColumn), preedit);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(80);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    textLine.setLineWidth(kUnwrappedWidth);
    layout.endLayout();
}

qreal LineTextEdit::caretX(Position position) const {
    QTextLayout layout;
    layOut(layout, line(position.line));
    return layout.lineAt(0).cursorToX(int(position.column));
}

LineTextEdit::Position LineTextEdit::positionAt(QPoint point) const {
    const qsizetype row = verticalScrollBar()->value() +
                          qsizetype(std::floor(double(point.y() - kMargin) / lineHeight()));
    const qsizetype index = std::clamp<qsizetype>(row, 0, lineCount() - 1);
    QTextLayout layout;
    layOut(layout, line(index));
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    return {index, layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters)};
}

// Moves by one character or one word; only the sign of steps matters. At the end of a line it goes
// to the start of the next and the other way round, and at either end of the text it returns from
// unchanged, which callers can take as nowhere to go.
LineTextEdit::Position LineTextEdit::nextPosition(Position from, int steps, bool words) const {
    // Whole characters and words as the text's own layout sees them (pairs, marks).
    const QTextLayout::CursorMode mode =
        words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    QTextLayout layout;
    layOut(layout, line(from.line));
    if (steps > 0) {
        if (from.column >= line(from.line).size())
            return from.line + 1 < lineCount() ? Position{from.line + 1, 0} : from;
        return {from.line, layout.nextCursorPosition(int(from.column), mode)};
    }
    if (from.column == 0)
        return from.line > 0 ? Position{from.line - 1, line(from.line - 1).size()} : from;
    return {from.line, layout.previousCursorPosition(int(from.column), mode)};
}

// Stays where it is unless a word character follows the position.
LineTextEdit::Position LineTextEdit::wordStart(Position at) const {
    const QString &text = line(at.line);
    qsizetype column = at.column;
    if (column < text.size() && IsWordCharacter(text.at(column)))
        while (column > 0 && IsWordCharacter(text.at(column - 1)))
            --column;
    return {at.line, column};
}

// On a character that belongs to no word the result is one further, so a double-click there
// selects that character. In "foo, bar", column 1 gives the word 0..3 and column 3 gives the
// comma, 3..4.
LineTextEdit::Position LineTextEdit::wordEnd(Position at) const {
    const QString &text = line(at.line);
    qsizetype column = at.column;
    if (column < text.size() && !IsWordCharacter(text.at(column)))
        return {at.line, column + 1};
    while (column < text.size() && IsWordCharacter(text.at(column)))
        ++column;
    return {at.line, column};
}

void LineTextEdit::ensureCaretVisible() {
    ensureVisible(m_caret);
}

void LineTextEdit::ensureVisible(Position position) {
    position = clamp(position);
    QScrollBar *vertical = verticalScrollBar();
    const qsizetype shown = visibleLines();
    if (position.line < vertical->value())
        vertical->setValue(int(position.line));
    else if (position.line >= vertical->value() + shown)
        vertical->setValue(int(position.line - shown + 1));

    QScrollBar *horizontal = horizontalScrollBar();
    const int x = qCeil(caretX(position));
    const int room = viewport()->width() - 2 * kMargin - 1;
    // The range must grow first, since a scroll bar cuts a value down to its maximum and the end
    // of a line wider than those measured would stay out of reach.
    if (x > m_measuredWidth) {
        m_measuredWidth = x;
        updateScrollBars();
    }
    // A quarter of the width is left as leeway, so that the next few characters do not scroll
    // again. With room for 400 pixels and the caret at 1000, the bar goes to 700 and the caret
    // appears at 300.
    if (x < horizontal->value())
        horizontal->setValue(std::max(0, x - room / 4));
    else if (x > horizontal->value() + room)
        horizontal->setValue(x - room + room / 4);
}

// The box of one character in viewport coordinates. After the last character of a line it is as
// wide as a space. In right-to-left text the next position lies to the left, hence the minimum and
// the absolute width.
QRect LineTextEdit::characterRect(Position position) const {
    position = clamp(position);
    QTextLayout layout;
    layOut(layout, line(position.line));
    const QTextLine textLine = layout.lineAt(0);
    const qreal left = textLine.cursorToX(int(position.column));
    const qreal right = position.column < line(position.line).size()
                            ? textLine.cursorToX(int(position.column + 1))
                            : left + QFontMetricsF(font()).horizontalAdvance(u' ');
    const qreal x = kMargin - horizontalScrollBar()->value();
    const qreal y = kMargin + qreal(position.line - verticalScrollBar()->value()) * lineHeight();
    return QRectF(x + std::min(left, right), y, std::abs(right - left), lineHeight())
        .toAlignedRect();
}

// An estimate that grows: laying out every line would be too slow for a long text, so the line
// with the most characters stands for the rest. A shorter line with wider letters can exceed it,
// and painting raises the width when such a line comes into view.
qreal LineTextEdit::contentWidth() const {
    if (m_longestDirty) {
        auto *self = const_cast<LineTextEdit *>(this);
        self->m_longestLine = 0;
        for (qsizetype i = 1; i < lineCount(); ++i) {
            if (line(i).size() > line(self->m_longestLine).size())
                self->m_longestLine = i;
        }
        self->m_longestDirty = false;
    }
    if (m_measuredLongest != m_longestLine) {
        // Only the longest line by length is measured; the lines drawn widen the range further.
        QTextLayout layout;
        layOut(layout, line(m_longestLine));
        m_measuredWidth = std::max(m_measuredWidth, layout.lineAt(0).naturalTextWidth());
        m_measuredLongest = m_longestLine;
    }
    return m_measuredWidth;
}

void LineTextEdit::updateScrollBars() {
    QScrollBar *vertical = verticalScrollBar();
    const int shown = visibleLines();
    // The highest value shows the last lines as a full page: 100 lines with 30 visible give 0 to
    // 70. Scroll bars work with int, hence the cap.
    vertical->setRange(
        0, int(std::min<qsizetype>(INT_MAX, std::max<qsizetype>(0, lineCount() - shown))));
    vertical->setPageStep(shown);
    // Measured again after each edit: the line measured may be another one now.
    if (m_measuredWidth == 0)
        m_measuredLongest = -1;
    QScrollBar *horizontal = horizontalScrollBar();
    // Both margins and one pixel for a caret that stands after the last character.
    const int width = qCeil(contentWidth()) + 2 * kMargin + 1;
    horizontal->setRange(0, std::max(0, width - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(std::max(1, QFontMetrics(font()).averageCharWidth() * 2));
}

void LineTextEdit::paintEvent(QPaintEvent *) {
    QPainter painter(viewport());
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QPalette &colours = palette();
    painter.setPen(colours.color(group, QPalette::Text));
    QTextCharFormat selected;
    selected.setBackground(colours.brush(group, QPalette::Highlight));
    selected.setForeground(colours.brush(group, QPalette::HighlightedText));
    const Position from = std::min(m_caret, m_anchor);
    const Position to = std::max(m_caret, m_anchor);
    const int height = lineHeight();
    const qreal x = kMargin - horizontalScrollBar()->value();
    const qreal widthBefore = m_measuredWidth;
    int y = kMargin;
    // Starts at the scroll value and stops below the viewport, so the cost depends on the height
    // of the box and not on the length of the text. A line cut off at the bottom is drawn too.
    for (qsizetype index = verticalScrollBar()->value();
         index < lineCount() && y < viewport()->height(); ++index, y += height) {
        QTextLayout layout;
        const bool caretLine = index == m_caret.line;
        layOut(layout, line(index), caretLine ? m_caret.column : -1, m_preedit);
        const QTextLine textLine = layout.lineAt(0);
        QList<QTextLayout::FormatRange> selections;
        if (from != to && index >= from.line && index <= to.line) {
            const qsizetype start = index == from.line ? from.column : 0;
            const qsizetype end = index == to.line ? to.column : line(index).size();
            if (end > start)
                selections.append({int(start), int(end - start), selected});
            if (index < to.line) {
                // The line break is selected too: a space's width after the text shows it.
                const qreal breakX = x + textLine.naturalTextWidth();
                painter.fillRect(
                    QRectF(breakX, y, QFontMetricsF(font()).horizontalAdvance(u' '), height),
                    selected.background());
            }
        }
        if (caretLine && !m_preedit.isEmpty()) {
            QTextCharFormat composing;
            composing.setFontUnderline(true);
            selections.append({int(m_caret.column), int(m_preedit.size()), composing});
        }
        layout.draw(&painter, QPointF(x, y), selections);
        m_measuredWidth = std::max(m_measuredWidth, textLine.naturalTextWidth());
        if (caretLine && m_caretShown && hasFocus())
            layout.drawCursor(&painter, QPointF(x, y), int(m_caret.column + m_preeditCursor), 1);
    }
    // The scroll bars are updated once this paint has returned, as changing them can move the
    // contents and ask for another paint.
    if (m_measuredWidth > widthBefore)
        QMetaObject::invokeMethod(this, &LineTextEdit::updateScrollBars, Qt::QueuedConnection);
}

void LineTextEdit::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// The scroll values are read while painting, and the vertical one counts lines, so there are no
// pixels to shift and a repaint does it.
void LineTextEdit::scrollContentsBy(int, int) {
    viewport()->update();
}

void LineTextEdit::changeEvent(QEvent *event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Widths measured in the old font no longer hold; the longest line, counted in characters,
        // does.
        m_measuredWidth = 0;
        m_measuredLongest = -1;
        updateScrollBars();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange ||
               event->type() == QEvent::ActivationChange) {
        viewport()->update();
    }
}

// Shows the caret at once and starts a fresh interval, so it stays visible while the user types or
// moves. The style gives the time of a full blink, and half of it passes between two toggles: 1000
// gives 500 ms. Below 2 there is no blinking and the caret stays lit.
void LineTextEdit::restartBlink() {
    m_caretShown = hasFocus();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash >= 2)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    viewport()->update();
}

void LineTextEdit::timerEvent(QTimerEvent *event) {
    if (event->timerId() == m_blink.timerId()) {
        m_caretShown = !m_caretShown;
        viewport()->update();
    } else if (event->timerId() == m_dragScroll.timerId()) {
        // The mouse held beyond the text keeps the selection growing that way.
        QPoint point = m_lastMouse;
        const QRect inside = viewport()->rect();
        // The bar moves before the position is looked up, so the selection reaches the line that
        // has just come into view.
        QScrollBar *vertical = verticalScrollBar();
        if (point.y() < inside.top())
            vertical->setValue(vertical->value() - 1);
        else if (point.y() > inside.bottom())
            vertical->setValue(vertical->value() + 1);
        setCaret(positionAt(point), true);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void LineTextEdit::focusInEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
}

void LineTextEdit::focusOutEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusOutEvent(event);
    // The repaint is needed for the selection as well, which is drawn in the inactive colours
    // without the focus.
    m_blink.stop();
    m_caretShown = false;
    viewport()->update();
}

bool LineTextEdit::event(QEvent *event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the box uses itself are not the window's shortcuts while it has the focus.
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys of the number pad carry a modifier of their own, which would make the comparisons
        // below fail.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                           (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier);
        const bool editing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                             key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
        if (typed || (editing && modifiers == Qt::NoModifier) || [&] {
                for (auto standard : {QKeySequence::Undo,
                                      QKeySequence::Redo,
                                      QKeySequence::Cut,
                                      QKeySequence::Copy,
                                      QKeySequence::Paste,
                                      QKeySequence::SelectAll,
                                      QKeySequence::Delete,
                                      QKeySequence::DeleteStartOfWord,
                                      QKeySequence::DeleteEndOfWord,
                                      QKeySequence::MoveToNextChar,
                                      QKeySequence::MoveToPreviousChar,
                                      QKeySequence::MoveToNextWord,
                                      QKeySequence::MoveToPreviousWord,
                                      QKeySequence::MoveToNextLine,
                                      QKeySequence::MoveToPreviousLine,
                                      QKeySequence::MoveToStartOfLine,
                                      QKeySequence::MoveToEndOfLine,
                                      QKeySequence::MoveToStartOfDocument,
                                      QKeySequence::MoveToEndOfDocument,
                                      QKeySequence::SelectNextChar,
                                      QKeySequence::SelectPreviousChar,
                                      QKeySequence::SelectNextWord,
                                      QKeySequence::SelectPreviousWord,
                                      QKeySequence::SelectNextLine,
                                      QKeySequence::SelectPreviousLine,
                                      QKeySequence::SelectStartOfLine,
                                      QKeySequence::SelectEndOfLine,
                                      QKeySequence::SelectStartOfDocument,
                                      QKeySequence::SelectEndOfDocument,
                                      QKeySequence::InsertParagraphSeparator,
                                      QKeySequence::InsertLineSeparator}) {
                    if (key->matches(standard))
                        return true;
                }
                return false;
            }()) {
            // Accepting the override makes Qt deliver the key as an ordinary key press instead of
            // triggering a shortcut of the window.
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && !m_tabChangesFocus) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Caught here because QWidget::event() uses Tab to move the focus before keyPressEvent()
        // would see it. With Ctrl or Alt it goes on to the base class.
        if (key->key() == Qt::Key_Tab &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            replaceSelection(QStringLiteral("\t"), EditKind::Typing);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Caret movement is looked up in a table, matched by the platform's own key bindings; editing
// commands and typed text follow. A key that fits none is ignored, so that a parent widget can
// have it.
void LineTextEdit::keyPressEvent(QKeyEvent *event) {
    struct Move {
        QKeySequence::StandardKey key;
        bool select;
        int kind; // 0 character, 1 word, 2 line, 3 line start/end, 4 document, 5 page
        int direction;
    };
    static const Move moves[] = {
        {QKeySequence::MoveToNextChar, false, 0, 1},
        {QKeySequence::MoveToPreviousChar, false, 0, -1},
        {QKeySequence::SelectNextChar, true, 0, 1},
        {QKeySequence::SelectPreviousChar, true, 0, -1},
        {QKeySequence::MoveToNextWord, false, 1, 1},
        {QKeySequence::MoveToPreviousWord, false, 1, -1},
        {QKeySequence::SelectNextWord, true, 1, 1},
        {QKeySequence::SelectPreviousWord, true, 1, -1},
        {QKeySequence::MoveToNextLine, false, 2, 1},
        {QKeySequence::MoveToPreviousLine, false, 2, -1},
        {QKeySequence::SelectNextLine, true, 2, 1},
        {QKeySequence::SelectPreviousLine, true, 2, -1},
        {QKeySequence::MoveToEndOfLine, false, 3, 1},
        {QKeySequence::MoveToStartOfLine, false, 3, -1},
        {QKeySequence::SelectEndOfLine, true, 3, 1},
        {QKeySequence::SelectStartOfLine, true, 3, -1},
        {QKeySequence::MoveToEndOfDocument, false, 4, 1},
        {QKeySequence::MoveToStartOfDocument, false, 4, -1},
        {QKeySequence::SelectEndOfDocument, true, 4, 1},
        {QKeySequence::SelectStartOfDocument, true, 4, -1},
        {QKeySequence::MoveToNextPage, false, 5, 1},
        {QKeySequence::MoveToPreviousPage, false, 5, -1},
        {QKeySequence::SelectNextPage, true, 5, 1},
        {QKeySequence::SelectPreviousPage, true, 5, -1},
    };
    for (const Move &move : moves) {
        if (!event->matches(move.key))
            continue;
        Position target = m_caret;
        bool vertical = false;
        if (move.kind == 0 && hasSelection() && !move.select) {
            // Left or right with a selection lands on its side.
            target = move.direction > 0 ? std::max(m_caret, m_anchor) : std::min(m_caret, m_anchor);
        } else if (move.kind <= 1) {
            target = nextPosition(m_caret, move.direction, move.kind == 1);
        } else if (move.kind == 3) {
            target.column = move.direction > 0 ? line(target.line).size() : 0;
        } else if (move.kind == 4) {
            target = move.direction > 0 ? endPosition() : Position();
        } else {
            vertical = true;
            // A page is the number of whole lines visible, and the view scrolls by the same
            // amount, which keeps the caret at about the same height in the box.
            const qsizetype lines = move.kind == 5 ? visibleLines() : 1;
            const qsizetype row = m_caret.line + move.direction * lines;
            // The x to aim for is taken at the first vertical step and kept during a run of them.
            // Going down from column 40 through an empty line to a long one thus returns to about
            // column 40 instead of sticking to the left edge.
            if (m_desiredX < 0)
                m_desiredX = caretX(m_caret);
            if (row < 0) {
                target = Position();
            } else if (row >= lineCount()) {
                target = endPosition();
            } else {
                QTextLayout layout;
                layOut(layout, line(row));
                target = {row, layout.lineAt(0).xToCursor(m_desiredX,
                                                          QTextLine::CursorBetweenCharacters)};
            }
            if (move.kind == 5) {
                QScrollBar *scroll = verticalScrollBar();
                scroll->setValue(scroll->value() + int(move.direction * lines));
            }
        }
        const qreal desired = m_desiredX;
        setCaret(target, move.select);
        if (vertical)
            m_desiredX = desired;
        else
            m_desiredX = -1;
        event->accept();
        return;
    }

    // Without a selection, the anchor is sent one character or word away and the stretch between
    // is deleted like a selection. At the start or end of the text the anchor stays on the caret,
    // so replaceSelection() finds nothing to do.
    auto deleteTowards = [&](int direction, bool words) {
        if (!hasSelection())
            m_anchor = nextPosition(m_caret, direction, words);
        replaceSelection(QStringView(), EditKind::Other);
    };
    // Enter is recorded as Other, which ends the run of typing, so undo stops at line breaks. For
    // typed text, Ctrl alone is refused but Ctrl together with Alt is let through, because AltGr
    // arrives that way on some platforms and produces ordinary characters.
    if (event->matches(QKeySequence::Undo))
        undo();
    else if (event->matches(QKeySequence::Redo))
        redo();
    else if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Paste))
        paste();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::Delete))
        deleteTowards(1, false);
    else if (event->matches(QKeySequence::DeleteEndOfWord))
        deleteTowards(1, true);
    else if (event->matches(QKeySequence::DeleteStartOfWord))
        deleteTowards(-1, true);
    else if (event->key() == Qt::Key_Backspace &&
             !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        deleteTowards(-1, false);
    else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
             event->matches(QKeySequence::InsertLineSeparator))
        replaceSelection(QStringLiteral("\n"), EditKind::Other);
    else if (const QString text = event->text();
             !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == u'\t') &&
             (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) !=
                 Qt::ControlModifier &&
             !(event->modifiers() & Qt::MetaModifier))
        replaceSelection(text, EditKind::Typing);
    else {
        event->ignore();
        return;
    }
    event->accept();
}

void LineTextEdit::inputMethodEvent(QInputMethodEvent *event) {
    // The text being composed is shown at the caret, not yet part of the text.
    m_preedit = event->preeditString();
    m_preeditCursor = m_preedit.size();
    // Without a cursor attribute the caret stands after the composed text.
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCursor = std::clamp<qsizetype>(attribute.start, 0, m_preedit.size());
    }
    viewport()->update();
    // The input method may replace text near the caret, counted from it: with the caret at column
    // 5, a start of -3 and a length of 3 select columns 2 to 5, which the commit then replaces.
    // The range is held within the caret's line.
    if (event->replacementLength() > 0) {
        const qsizetype start = std::max<qsizetype>(0, m_caret.column + event->replacementStart());
        m_anchor = clamp({m_caret.line, start});
        m_caret = clamp({m_caret.line, start + event->replacementLength()});
    }
    // An event that only updates the composed text must not get here, since an empty replacement
    // would delete the selection.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0)
        replaceSelection(event->commitString(), EditKind::Typing);
    event->accept();
}

QVariant LineTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImFont:
        return font();
    // Computed in viewport coordinates and mapped to the widget, which the frame sets apart.
    case Qt::ImCursorRectangle: {
        const int x = qRound(caretX(m_caret)) + kMargin - horizontalScrollBar()->value();
        const int y = kMargin + int(m_caret.line - verticalScrollBar()->value()) * lineHeight();
        return QRect(viewport()->mapTo(this, QPoint(x, y)), QSize(1, lineHeight()));
    }
    case Qt::ImCursorPosition:
        return int(m_caret.column);
    // The input method is shown the caret's line as the surrounding text, so its positions are
    // columns in that line. An anchor on another line cannot be expressed there; it is reported as
    // the caret's column, with an empty selection to match.
    case Qt::ImAnchorPosition:
        return int(m_anchor.line == m_caret.line ? m_anchor.column : m_caret.column);
    case Qt::ImSurroundingText:
        return line(m_caret.line);
    case Qt::ImCurrentSelection:
        return m_anchor.line == m_caret.line ? selectedText() : QString();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void LineTextEdit::mousePressEvent(QMouseEvent *event) {
    const Position at = positionAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        m_wordSelecting = false;
        m_selecting = true;
        m_lastMouse = event->position().toPoint();
        // Shift keeps the anchor, so the click extends the selection from where it began.
        setCaret(at, event->modifiers() & Qt::ShiftModifier);
        event->accept();
    } else if (event->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection()) {
        // The caret goes to the click first, which drops the selection, so the text is inserted
        // there and replaces nothing.
        setCaret(at, false);
        insertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
        event->accept();
    } else {
        event->ignore();
    }
}

void LineTextEdit::mouseMoveEvent(QMouseEvent *event) {
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    m_lastMouse = event->position().toPoint();
    const Position at = positionAt(m_lastMouse);
    if (m_wordSelecting) {
        // A double-click's drag grows by whole words.
        if (at < m_wordAnchorStart) {
            m_anchor = m_wordAnchorEnd;
            setCaret(wordStart(at), true);
        } else {
            m_anchor = m_wordAnchorStart;
            setCaret(std::max(wordEnd(at), m_wordAnchorEnd), true);
        }
    } else {
        setCaret(at, true);
    }
    // The timer runs only while the mouse is outside. It is not started again while active, since
    // each small mouse movement would then put off the next step.
    if (viewport()->rect().contains(m_lastMouse))
        m_dragScroll.stop();
    else if (!m_dragScroll.isActive())
        m_dragScroll.start(kDragScrollMs, this);
}

void LineTextEdit::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_selecting = false;
    m_wordSelecting = false;
    m_dragScroll.stop();
    // On platforms with a separate mouse selection, the text becomes available for a middle click
    // without touching the ordinary clipboard.
    if (hasSelection() && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void LineTextEdit::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    Position at = positionAt(event->position().toPoint());
    // A click on the right half of a word's last letter lands after it: still that word.
    const QString &text = line(at.line);
    // In "foo bar", column 3 is stepped back to 2, so "foo" is selected and not the space.
    if (at.column > 0 && IsWordCharacter(text.at(at.column - 1)) &&
        (at.column == text.size() || !IsWordCharacter(text.at(at.column))))
        --at.column;
    // Both ends are remembered for mouseMoveEvent(), which extends the selection by whole words as
    // long as the button stays down.
    m_wordAnchorStart = wordStart(at);
    m_wordAnchorEnd = wordEnd(at);
    m_wordSelecting = true;
    m_selecting = true;
    setSelection(m_wordAnchorStart, m_wordAnchorEnd);
    if (QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void LineTextEdit::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void LineTextEdit::dragMoveEvent(QDragMoveEvent *event) {
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void LineTextEdit::dropEvent(QDropEvent *event) {
    if (!event->mimeData()->hasText())
        return;
    // The caret is placed at the drop point without a selection, so the dropped text is inserted
    // and replaces nothing.
    setCaret(positionAt(event->position().toPoint()), false);
    insertFromMimeData(event->mimeData());
    event->acceptProposedAction();
    setFocus();
}

} // namespace pellucor
