/*
 * Draws the nodes, connections and markers of a scatterplot and checks single pixels or counts of
 * inked ones. Most tests bypass paint() and draw the foreground straight onto a transparent image,
 * so that whatever is inked comes from the model. The last test goes through paint() itself, and
 * one checks label placement by arithmetic alone.
 */
#include "tests/editors_plots/PlotFixture.h"

using namespace scatterplot;

namespace
{
class ScatterplotPaintFixture : public PlotFixture
{
protected:
    // Needs make() to have run, since it draws through the editor which that call creates.
    juce::Image drawModel()
    {
        juce::Image image(juce::Image::ARGB, 100, 50, true);
        juce::Graphics g(image);
        editor->paintEditorForeground(g, &data);
        return image;
    }

    // The area is not clipped here: juce::Image returns a transparent colour outside its bounds,
    // so such positions add nothing.
    static int countInked(const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt(x, y).getAlpha() > 0;
        return count;
    }
};

TEST_F(ScatterplotPaintFixture, ZeroSizesDrawAFourPixelEllipse)
{
    data.addRow({50, 25, 0, 0, 0});
    make();
    const juce::Image image = drawModel();
    const int y = editor->editorGetY(25.0);
    EXPECT_GT(image.getPixelAt(50, y).getAlpha(), 0);
    EXPECT_GT(countInked(image, {47, y - 3, 6, 6}), 6);
    // Equal counts for the whole image and the 8 x 8 box prove that nothing is drawn outside the
    // box.
    EXPECT_EQ(countInked(image, {0, 0, 100, 50}), countInked(image, {46, y - 4, 8, 8}));
}

TEST_F(ScatterplotPaintFixture, SquareMarkerIsSixPixelsWide)
{
    data.addRow({50, 25, 0, 0, 0});
    make().setParameterDefault("type", 6.0);
    ASSERT_EQ(editor->getOwnModel().nodes[0]->markerType, 6);
    editor->setParameterDefault("fixedwidth", 0.0);
    editor->setParameterDefault("fixedheight", 0.0);
    // Sizes 0 x 0 skip the ellipse; nothing is drawn at all then, marker included.
    EXPECT_EQ(countInked(drawModel(), {0, 0, 100, 50}), 0);

    // Any size above zero brings the marker back. Size 1 keeps the ellipse small enough not to
    // cover the marker's outline.
    editor->setParameterDefault("fixedwidth", 1.0);
    editor->setParameterDefault("fixedheight", 1.0);
    const juce::Image image = drawModel();
    const int y = editor->editorGetY(25.0);
    // Six pixels around 50 run from 50 - 3 = 47 to 50 + 2 = 52, so 53 is the first column outside.
    EXPECT_GT(image.getPixelAt(47, y - 3).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(52, y + 2).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(47, y + 2).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(53, y + 3).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(51, y + 1).getAlpha(), 0); // the inside stays empty
}

TEST_F(ScatterplotPaintFixture, CulledNodesKeepTheirConnections)
{
    // The first node lies far left of the view and is not drawn itself, yet its line to row 1 has
    // to be.
    data.addRow({-500, 25, 0, 0, 0});
    data.addRow({50, 25, 0, 0, 0});
    data.connections[0] = {{1, {}}};
    data.numLinks = 1;
    make().setLinkedViewIndex(0);
    ASSERT_EQ(editor->getOwnModel().connections.size(), 1);
    const juce::Image image = drawModel();
    const int y = editor->editorGetY(25.0);
    EXPECT_GT(image.getPixelAt(5, y).getAlpha(), 0); // the line crosses the left edge
    EXPECT_GT(image.getPixelAt(20, y).getAlpha(), 0);
}

TEST_F(ScatterplotPaintFixture, ALoopIsDrawnAboveTheNode)
{
    data.addRow({50, 25, 0, 0, 0});
    // Row 0 is connected to itself.
    data.connections[0] = {{0, {}}};
    data.numLinks = 1;
    make().setLinkedViewIndex(0);
    const juce::Image image = drawModel();
    const int y = editor->editorGetY(25.0);
    // The box covers rows y - 10 to y - 5, just above the 8 x 8 box that holds the node, so ink
    // here can come from the loop alone.
    EXPECT_GT(countInked(image, {38, y - 10, 10, 6}), 0);
    data.connections[0] = {{7, {}}}; // no node at the end: nothing more than the node
    // The model keeps the old connection until it is rebuilt from the data, which this
    // notification triggers.
    editor->objectChanged(DralTypes::change_type(5));
    EXPECT_EQ(countInked(drawModel(), {0, 0, 100, 50}),
              countInked(drawModel(), {46, y - 4, 8, 8}));
}

// Positions 1 to 4 are above, below, left and right, 5 to 8 the corners, and 0 or an unknown
// number centres the text. Position 1 gives x = 50 - 20 / 2 = 40 and y = 30 - 3 = 27; position 3
// gives x = 50 - 20 - 4 = 26.
TEST_F(ScatterplotPaintFixture, LabelAnchorsByPosition)
{
    struct Case
    {
        int position, x, y;
    };
    // Node at (50, 30), text 20 wide, 10 high.
    const Case table[] = {{1, 40, 27}, {2, 40, 42}, {3, 26, 32}, {4, 54, 32}, {5, 28, 28},
                          {6, 52, 28}, {7, 28, 40}, {8, 52, 40}, {0, 40, 33}, {9, 40, 33}};
    for (const auto& c : table)
        EXPECT_EQ(ScatterplotEditor::labelAnchor(c.position, 50, 30, 20, 10),
                  juce::Point<int>(c.x, c.y))
            << c.position;
}

TEST_F(ScatterplotPaintFixture, PaintComposesTheCachedImage)
{
    data.addRow({50, 25, 0, 0, 0});
    make();
    juce::Image image(juce::Image::ARGB, 100, 50, true);
    juce::Graphics g(image);
    editor->paint(g);
    const int y = editor->editorGetY(25.0);
    EXPECT_NE(image.getPixelAt(50, y), image.getPixelAt(10, 10));
    // Every lock taken on the data while painting must have been released again.
    EXPECT_EQ(data.lockDepth, 0);
}
} // namespace
