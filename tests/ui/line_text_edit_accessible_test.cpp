/*
 * Checks the text box through the interfaces a screen reader uses. Accessible builds a box and
 * asks Qt for its interfaces; the tests then act on one side and compare with what the other side
 * reports. The interface counts offsets over the whole text, with one place for each line feed,
 * while the box counts lines and columns, so many expected numbers are that conversion worked out
 * by hand. Events take a separate path: Listening installs Hear as Qt's update handler, and Hear
 * appends to the vector that g_heard points to.
 */
#include "support/qt_printers.h"
#include "ui/main/line_text_edit.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace pellucor;

namespace {

using Position = LineTextEdit::Position;

// A box with its accessible interfaces, as a screen reader finds them.
struct Accessible {
    // The interfaces belong to Qt's accessibility cache, so nothing here deletes them. A pointer
    // stays null when Qt finds no interface for the box or the interface lacks that part, which
    // the ASSERT_NE lines at the start of the tests rule out.
    explicit Accessible(const QString &text) {
        box.setPlainText(text);
        box.setAccessibleName(QStringLiteral("Start URLs"));
        // The size is fixed but the box stays hidden; a test that needs places on the screen shows
        // it itself.
        box.resize(300, 200);
        object = QAccessible::queryAccessibleInterface(&box);
        if (object != nullptr) {
            text_ = object->textInterface();
            editable = object->editableTextInterface();
        }
    }
    // The pointers below lead to this box and are good only while it lives.
    LineTextEdit box;
    QAccessibleInterface *object = nullptr;
    QAccessibleTextInterface *text_ = nullptr;
    QAccessibleEditableTextInterface *editable = nullptr;
};

// What the box tells assistive technology while a test listens, one line per event.
std::vector<QString> *g_heard = nullptr;

// Qt takes a plain function as handler, with no room for an object of the test, hence the global
// pointer. The event's type decides which class it may be cast to. Types not listed below leave no
// trace, and the object an event comes from is not recorded.
void Hear(QAccessibleEvent *event) {
    if (g_heard == nullptr)
        return;
    QString line;
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        line = QStringLiteral("insert %1 %2")
                   .arg(inserted->changePosition())
                   .arg(inserted->textInserted());
        break;
    }
    case QAccessible::TextRemoved: {
        auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        line = QStringLiteral("remove %1 %2")
                   .arg(removed->changePosition())
                   .arg(removed->textRemoved());
        break;
    }
    case QAccessible::TextUpdated: {
        auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
        // Both texts go into one arg() call, which fills %2 and %3 in a single pass. In two
        // chained calls a "%3" inside the removed text would be taken for a placeholder.
        line = QStringLiteral("update %1 %2>%3")
                   .arg(updated->changePosition())
                   .arg(updated->textRemoved(), updated->textInserted());
        break;
    }
    case QAccessible::TextCaretMoved:
        line = QStringLiteral("caret %1")
                   .arg(static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition());
        break;
    case QAccessible::TextSelectionChanged: {
        auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
        line = QStringLiteral("selection %1 %2")
                   .arg(selection->selectionStart())
                   .arg(selection->selectionEnd());
        break;
    }
    default:
        return;
    }
    g_heard->push_back(line);
}

// Listens to the box's events, and leaves the handler and the state found as they were.
class Listening {
public:
    // The offscreen platform has no accessibility bridge: active, the box is told to speak as
    // if one listened.
    explicit Listening(bool active) {
        // The vector is in place before the handler is, so that the first event already has
        // somewhere to go. Only one Listening may live at a time, because the end of any one sets
        // g_heard to null.
        g_heard = &heard;
        // Qt holds a single handler and hands back the one it replaces, which has to be kept for
        // the destructor.
        m_old = QAccessible::installUpdateHandler(Hear);
        LineTextEdit::setAccessibleEventsAlways(active);
    }
    ~Listening() {
        LineTextEdit::setAccessibleEventsAlways(false);
        // The handler goes before the pointer is cleared, the reverse of the constructor.
        QAccessible::installUpdateHandler(m_old);
        g_heard = nullptr;
    }
    std::vector<QString> heard;

private:
    QAccessible::UpdateHandler m_old = nullptr;
};

TEST(LineTextEditAccessibleTest, IsAnEditableMultiLineTextWithItsNameAndValue) {
    Accessible a(QStringLiteral("https://a.example/\nhttps://b.example/\n"));
    ASSERT_NE(a.object, nullptr);
    ASSERT_NE(a.text_, nullptr);
    ASSERT_NE(a.editable, nullptr);
    EXPECT_EQ(a.object->role(), QAccessible::EditableText);
    const QAccessible::State state = a.object->state();
    EXPECT_TRUE(state.multiLine);
    EXPECT_TRUE(state.editable);
    EXPECT_TRUE(state.focusable);
    EXPECT_TRUE(state.selectableText);
    EXPECT_FALSE(state.readOnly);
    EXPECT_EQ(a.object->text(QAccessible::Name), QStringLiteral("Start URLs"));
    EXPECT_EQ(a.object->text(QAccessible::Value), a.box.toPlainText());
    // Each address has 18 characters and a line feed after it: 2 * 19 = 38.
    EXPECT_EQ(a.text_->characterCount(), 38);
    EXPECT_EQ(a.text_->text(0, 38), a.box.toPlainText());
    // The end is exclusive: 10 to 17 is "example/", 18 the line feed and 19 to 23 "https".
    EXPECT_EQ(a.text_->text(10, 24), QStringLiteral("example/\nhttps"));
    // An end beyond the text is cut to 38, which leaves the one character at 37.
    EXPECT_EQ(a.text_->text(37, 99), QStringLiteral("\n"));
}

TEST(LineTextEditAccessibleTest, OffsetsMapToLinesAndColumnsBothWays) {
    // Lines "ab", "", "cd", "": line ends, an empty line and the empty last line.
    Accessible a(QStringLiteral("ab\n\ncd\n"));
    ASSERT_NE(a.text_, nullptr);
    struct Case {
        int offset;
        Position at;
        int back; // the offset the place gives back (an offset beyond the text is clamped)
    };
    // The characters sit at a 0, b 1, line feeds 2 and 3, c 4, d 5, line feed 6, and the text ends
    // at 7. The place before a line feed belongs to the line it ends, so 2 is {0, 2} and 3 is
    // already {1, 0}.
    const Case cases[] = {
        {0, {0, 0}, 0}, {2, {0, 2}, 2}, {3, {1, 0}, 3},  {4, {2, 0}, 4},
        {6, {2, 2}, 6}, {7, {3, 0}, 7}, {99, {3, 0}, 7}, {-3, {0, 0}, 0},
    };
    // Each case is checked through the interface and through the box's own two conversions, so the
    // three cannot drift apart.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        a.text_->setCursorPosition(c.offset);
        EXPECT_EQ(a.box.cursorPosition(), c.at);
        EXPECT_FALSE(a.box.hasSelection());
        EXPECT_EQ(a.text_->cursorPosition(), c.back);
        EXPECT_EQ(a.box.offsetOf(c.at), c.back);
        EXPECT_EQ(a.box.positionAtOffset(c.offset), c.at);
    }
    // And the box's own moves read back in offsets.
    a.box.setSelection({2, 1}, {0, 1});
    // The anchor {2, 1} is offset 5 and the caret {0, 1} is offset 1. The caret is reported where
    // it is, but the selection comes back with the lower offset first, whichever end the caret is
    // on.
    EXPECT_EQ(a.text_->cursorPosition(), 1);
    ASSERT_EQ(a.text_->selectionCount(), 1);
    int start = -1;
    int end = -1;
    a.text_->selection(0, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 5);
}

TEST(LineTextEditAccessibleTest, SelectionsSetThroughTheInterfaceAreTheBoxs) {
    Accessible a(QStringLiteral("one\ntwo\nthree"));
    ASSERT_NE(a.text_, nullptr);
    // The lines start at 0, 4 and 8, so 2 is the "e" of "one" and 9 lies one character into
    // "three". The first offset becomes the anchor, the second the caret.
    a.text_->setSelection(0, 2, 9);
    EXPECT_EQ(a.box.anchorPosition(), (Position{0, 2}));
    EXPECT_EQ(a.box.cursorPosition(), (Position{2, 1}));
    EXPECT_EQ(a.box.selectedText(), QStringLiteral("e\ntwo\nt"));
    a.text_->removeSelection(0);
    EXPECT_FALSE(a.box.hasSelection());
    EXPECT_EQ(a.text_->selectionCount(), 0);
    // A start greater than the end is not swapped: the anchor goes to 8 and the caret to 4, so the
    // selection runs backwards.
    a.text_->addSelection(8, 4);
    EXPECT_EQ(a.box.selectedText(), QStringLiteral("two\n"));
    EXPECT_EQ(a.text_->cursorPosition(), 4);
}

TEST(LineTextEditAccessibleTest, EditsGoThroughTheBoxAndUndoOneByOne) {
    Accessible a(QStringLiteral("alpha\nbeta"));
    ASSERT_NE(a.editable, nullptr);
    QSignalSpy changed(&a.box, &LineTextEdit::textChanged);
    a.editable->insertText(6, QStringLiteral("new\n"));
    EXPECT_EQ(a.box.toPlainText(), QStringLiteral("alpha\nnew\nbeta"));
    // Offsets refer to the text as the previous edit left it: 2 to 7 of "alpha\nnew\nbeta" is
    // "pha\nn", and what remains joins to "alew".
    a.editable->deleteText(2, 7);
    EXPECT_EQ(a.box.toPlainText(), QStringLiteral("alew\nbeta"));
    a.editable->replaceText(5, 9, QStringLiteral("gamma"));
    EXPECT_EQ(a.box.toPlainText(), QStringLiteral("alew\ngamma"));
    // A replacement counts as one change, not as a removal and an insertion; the undo steps below
    // rely on the same.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(a.text_->characterCount(), 10);
    a.box.undo();
    EXPECT_EQ(a.box.toPlainText(), QStringLiteral("alew\nbeta"));
    a.box.undo();
    EXPECT_EQ(a.box.toPlainText(), QStringLiteral("alpha\nnew\nbeta"));
    a.box.undo();
    EXPECT_EQ(a.box.toPlainText(), QStringLiteral("alpha\nbeta"));
    EXPECT_FALSE(a.box.isUndoAvailable());
}

TEST(LineTextEditAccessibleTest, ReadsByLineWordAndCharacter) {
    Accessible a(QStringLiteral("ab cd\n\nef"));
    ASSERT_NE(a.text_, nullptr);
    enum Which { At, Before, After };
    // An empty text with -1 for both ends stands for "there is no such piece", as before the first
    // line, after the last, or at an offset beyond the end.
    struct Case {
        Which which;
        QAccessible::TextBoundaryType type;
        int offset;
        QString text;
        int start;
        int end;
    };
    const QAccessible::TextBoundaryType line = QAccessible::LineBoundary;
    // The characters sit at "ab" 0, space 2, "cd" 3, line feeds 5 and 6, "ef" 7, and the text ends
    // at 9. A line includes its line feed, and the space between two words is a piece of its own,
    // which is why the one after "ab" is 2 to 3.
    const Case cases[] = {
        {At, line, 0, QStringLiteral("ab cd\n"), 0, 6},
        {At, line, 5, QStringLiteral("ab cd\n"), 0, 6}, // on the line feed
        {At, line, 6, QStringLiteral("\n"), 6, 7},      // the empty line
        {At, line, 9, QStringLiteral("ef"), 7, 9},      // the end of the text
        {Before, line, 0, QString(), -1, -1},
        {Before, line, 8, QStringLiteral("\n"), 6, 7},
        {After, line, 2, QStringLiteral("\n"), 6, 7},
        {After, line, 6, QStringLiteral("ef"), 7, 9},
        {After, line, 8, QString(), -1, -1},
        {At, QAccessible::WordBoundary, 4, QStringLiteral("cd"), 3, 5},
        {After, QAccessible::WordBoundary, 0, QStringLiteral(" "), 2, 3},
        {At, QAccessible::CharBoundary, 5, QStringLiteral("\n"), 5, 6},
        {Before, QAccessible::CharBoundary, 7, QStringLiteral("\n"), 6, 7},
        {At, QAccessible::NoBoundary, 3, QStringLiteral("ab cd\n\nef"), 0, 9},
        {At, line, 10, QString(), -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.which) << " " << int(c.type) << " " << c.offset);
        // Neither value is ever expected, so a call that leaves its results unset fails even where
        // -1 is the answer.
        int start = -2;
        int end = -2;
        const QString text = c.which == At ? a.text_->textAtOffset(c.offset, c.type, &start, &end)
                             : c.which == Before
                                 ? a.text_->textBeforeOffset(c.offset, c.type, &start, &end)
                                 : a.text_->textAfterOffset(c.offset, c.type, &start, &end);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

TEST(LineTextEditAccessibleTest, CharacterPlacesAreWhereTheBoxDrawsThem) {
    Accessible a(QStringLiteral("abc\nde\n\nlonger line"));
    ASSERT_NE(a.text_, nullptr);
    // Rectangles are in screen coordinates, so the box has to be on the screen before they are
    // asked for.
    a.box.show();
    // Offset 3 is a line feed and 7 the empty line: nothing is drawn there, yet both need a valid
    // rectangle that leads back to the same offset.
    for (int offset : {0, 2, 3, 5, 7, 8, 12}) {
        SCOPED_TRACE(offset);
        const QRect rect = a.text_->characterRect(offset);
        ASSERT_TRUE(rect.isValid());
        // Left of the middle of a character is the place before it.
        const QPoint inside(rect.left() + rect.width() / 4, rect.center().y());
        EXPECT_EQ(a.text_->offsetAtPoint(inside), offset);
    }
    EXPECT_LT(a.text_->characterRect(0).top(), a.text_->characterRect(4).top());
    // A point outside the viewport gives no offset, not the nearest one.
    EXPECT_EQ(a.text_->offsetAtPoint(a.box.viewport()->mapToGlobal(QPoint(-50, -50))), -1);

    // Scrolling a far line into view.
    std::vector<QString> lines(500, QStringLiteral("x"));
    a.box.setLines(lines);
    a.text_->scrollToSubstring(800, 801); // line 400
    const int first = a.box.verticalScrollBar()->value();
    EXPECT_LE(first, 400);
    EXPECT_GT(first + 5, 400 - a.box.viewport()->height());
    // Scrolling for the reader leaves the caret alone.
    EXPECT_EQ(a.box.cursorPosition(), (Position{0, 0}));
}

TEST(LineTextEditAccessibleTest, TellsEditsAndMovesWhileListenedTo) {
    Accessible a(QStringLiteral("ab\ncd"));
    ASSERT_NE(a.text_, nullptr);
    {
        Listening listening(true);
        // The anchor is offset 1 and the caret offset 4, which gives the first two events.
        a.box.setSelection({0, 1}, {1, 1});
        a.box.insertPlainText(QStringLiteral("X"));
        a.box.undo();
        a.editable->insertText(0, QStringLiteral("Z"));
        // The caret was at 4 after the undo, and the "Z" put in before it moves it to 5. No caret
        // event is expected for that, since the insertion itself tells the reader of the shift.
        EXPECT_EQ(a.text_->cursorPosition(), 5);
        a.box.setPlainText(QStringLiteral("new"));
        const std::vector<QString> expected = {
            QStringLiteral("caret 4"),
            QStringLiteral("selection 1 4"),
            QStringLiteral("update 1 b\nc>X"),
            QStringLiteral("caret 2"),
            QStringLiteral("selection 0 0"),
            QStringLiteral("update 1 X>b\nc"),
            QStringLiteral("caret 4"),
            QStringLiteral("insert 0 Z"), // the caret stays on its text, one further on
            QStringLiteral("update 0 Zab\ncd>new"),
            QStringLiteral("caret 0"),
        };
        // The order counts as well: the change of text comes before the caret's new place, so a
        // reader knows the new text when it hears the offset.
        EXPECT_EQ(listening.heard, expected);
    }
    {
        Listening listening(false);
        // Were accessibility active for some other reason, the box would have a listener after all
        // and the silence below would prove nothing.
        ASSERT_FALSE(QAccessible::isActive());
        a.box.setSelection({0, 0}, {0, 2});
        a.box.insertPlainText(QStringLiteral("gone"));
        a.box.setPlainText(QStringLiteral("quiet"));
        EXPECT_TRUE(listening.heard.empty());
    }
}

} // namespace
