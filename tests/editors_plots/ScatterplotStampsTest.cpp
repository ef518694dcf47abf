/*
 * Draws a random model twice into 100 x 50 images, once with node stamping off and once with it
 * on, and requires the two pictures to agree within small channel tolerances. Scenes supply rows
 * and column mappings, clips supply the state of the graphics context, and one parameterised test
 * crosses the two. The NodeStamps tests go below the editor and call begin, add, put and flush by
 * hand, in that order, because put only collects into a layer that flush draws. The last tests
 * read the editor's own stamp cache to tell how many looks were drawn and whether its limits held.
 */
#include "tests/editors_plots/PlotFixture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace scatterplot;

namespace
{
// Columns of every row; each case maps the ones it draws with.
enum Column
{
    // The enumerators are indexes into a row, so their order must match the names build puts in
    // data.columnNames; numColumns, here 11, is the length of a row.
    colX, colY, colWidth, colHeight, colSize, colTall, colAngle, colFill, colEdge, colType,
    colOpacity, numColumns
};

using Rows = std::function<std::vector<double>(juce::Random&, int)>;
using Mapping = std::vector<std::pair<const char*, Column>>;

struct Difference
{
    int largest = 0;   // over pixels and channels
    int noticeable = 0; // pixels with a channel off by more than a few levels
};

// How far apart two pictures are, channel by channel.
Difference compare(const juce::Image& a, const juce::Image& b, int levels)
{
    // The loops run over the bounds of a, so callers pass two pictures of the same size.
    Difference d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // getPixelARGB gives premultiplied channels, so the hue of a nearly clear pixel hardly
            // counts: red and blue at alpha 1 differ by one level, not by 255.
            const juce::PixelARGB p = a.getPixelAt(x, y).getPixelARGB();
            const juce::PixelARGB q = b.getPixelAt(x, y).getPixelARGB();
            // The worst of the four channels stands for the pixel. With alpha off by 2 and red by
            // 6, off is 6, which counts the pixel once when levels is 4.
            const int off = std::max({std::abs(p.getAlpha() - q.getAlpha()),
                                      std::abs(p.getRed() - q.getRed()),
                                      std::abs(p.getGreen() - q.getGreen()),
                                      std::abs(p.getBlue() - q.getBlue())});
            d.largest = std::max(d.largest, off);
            // The bool adds 0 or 1. With levels 0, a pixel with the slightest difference is
            // counted.
            d.noticeable += off > levels;
        }
    return d;
}

// A row at a random place (up to margin past the 100 x 50 view) with random hues and opacity.
std::vector<double> randomRow(juce::Random& random, double margin)
{
    // Columns not drawn here stay 0 until a scene fills them in.
    std::vector<double> r(numColumns, 0.0);
    // With margin 6, x runs from -6 up to 106, so some nodes are cut by the view's edge.
    r[colX] = -margin + (100.0 + 2.0 * margin) * random.nextDouble();
    r[colY] = -margin + (50.0 + 2.0 * margin) * random.nextDouble();
    r[colFill] = random.nextDouble();
    r[colEdge] = random.nextDouble();
    // Opacity lies between 0.2 and 1, so nodes are translucent yet leave some ink.
    r[colOpacity] = 0.2 + 0.8 * random.nextDouble();
    return r;
}

class ScatterplotStampsFixture : public PlotFixture
{
protected:
    // count rows from rows(random, index), the columns mapped by name. No column is named
    // after a parameter, so none is mapped unasked.
    ScatterplotEditor& build(int count, const Rows& rows, const Mapping& mapping)
    {
        data.columnNames = {"x",   "y",    "w",    "h",    "size",   "tall",
                            "turn", "fill", "edge", "kind", "opacity"};
        // One generator with a fixed seed runs through all rows, so a failure repeats. A row
        // function that draws one number more changes the rows after it too.
        juce::Random random(11);
        for (int i = 0; i < count; ++i)
            data.addRow(rows(random, i));
        // The rows are in place before the editor is made, and the columns are mapped on the
        // finished editor.
        ScatterplotEditor& e = make();
        for (const auto& [parameter, column] : mapping)
            e.setParameterColumn(parameter, column, "");
        return e;
    }

    // The model drawn over a background that is opaque on the left and clear on the right,
    // through a graphics context set up by prepare.
    juce::Image draw(bool stamping, const std::function<void(juce::Graphics&)>& prepare = {})
    {
        juce::Image image(juce::Image::ARGB, 100, 50, true);
        juce::Graphics g(image);
        // The left half is opaque and the upper right quarter translucent, while the lower right
        // stays clear, so nodes blend over all three kinds of background.
        g.setColour(juce::Colour(0xff305070));
        g.fillRect(0, 0, 50, 50);
        g.setColour(juce::Colour(0x40c08020));
        g.fillRect(50, 0, 50, 25);
        // prepare runs after the background is filled, so its clip or transform touches the model
        // alone. The check outside the clip depends on this order.
        if (prepare)
            prepare(g);
        // Set on each call, so draws with and without stamping can follow each other in either
        // order.
        editor->setNodeStamping(stamping);
        editor->paintEditorForeground(g, &data);
        return image;
    }
};

// Stamps differ from paths where a size or turn was kept to 1/32 pixel (an edge moves by 1/64
// pixel at most) and where blends round differently: a few levels. JUCE's own drawing of one
// shape at two whole-pixel places differs by up to about 26 levels on the odd edge pixel (its
// curves are flattened in floats): stamps, drawn elsewhere, inherit that.
constexpr int largestLevels = 32;
// The limits work as a ladder: at most 50 of the 5000 pixels may be off by more than 4 levels, at
// most 5 by more than 16, and none by more than 32.
constexpr int fewLevels = 4;
constexpr int fewPixels = 50;  // 1 % of the picture
constexpr int manyLevels = 16;
constexpr int oddPixels = 5;

// One model to compare: the name becomes the test's name, vertical goes to the container, and the
// rest goes to build.
struct Scene
{
    const char* name;
    bool vertical;
    int count;
    Rows rows;
    Mapping mapping;
};

// Fill and edge share the opacity column, so a node's two parts are equally translucent while
// their hues differ.
const Mapping colours = {
    {"fillcolor", colFill}, {"edgecolor", colEdge}, {"fillopacity", colOpacity},
    {"edgeopacity", colOpacity}};

// Takes a by value, so it can grow without changing the caller's list; its pairs stay first and
// are mapped first.
Mapping with(Mapping a, const Mapping& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Scene> scenes()
{
    using R = juce::Random;
    return {
        {"default nodes past every edge", false, 400, [](R& r, int) { return randomRow(r, 6.0); },
         colours},
        {"fixed sizes of 1 to 40 pixels in fractions", false, 150,
         [](R& r, int) {
             // Random fractions make nearly every node a size of its own, unlike the default
             // nodes, which share one.
             std::vector<double> v = randomRow(r, 10.0);
             v[colSize] = 1.0 + 39.0 * r.nextDouble();
             v[colTall] = 1.0 + 39.0 * r.nextDouble();
             return v;
         },
         with({{"fixedwidth", colSize}, {"fixedheight", colTall}}, colours)},
        {"sizes in data units", false, 150,
         [](R& r, int) {
             std::vector<double> v = randomRow(r, 8.0);
             v[colWidth] = 12.0 * r.nextDouble();
             v[colHeight] = 12.0 * r.nextDouble();
             return v;
         },
         with({{"width", colWidth}, {"height", colHeight}}, colours)},
        {"turned nodes", false, 150,
         [](R& r, int) {
             std::vector<double> v = randomRow(r, 8.0);
             v[colSize] = 2.0 + 28.0 * r.nextDouble();
             v[colTall] = 2.0 + 10.0 * r.nextDouble();
             // The angles cover both signs, from -10 to 10.
             v[colAngle] = -10.0 + 20.0 * r.nextDouble();
             return v;
         },
         with({{"fixedwidth", colSize}, {"fixedheight", colTall}, {"angle", colAngle}}, colours)},
        {"every marker type", false, 300,
         [](R& r, int i) {
             std::vector<double> v = randomRow(r, 4.0);
             // Types 0 to 14 come round 20 times each in 300 rows.
             v[colType] = i % 15;
             return v;
         },
         {{"type", colType}, {"fillcolor", colFill}}},
        {"turned nodes and markers in a vertical container", true, 200,
         [](R& r, int i) {
             std::vector<double> v = randomRow(r, 6.0);
             // randomRow spreads x over 100 and y over 50. In the vertical container the axes
             // change places, so the values are swapped to fill the same view.
             std::swap(v[colX], v[colY]);
             v[colSize] = 2.0 + 14.0 * r.nextDouble();
             v[colTall] = 2.0 + 6.0 * r.nextDouble();
             // Rows 0, 3, 6 and so on stay unturned, which mixes turned and unturned nodes in one
             // picture.
             v[colAngle] = i % 3 == 0 ? 0.0 : r.nextDouble() * 7.0;
             v[colType] = i % 15;
             return v;
         },
         with({{"fixedwidth", colSize}, {"fixedheight", colTall}, {"angle", colAngle},
               {"type", colType}},
              colours)},
        {"a crowd of translucent nodes on one spot", false, 300,
         [](R& r, int) {
             std::vector<double> v = randomRow(r, 0.0);
             // All centres fall within a 6 x 6 square, so the translucent nodes overlap heavily
             // and a change in their drawing order would show in the blended colours.
             v[colX] = 12.0 + 6.0 * r.nextDouble();
             v[colY] = 32.0 + 6.0 * r.nextDouble();
             v[colSize] = v[colTall] = 3.0 + 6.0 * r.nextDouble();
             v[colOpacity] = 0.1 + 0.9 * r.nextDouble();
             return v;
         },
         with({{"fixedwidth", colSize}, {"fixedheight", colTall}}, colours)},
        {"nodes too large to stamp between small ones", false, 60,
         [](R& r, int i) {
             std::vector<double> v = randomRow(r, 0.0);
             // Small and large sizes alternate, so stamps collected before a large node have to go
             // on before that node is drawn, or the overlaps come out in the wrong order.
             const double sizes[] = {3.0, 80.0, 5.0, 130.0, 4.0, 66.0};
             v[colSize] = v[colTall] = sizes[i % 6];
             // Types 1 to 13 against six sizes repeat only after 78 rows, so the 60 rows are 60
             // different pairs of size and type.
             v[colType] = 1 + i % 13;
             return v;
         },
         with({{"fixedwidth", colSize}, {"fixedheight", colTall}, {"type", colType}}, colours)},
    };
}

// A state of the graphics context under which both ways of drawing are compared. An empty prepare
// changes nothing, and an empty untouched skips the check outside the clip.
struct Clip
{
    const char* name;
    std::function<void(juce::Graphics&)> prepare;
    juce::Rectangle<int> untouched; // outside the clip: the background stays as it was
};

std::vector<Clip> clips()
{
    // The single rectangle covers rows 10 to 34, and its untouched area, rows 36 to 49, keeps one
    // row clear of it.
    return {
        {"whole picture", {}, {}},
        {"one rectangle", [](juce::Graphics& g) { g.reduceClipRegion(20, 10, 45, 25); },
         {0, 36, 100, 14}},
        {"two rectangles",
         [](juce::Graphics& g) {
             // The rectangles take columns 0 to 29 and 60 to 99. The untouched area, columns 31 to
             // 58, leaves one column free on either side.
             juce::RectangleList<int> region;
             region.add(0, 0, 30, 20);
             region.add(60, 30, 40, 20);
             g.reduceClipRegion(region);
         },
         {31, 0, 28, 50}},
        {"moved origin", [](juce::Graphics& g) { g.setOrigin(7, -3); }, {}},
    };
}

class ScatterplotStampsScene : public ScatterplotStampsFixture,
                               public ::testing::WithParamInterface<Scene>
{
};

TEST_P(ScatterplotStampsScene, StampsDrawThePicturePathsDraw)
{
    const Scene& scene = GetParam();
    // Set before build, because build makes the editor in this container.
    container.vertical = scene.vertical;
    build(scene.count, scene.rows, scene.mapping);
    // An empty clip lets nothing of the model through, which leaves the bare background to compare
    // with.
    const juce::Image background =
        draw(true, [](juce::Graphics& g) { g.reduceClipRegion(0, 0, 0, 0); });
    for (const Clip& clip : clips())
    {
        const juce::Image paths = draw(false, clip.prepare);
        const juce::Image stamped = draw(true, clip.prepare);
        const Difference d = compare(paths, stamped, fewLevels);
        EXPECT_LE(d.largest, largestLevels) << clip.name;
        EXPECT_LE(d.noticeable, fewPixels) << clip.name;
        EXPECT_LE(compare(paths, stamped, manyLevels).noticeable, oddPixels) << clip.name;
        // The model does draw here, and nothing outside the clip.
        EXPECT_GT(compare(background, stamped, 0).noticeable, 20) << clip.name;
        if (!clip.untouched.isEmpty())
        {
            // Compared with no tolerance at all: a single level of change outside the clip fails.
            EXPECT_EQ(compare(background.getClippedImage(clip.untouched),
                              stamped.getClippedImage(clip.untouched), 0)
                          .largest,
                      0)
                << clip.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ScatterplotStampsScene, ::testing::ValuesIn(scenes()),
                         [](const ::testing::TestParamInfo<Scene>& scene) {
                             std::string name = scene.param.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names. They must still differ after the replacement, since
                             // duplicates are rejected.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// A 2 x 2 look: channel 0 inks its top row, channel 1 its bottom row.
const NodeStamps::Stamp* addRows(NodeStamps& stamps, int id)
{
    // The id goes into the look, so different ids are different looks to the cache.
    Look look;
    look.a = id;
    // The callback inks one channel at a time. With the channels in separate rows, the two colours
    // handed to put can be told apart in the picture.
    return stamps.add(look, {0, 0, 2, 2}, 2, [](juce::Graphics& g, int channel) {
        g.fillRect(0, channel, 2, 1);
    });
}

TEST(NodeStamps, StampsGoOnInTheirOwnColoursAtWholePixels)
{
    NodeStamps stamps;
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    juce::Graphics g(image);
    ASSERT_TRUE(stamps.begin(g, {0, 0, 30, 30}));
    const NodeStamps::Stamp* stamp = addRows(stamps, 1);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->area, juce::Rectangle<int>(0, 0, 2, 2));
    // At {5, 7} the stamp covers columns 5 and 6 of rows 7 and 8: red for channel 0 in row 7, blue
    // for channel 1 in row 8.
    EXPECT_TRUE(stamps.put(*stamp, {5, 7}, juce::Colours::red, juce::Colours::blue));
    EXPECT_EQ(image.getPixelAt(5, 7).getARGB(), 0u); // nothing until the layer goes on
    stamps.flush(g);
    EXPECT_EQ(image.getPixelAt(5, 7), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(6, 7), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(5, 8), juce::Colours::blue);
    // The pixels just left and right of the stamp stay clear, so it was neither shifted nor
    // smeared.
    EXPECT_EQ(image.getPixelAt(4, 7).getARGB(), 0u);
    EXPECT_EQ(image.getPixelAt(7, 8).getARGB(), 0u);

    // The layer was emptied: a second flush adds nothing, a new stamp comes alone.
    image.clear(image.getBounds());
    stamps.flush(g);
    // Found by its look rather than added again, which is why looksDrawn is still 1 below.
    EXPECT_TRUE(stamps.put(*stamps.find(stamp->look), {20, 20}, juce::Colours::green,
                           juce::Colours::green));
    stamps.flush(g);
    EXPECT_EQ(image.getPixelAt(5, 7).getARGB(), 0u);
    EXPECT_EQ(image.getPixelAt(21, 21), juce::Colours::green);
    EXPECT_EQ(stamps.looksDrawn(), 1);

    // A pass left unflushed does not leak into the next one.
    image.clear(image.getBounds());
    EXPECT_TRUE(stamps.put(*stamp, {1, 1}, juce::Colours::red, juce::Colours::red));
    // begin drops what the unflushed put had collected, so the flush after it draws nothing.
    ASSERT_TRUE(stamps.begin(g, {0, 0, 30, 30}));
    stamps.flush(g);
    EXPECT_EQ(image.getPixelAt(1, 1).getARGB(), 0u);
}

TEST(NodeStamps, AStampReachingPastTheLayerInsideTheClipIsRefused)
{
    NodeStamps stamps;
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    juce::Graphics g(image);
    // The clip is larger than the 10 x 10 layer given to begin, so there are visible pixels the
    // layer cannot hold.
    g.reduceClipRegion(0, 0, 25, 25);
    ASSERT_TRUE(stamps.begin(g, {0, 0, 10, 10}));
    const NodeStamps::Stamp* stamp = addRows(stamps, 1);
    ASSERT_NE(stamp, nullptr);
    // Covers pixels 9 and 10 each way, and 10 is past the layer but inside the clip. The refusal
    // tells the caller to draw the node another way.
    EXPECT_FALSE(stamps.put(*stamp, {9, 9}, juce::Colours::red, juce::Colours::red));
    EXPECT_FALSE(stamps.put(*stamp, {15, 15}, juce::Colours::red, juce::Colours::red));
    EXPECT_TRUE(stamps.put(*stamp, {26, 26}, juce::Colours::red, juce::Colours::red)); // clipped
    // Only the stamp's lower right pixel lands in the picture, at (0, 0). The rest is outside the
    // clip as well, so nothing visible is lost.
    EXPECT_TRUE(stamps.put(*stamp, {-1, -1}, juce::Colours::red, juce::Colours::red));
    stamps.flush(g);
    EXPECT_EQ(image.getPixelAt(0, 0), juce::Colours::red);
    // A refused stamp leaves no part of itself behind, not even the pixel that would have fitted.
    EXPECT_EQ(image.getPixelAt(9, 9).getARGB(), 0u);
    EXPECT_EQ(image.getPixelAt(26, 26).getARGB(), 0u);
}

TEST(NodeStamps, OnlyUnscaledPixelTargetsTakeStamps)
{
    NodeStamps stamps;
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(2.0f));
    EXPECT_FALSE(stamps.begin(g, {0, 0, 30, 30}));
    // Too large to stamp.
    EXPECT_EQ(stamps.add(Look(), {0, 0, NodeStamps::maxSide + 1, 4}, 1, [](juce::Graphics&, int) {}),
              nullptr);
}

TEST(NodeStamps, TheCacheStaysWithinItsLooksAndBytes)
{
    NodeStamps stamps;
    for (int i = 0; i < NodeStamps::maxLooks + 100; ++i)
    {
        // Each round adds a new look, so the last 100 rounds must push older ones out.
        ASSERT_NE(addRows(stamps, i), nullptr);
        EXPECT_LE(stamps.size(), NodeStamps::maxLooks);
    }
    // looksDrawn counts every look drawn, including those no longer held, while size counts what
    // is held now.
    EXPECT_EQ(stamps.looksDrawn(), NodeStamps::maxLooks + 100);
    Look last;
    last.a = NodeStamps::maxLooks + 99;
    // The newest look must survive the clearing that made room for it.
    EXPECT_NE(stamps.find(last), nullptr);

    // Large looks fill the bytes first.
    const int side = NodeStamps::maxSide;
    for (int i = 0; i < 1000; ++i)
    {
        Look look;
        look.kind = 1;
        look.a = i;
        ASSERT_NE(stamps.add(look, {0, 0, side, side}, 2,
                             [side](juce::Graphics& g, int) { g.fillRect(0, 0, side, side); }),
                  nullptr);
        // Checked after every add, so the limit may not be exceeded even between two adds.
        EXPECT_LE(stamps.bytes(), NodeStamps::maxBytes);
        EXPECT_NE(stamps.find(look), nullptr);
    }
    EXPECT_LT(stamps.size(), 1000);
}

TEST_F(ScatterplotStampsFixture, OneLookServesEveryNodeOfItAndRedrawsDrawNoNewLook)
{
    build(400, [](juce::Random& r, int) { return randomRow(r, 6.0); }, colours);
    const juce::Image first = draw(true);
    // The 400 nodes differ in hue and opacity but share size and shape, so one look serves them:
    // colours are given when a stamp is put, not when it is drawn.
    EXPECT_EQ(editor->getNodeStamps().looksDrawn(), 1);
    const juce::Image again = draw(true);
    EXPECT_EQ(editor->getNodeStamps().looksDrawn(), 1);
    EXPECT_EQ(compare(first, again, 0).largest, 0);
}

TEST_F(ScatterplotStampsFixture, AScaledTargetIsDrawnWithPaths)
{
    build(100, [](juce::Random& r, int) { return randomRow(r, 6.0); }, colours);
    const auto scaled = [](juce::Graphics& g) { g.addTransform(juce::AffineTransform::scale(1.5f)); };
    // With a scaled context stamping falls back to paths, so the pictures must be identical and
    // not just close.
    EXPECT_EQ(compare(draw(false, scaled), draw(true, scaled), 0).largest, 0);
    EXPECT_EQ(editor->getNodeStamps().looksDrawn(), 0);
}

TEST_F(ScatterplotStampsFixture, MoreLooksThanTheCacheHoldsStillDrawThePicture)
{
    // Sizes in 1/32 pixel over 1 .. 60 pixels, each node a look of its own.
    build(NodeStamps::maxLooks + 500,
          [](juce::Random& r, int) {
              std::vector<double> v = randomRow(r, 10.0);
              v[colSize] = 1.0 + 59.0 * r.nextDouble();
              v[colTall] = 1.0 + 59.0 * r.nextDouble();
              return v;
          },
          {{"fixedwidth", colSize}, {"fixedheight", colTall}, {"fillcolor", colFill},
           {"edgecolor", colEdge}});
    // The path picture is drawn first and adds no look, so the counts below come from the stamped
    // draw alone.
    const juce::Image paths = draw(false), stamped = draw(true);
    const Difference d = compare(paths, stamped, fewLevels);
    EXPECT_LE(d.largest, largestLevels);
    EXPECT_LE(d.noticeable, fewPixels);
    EXPECT_LE(compare(paths, stamped, manyLevels).noticeable, oddPixels);
    // More looks were drawn than the cache may hold, so some were dropped during the pass, and the
    // picture still had to match.
    EXPECT_GT(editor->getNodeStamps().looksDrawn(), NodeStamps::maxLooks);
    EXPECT_LE(editor->getNodeStamps().size(), NodeStamps::maxLooks);
    EXPECT_LE(editor->getNodeStamps().bytes(), NodeStamps::maxBytes);
}
} // namespace
