/*
 * Paints the matrix view into an image and reads single pixels back. In the tests of cell layout,
 * greyScale() makes the grey level equal to the stored value, so filling cells with row or column
 * numbers lets a pixel tell which cells it came from. The matrix picture is cached by the editor:
 * data, container bounds and colours are therefore set after make() but before the first paint.
 * Later tests cover the drag overlay, the ruler band and the reuse of the cached images.
 */
#include "PixelsFixture.h"

#include <vector>

namespace
{
using PixelsPaint = PixelsFixture;

int grey(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getRed();
}
// Tells drawn cells from blank pixels: an opaque cell gives 255, a pixel left empty gives 0.
int alpha(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getAlpha();
}

TEST_F(PixelsPaint, CellsTakeTheColourOfTheirValue)
{
    for (const bool vertical : {false, true})
    {
        container.vertical = vertical;
        // 4 rows by 3 columns, 10 by 10 pixels per cell.
        if (vertical)
            make(4, 3, 40, 30);
        else
            make(4, 3, 30, 40);
        greyScale();
        // Each cell gets its own value from 1 to 33, so swapped rows and columns show up, and no
        // cell shares the background's level 0.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                data.at(r, c) = static_cast<float>(10 * r + c + 1);
        const juce::Image& image = matrixImage();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
            {
                // Rows grow upwards (horizontal) or rightwards (vertical).
                const int x = vertical ? 10 * r + 5 : 10 * c + 5;
                // Horizontally, row 0 has its centre at y 35 and row 3 at y 5; vertically, columns
                // run downwards from y 5.
                const int y = vertical ? 10 * c + 5 : 35 - 10 * r;
                EXPECT_EQ(grey(image, x, y), 10 * r + c + 1) << vertical << " " << r << " " << c;
                EXPECT_EQ(alpha(image, x, y), 255);
            }
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

TEST_F(PixelsPaint, CellsAreRedrawnWhenTheDataChangeArrives)
{
    make(4, 3, 30, 40);
    greyScale();
    data.at(0, 0) = 20.0f;
    EXPECT_EQ(grey(matrixImage(), 5, 35), 20);
    // A write alone leaves the cached picture; the change notice redraws it.
    data.at(0, 0) = 90.0f;
    EXPECT_EQ(grey(matrixImage(), 5, 35), 20);
    editor->objectChanged(DralTypes::change_type(5));
    EXPECT_EQ(grey(matrixImage(), 5, 35), 90);
    expectCleanRecordUse(data);
}

// With more columns than pixels, pixel p shows the column at start + (p + 1) * ratio, halves
// rounded up. At ratio 2.5 pixel 0 gives 2.5 and shows column 3, while pixel 18 gives 47.5 and
// shows column 48. Pixel 19 would need column 50, which does not exist, and stays empty.
TEST_F(PixelsPaint, DenseColumnsShowOneColumnPerPixel)
{
    struct Shown
    {
        int pixel, column;
    };
    struct Case
    {
        const char* name;
        bool vertical;
        int columns;
        double domainMin, domainMax, zoom;
        std::vector<Shown> shown;
        int firstEmpty; // the first pixel left empty (-1: none)
    };
    const Case cases[] = {
        // 3 columns per pixel: pixel p shows column 3 (p + 1); column 60 does not exist.
        {"ratio 3", false, 60, 0.0, 60.0, 1.0, {{0, 3}, {1, 6}, {10, 33}, {18, 57}}, 19},
        {"ratio 2.5", false, 50, 0.0, 50.0, 1.0, {{0, 3}, {1, 5}, {2, 8}, {3, 10}, {18, 48}}, 19},
        {"vertical ratio 3", true, 60, 0.0, 60.0, 1.0, {{0, 3}, {1, 6}, {18, 57}}, 19},
        // Zoomed in on 12 .. 52: 2 columns per pixel, starting after column 12.
        {"from 12", false, 60, 12.0, 52.0, 1.5, {{0, 14}, {5, 24}, {19, 52}}, -1},
    };
    for (const Case& c : cases)
    {
        container.vertical = c.vertical;
        if (c.vertical)
            make(2, c.columns, 10, 20);
        else
            make(2, c.columns, 20, 10);
        // These override the full domain and zoom 1 that make() has just set, so they have to come
        // after it.
        container.domainMin = c.domainMin;
        container.domainMax = c.domainMax;
        container.zoom = c.zoom;
        greyScale();
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < c.columns; ++col)
                data.at(r, col) = static_cast<float>(col);
        const juce::Image& image = matrixImage();
        for (const Shown& s : c.shown)
        {
            // Both rows hold the same values, so it does not matter which of them the fixed
            // coordinate 5 falls in.
            const int x = c.vertical ? 5 : s.pixel;
            const int y = c.vertical ? s.pixel : 5;
            EXPECT_EQ(grey(image, x, y), s.column) << c.name << " at " << s.pixel;
            EXPECT_EQ(alpha(image, x, y), 255) << c.name << " at " << s.pixel;
        }
        if (c.firstEmpty >= 0)
        {
            EXPECT_EQ(alpha(image, c.vertical ? 5 : c.firstEmpty, c.vertical ? c.firstEmpty : 5), 0)
                << c.name;
        }
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

// With more rows than pixels, rows are joined into groups of rows / pixels, rounded, and each line
// shows its group's mean. Cells hold their row number: rows 0, 1 and 2 give 1, where the group's
// first row would give 0. A short last group is averaged over the rows it really has, so row 9
// alone gives 9.
TEST_F(PixelsPaint, DenseRowsShowTheMeanOfEachGroup)
{
    struct Case
    {
        const char* name;
        bool vertical;
        int rows, size;
        std::vector<int> lines; // grey of line 0, 1, ... (bottom up, or left to right)
    };
    const Case cases[] = {
        // 30 rows on 10 pixels: groups of 3, means 1, 4, 7, ...
        {"groups of 3", false, 30, 10, {1, 4, 7, 10, 13, 16, 19, 22, 25, 28}},
        // 10 rows on 4 pixels: groups of 3 (2.5 rounded); the last has row 9 only.
        {"short last group", false, 10, 4, {1, 4, 7, 9}},
        {"vertical short last group", true, 10, 4, {1, 4, 7, 9}},
        // 50 rows on 20 pixels: the lines run out of pixels before the rows run out.
        {"more groups than pixels", false, 50, 20, {1, 4, 7}},
    };
    for (const Case& c : cases)
    {
        container.vertical = c.vertical;
        if (c.vertical)
            make(c.rows, 3, c.size, 30);
        else
            make(c.rows, 3, 30, c.size);
        greyScale();
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < 3; ++col)
                data.at(r, col) = static_cast<float>(r);
        const juce::Image& image = matrixImage();
        for (size_t k = 0; k < c.lines.size(); ++k)
        {
            const int line = static_cast<int>(k);
            const int x = c.vertical ? line : 15;
            const int y = c.vertical ? 15 : c.size - 1 - line;
            EXPECT_EQ(grey(image, x, y), c.lines[k]) << c.name << " line " << line;
        }
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

// The second buffer has fewer rows than the view's own matrix and must be read only as far as it
// goes. In the cells case 2 rows of 10 pixels fill the lower 20 lines; in the lines case 10 rows
// in groups of 3 fill 4.
TEST_F(PixelsPaint, OtherBuffersAreReadWithinTheirOwnRows)
{
    struct Case
    {
        const char* name;
        int rows, otherRows, height;
        int shownLines; // pixel rows from the bottom that show the other buffer
    };
    const Case cases[] = {
        {"cells", 4, 2, 40, 20},
        // groups of 3: rows 0 .. 8, then row 9 alone; nothing above
        {"lines", 30, 10, 10, 4},
    };
    for (const Case& c : cases)
    {
        FakePixelsData other;
        // All ones: above the threshold of 0.5 for depth 0 .. 1, so this buffer paints opaque red
        // wherever it is drawn, while the own zeros stay transparent.
        other.resize(c.otherRows, 3, 1.0f);
        PixelsEditor& e = make(c.rows, 3, 30, c.height);
        data.buffers = {&other, &data};
        // The own matrix is all zeros, drawn in the (transparent) background colour.
        e.setColorMode(juce::StringArray("binary"));
        e.setDepth({0.0, 1.0});
        e.setBackgroundColor(juce::Colours::transparentBlack);
        e.setForegroundColor(juce::Colours::red);
        e.setAllBuffersVisible(true);
        const juce::Image& image = matrixImage();
        for (int y = 0; y < c.height; ++y)
        {
            const bool shown = y >= c.height - c.shownLines;
            EXPECT_EQ(alpha(image, 15, y), shown ? 255 : 0) << c.name << " y " << y;
        }
        EXPECT_EQ(other.badCells, 0);
        EXPECT_EQ(other.openPointers, 0);
        EXPECT_EQ(other.lockDepth, 0);
        // The other matrix ends with this iteration, so the buffer list and the editor have to let
        // go of it first.
        data.buffers.clear();
        editor.reset();
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

TEST_F(PixelsPaint, EmptyOrMissingMatricesDrawNothing)
{
    struct Case
    {
        int rows, columns;
    };
    const Case cases[] = {{0, 0}, {0, 5}, {5, 0}};
    for (const Case& c : cases)
    {
        // A matrix without columns also leaves the container with a domain of 0 .. 0, so painting
        // has to cope with a domain of zero length.
        make(c.rows, c.columns, 20, 20);
        const juce::Image& image = matrixImage();
        for (int y = 0; y < 20; y += 5)
            for (int x = 0; x < 20; x += 5)
                EXPECT_EQ(alpha(image, x, y), 0) << c.rows << "x" << c.columns;
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

// During a drag the whole column and row of the held cell are veiled in white. The sample points
// lie along both arms of that cross, the clear ones off it; the held cell itself is not sampled.
TEST_F(PixelsPaint, DragOverlayVeilsTheCellsColumnAndRow)
{
    struct Case
    {
        bool vertical;
        std::vector<juce::Point<int>> veiled, clear;
    };
    // Cell (row 1, column 1) of 4 rows by 3 columns, 10 by 10 pixels per cell.
    const Case cases[] = {
        {false, {{15, 5}, {15, 35}, {5, 25}, {25, 25}}, {{5, 5}, {25, 35}}},
        {true, {{15, 5}, {15, 25}, {5, 15}, {35, 15}}, {{5, 5}, {35, 25}}},
    };
    for (const Case& c : cases)
    {
        container.vertical = c.vertical;
        if (c.vertical)
            make(4, 3, 40, 30);
        else
            make(4, 3, 30, 40);
        editor->setDepth({0.0, 50.0});
        // All cells hold the same value, and in rainbow mode a press without a drag leaves it
        // alone, so a difference between the two pictures comes from the overlay.
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 3; ++col)
                data.at(r, col) = 10.0f;
        const juce::Image before = paintView();
        press(15, c.vertical ? 15 : 25);
        const juce::Image during = paintView();
        for (auto p : c.veiled)
        {
            // A white veil over the rainbow colour: lighter.
            const auto sum = [](juce::Colour k) { return k.getRed() + k.getGreen() + k.getBlue(); };
            EXPECT_GT(sum(during.getPixelAt(p.x, p.y)), sum(before.getPixelAt(p.x, p.y)) + 100)
                << c.vertical << " " << p.x << "," << p.y;
        }
        for (auto p : c.clear)
            EXPECT_EQ(during.getPixelAt(p.x, p.y), before.getPixelAt(p.x, p.y)) << c.vertical;
        release(15, 25);
        const juce::Image after = paintView();
        for (auto p : c.veiled)
            EXPECT_EQ(after.getPixelAt(p.x, p.y), before.getPixelAt(p.x, p.y)) << c.vertical;
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

TEST_F(PixelsPaint, OverlayTextShortensToTheCell)
{
    PixelsEditor& e = make(1, 1, 10, 10);
    // Has to match the overlay's own font, since the cases test widths to the exact pixel.
    const juce::Font font(12.0f, juce::Font::plain);
    const auto width = [&font](const char* text) { return font.getStringWidth(text); };
    struct Case
    {
        int extent;
        const char* text;
    };
    // The text starts with two decimals and loses digits until it fits. An exact fit is kept, one
    // pixel less drops a digit, and the point goes with the last decimal. When not even "3" fits
    // the result is "...", even at width 0.
    const Case cases[] = {
        {1000, "3.14"},          {width("3.14"), "3.14"}, {width("3.14") - 1, "3.1"},
        {width("3.1") - 1, "3"}, {width("3") - 1, "..."}, {0, "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e.overlayText(3.14159f, c.extent), juce::String(c.text)) << c.extent;

    // Exponent forms are never cut into a wrong number.
    const juce::String written(1.2e20f);
    ASSERT_TRUE(written.containsChar('e'));
    EXPECT_EQ(e.overlayText(1.2e20f, 1000), written);
    // One pixel too narrow goes straight to the dots: cutting the last digit of an exponent such
    // as e20 would leave e2, a different number.
    EXPECT_EQ(e.overlayText(1.2e20f, font.getStringWidth(written) - 1), "...");
}

TEST_F(PixelsPaint, RangeRulerBandHasTheTwoShadeLines)
{
    container.rangeRulerVisible = true;
    for (const bool vertical : {false, true})
    {
        container.vertical = vertical;
        PixelsEditor& e = make(4, 3, 30, 40);
        paintView();
        const juce::Image& band = e.getRangeRulerImage();
        ASSERT_TRUE(band.isValid());
        // Horizontal: a band 35 wide, its dark line in the last pixel column; vertical: 35
        // high, dark then light in the last two pixel rows.
        const int w = band.getWidth(), h = band.getHeight();
        EXPECT_EQ(vertical ? h : w, 35);
        const juce::Colour dark =
            vertical ? band.getPixelAt(w / 2, h - 2) : band.getPixelAt(w - 1, h / 2);
        // Compared with the dark line so that a band filled entirely with the dark shade would not
        // pass.
        const juce::Colour fill = band.getPixelAt(w / 2, h / 2);
        EXPECT_EQ(dark.getARGB(), e.getDarkShade().getARGB()) << vertical;
        EXPECT_NE(fill.getARGB(), dark.getARGB()) << vertical;
        if (vertical)
        {
            EXPECT_NE(band.getPixelAt(w / 2, h - 1).getARGB(), dark.getARGB());
        }
        container.views.clear();
    }
}

TEST_F(PixelsPaint, FixedSizeRedrawsReuseTheImages)
{
    PixelsEditor& e = make(4, 3, 30, 40);
    paintView();
    // The address of the pixel storage identifies the image: an equal pointer after a redraw means
    // that it was painted into again and not allocated anew.
    const juce::ImagePixelData* pixels = e.getBackgroundImage().getPixelData();
    const juce::ImagePixelData* veil = e.getOpacityImage().getPixelData();
    for (int i = 0; i < 3; ++i)
    {
        e.objectChanged(DralTypes::change_type(5));
        paintView();
        EXPECT_EQ(e.getBackgroundImage().getPixelData(), pixels);
        EXPECT_EQ(e.getOpacityImage().getPixelData(), veil);
    }
    // A resize marks both pictures for redrawing.
    e.setSize(60, 40);
    EXPECT_TRUE(e.isBackgroundImageDirty());
    EXPECT_TRUE(e.isOpacityImageDirty());
    expectCleanRecordUse(data);
}
} // namespace
