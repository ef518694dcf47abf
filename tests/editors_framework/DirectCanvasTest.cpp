// Pictures laid by rows on a DirectCanvasRenderer give the pixels of JUCE's own
// drawImageAt, in the states the rows handle and in those they leave to JUCE; each state
// takes the road it is meant to.
#include "editors/framework/core/DirectCanvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace
{

// A picture with runs of opaque, empty and translucent pixels, premultiplied.
juce::Image picture(juce::Image::PixelFormat format, int w, int h, unsigned seed)
{
    juce::Image image(format, w, h, true);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;)
        {
            const int run = 1 + static_cast<int>(random() % 9);
            const int kind = static_cast<int>(random() % 3);
            const auto channel = [&] { return static_cast<juce::uint8>(random() % 256); };
            const juce::uint8 alpha = kind == 0 ? 255 : (kind == 1 ? 0 : static_cast<juce::uint8>(1 + random() % 254));
            const juce::Colour c(channel(), channel(), channel(), alpha);
            for (int k = 0; k < run && x < w; ++k, ++x)
                image.setPixelAt(x, y, c);
        }
    return image;
}

struct DrawCase
{
    const char* name;
    juce::Image::PixelFormat format;
    int x, y;                    // where the picture goes, after the origin
    juce::Point<int> origin;     // setOrigin before drawing
    std::vector<juce::Rectangle<int>> clip; // reduceClipRegion, in the moved coordinates
    std::function<void(juce::Graphics&)> state; // anything else set before drawing
    bool byRows = true; // laid by rows, not left to JUCE
};

juce::Image paint(const DrawCase& c, bool direct)
{
    juce::Image target = picture(juce::Image::ARGB, 64, 48, 7);
    const juce::Image src = picture(c.format, 40, 30, 11);
    DirectCanvasRenderer renderer(target);
    std::unique_ptr<juce::Graphics> owned;
    if (!direct)
        owned = std::make_unique<juce::Graphics>(target);
    juce::Graphics direct_g(renderer);
    juce::Graphics& g = direct ? direct_g : *owned;
    g.setOrigin(c.origin);
    if (!c.clip.empty())
    {
        juce::RectangleList<int> list;
        for (const auto& r : c.clip)
            list.add(r);
        g.reduceClipRegion(list);
    }
    if (c.state)
        c.state(g);
    if (direct)
        DirectCanvas::drawImageAt(g, src, c.x, c.y);
    else
        g.drawImageAt(src, c.x, c.y);
    return target;
}

} // namespace

TEST(DirectCanvas, LaysPicturesAsJuceDrawsThem)
{
    const DrawCase cases[] = {
        {"argb at the corner", juce::Image::ARGB, 0, 0, {}, {}, {}},
        {"rgb at the corner", juce::Image::RGB, 0, 0, {}, {}, {}},
        {"moved inside", juce::Image::ARGB, 9, 5, {3, 2}, {}, {}},
        {"half outside, left and top", juce::Image::ARGB, -17, -9, {}, {}, {}},
        {"half outside, right and bottom", juce::Image::RGB, 40, 30, {}, {}, {}},
        {"wholly outside", juce::Image::ARGB, 70, 0, {}, {}, {}},
        {"clipped to two rectangles", juce::Image::ARGB, 4, 4, {2, 1},
         {{0, 0, 20, 10}, {25, 12, 30, 30}}, {}},
        {"clip with a hole", juce::Image::ARGB, 0, 0, {}, {},
         [](juce::Graphics& g) { g.excludeClipRegion({10, 10, 8, 8}); }},
        // Laid on the layer's own image, which JUCE then blends.
        {"inside a transparency layer", juce::Image::ARGB, 1, 1, {}, {},
         [](juce::Graphics& g) { g.beginTransparencyLayer(0.6f); }},
        // States the rows leave to JUCE: the pixels must still be JUCE's.
        {"translucent", juce::Image::ARGB, 3, 3, {}, {},
         [](juce::Graphics& g) { g.setOpacity(0.5f); }, false},
        {"scaled", juce::Image::ARGB, 2, 2, {}, {},
         [](juce::Graphics& g) { g.addTransform(juce::AffineTransform::scale(1.5f)); }, false},
        {"path clip", juce::Image::ARGB, 0, 0, {}, {},
         [](juce::Graphics& g)
         {
             juce::Path p;
             p.addEllipse(5.0f, 5.0f, 30.0f, 20.0f);
             g.reduceClipRegion(p);
         }, false},
        // Fills before the picture: a transparent one leaves the target as it is.
        {"after transparent fills", juce::Image::ARGB, 2, 3, {}, {},
         [](juce::Graphics& g)
         {
             g.fillAll(juce::Colours::transparentBlack);
             g.fillAll(juce::Colour(0x00ff8040));
             g.setColour(juce::Colours::transparentWhite);
             g.fillRect(4, 4, 20, 10);
             g.fillAll(juce::Colour(0x40204060));
         }},
    };
    for (const DrawCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::Image want = paint(c, false);
        const DirectCanvas::Roads before = DirectCanvas::roadsTaken();
        const juce::Image got = paint(c, true);
        const DirectCanvas::Roads after = DirectCanvas::roadsTaken();
        EXPECT_EQ(after.rowPictures - before.rowPictures, c.byRows ? 1u : 0u);
        EXPECT_EQ(after.jucePictures - before.jucePictures, c.byRows ? 0u : 1u);
        int differing = 0;
        for (int y = 0; y < want.getHeight(); ++y)
            for (int x = 0; x < want.getWidth(); ++x)
                differing += want.getPixelAt(x, y) != got.getPixelAt(x, y);
        EXPECT_EQ(differing, 0);
    }
}
