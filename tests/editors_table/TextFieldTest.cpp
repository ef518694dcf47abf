/*
 * Exercises the text field that edits table cells: editing, limits, undo, keys, mouse, focus and
 * painting. The fixture replaces the clipboard and the clock through the field's seams, so tests
 * set both as plain members. Input goes in through the field's own event handlers. Listener calls
 * are queued and appear in the observer's log after dispatch(), while text, caret and selection
 * can be read at once. Caret ticks are called by hand and also decide when a run of typing becomes
 * one undo step.
 */
#include "editors/table/EditorTextField.h"

#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"

#include <gtest/gtest.h>

namespace
{
// Raw juce::ModifierKeys bits. 8 is the command bit on macOS, kept apart from ctrl because the
// field treats them differently: cmd x cuts, while ctrl x with a character types it.
constexpr int shift = 1, ctrl = 2, alt = 4, cmd = 8;

struct FieldObserver : EditorTextFieldListener
{
    juce::StringArray log;
    void textEditorTextChanged(EditorTextField&) override { log.add("changed"); }
    void textEditorReturnKeyPressed(EditorTextField&) override { log.add("return"); }
    void textEditorEscapeKeyPressed(EditorTextField&) override { log.add("escape"); }
    void textEditorFocusLost(EditorTextField&) override { log.add("focusLost"); }
};

// Runs the message loop for 20 ms, long enough for queued listener calls to arrive.
void dispatch() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

// A field as the table display keeps it, with a fake clipboard and clock.
struct FieldFixture : ::testing::Test
{
    RecordingListener host;
    EditorTextField field{&host, {}};
    FieldObserver observer;
    juce::String clipboard;
    juce::uint32 clock = 1000;

    FieldFixture()
    {
        // The lambdas read the members when they are called, so a test can change the clipboard or
        // advance the clock between two steps.
        EditorTextField::Seams s;
        s.copyToClipboard = [this](const juce::String& t) { clipboard = t; };
        s.getFromClipboard = [this] { return clipboard; };
        s.now = [this] { return clock; };
        field.setSeams(s);
        field.setBounds(0, 0, 200, 20);
        // A hidden field refuses keys, so typing in the tests depends on this.
        field.setVisible(true);
        field.addListener(&observer);
    }

    bool key(int code, int mods = 0, juce::juce_wchar c = 0)
    {
        return field.keyPressed(juce::KeyPress(code, juce::ModifierKeys(mods), c));
    }
    // Sends one key press per character, so the text passes the length limit, the character filter
    // and undo grouping as real typing does.
    void type(const juce::String& s)
    {
        for (auto c : s)
            key(static_cast<int>(c), 0, c);
    }
    // The start becomes the anchor and the caret ends up at the end index.
    void select(int start, int end)
    {
        field.setCaretPosition(start);
        field.moveCursorTo(end, true);
    }
    juce::Range<int> sel() const { return field.getHighlightedRegion(); }
    // Field coordinates of a text index on the first line.
    juce::Point<float> pointOf(int index)
    {
        float x = 0, y = 0, h = 0;
        field.getCharPosition(index, x, y, h);
        const auto view = field.getViewport().getViewPosition();
        // Turns text coordinates into field ones by adding the 4 pixel indent and taking off the
        // scroll. y = 10 is the middle of the 20 pixel high field.
        return {x + 4.0f - static_cast<float>(view.x) + 0.5f, 10.0f};
    }
    juce::MouseEvent mouse(int index, int mods = 0, int clicks = 1)
    {
        return makeMouseEvent(&field, pointOf(index), pointOf(index), mods, false, clicks);
    }
};
} // namespace

// setText() makes one line feed of \r\n even in single-line mode, hence 3 characters. A
// single-line paste turns \r and \n into a space each, which gives two spaces; a multi-line paste
// keeps one break.
TEST_F(FieldFixture, LineBreaksFollowTheModelAndTheMode)
{
    field.setText("a\r\nb", false);
    EXPECT_EQ(field.getTotalNumChars(), 3);
    EXPECT_EQ(field.getText(), "a\nb");

    field.setText({}, false);
    clipboard = "a\r\nb";
    field.paste();
    EXPECT_EQ(field.getText(), "a  b");

    field.setMultiLine(true, false);
    field.setText({}, false);
    field.paste();
    EXPECT_EQ(field.getText(), "a\nb");
    EXPECT_EQ(field.getCaretPosition(), 3);
}

// The split cuts the text into "hel" and "lo world". Reading 2 to 8, typing at 3 and removing 0 to
// 4 all touch that seam and must act as if the text were one piece. A reversed range or an index
// past the end changes nothing.
TEST_F(FieldFixture, SectionsSplitAndJoinBackIntoOneText)
{
    field.setText("hello world", false);
    field.splitSection(0, 3);
    EXPECT_EQ(field.getText(), "hello world");
    EXPECT_EQ(field.getTextSubstring(2, 8), "llo wo");
    field.setCaretPosition(3);
    type("X");
    EXPECT_EQ(field.getText(), "helXlo world");
    field.remove(0, 4, nullptr, 0);
    EXPECT_EQ(field.getText(), "lo world");
    field.remove(5, 2, nullptr, 0); // reversed: nothing
    field.insert("zz", 99, field.getFont(), juce::Colours::red, nullptr, 0); // beyond the end
    EXPECT_EQ(field.getText(), "lo world");
}

TEST_F(FieldFixture, MaxLengthCountsTheTextAfterRemovingTheSelection)
{
    field.setInputRestrictions(3, {});
    field.setText("abc", false);
    type("d");
    EXPECT_EQ(field.getText(), "abc");
    dispatch();
    // setText() was quiet, so this comes from the refused d: the key press reports a change even
    // when the limit lets nothing in.
    EXPECT_TRUE(observer.log.contains("changed"));

    select(1, 2);
    type("x");
    EXPECT_EQ(field.getText(), "axc");
    EXPECT_EQ(field.getCaretPosition(), 2);

    // A paste over a selection may only fill what the selection freed.
    select(1, 2);
    clipboard = "XYZ";
    // Two characters stay beside the selection, so 3 - 2 = 1 fits and only the X of XYZ goes in.
    field.paste();
    EXPECT_EQ(field.getText(), "aXc");
}

TEST_F(FieldFixture, AllowedCharactersFilterTypedTextButNotSetText)
{
    // A limit of 0 means no limit on the length, as the three characters that get through show.
    field.setInputRestrictions(0, "0123456789.");
    clipboard = "1a2.b";
    field.paste();
    EXPECT_EQ(field.getText(), "12.");
    field.setText("free text", false);
    EXPECT_EQ(field.getText(), "free text");
}

// The log stays empty until the loop runs, then keeps the order in which the events were raised.
// The second argument of setText() decides whether it reports.
TEST_F(FieldFixture, NotificationsArriveThroughTheMessageQueue)
{
    field.setText("abc", true);
    type("d");
    key(juce::KeyPress::returnKey);
    EXPECT_TRUE(observer.log.isEmpty());
    dispatch();
    EXPECT_EQ(observer.log.joinIntoString(","), "changed,changed,return");

    observer.log.clear();
    field.setText("quiet", false);
    dispatch();
    EXPECT_TRUE(observer.log.isEmpty());
}

// Typing starts at 1000. The tick at 1050 leaves the burst open and the one at 1350 closes it, so
// abc is one step and d the next. Two undos therefore give abc and then an empty text, and a redo
// brings abc back whole.
TEST_F(FieldFixture, UndoGroupsABurstOfTypingUntilAQuietTick)
{
    type("abc");
    clock += 50;
    field.timerCallbackInt(); // within 200 ms: same step
    clock += 300;
    field.timerCallbackInt(); // closes the burst
    type("d");
    clock += 300;
    field.timerCallbackInt();

    EXPECT_TRUE(key('z', cmd));
    EXPECT_EQ(field.getText(), "abc");
    EXPECT_TRUE(key('z', cmd));
    EXPECT_EQ(field.getText(), "");
    EXPECT_TRUE(key('y', cmd));
    EXPECT_EQ(field.getText(), "abc");

    // Undoing a deletion puts the text and the caret back.
    field.setText("hello", false);
    select(1, 4);
    key(juce::KeyPress::backspaceKey);
    EXPECT_EQ(field.getText(), "ho");
    key('z', cmd);
    EXPECT_EQ(field.getText(), "hello");
    // The typed abc could still be undone before setText(), so this also shows that setText()
    // drops the older steps and adds none of its own.
    EXPECT_FALSE(field.getUndoManager().canUndo());
}

TEST_F(FieldFixture, KeyTable)
{
    struct Case
    {
        const char* name;
        const char* text;
        int selStart, selEnd; // selection before; caret at selEnd
        int code, mods;
        juce::juce_wchar ch;
        bool used;
        const char* textAfter;
        int caretAfter, selStartAfter, selEndAfter;
    };
    // Text and selection are set anew for each row, so rows may be added or moved freely. The used
    // flag is what keyPressed() returns: backspace at 0 and delete at the end change nothing but
    // still count as used. Ctrl backspace at 7 removes back to the word start at 4. Cmd a leaves
    // the caret at 0, not at the end.
    const Case cases[] = {
        {"left", "abc def", 3, 3, juce::KeyPress::leftKey, 0, 0, true, "abc def", 2, 2, 2},
        {"ctrl left", "abc def", 7, 7, juce::KeyPress::leftKey, ctrl, 0, true, "abc def", 4, 4, 4},
        {"alt right", "abc def", 0, 0, juce::KeyPress::rightKey, alt, 0, true, "abc def", 4, 4, 4},
        {"shift right", "abc", 1, 1, juce::KeyPress::rightKey, shift, 0, true, "abc", 2, 1, 2},
        {"home", "abc", 2, 2, juce::KeyPress::homeKey, 0, 0, true, "abc", 0, 0, 0},
        {"shift end", "abc", 1, 1, juce::KeyPress::endKey, shift, 0, true, "abc", 3, 1, 3},
        {"backspace at 0", "abc", 0, 0, juce::KeyPress::backspaceKey, 0, 0, true, "abc", 0, 0, 0},
        {"backspace", "abc", 2, 2, juce::KeyPress::backspaceKey, 0, 0, true, "ac", 1, 1, 1},
        {"ctrl backspace", "abc def", 7, 7, juce::KeyPress::backspaceKey, ctrl, 0, true, "abc ",
         4, 4, 4},
        {"delete", "abc", 1, 1, juce::KeyPress::deleteKey, 0, 0, true, "ac", 1, 1, 1},
        {"delete at end", "abc", 3, 3, juce::KeyPress::deleteKey, 0, 0, true, "abc", 3, 3, 3},
        {"cmd a", "abc", 1, 1, 'a', cmd, 0, true, "abc", 0, 0, 3},
        {"cmd x", "abcd", 1, 3, 'x', cmd, 0, true, "ad", 1, 1, 1},
        {"ctrl x is text", "abcd", 1, 3, 'x', ctrl, 'x', true, "axd", 2, 2, 2},
        {"shift return unused", "abc", 1, 1, juce::KeyPress::returnKey, shift, '\r', false, "abc",
         1, 1, 1},
        {"cmd return unused", "abc", 1, 1, juce::KeyPress::returnKey, cmd, '\r', false, "abc", 1,
         1, 1},
        {"escape drops selection", "abc", 0, 2, juce::KeyPress::escapeKey, shift, 0, true, "abc",
         2, 2, 2},
        {"page down single-line", "abc", 1, 1, juce::KeyPress::pageDownKey, 0, 0, false, "abc",
         1, 1, 1},
        {"control character", "abc", 1, 1, 'b', 0, 2, false, "abc", 1, 1, 1},
        {"tab not a character", "abc", 1, 1, juce::KeyPress::tabKey, 0, '\t', false, "abc", 1,
         1, 1},
        {"typed over selection", "abcd", 1, 3, 'Q', shift, 'Q', true, "aQd", 2, 2, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        field.setText(c.text, false);
        select(c.selStart, c.selEnd);
        EXPECT_EQ(key(c.code, c.mods, c.ch), c.used);
        EXPECT_EQ(field.getText(), c.textAfter);
        EXPECT_EQ(field.getCaretPosition(), c.caretAfter);
        EXPECT_EQ(sel(), juce::Range<int>(c.selStartAfter, c.selEndAfter));
    }
}

TEST_F(FieldFixture, ClipboardKeys)
{
    field.setText("hello", false);
    select(1, 3);
    EXPECT_TRUE(key('c', cmd));
    EXPECT_EQ(clipboard, "el");
    // Emptied so that the next check can pass only through a second copy.
    clipboard.clear();
    EXPECT_TRUE(key(juce::KeyPress::insertKey, ctrl));
    EXPECT_EQ(clipboard, "el");

    field.setCaretPosition(5);
    EXPECT_TRUE(key(juce::KeyPress::insertKey, shift));
    EXPECT_EQ(field.getText(), "helloel");

    select(0, 2);
    EXPECT_TRUE(key(juce::KeyPress::deleteKey, shift));
    EXPECT_EQ(clipboard, "he");
    EXPECT_EQ(field.getText(), "lloel");

    // An empty selection leaves the clipboard alone.
    field.setCaretPosition(1);
    key('c', cmd);
    EXPECT_EQ(clipboard, "he");
}

TEST_F(FieldFixture, CommandAThenShiftRightMovesTheStart)
{
    field.setText("abcd", false);
    key('a', cmd);
    // Cmd a put the caret at 0 with the anchor at 4, so shift and right shrink the selection from
    // the left.
    key(juce::KeyPress::rightKey, shift);
    EXPECT_EQ(sel(), juce::Range<int>(1, 4));
    EXPECT_EQ(field.getCaretPosition(), 1);
}

// The anchor stays at 4 throughout. Moving the caret from 6 to 2 must drop the part 4 to 6 and
// make the caret the start, not stretch the old selection to 2 to 6.
TEST_F(FieldFixture, SelectionCrossingTheAnchorSwapsEnds)
{
    field.setText("abcdefgh", false);
    field.setCaretPosition(4);
    field.moveCursorTo(6, true);
    EXPECT_EQ(sel(), juce::Range<int>(4, 6));
    field.moveCursorTo(2, true);
    EXPECT_EQ(sel(), juce::Range<int>(2, 4));
    field.moveCursorTo(1, true);
    EXPECT_EQ(sel(), juce::Range<int>(1, 4));
}

TEST_F(FieldFixture, WordBreaks)
{
    field.setText("ab  cd,,ef gh", false);
    struct Case
    {
        int pos, before, after;
    };
    // Going forward, spaces before the word, the word and the spaces after it are passed: 0 gives
    // 4, and 2 gives 6. Going back, spaces are passed first, so 4 gives 0. The commas at 6 and 7
    // form a run of their own, which makes 6 give 8, and 8 give 6 backwards.
    const Case cases[] = {{0, 0, 4}, {2, 0, 6}, {4, 0, 6}, {6, 4, 8}, {8, 6, 11}, {13, 11, 13}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(field.findWordBreakBefore(c.pos), c.before);
        EXPECT_EQ(field.findWordBreakAfter(c.pos), c.after);
    }
}

// The click count picks the extent: 2 the word, without the space after it, 3 the line and 4 the
// whole text. With a single line the last two look alike.
TEST_F(FieldFixture, MultiClicksSelectWordLineOrAll)
{
    field.setText("abc def", false);
    field.mouseDoubleClick(mouse(1, 0, 2));
    EXPECT_EQ(sel(), juce::Range<int>(0, 3));
    EXPECT_EQ(field.getCaretPosition(), 0);

    field.mouseDoubleClick(mouse(5, 0, 3));
    EXPECT_EQ(sel(), juce::Range<int>(0, 7));

    field.mouseDoubleClick(mouse(1, 0, 4));
    EXPECT_EQ(sel(), juce::Range<int>(0, 7));
}

TEST_F(FieldFixture, MouseMovesTheCaretAndShiftExtends)
{
    field.setText("abcdef", false);
    field.mouseDown(mouse(2));
    field.mouseUp(mouse(2));
    EXPECT_EQ(field.getCaretPosition(), 2);
    field.mouseDown(mouse(5, shift));
    EXPECT_EQ(sel(), juce::Range<int>(2, 5));
    // The drag carries no shift, yet it extends from the anchor at 2.
    field.mouseDrag(mouse(4));
    EXPECT_EQ(sel(), juce::Range<int>(2, 4));
}

// Focus selects the whole text, and the click that brought the focus must not undo that. Its press
// and drag are therefore ignored until mouseUp(), after which a new press places the caret as
// usual.
TEST_F(FieldFixture, SelectAllOnFocusSurvivesTheFirstClick)
{
    field.setSelectAllWhenFocused(true);
    field.setText("abcdef", false);
    field.focusGained(juce::Component::focusChangedDirectly);
    EXPECT_EQ(sel(), juce::Range<int>(0, 6));
    EXPECT_EQ(field.getCaretPosition(), 6);
    EXPECT_TRUE(field.isCaretTimerRunning());

    field.mouseDown(mouse(2));
    field.mouseDrag(mouse(3));
    EXPECT_EQ(sel(), juce::Range<int>(0, 6));
    field.mouseUp(mouse(2));
    EXPECT_EQ(sel(), juce::Range<int>(0, 6));
    EXPECT_TRUE(field.getWasFocused());

    field.mouseDown(mouse(2));
    EXPECT_EQ(field.getCaretPosition(), 2);
    EXPECT_TRUE(sel().isEmpty());

    field.focusLost(juce::Component::focusChangedDirectly);
    EXPECT_FALSE(field.getWasFocused());
    EXPECT_FALSE(field.isCaretTimerRunning());
    EXPECT_FALSE(field.isCaretFlashOn());
    // Gives a queued focus message time to arrive, since the log would be empty without this in
    // either case.
    dispatch();
    EXPECT_FALSE(observer.log.contains("focusLost"));
}

TEST_F(FieldFixture, CaretBlinksAndAsksTheHostToRedraw)
{
    field.focusGained(juce::Component::focusChangedDirectly);
    // The caret is not a child component, so its blinking shows through the redraw asked of the
    // host, one request per tick.
    EXPECT_EQ(field.getTextHolder().getNumChildComponents(), 0);
    EXPECT_TRUE(field.isCaretFlashOn());
    field.timerCallbackInt();
    EXPECT_FALSE(field.isCaretFlashOn());
    EXPECT_EQ(host.count("doAction refresh"), 1);
    field.timerCallbackInt();
    EXPECT_TRUE(field.isCaretFlashOn());
    EXPECT_TRUE(field.getWasFocused());
    EXPECT_EQ(host.count("doAction refresh"), 2);

    // Without a host the field blinks quietly.
    EditorTextField alone(nullptr, {});
    alone.timerCallbackInt();
    EXPECT_FALSE(alone.isCaretFlashOn());
}

TEST_F(FieldFixture, MouseEnterAndExitReportTheCursor)
{
    field.mouseEnter(mouse(0));
    field.mouseExit(mouse(0));
    EXPECT_EQ(host.count("cursorChanged"), 2);
}

TEST_F(FieldFixture, HiddenFieldIgnoresKeys)
{
    field.setVisible(false);
    EXPECT_FALSE(key('a', 0, 'a'));
    EXPECT_EQ(field.getText(), "");
}

TEST_F(FieldFixture, ReturnStartsALineOnlyWhenAsked)
{
    field.setMultiLine(true, true);
    field.setReturnKeyStartsNewLine(true);
    type("ab");
    key(juce::KeyPress::returnKey, 0, '\r');
    type("cd");
    EXPECT_EQ(field.getText(), "ab\ncd");
    float x = 0, y = 0, h = 0;
    // Index 4 is the d in "ab\ncd", on the second line, hence a y above 0. Up then takes the caret
    // from 5 to the first line, whose last position is 2.
    field.getCharPosition(4, x, y, h);
    EXPECT_GT(y, 0.0f);
    key(juce::KeyPress::upKey);
    EXPECT_LT(field.getCaretPosition(), 3);
}

namespace
{
int countPixels(const juce::Image& img, juce::Rectangle<int> area,
                const std::function<bool(juce::Colour)>& pred)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pred(img.getPixelAt(x, y)))
                ++n;
    return n;
}

juce::Image render(juce::Component& c)
{
    // A scale of 1 keeps image pixels equal to field coordinates, which the areas in the tests
    // rely on.
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}
} // namespace

TEST_F(FieldFixture, PaintsTextSelectionCaretAndOutline)
{
    field.setSize(91, 20);
    field.setColour(EditorTextField::highlightColourId, juce::Colours::blue);
    field.setText("WWW", false);
    field.setCaretPosition(0);
    field.moveCursorTo(1, true);
    field.setCaretVisible(false);
    const auto img = render(field);
    const auto inner = juce::Rectangle<int>(5, 4, 60, 12);
    const auto isBlue = [](juce::Colour c) { return c.getBlue() > 200 && c.getRed() < 80; };
    // Looks at brightness alone, so a transparent pixel would count as dark too; areas must lie
    // where the field paints its background.
    const auto isDark = [](juce::Colour c) { return c.getBrightness() < 0.3f; };
    EXPECT_GT(countPixels(img, inner, isBlue), 20);
    EXPECT_GT(countPixels(img, inner, isDark), 10);
    // Outline colour at the very edge.
    const auto edge = img.getPixelAt(45, 1);
    EXPECT_GT(edge.getBlue(), edge.getRed());
    // Nothing drawn past the text.
    EXPECT_EQ(countPixels(img, {70, 5, 15, 10}, isDark), 0);

    // The caret, when on, is a dark bar at the caret position.
    field.setCaretPosition(3);
    float cx = 0, cy = 0, ch = 0;
    field.getCharPosition(3, cx, cy, ch);
    // 1 and 4 are the border and the indent to the left of the text; the scroll is taken off.
    const int caretX = 1 + 4 + static_cast<int>(cx) - field.getViewport().getViewPositionX();
    const auto withoutCaret = render(field);
    field.setCaretVisible(true);
    const auto withCaret = render(field);
    // Comparing with the picture without a caret cancels the dark pixels of the text itself.
    EXPECT_GE(countPixels(withCaret, {caretX, 5, 3, 10}, isDark),
              countPixels(withoutCaret, {caretX, 5, 3, 10}, isDark) + 8);
}

TEST_F(FieldFixture, EmptyHintAtTheIndentsCentredVertically)
{
    field.setSize(91, 20);
    field.setCaretVisible(false);
    field.setTextToShowWhenEmpty("Hint", juce::Colours::red);
    // Red is used for the hint alone, so a count of red pixels tells it from typed text.
    const auto isRed = [](juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 100; };
    auto img = render(field);
    EXPECT_GT(countPixels(img, {4, 3, 30, 15}, isRed), 5);
    EXPECT_EQ(countPixels(img, {0, 0, 4, 20}, isRed), 0);
    field.setText("x", false);
    img = render(field);
    EXPECT_EQ(countPixels(img, {4, 3, 80, 15}, isRed), 0);
}

TEST_F(FieldFixture, LongTextScrollsToKeepTheCaretVisible)
{
    field.setSize(91, 20);
    juce::String longText;
    for (int i = 0; i < 50; ++i)
        longText << "word ";
    // setText() leaves the caret behind the last of the 250 characters, which is what scrolls the
    // view to the right.
    field.setText(longText, false);
    EXPECT_EQ(field.getCaretPosition(), longText.length());
    EXPECT_GT(field.getViewport().getViewPositionX(), 0);
    field.setCaretPosition(0);
    EXPECT_EQ(field.getViewport().getViewPositionX(), 0);
    EXPECT_GT(field.getTextWidth(), 91);
}
