/*
 * Tests the state and mouse editing of a matrix view: starting values, colour modes, the mapping
 * from value to colour, configuration text, depth range, and what a press or drag writes into the
 * cells. Each test sizes the shared fake matrix and builds an editor over it with make(), then
 * calls the editor directly or sends press, drag and release through the edit tool. Matrix,
 * container and listener outlive the editor, so tests that build one editor per case clear the
 * leftovers in between.
 */
#include "PixelsFixture.h"

#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/plots/PlotEditors.h"

#include <cmath>

namespace
{
using Pixels = PixelsFixture;

TEST_F(Pixels, RegistersAndStartsFromTheData)
{
    registerPlotEditors();
    EXPECT_NE(EditorFactoryTable::find("pixels"), nullptr);

    // Set before make(), because the depth is taken from the data while the editor is built; with
    // autobounds off, a later change would not reach it.
    data.minValue = -2.0;
    data.maxValue = 7.0;
    PixelsEditor& e = make(4, 3, 30, 40);
    EXPECT_EQ(e.getViewName(), "pixels");
    EXPECT_EQ(e.getInterfaceName(), "pixels");
    EXPECT_EQ(e.getInterface(), fakePixelsRecord());
    // 3 columns: domain 0 .. 3; 4 rows: values 0 .. 4.
    EXPECT_EQ(e.getDomainStart(), 0.0);
    EXPECT_EQ(e.getDomainLength(), 3.0);
    EXPECT_EQ(e.getViewMin(), 0.0);
    EXPECT_EQ(e.getViewMax(), 4.0);
    EXPECT_EQ(e.depthMin(), -2.0);
    EXPECT_EQ(e.depthMax(), 7.0);
    EXPECT_TRUE(e.depthFollowsData());
    EXPECT_EQ(e.getColorModeIndex(), 0);
    EXPECT_EQ(e.getOpacityValue(), container.getOpacity());
    EXPECT_EQ(e.getSelection().size(), 0);
    EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>());
    expectCleanRecordUse(data);
}

// The modes are 0 rainbow, 1 gradient and 2 two colours. Each can be chosen by two words, but
// getColorMode() answers with one fixed word per mode. An unknown word or an empty list keeps the
// current mode, and of two words the first counts.
TEST_F(Pixels, ColourModeWords)
{
    struct Case
    {
        juce::StringArray words;
        int startMode, mode;
        const char* word;
    };
    const Case cases[] = {
        {juce::StringArray("all_colors"), 2, 0, "rainbow"},
        {juce::StringArray("rainbow"), 1, 0, "rainbow"},
        {juce::StringArray("fore_color"), 0, 1, "fgcolor"},
        {juce::StringArray("fgcolor"), 0, 1, "fgcolor"},
        {juce::StringArray("binary_colors"), 0, 2, "binary"},
        {juce::StringArray("binary"), 1, 2, "binary"},
        {juce::StringArray("purple"), 1, 1, "fgcolor"},
        {juce::StringArray(), 2, 2, "binary"},
        {juce::StringArray("fgcolor", "binary"), 0, 1, "fgcolor"},
    };
    PixelsEditor& e = make(1, 1, 10, 10);
    const char* start[] = {"rainbow", "fgcolor", "binary"};
    for (const Case& c : cases)
    {
        // The start differs from the expected mode where a change is due, so a call that did
        // nothing would fail. Where the mode is kept it starts at 1 or 2, which exposes a fall
        // back to 0.
        e.setColorMode(juce::StringArray(start[c.startMode]));
        e.setColorMode(c.words);
        EXPECT_EQ(e.getColorModeIndex(), c.mode) << c.words.joinIntoString(" ");
        EXPECT_EQ(e.getColorMode(), juce::StringArray(c.word)) << c.words.joinIntoString(" ");
    }
    e.setConfigByString("colormode binary_colors");
    EXPECT_EQ(e.getColorModeIndex(), 2);
}

TEST_F(Pixels, ValueColours)
{
    struct Case
    {
        const char* mode;
        double min, max;
        float value;
        juce::Colour expected;
    };
    const juce::Colour fg = juce::Colours::white, bg = juce::Colours::black;
    // The rainbow hue falls linearly from 0.78 at the minimum to 0 at the maximum, so 0.5 within 0
    // .. 1 gives 0.39. With two colours only a value above the threshold gets the foreground: for
    // 2 .. 10 the value 4.0 itself stays background, and for 3 .. 3 the threshold is 0, which 0.5
    // exceeds. The gradient from black to white gives 0.5 * 255 = 127.5, cut to 127.
    const Case cases[] = {
        // rainbow: the maximum red, the minimum at hue 0.78, alpha 0.9
        {"rainbow", 0.0, 1.0, 1.0f, juce::Colour(0.0f, 1.0f, 1.0f, 0.9f)},
        {"rainbow", 0.0, 1.0, 0.0f, juce::Colour(0.78f, 1.0f, 1.0f, 0.9f)},
        {"rainbow", 0.0, 1.0, 0.5f, juce::Colour(0.39f, 1.0f, 1.0f, 0.9f)},
        // two colours: the threshold is half the range (4), not the midpoint (6)
        {"binary", 2.0, 10.0, 4.5f, fg},
        {"binary", 2.0, 10.0, 4.0f, bg},
        // gradient: truncated, clamped per channel
        {"fgcolor", 0.0, 1.0, 0.5f, juce::Colour::greyLevel(127.0f / 255.0f)},
        {"fgcolor", 0.0, 1.0, 2.0f, fg},
        {"fgcolor", 0.0, 1.0, -1.0f, bg},
        {"fgcolor", 0.0, 1.0, std::nanf(""), bg},
        // zero depth range: the minimum's colour, whatever the value
        {"rainbow", 3.0, 3.0, 3.0f, juce::Colour(0.78f, 1.0f, 1.0f, 0.9f)},
        {"rainbow", 3.0, 3.0, 100.0f, juce::Colour(0.78f, 1.0f, 1.0f, 0.9f)},
        {"fgcolor", 3.0, 3.0, 100.0f, bg},
        {"fgcolor", 3.0, 3.0, -5.0f, bg},
        {"binary", 3.0, 3.0, 0.5f, fg},
    };
    PixelsEditor& e = make(1, 1, 10, 10);
    e.setBackgroundColor(bg);
    e.setForegroundColor(fg);
    for (const Case& c : cases)
    {
        e.setColorMode(juce::StringArray(c.mode));
        e.setDepth({c.min, c.max});
        EXPECT_EQ(e.pixels_valuecolor(c.value).getARGB(), c.expected.getARGB())
            << c.mode << " " << c.min << ".." << c.max << " at " << c.value;
    }
    // The gradient keeps the foreground's alpha.
    e.setColorMode(juce::StringArray("fgcolor"));
    e.setDepth({0.0, 1.0});
    // The background stays opaque, so an alpha blended halfway between the two colours would come
    // out higher than the foreground's own and fail.
    e.setForegroundColor(juce::Colours::white.withAlpha(0.5f));
    EXPECT_EQ(e.pixels_valuecolor(0.5f).getAlpha(),
              juce::Colours::white.withAlpha(0.5f).getAlpha());
}

TEST_F(Pixels, ConfigurationTextCarriesModeAndExplicitDepth)
{
    PixelsEditor& e = make(2, 2, 10, 10);
    const juce::String basic = "interface pixels, " + e.getBasicConfigAsString();
    EXPECT_EQ(e.getConfigAsString(), basic);

    e.setColorMode(juce::StringArray("fore_color"));
    EXPECT_EQ(e.getConfigAsString(), basic + ", colormode fgcolor");
    e.setDepth({0.0, 5.0});
    EXPECT_FALSE(e.depthFollowsData());
    EXPECT_EQ(e.getConfigAsString(),
              basic + ", colormode fgcolor, depth " + juce::String(0.0) + " " + juce::String(5.0));
    // A single number is not a range: the depth becomes 0 .. 0 instead of keeping 5 as its
    // maximum. It still counts as explicit, so the text carries it.
    e.setDepth({2.5});
    EXPECT_EQ(e.depthMin(), 0.0);
    EXPECT_EQ(e.depthMax(), 0.0);
    EXPECT_TRUE(
        e.getConfigAsString().endsWith(", depth " + juce::String(0.0) + " " + juce::String(0.0)));

    // Read back by a second view.
    e.setDepth({-1.5, 8.0});
    e.setColorMode(juce::StringArray("binary"));
    const juce::String text = e.getConfigAsString();
    // Built directly, because make() would destroy the first editor. Both share data and
    // container, so the text has to carry mode and depth across.
    PixelsEditor other(&data, nullptr, fakePixelsRecord(), &container, &listener);
    other.setConfigByString(text);
    EXPECT_EQ(other.getColorModeIndex(), 2);
    EXPECT_EQ(other.depthMin(), -1.5);
    EXPECT_EQ(other.depthMax(), 8.0);
    EXPECT_EQ(other.getConfigAsString(), text);
}

TEST_F(Pixels, DepthFollowsTheDataUnderAutobounds)
{
    data.maxValue = 4.0;
    PixelsEditor& e = make(2, 2, 10, 10);
    data.maxValue = 9.0;
    e.objectChanged(DralTypes::change_type(5));
    EXPECT_EQ(e.depthMax(), 4.0); // autobounds off: kept
    e.setDepth({0.0, 2.0});
    // Switching autobounds on replaces the explicit maximum of 2 with the data's 9 at once,
    // without waiting for a change notice.
    e.setViewAutoBounds(DralTypes::autobounds_minmax);
    EXPECT_EQ(e.depthMax(), 9.0);
    EXPECT_FALSE(e.depthFollowsData()); // an explicit depth stays in the text
    data.maxValue = 12.0;
    e.objectChanged(DralTypes::change_type(5));
    EXPECT_EQ(e.depthMax(), 12.0);
    EXPECT_TRUE(e.isBackgroundImageDirty());
    expectCleanRecordUse(data);
}

// ---- editing through the edit tool

TEST_F(Pixels, DragStepFollowsTheDepthRange)
{
    // One pixel of drag is worth the largest power of ten not above the range, divided by 100: a
    // range of 50 counts as 10 and gives 0.1. Shift makes the step ten times larger. The ranges
    // 9.99 and 10.0 sit on either side of a jump.
    struct Case
    {
        double range;
        bool shift;
        double perPixel;
    };
    const Case cases[] = {
        {5.0, false, 0.01},  {50.0, false, 0.1}, {500.0, false, 1.0}, {5000.0, false, 10.0},
        {5.0, true, 0.1},    {50.0, true, 1.0},  {500.0, true, 10.0}, {5000.0, true, 100.0},
        {9.99, false, 0.01}, {10.0, false, 0.1},
    };
    // 3 columns by 4 rows, each cell 10 by 10 pixels.
    PixelsEditor& e = make(4, 3, 30, 40);
    for (const Case& c : cases)
    {
        e.setDepth({0.0, c.range});
        data.at(1, 1) = static_cast<float>(c.range / 2.0);
        const int mods = leftButton | (c.shift ? shiftKey : 0);
        // x 15 lies in column 1. y counts down while rows count up, so y 25 of 40 is row 1. Moving
        // up by one pixel then gives exactly one step.
        press(15, 25, mods);
        drag(15, 24, mods);
        release(15, 24);
        EXPECT_NEAR(static_cast<double>(data.at(1, 1)) - c.range / 2.0, c.perPixel,
                    c.perPixel * 1e-4)
            << c.range << (c.shift ? " shift" : "");
    }
    expectCleanRecordUse(data);
}

// Each drag comes in two moves, so the change has to add up over events and stop at the depth
// limits: within 0 .. 50, 49 plus 2 ends at 50 and 0.5 minus 1 ends at 0.
TEST_F(Pixels, DraggingUpOrRightRaisesTheValueWithinTheDepth)
{
    struct Case
    {
        bool vertical;
        float start;
        juce::Point<int> press, step1, step2;
        float expected;
    };
    const Case cases[] = {
        // horizontal: 20 pixels up at 0.1 per pixel
        {false, 10.0f, {15, 25}, {15, 15}, {15, 5}, 12.0f},
        {false, 49.0f, {15, 25}, {15, 15}, {15, 5}, 50.0f},
        {false, 10.0f, {15, 25}, {15, 30}, {15, 35}, 9.0f},
        {false, 0.5f, {15, 25}, {15, 30}, {15, 35}, 0.0f},
        // vertical: rows across, columns down; 20 pixels right
        {true, 10.0f, {15, 15}, {25, 15}, {35, 15}, 12.0f},
        {true, 10.0f, {15, 15}, {10, 15}, {5, 15}, 9.0f},
    };
    for (const Case& c : cases)
    {
        container.vertical = c.vertical;
        // Horizontal: 3 columns across 30, 4 rows up 40. Vertical: 4 rows across 40,
        // 3 columns down 30.
        PixelsEditor& e = c.vertical ? make(4, 3, 40, 30) : make(4, 3, 30, 40);
        e.setDepth({0.0, 50.0});
        data.at(1, 1) = c.start;
        listener.log.clear();
        press(c.press.x, c.press.y);
        EXPECT_TRUE(e.isMovingSelection());
        EXPECT_EQ(e.getDraggedColumn(), 1);
        EXPECT_EQ(e.getDraggedRow(), 1);
        drag(c.step1.x, c.step1.y);
        drag(c.step2.x, c.step2.y);
        EXPECT_NEAR(data.at(1, 1), c.expected, 1e-4) << c.vertical << " " << c.start;
        release(c.step2.x, c.step2.y);
        EXPECT_FALSE(e.isMovingSelection());
        EXPECT_EQ(e.getDraggedColumn(), -1);
        EXPECT_EQ(e.getDraggedRow(), -1);
        EXPECT_EQ(listener.count("doAction"), 2);
        EXPECT_LT(listener.log.indexOf("doAction unboundMouseDrag"),
                  listener.log.indexOf("doAction infiniteMouseDrag"));
        for (const auto& w : data.writes)
            EXPECT_TRUE(w.row == 1 && w.column == 1);
        data.writes.clear();
        // The list holds a plain pointer to this editor, which the next make() destroys, so the
        // entry has to go first.
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

// A value above half the depth range drops to the minimum, and one at or below it rises to the
// maximum. Within 0 .. 10 the limit is 5, so 5.5 becomes 0 while 5.0 itself becomes 10.
TEST_F(Pixels, PressInTwoColourModeTogglesTheCell)
{
    struct Case
    {
        float value, expected;
    };
    const Case cases[] = {{9.0f, 0.0f}, {5.0f, 10.0f}, {5.5f, 0.0f}, {0.0f, 10.0f}};
    PixelsEditor& e = make(4, 3, 30, 40);
    e.setColorMode(juce::StringArray("binary"));
    e.setDepth({0.0, 10.0});
    for (const Case& c : cases)
    {
        data.at(2, 0) = c.value;
        press(5, 15); // column 0, row 2
        release(5, 15);
        EXPECT_EQ(data.at(2, 0), c.expected) << c.value;
    }
    // The press toggles; a drag then changes the value continuously.
    data.at(2, 0) = 9.0f;
    press(5, 15);
    drag(5, 5);
    release(5, 5);
    // The press turns 9 into 0, then ten pixels up at 0.1 each give 1. Dragging on from 9 would
    // have ended at 10.
    EXPECT_NEAR(data.at(2, 0), 1.0, 1e-6);
    expectCleanRecordUse(data);
}

TEST_F(Pixels, PressBesideTheMatrixStartsNoDrag)
{
    struct Case
    {
        const char* where;
        bool vertical;
        int x, y;
    };
    // 3 columns by 4 rows shown in a domain of 5 columns: 10 pixels per cell.
    const Case cases[] = {
        {"left of column 0", false, -3, 25},
        {"below row 0", false, 15, 45},
        {"above the last row", false, 15, 0},
        {"right of the last column", false, 35, 25},
        {"vertical: left of row 0", true, -3, 15},
        {"vertical: above column 0", true, 15, -2},
        {"vertical: below the last column", true, 15, 35},
        {"vertical: right of the last row", true, 45, 15},
    };
    for (const Case& c : cases)
    {
        container.vertical = c.vertical;
        PixelsEditor& e = c.vertical ? make(4, 3, 50, 50) : make(4, 3, 50, 40);
        // make() fits the domain to the 3 columns; stretching it to 5 afterwards leaves blank
        // space inside the view. In vertical views setViewBounds does the same for the rows: 50
        // pixels over 0 .. 5 keep 10 per row.
        container.domainMax = 5.0;
        container.rangeMax = 5.0;
        if (c.vertical)
            e.setViewBounds(0.0, 5.0);
        // In this mode a press alone writes, so a press wrongly matched to a cell shows up in
        // data.writes even without a drag.
        e.setColorMode(juce::StringArray("binary"));
        e.setDepth({0.0, 1.0});
        listener.log.clear();
        // The case at y 0 sits right on an edge: it maps to value 4.0, one past the last row, 3.
        press(c.x, c.y);
        drag(c.x, c.y - 10);
        release(c.x, c.y - 10);
        EXPECT_FALSE(e.isMovingSelection()) << c.where;
        EXPECT_EQ(e.getDraggedColumn(), -1) << c.where;
        EXPECT_TRUE(data.writes.empty()) << c.where;
        EXPECT_EQ(listener.count("doAction"), 0) << c.where;
        EXPECT_EQ(data.badCells, 0) << c.where;
        // Nothing of the overlay either.
        paintView();
        EXPECT_EQ(data.badCells, 0) << c.where;
        container.views.clear();
    }
    expectCleanRecordUse(data);
}
} // namespace
