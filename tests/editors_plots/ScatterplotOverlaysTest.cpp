/*
 * Draws the scatterplot editor's overlays (selection marks, drag previews, highlights, the
 * foremost frame) into small transparent images and checks which pixels received ink. Tests fill
 * the fake data first, then call make() for an editor over it, drive a gesture or a setter, and
 * draw. Pixel positions are mostly taken from the editor's own value-to-pixel conversion, so the
 * checks follow its mapping. A drag has an order: start, drag, draw the preview, end.
 */
#include "tests/editors_plots/PlotFixture.h"

using namespace scatterplot;

namespace
{
class ScatterplotOverlaysFixture : public PlotFixture
{
protected:
    juce::Image blank() const { return juce::Image(juce::Image::ARGB, 100, 50, true); }

    // A pixel counts as ink at any alpha above zero, so antialiased edges count as well. This
    // works because the images start fully transparent.
    static int countInked(const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        area = area.getIntersection(image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt(x, y).getAlpha() > 0;
        return count;
    }

    // Columns from the left that hold ink on row y.
    static juce::Range<int> inkedSpan(const juce::Image& image, int y)
    {
        // The range is half-open: ink in columns 48 to 51 gives {48, 52}, of length 4. A row
        // without ink leaves both at -1 and gives {-1, 0}, whose length is 1 and not 0.
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
            {
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last + 1};
    }
};

TEST_F(ScatterplotOverlaysFixture, SelectionMarksSkipNodesOutsideTheView)
{
    data.addRow({-3, 25, 0, 0, 0}); // box entirely left of the view, its ring would reach in
    data.addRow({51, 25, 0, 0, 0});
    ScatterplotEditor& e = make();
    e.editorSelectAll();
    juce::Image image = blank();
    {
        // The inner block destroys the Graphics before the image is read, so no drawing is still
        // pending when pixels are counted. The other tests with such a block rely on the same
        // order.
        juce::Graphics g(image);
        e.drawSelection(g);
    }
    const int y = e.editorGetY(25.0);
    // Columns 0 to 9 must stay empty: a ring of a few pixels around a node at -3 would otherwise
    // show at the left edge.
    EXPECT_EQ(countInked(image, {0, 0, 10, 50}), 0);
    EXPECT_GT(countInked(image, {46, y - 5, 10, 10}), 12);
}

TEST_F(ScatterplotOverlaysFixture, MovePreviewsFollowTheDistance)
{
    data.addRow({50, 25, 0, 6, 0});
    ScatterplotEditor& e = make();
    e.setParameterColumnNames({"x", "y", "w", "h"}, {});
    const int cx = e.editorGetX(50.0), cy = e.editorGetY(25.0);
    // The drag has started but covers no distance yet, so the preview below must draw nothing.
    e.startDragging(cx, cy, 0, 0, false, false);
    juce::Image still = blank();
    {
        juce::Graphics g(still);
        e.drawScatterplotMovingSelection(g);
    }
    EXPECT_EQ(countInked(still, still.getBounds()), 0);

    e.dragSelection(0, 0, 20, 0, false, false);
    juce::Image moved = blank();
    {
        juce::Graphics g(moved);
        g.setColour(juce::Colours::black);
        e.drawScatterplotMovingSelection(g);
    }
    const juce::Range<int> span = inkedSpan(moved, cy);
    // The middle of the span must sit 20 pixels from the start. A preview 4 pixels wide would
    // cover cx + 18 to cx + 21, and cx + 18 + 4 / 2 is cx + 20.
    EXPECT_EQ(span.getStart() + span.getLength() / 2, cx + 20);
    // The text shows values converted back from the dragged pixel position, to seven significant
    // digits, so rounding to whole pixels is part of the expected result.
    EXPECT_EQ(e.getDraggingCoordinatesString(),
              juce::String::formatted("%.7g - %.7g", e.editorGetInvX(cx + 20), e.editorGetInvY(cy)));
    e.endMovingSelection();
    EXPECT_EQ(e.getDraggingCoordinatesString(), "");

    // A size change of a node 0 wide draws 4 pixels wide whatever the drag.
    e.commandAltInteraction(cx, cy, false);
    // Stops here if no size change began, because the drag below would then test a different
    // gesture.
    ASSERT_TRUE(e.isChangingSize());
    e.dragSelection(0, 0, 15, 0, false, false);
    juce::Image sized = blank();
    {
        juce::Graphics g(sized);
        g.setColour(juce::Colours::black);
        e.drawScatterplotSelectedDiametreChange(g);
    }
    EXPECT_EQ(inkedSpan(sized, cy).getLength(), 4);
    e.endMovingSelection();
}

TEST_F(ScatterplotOverlaysFixture, ConnectionPreviewOverEmptySpaceIsOnlyTheArrow)
{
    data.addRow({20, 25, 10, 10, 0});
    data.addRow({80, 25, 10, 10, 0});
    data.numLinks = 1;
    ScatterplotEditor& e = make();
    e.setParameterColumnNames({"x", "y", "w", "h"}, {});
    e.setLinkedViewIndex(0);
    const int y = e.editorGetY(25.0);
    // With the last argument true the drag pulls a connection out of the node instead of moving
    // it.
    e.startDragging(e.editorGetX(20.0), y, 0, 0, false, true);
    ASSERT_TRUE(e.isDraggingConnection());
    // 20 + 30 ends at 50, between the nodes, which span about 15 to 25 and 75 to 85.
    e.dragSelection(0, 0, 30, 0, false, false);
    juce::Image arrow = blank();
    {
        juce::Graphics g(arrow);
        g.setColour(juce::Colours::black);
        e.drawScatterplotMovingConnection(g);
    }
    EXPECT_EQ(countInked(arrow, {0, 0, 100, y - 6}), 0); // a thin line, no ellipse
    EXPECT_GT(countInked(arrow, {30, y - 1, 10, 3}), 0);

    // Distances count from the start of the drag, not from the previous call: 20 + 60 reaches the
    // second node at 80.
    e.dragSelection(0, 0, 60, 0, false, false);
    juce::Image over = blank();
    {
        juce::Graphics g(over);
        g.setColour(juce::Colours::black);
        e.drawScatterplotMovingConnection(g);
    }
    EXPECT_GT(countInked(over, {76, y - 5, 9, 3}), 0); // the target's ellipse
    e.endMovingSelection();
}

TEST_F(ScatterplotOverlaysFixture, HighlightedRowsAreCheckedAgainstTheBuffer)
{
    for (int r = 0; r < 10; ++r)
        data.addRow({double(10 * r), 25, 0, 0, 0});
    ScatterplotEditor& e = make();
    // The second 3 is a duplicate, 12 is past the last row 9 and -1 is negative. The rows left
    // keep the order given, so the result is 3, 2 and is not sorted.
    e.setHighlightedIndexes({3, 3, 12, -1, 2}, 0);
    EXPECT_EQ(e.getHighlightedRows(), juce::Array<int>({3, 2}));
    EXPECT_TRUE(e.isHighlighted());
    e.setHighlightedIndexes({3}, 7); // no such buffer
    EXPECT_FALSE(e.isHighlighted());
}

TEST_F(ScatterplotOverlaysFixture, HighlightSitsOnTheNodeInAPartialRepaint)
{
    data.addRow({50, 25, 0, 0, 0});
    ScatterplotEditor& e = make();
    e.setHighlightedIndexes({0}, 0);
    const int cx = e.editorGetX(50.0), cy = e.editorGetY(25.0);
    juce::Image image = blank();
    {
        juce::Graphics g(image);
        g.reduceClipRegion(40, 10, 30, 30); // a repaint of part of the view
        e.paint(g);
    }
    // The same partial paint without a highlight serves as the baseline, so node and background
    // cancel out in the comparison.
    juce::Image plain = blank();
    {
        juce::Graphics g(plain);
        g.reduceClipRegion(40, 10, 30, 30);
        e.setHighlightedIndexes({}, 0);
        e.paint(g);
    }
    // The mark (4 x 4 plus a 3-pixel ring) is around the node, not moved by the clip.
    EXPECT_NE(image.getPixelAt(cx, cy), plain.getPixelAt(cx, cy));
    // The mark reaches about 4 / 2 + 3 = 5 pixels from the centre, so 12 pixels away both paints
    // must agree. That point is still inside the clip, which ends at column 69.
    EXPECT_EQ(image.getPixelAt(cx + 12, cy), plain.getPixelAt(cx + 12, cy));
}

TEST_F(ScatterplotOverlaysFixture, ForemostViewIsFramed)
{
    data.addRow({50, 25, 0, 0, 0});
    ScatterplotEditor& e = make();
    container.layout = DralTypes::layout_juxtaposed;
    e.setBackgroundColor(juce::Colours::white);
    // Samples the left edge away from the corners, where a frame would cover the background.
    const auto frame = [&](bool foremost) {
        e.setForemost(foremost);
        juce::Image image = blank();
        juce::Graphics g(image);
        e.paint(g);
        return image.getPixelAt(0, 20);
    };
    EXPECT_EQ(frame(true), juce::Colours::white.contrasting(0.2f));
    EXPECT_NE(frame(false), juce::Colours::white.contrasting(0.2f));
}
TEST_F(ScatterplotOverlaysFixture, FramesReuseTheCachedImages)
{
    data.addRow({50, 25, 0, 0, 0});
    ScatterplotEditor& e = make();
    juce::Image frame = blank();
    const auto paint = [&] {
        juce::Graphics g(frame);
        e.paint(g);
    };
    paint();
    // The address of the pixel data identifies an image: if it is unchanged after later frames,
    // the image was redrawn in place and not allocated again.
    const void* background = e.getBackgroundImage().getPixelData();
    const void* opacity = e.getOpacityImage().getPixelData();
    ASSERT_NE(background, nullptr);
    e.addToLocation(20, 20, false);
    e.drawingTimerCallback(); // a drawing tick marks the background for redrawing
    ASSERT_TRUE(e.isBackgroundImageDirty());
    paint();
    // The second paint finds a clean background, so both the redraw and the plain reuse are
    // covered.
    paint();
    EXPECT_FALSE(e.isBackgroundImageDirty());
    EXPECT_EQ(e.getBackgroundImage().getPixelData(), background);
    EXPECT_EQ(e.getOpacityImage().getPixelData(), opacity);
    // One row from the setup and two points added while drawing.
    EXPECT_EQ(data.numPoints(), 3);
    e.endDrawing();
}
} // namespace
