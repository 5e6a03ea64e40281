/*
 * Drives the text box as a user would, with keys, mouse, clipboard and input method events, and
 * checks text, caret, selection, undo and signals. Many expectations are texts with marks in them:
 * SetMarked parses such a text into the box, the steps act on it, and Marks writes the box's state
 * back in the same notation for comparison. The fixture gives each test a fresh box that is
 * already shown; the clipboard is shared by the whole application. The last two tests feed text in
 * whole and in pieces and expect the same lines either way.
 */
#include "support/qt_printers.h"
#include "ui/main/line_text_edit.h"
#include "ui/main/start_urls_load.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMainWindow>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using namespace pellucor;

namespace {

using Position = LineTextEdit::Position;

// A text with its caret written as "|" and, when there is a selection, its anchor as "[".
struct Marked {
    QString text;
    Position caret;
    Position anchor;
};

Position PositionOf(const QString &text, qsizetype offset) {
    const QStringView before = QStringView(text).first(offset);
    const qsizetype lastBreak = before.lastIndexOf(QLatin1Char('\n'));
    return {before.count(QLatin1Char('\n')), offset - lastBreak - 1};
}

// The text must hold one "|", and neither mark can be part of the text itself. "a[bc|d" has its
// marks at 1 and 4; the anchor comes first, so the caret becomes 3 in "abcd" and the anchor stays
// 1. Without "[" the anchor is the caret, which means no selection.
Marked Parse(const QString &marked) {
    const qsizetype caret = marked.indexOf(QLatin1Char('|'));
    const qsizetype anchor = marked.indexOf(QLatin1Char('['));
    QString text = marked;
    text.remove(QLatin1Char('|')).remove(QLatin1Char('['));
    // Offsets in the text without the marks: a mark before the other one shifts it.
    const qsizetype caretAt = caret - (anchor >= 0 && anchor < caret ? 1 : 0);
    const qsizetype anchorAt = anchor < 0 ? caretAt : anchor - (caret < anchor ? 1 : 0);
    return {text, PositionOf(text, caretAt), PositionOf(text, anchorAt)};
}

// The inverse of Parse. The anchor is left out when it equals the caret, so a box without a
// selection reads back with "|" alone.
QString Marks(const LineTextEdit &box) {
    QString text;
    for (qsizetype line = 0; line < box.lineCount(); ++line) {
        QString shown = box.line(line);
        const Position caret = box.cursorPosition();
        const Position anchor = box.anchorPosition();
        // Inserted from the right, so that the first insertion does not move the second.
        std::vector<std::pair<qsizetype, QChar>> marks;
        if (caret.line == line)
            marks.emplace_back(caret.column, QLatin1Char('|'));
        if (anchor != caret && anchor.line == line)
            marks.emplace_back(anchor.column, QLatin1Char('['));
        // Two marks on one line never share a column, as the anchor is listed only when it differs
        // from the caret, so the order is always definite.
        std::sort(marks.begin(), marks.end(),
                  [](const auto &a, const auto &b) { return a.first > b.first; });
        for (const auto &[column, mark] : marks)
            shown.insert(column, mark);
        if (line > 0)
            text += QLatin1Char('\n');
        text += shown;
    }
    return text;
}

// The text has to go in first, since the places refer to it. Setting it also drops the undo
// history, so one case cannot undo into the one before.
void SetMarked(LineTextEdit &box, const QString &marked) {
    const Marked parsed = Parse(marked);
    box.setPlainText(parsed.text);
    box.setSelection(parsed.anchor, parsed.caret);
}

// One step of a case: a key with its modifiers, or text typed.
struct Step {
    // Used only when typed is empty.
    QKeyCombination key{};
    QString typed;
};
Step Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {QKeyCombination(modifiers, key), {}};
}
Step Type(const char16_t *text) {
    return {{}, QString::fromUtf16(text)};
}

class LineTextEditTest : public ::testing::Test {
protected:
    // The tests with the mouse and the page keys measure what is drawn, so the box gets a fixed
    // size and has to be exposed before they begin. If it is not, the failed assertion keeps the
    // test body from running.
    void SetUp() override {
        box.resize(400, 200);
        box.show();
        box.activateWindow();
        box.setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    }
    void run(const std::vector<Step> &steps) {
        for (const Step &step : steps) {
            // keyClicks sends one key press per character, so typed text reaches the box as single
            // edits.
            if (!step.typed.isEmpty())
                QTest::keyClicks(&box, step.typed);
            else
                QTest::keyClick(&box, step.key.key(), step.key.keyboardModifiers());
        }
    }
    // Where a place of the text is drawn, in the viewport: the caret's rectangle there.
    QPoint pointOf(Position at) {
        // The caret has to be moved to learn where it would be drawn. Both ends are put back in
        // their own roles, because the mouse test calls this between a press and a move, with a
        // drag under way.
        const Position caret = box.cursorPosition();
        const Position anchor = box.anchorPosition();
        box.setSelection(at, at);
        const QRect rect = box.inputMethodQuery(Qt::ImCursorRectangle).toRect();
        box.setSelection(anchor, caret);
        // The rectangle is in the box's coordinates, while mouse events go to the viewport, whose
        // origin can differ.
        return box.viewport()->mapFrom(&box, rect.center());
    }

    LineTextEdit box;
};

TEST_F(LineTextEditTest, KeysEditMoveAndSelectAsInEveryTextBox) {
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    struct Case {
        const char16_t *before;
        std::vector<Step> steps;
        const char16_t *after;
    };
    // Some rules behind the cases: Left and Right with a selection only collapse it to its near
    // end. Moving down from column 6 through "ab" still arrives at column 6, as the wanted column
    // outlives a short line. Up on the first line goes to its start and Down on the last to its
    // end. Undoing a deletion restores the text with the caret at the end of it, but not the
    // selection.
    const Case cases[] = {
        {u"ab|c", {Type(u"xy")}, u"abxy|c"},
        {u"ab|c", {Key(Qt::Key_Backspace)}, u"a|c"},
        {u"a|bc", {Key(Qt::Key_Delete)}, u"a|c"},
        {u"ab|cd", {Key(Qt::Key_Return)}, u"ab\n|cd"},
        {u"ab|cd", {Key(Qt::Key_Enter, Qt::KeypadModifier)}, u"ab\n|cd"},
        {u"ab\n|cd", {Key(Qt::Key_Backspace)}, u"ab|cd"},
        {u"ab|\ncd", {Key(Qt::Key_Delete)}, u"ab|cd"},
        {u"|ab", {Key(Qt::Key_Backspace)}, u"|ab"},
        {u"ab|", {Key(Qt::Key_Delete)}, u"ab|"},
        {u"a[bc|d", {Type(u"x")}, u"ax|d"},
        {u"a|bc[d", {Key(Qt::Key_Backspace)}, u"a|d"},
        {u"a[b\nc|d", {Key(Qt::Key_Return)}, u"a\n|d"},
        {u"ab|c", {Key(Qt::Key_Left)}, u"a|bc"},
        {u"ab|c", {Key(Qt::Key_Left, shift), Key(Qt::Key_Left, shift)}, u"|ab[c"},
        {u"a[bc|d", {Key(Qt::Key_Left)}, u"a|bcd"},
        {u"a[bc|d", {Key(Qt::Key_Right)}, u"abc|d"},
        {u"ab\n|cd", {Key(Qt::Key_Left)}, u"ab|\ncd"},
        {u"ab|\ncd", {Key(Qt::Key_Right)}, u"ab\n|cd"},
        {u"abcdef|\nab\nabcdefg", {Key(Qt::Key_Down), Key(Qt::Key_Down)}, u"abcdef\nab\nabcdef|g"},
        {u"abcdefg\nab\nabc|d", {Key(Qt::Key_Up), Key(Qt::Key_Up)}, u"abc|defg\nab\nabcd"},
        {u"a|b\ncd", {Key(Qt::Key_Down, shift)}, u"a[b\nc|d"},
        {u"ab|c", {Key(Qt::Key_Up)}, u"|abc"},
        {u"ab|c", {Key(Qt::Key_Down)}, u"abc|"},
        {u"ab|cd", {Key(Qt::Key_End)}, u"abcd|"},
        {u"ab|cd", {Key(Qt::Key_Home)}, u"|abcd"},
        {u"ab|cd", {Key(Qt::Key_End, shift)}, u"ab[cd|"},
        {u"a\nb|\nc", {Key(Qt::Key_End, ctrl | shift)}, u"a\nb[\nc|"},
        {u"a\nb|\nc", {Key(Qt::Key_Home, ctrl)}, u"|a\nb\nc"},
        {u"|one two three", {Key(Qt::Key_Right, ctrl)}, u"one |two three"},
        {u"one two th|ree", {Key(Qt::Key_Left, ctrl)}, u"one two |three"},
        {u"one two|", {Key(Qt::Key_Backspace, ctrl)}, u"one |"},
        {u"ab|\ncd", {Key(Qt::Key_Right, ctrl)}, u"ab\n|cd"},
        {u"a|b\nc", {Key(Qt::Key_A, ctrl)}, u"[ab\nc|"},
        {u"a|b\nc", {Key(Qt::Key_A, ctrl), Key(Qt::Key_Delete)}, u"|"},
        {u"a|", {Key(Qt::Key_Tab)}, u"a\t|"},
        {u"a|b", {Key(Qt::Key_Return, ctrl)}, u"a|b"}, // no line break: the window's key
        // Undo and redo; typing in a row is one step.
        {u"ab|", {Type(u"cd"), Key(Qt::Key_Z, ctrl)}, u"ab|"},
        {u"ab|", {Type(u"cd"), Key(Qt::Key_Z, ctrl), Key(Qt::Key_Y, ctrl)}, u"abcd|"},
        {u"ab|", {Type(u"cd"), Key(Qt::Key_Z, ctrl), Key(Qt::Key_Z, ctrl | shift)}, u"abcd|"},
        {u"|", {Type(u"ab"), Key(Qt::Key_Left), Type(u"x"), Key(Qt::Key_Z, ctrl)}, u"a|b"},
        {u"|",
         {Type(u"ab"), Key(Qt::Key_Left), Type(u"x"), Key(Qt::Key_Z, ctrl), Key(Qt::Key_Z, ctrl)},
         u"|"},
        {u"ab|cd", {Key(Qt::Key_Return), Key(Qt::Key_Z, ctrl)}, u"ab|cd"},
        {u"a[b\nc|d", {Key(Qt::Key_Delete), Key(Qt::Key_Z, ctrl)}, u"ab\nc|d"},
        {u"ab|", {Key(Qt::Key_Z, ctrl)}, u"ab|"}, // the text put in is not undone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.before).toStdString());
        SetMarked(box, QString::fromUtf16(c.before));
        // Shows that the marks survive the way in and out before any key is sent; otherwise a
        // failure below could come from the helpers.
        ASSERT_EQ(Marks(box), QString::fromUtf16(c.before));
        run(c.steps);
        EXPECT_EQ(Marks(box), QString::fromUtf16(c.after));
    }
}

TEST_F(LineTextEditTest, PageKeysMoveByAScreenAndTheCaretStaysInView) {
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    lines.append(QString(2000, QLatin1Char('w')));
    box.setPlainText(lines.join(QLatin1Char('\n')));
    QScrollBar *vertical = box.verticalScrollBar();
    QScrollBar *horizontal = box.horizontalScrollBar();
    ASSERT_EQ(vertical->value(), 0);
    ASSERT_GT(vertical->pageStep(), 2);
    // The page step counts lines, so it can be compared with the caret's line directly.
    const int page = vertical->pageStep();
    QTest::keyClick(&box, Qt::Key_PageDown);
    EXPECT_EQ(box.cursorPosition().line, page);
    EXPECT_LE(vertical->value(), page);
    EXPECT_GT(vertical->value() + page, page);
    QTest::keyClick(&box, Qt::Key_PageUp);
    EXPECT_EQ(box.cursorPosition().line, 0);
    EXPECT_EQ(vertical->value(), 0);

    // The longest line sets the horizontal range; the caret drags the view along.
    EXPECT_GT(horizontal->maximum(), 1000);
    QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(box.cursorPosition(), Position({1000, 2000}));
    EXPECT_EQ(vertical->value(), vertical->maximum());
    EXPECT_GT(horizontal->value(), 1000);
    QTest::keyClick(&box, Qt::Key_Home);
    EXPECT_EQ(horizontal->value(), 0);
    QTest::keyClick(&box, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(vertical->value(), 0);

    // Once the long line is gone, so is the range it needed.
    box.setPlainText(QStringLiteral("short"));
    // Pending events run first, so that a range brought up to date by a posted event is read after
    // that.
    QApplication::processEvents();
    // Both ranges have to shrink to nothing; a width remembered from the 2000 characters would
    // leave the horizontal one open.
    EXPECT_EQ(horizontal->maximum(), 0);
    EXPECT_EQ(vertical->maximum(), 0);
}

TEST_F(LineTextEditTest, ClipboardRoundTripAndPasteOfEveryLineBreak) {
    SetMarked(box, QStringLiteral("a[bc|d"));
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bc"));
    QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Marks(box), QStringLiteral("a|d"));
    QTest::keyClick(&box, Qt::Key_End);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Marks(box), QStringLiteral("adbc|"));

    // Lines copied with their breaks come back as they were.
    SetMarked(box, QStringLiteral("x[one\n\ntwo|y"));
    box.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one\n\ntwo"));
    // Moving to the end drops the selection, so that the paste appends instead of replacing what
    // was copied.
    box.moveCursor(QTextCursor::End);
    box.paste();
    EXPECT_EQ(Marks(box), QStringLiteral("xone\n\ntwoyone\n\ntwo|"));

    // CR LF, a lone CR, a lone LF and the separators each break one line.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("1\r\n2\r3\n4\u20285\u20296\r\n\r\n7\u00A0end\r"));
    ASSERT_TRUE(box.canPaste());
    SetMarked(box, QStringLiteral("a|b"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Marks(box), QStringLiteral("a1\n2\n3\n4\n5\n6\n\n7 end\n|b"));
    EXPECT_EQ(box.lineCount(), 9);
    // However many lines it brings, a paste is one step to undo, and redo puts the caret behind it
    // again.
    box.undo();
    EXPECT_EQ(Marks(box), QStringLiteral("a|b"));
    box.redo();
    EXPECT_EQ(Marks(box), QStringLiteral("a1\n2\n3\n4\n5\n6\n\n7 end\n|b"));

    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(box.canPaste());
}

TEST_F(LineTextEditTest, UndoAvailabilityAndChangeSignals) {
    box.setPlainText(QStringLiteral("start"));
    // The spies start after the text is set, so its signals are not in the counts.
    QSignalSpy changes(&box, &LineTextEdit::textChanged);
    QSignalSpy undoable(&box, &LineTextEdit::undoAvailable);
    EXPECT_FALSE(box.isUndoAvailable());
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, QStringLiteral("ed"));
    EXPECT_EQ(changes.size(), 2);
    EXPECT_TRUE(box.isUndoAvailable());
    // Two letters give two changes of text but one signal here, as it is sent only when the answer
    // flips.
    ASSERT_EQ(undoable.size(), 1);
    EXPECT_TRUE(undoable.at(0).at(0).toBool());
    const quint64 revision = box.revision();
    box.undo();
    EXPECT_EQ(box.toPlainText(), QStringLiteral("start"));
    EXPECT_FALSE(box.isUndoAvailable());
    EXPECT_TRUE(box.isRedoAvailable());
    // The revision also grows on undo, although the text is back to what it was: it counts changes
    // and does not name a state.
    EXPECT_GT(box.revision(), revision);
    ASSERT_EQ(undoable.size(), 2);
    EXPECT_FALSE(undoable.at(1).at(0).toBool());

    // Moving the caret ends a run of typing; an edit away from the caret is its own step and
    // leaves the caret on its text.
    SetMarked(box, QStringLiteral("ab|c"));
    box.insertText(Position(), QStringLiteral("x\ny"));
    // The caret was at {0, 2}. One new line above and a "y" before its text take it to {1, 3},
    // still between "b" and "c".
    EXPECT_EQ(Marks(box), QStringLiteral("x\nyab|c"));
    box.insertText(box.endPosition(), QStringLiteral("\nz"));
    EXPECT_EQ(Marks(box), QStringLiteral("x\nyab|c\nz"));
    // One step for each insertion, although they came one right after the other.
    box.undo();
    box.undo();
    EXPECT_EQ(box.toPlainText(), QStringLiteral("abc"));
    EXPECT_FALSE(box.isUndoAvailable());

    // Nothing changes, nothing is said.
    changes.clear();
    // There is no selection to remove, and the next call inserts an empty text.
    box.removeSelectedText();
    box.insertPlainText(QString());
    EXPECT_EQ(changes.size(), 0);
    box.clear();
    EXPECT_EQ(changes.size(), 1);
    // An empty text still has one line, as the number of lines is the number of breaks plus one.
    EXPECT_EQ(box.lineCount(), 1);
    EXPECT_EQ(box.toPlainText(), QString());
}

TEST_F(LineTextEditTest, MouseClickDragShiftClickAndDoubleClickSelect) {
    box.setPlainText(QStringLiteral("first line here\nsecond words\nthird"));
    QWidget *view = box.viewport();
    const QPoint inFirst = pointOf({0, 6});
    const QPoint inSecond = pointOf({1, 3});
    // The clicks below mean something only if the two lines are really drawn at different heights.
    ASSERT_LT(inFirst.y(), inSecond.y());

    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, inFirst);
    EXPECT_EQ(Marks(box), QStringLiteral("first |line here\nsecond words\nthird"));
    // Shift keeps the anchor at {0, 6}, where the plain click put it, and moves only the caret.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, inSecond);
    EXPECT_EQ(Marks(box), QStringLiteral("first [line here\nsec|ond words\nthird"));

    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, pointOf({2, 4}));
    // The drag runs upwards, so the caret ends before the anchor.
    QTest::mouseMove(view, pointOf({1, 0}));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, pointOf({0, 2}));
    // The release is where the last move was: the drag ends where the mouse was moved.
    EXPECT_EQ(Marks(box), QStringLiteral("first line here\n|second words\nthir[d"));

    // Column 9 is inside "words", which covers 7 to 12; the anchor goes to its start and the caret
    // to its end.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, pointOf({1, 9}));
    EXPECT_EQ(Marks(box), QStringLiteral("first line here\nsecond [words|\nthird"));
    EXPECT_EQ(box.selectedText(), QStringLiteral("words"));
    // Column 6 lies between "second" and the space: at such an edge the word wins over the space.
    // Column 15 in the first line, tried next, is the end of the line, where the word before it is
    // taken.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, pointOf({1, 6}));
    EXPECT_EQ(box.selectedText(), QStringLiteral("second"));
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, pointOf({0, 15}));
    EXPECT_EQ(box.selectedText(), QStringLiteral("here"));

    // Below the last line is the last line; left of the text is its start.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(1, view->height() - 2));
    EXPECT_EQ(box.cursorPosition().line, 2);
    EXPECT_EQ(box.cursorPosition().column, 0);
}

TEST_F(LineTextEditTest, InputMethodCommitAndWindowShortcuts) {
    SetMarked(box, QStringLiteral("ca|"));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("f\u00E9"));
    QApplication::sendEvent(&box, &commit);
    EXPECT_EQ(Marks(box), QStringLiteral("caf\u00E9|"));
    // A commit that replaces what precedes the caret, as a composing method does.
    QInputMethodEvent replace;
    replace.setCommitString(QStringLiteral("E"), -1, 1);
    QApplication::sendEvent(&box, &replace);
    EXPECT_EQ(Marks(box), QStringLiteral("cafE|"));
    EXPECT_EQ(box.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("cafE"));
    EXPECT_EQ(box.inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
    // What is being composed is shown, but is not text until it is committed.
    const QImage plain = box.viewport()->grab().toImage();
    QInputMethodEvent composing(QStringLiteral("\u304B\u304B"), {});
    QApplication::sendEvent(&box, &composing);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("cafE"));
    EXPECT_NE(box.viewport()->grab().toImage(), plain);
    // Two characters were composed but one is committed: the commit takes the place of the
    // composed text and is not added to it.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("\u304B"));
    QApplication::sendEvent(&box, &committed);
    EXPECT_EQ(Marks(box), QStringLiteral("cafE\u304B|"));

    // A window's shortcut on a plain key or on a key the box edits with does not steal it;
    // one the box has no use for still works.
    QMainWindow window;
    // The window owns the box and the actions, so none of them is deleted here.
    auto *inWindow = new LineTextEdit(&window);
    window.setCentralWidget(inWindow);
    int fired = 0;
    // The first three are keys the box uses itself: typing, select all and going to the start of
    // the line. It leaves Ctrl+Return alone, so that one reaches the window.
    for (const QKeySequence &sequence :
         {QKeySequence(Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::Key_Home),
          QKeySequence(Qt::CTRL | Qt::Key_Return)}) {
        auto *action = new QAction(&window);
        action->setShortcut(sequence);
        window.addAction(action);
        QObject::connect(action, &QAction::triggered, [&] { ++fired; });
    }
    window.show();
    window.activateWindow();
    inWindow->setFocus();
    // A window's shortcuts work only while it is active, so being exposed is not enough here.
    // Without this wait the zero below could hold for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(inWindow, Qt::Key_A);
    QTest::keyClick(inWindow, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(inWindow, Qt::Key_Home);
    EXPECT_EQ(fired, 0);
    // The keys did their work in the box: "a" was typed, then selected, and Home dropped the
    // selection and went to the start.
    EXPECT_EQ(Marks(*inWindow), QStringLiteral("|a"));
    QTest::keyClick(inWindow, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(inWindow->toPlainText(), QStringLiteral("a"));
}

// Text in and out: every line break is one, the last line may be empty, and text handed over in
// parts cuts into the same lines wherever the parts end.
TEST_F(LineTextEditTest, TextInAndOutKeepsEveryLine) {
    QString large;
    qsizetype breaks = 0;
    const QString kinds[] = {QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n"),
                             QStringLiteral("\u2029")};
    for (int i = 0; i < 200000; ++i) {
        // The four kinds of break take turns. The two extra CRs are followed by the "h" of the
        // next address, never by an LF, so they count as two breaks. In all 200000 + 200 * 2 =
        // 200400.
        large += QStringLiteral("http://h%1.test/p\u00A0q").arg(i % 97);
        large += kinds[i % 4];
        ++breaks;
        if (i % 1000 == 0) {
            large += QStringLiteral("\r\r"); // two empty lines
            breaks += 2;
        }
    }
    const QString texts[] = {
        QString(),
        QStringLiteral("\n"),
        QStringLiteral("\r"),
        QStringLiteral("\r\r\n\r"),
        QStringLiteral("a\r\nb\rc\nd\n"),
        QStringLiteral("x\u2028y\uFDD0z\uFDD1\u00A0"),
        large,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        box.setPlainText(text);
        // PlainTextOfBox is the measure here: the box has to give back the text exactly as that
        // function renders it.
        const QString expected = PlainTextOfBox(text);
        EXPECT_EQ(box.toPlainText(), expected);
        EXPECT_EQ(box.lineCount(), expected.count(QLatin1Char('\n')) + 1);
        EXPECT_EQ(box.cursorPosition(), Position());
        EXPECT_FALSE(box.isUndoAvailable());
    }
    // The large text has to stay last in the list, since these lines read what the loop left in
    // the box. It ends with a break, hence the empty last line.
    EXPECT_EQ(box.lineCount(), breaks + 1);
    EXPECT_TRUE(box.line(box.lineCount() - 1).isEmpty());
    EXPECT_EQ(box.line(0), QStringLiteral("http://h0.test/p q"));

    const QString mixed = QStringLiteral("ab\r\ncd\r\rx\u00A0\ny\r\n\n\u2028z\r");
    // Every size from single characters to the whole text is tried, so that a cut falls inside
    // each CR LF at least once. With size 3 the first piece is "ab\r" and the second starts with
    // "\n", and the two must still make one break.
    for (qsizetype size = 1; size <= mixed.size(); ++size) {
        SCOPED_TRACE(size);
        // A new splitter for each size, so that no half-read break is carried from one round to
        // the next.
        BoxLineSplitter splitter;
        for (qsizetype at = 0; at < mixed.size(); at += size)
            splitter.add(QStringView(mixed).sliced(at, std::min(size, mixed.size() - at)));
        // The last line has no break to end it, so only finish can hand it over; here it is empty,
        // as the text ends with a CR.
        const std::vector<QString> lines = splitter.finish();
        EXPECT_EQ(QStringList(lines.begin(), lines.end()).join(QLatin1Char('\n')),
                  PlainTextOfBox(mixed));
    }
}

// A file read into the box replaces it only once it has been read whole.
TEST_F(LineTextEditTest, LoadIntoTheBoxIsOneChangeOrNone) {
    box.setPlainText(QStringLiteral("kept"));
    QSignalSpy changes(&box, &LineTextEdit::textChanged);
    // A value no reader below supplies, so that it shows whether store was called.
    QString stored = QStringLiteral("never");
    auto store = [&](const QString &text) {
        stored = text;
    };
    // The reader hands over a piece and then fails. The exception has to come out to the caller,
    // and the piece must reach neither the box nor store.
    EXPECT_THROW(LoadIntoBox(
                     box,
                     [](const PieceSink &put) {
                         put(QStringLiteral("a\r\nb\n"));
                         throw std::runtime_error("read failed");
                     },
                     store),
                 std::runtime_error);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("kept"));
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(stored, QStringLiteral("never"));

    // The first piece ends in a CR and the second starts with the LF that belongs to it: one
    // break. The CR before "three" has no LF and is a break by itself, so there are three lines.
    const std::exception_ptr failure = LoadIntoBox(
        box,
        [](const PieceSink &put) {
            put(QStringLiteral("one\r"));
            put(QStringLiteral("\ntwo\u00A0\r"));
            put(QStringLiteral("three"));
        },
        store);
    // An empty pointer means that nothing failed.
    EXPECT_FALSE(failure);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("one\ntwo \nthree"));
    // What is stored is the text as the box gives it back, with its breaks and spaces already
    // converted, not the pieces as they were read.
    EXPECT_EQ(stored, box.toPlainText());
    // Three pieces, but one signal. As with setPlainText, the loaded text cannot be undone back to
    // "kept".
    EXPECT_EQ(changes.size(), 1);
    EXPECT_FALSE(box.isUndoAvailable());
}

} // namespace
