#include "tests/box/panel_fixture.h"

#include "box/box_limits.h"
#include "box/panel_toolbar.h"
#include "editors/framework/core/DirectCanvas.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace boxtest
{
namespace
{
using Display = PanelTest;

std::uint32_t at(const host::Canvas& c, int px, int py)
{
    return c.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(c.width) +
                    static_cast<std::size_t>(px)];
}
} // namespace

TEST_F(Display, PollingRefreshesEvery120msAndIdleRefreshPaintsNothing)
{
    object* view = host::box_view(ob(x));
    ASSERT_NE(view, nullptr);
    // Past the full redraw that follows the first sizing.
    h->advance(400);
    const long first = host::view_paint_count(view);
    ASSERT_TRUE(send(x, "list 0.5 0.25"));
    h->advance(60);
    const long before = host::view_paint_count(view);
    h->advance(70);
    EXPECT_EQ(host::view_paint_count(view), before + 1) << "the refresh after the list";
    EXPECT_GE(before, first);
    const int allocations = gui->getImageAllocations();
    h->advance(480);
    EXPECT_EQ(host::view_paint_count(view), before + 1) << "nothing changed, nothing painted";
    EXPECT_EQ(gui->getImageAllocations(), allocations);
}

TEST_F(Display, DisplayUpdateZeroStopsThePolling)
{
    object* view = host::box_view(ob(x));
    // Past the full redraw 250 ms after the first paint sized the panel, which draws
    // with the polling stopped too.
    h->advance(600);
    ASSERT_TRUE(send(x, "displayupdate 0"));
    const long before = host::view_paint_count(view);
    ASSERT_TRUE(send(x, "list 0.5 0.25"));
    h->advance(1000);
    EXPECT_EQ(host::view_paint_count(view), before);
    // The repaint queue element still draws.
    ASSERT_TRUE(send(x, "shape points"));
    h->idle();
    EXPECT_GT(host::view_paint_count(view), before);
}

TEST_F(Display, HidingTheHistoryDrawsEveryViewAtItsNewSize)
{
    // The filter view is superposed on the vector view: only the end of the
    // resize tells it to draw at the new size instead of stretching.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(send(x, "list 0.5 0.25 " + std::to_string(i % 5)));
    h->advance(400);
    ASSERT_TRUE(send(x, "historyvisible 0"));
    h->advance(130);
    const host::Canvas hidden = h->paint(ob(x));
    ASSERT_TRUE(send(x, "forceredraw"));
    h->idle();
    h->advance(130);
    const host::Canvas redrawn = h->paint(ob(x));
    ASSERT_EQ(hidden.pixels.size(), redrawn.pixels.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < hidden.pixels.size(); ++i)
        differing += hidden.pixels[i] != redrawn.pixels[i] ? 1u : 0u;
    EXPECT_EQ(differing, 0u) << "a view still shows its stretched old picture";
}

TEST_F(Display, PanelAtOneOneWithAGreyBorder)
{
    ASSERT_TRUE(send(x, "list 0.5 0.25"));
    h->advance(130);
    const host::Canvas c = h->paint(ob(x));
    int px = 0, py = 0, pw = 0, ph = 0;
    gui->getPanelBounds(&px, &py, &pw, &ph);
    EXPECT_EQ(juce::Rectangle<int>(px, py, pw, ph), juce::Rectangle<int>(1, 1, 308, 126));
    ASSERT_EQ(c.width, 310);
    const std::uint32_t grey = at(c, 0, 0);
    EXPECT_EQ(grey & 0xffu, 0x80u) << std::hex << grey;
    EXPECT_EQ(at(c, 0, 60), grey);
    EXPECT_EQ(at(c, 309, 127), grey);
    // Inside, the panel's image, shifted by one pixel.
    const juce::Image& image = gui->getImage();
    ASSERT_TRUE(image.isValid());
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (auto [ix, iy] : {std::pair{10, 40}, std::pair{150, 100}, std::pair{300, 120}})
    {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data.getLinePointer(iy));
        EXPECT_EQ(at(c, ix + 1, iy + 1), row[ix]) << ix << "," << iy;
    }
}

// The box's pictures are laid on its image by rows and the sonogram's lines
// written straight, none left to JUCE's blending, whether the whole panel is
// painted or only what a list changed: the roads read JUCE's renderer state,
// and a JUCE that still compiles but changed that state must show here.
TEST_F(Display, PicturesTakeTheRowsInAFullPaintAndARefresh)
{
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(send(x, list_text({std::sin(0.1 * i), 0.5})));
    h->advance(400);
    auto expectRows = [](const DirectCanvas::Roads& before, const char* paint)
    {
        const DirectCanvas::Roads after = DirectCanvas::roadsTaken();
        EXPECT_GT(after.rowPictures, before.rowPictures) << paint;
        EXPECT_EQ(after.jucePictures, before.jucePictures) << paint;
        EXPECT_GT(after.straightRegions, before.straightRegions) << paint;
    };
    DirectCanvas::Roads before = DirectCanvas::roadsTaken();
    {
        const juce::MessageManagerLock lock;
        gui->repaint();
    }
    vectorhistory_update_offscreen(&x->vh);
    expectRows(before, "full paint");
    before = DirectCanvas::roadsTaken();
    ASSERT_TRUE(send(x, "list 0.3 0.7"));
    h->advance(130);
    expectRows(before, "refresh");
}

TEST_F(Display, ImageKeepsItsPixelsAcrossFrames)
{
    ASSERT_TRUE(send(x, "list 0.5 0.25"));
    h->advance(130);
    h->paint(ob(x));
    const juce::Image::BitmapData first(gui->getImage(), juce::Image::BitmapData::readOnly);
    const int allocations = gui->getImageAllocations();
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(send(x, "list 0.1 0.9"));
        h->advance(130);
    }
    const juce::Image::BitmapData later(gui->getImage(), juce::Image::BitmapData::readOnly);
    EXPECT_EQ(first.data, later.data);
    EXPECT_EQ(gui->getImageAllocations(), allocations);
    ASSERT_NE(x->vh.surface, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_data(x->vh.surface), later.data);
}

TEST_F(Display, ResizeBelowTheNameSnapsBack)
{
    h->paint(ob(x));
    EXPECT_EQ(x->vh.minWidth, 7 * 6 + 6);
    EXPECT_EQ(x->vh.minHeight, 10 + 4);
    host::resize_box(ob(x), 30, 8);
    EXPECT_EQ(x->vh.box.patching_rect.width, 48.0);
    EXPECT_EQ(x->vh.box.patching_rect.height, 14.0);
    int px = 0, py = 0, pw = 0, ph = 0;
    gui->getPanelBounds(&px, &py, &pw, &ph);
    EXPECT_EQ(pw, 46);
    EXPECT_EQ(ph, 12);
}

// One rule for every way a size is set: a box made at a size, resized to it, or given it
// by patching_rect keeps at least the size of its name.
TEST_F(Display, EveryWayOfSettingASizeKeepsTheNamesSize)
{
    struct Case
    {
        double w, h, keptW, keptH;
    };
    for (const Case& c : {Case{40, 20, 48, 20}, Case{30, 8, 48, 14}, Case{47, 60, 48, 60},
                          Case{120, 20, 120, 20}})
    {
        const std::string size = box_number(c.w) + " " + box_number(c.h);
        auto* made = reinterpret_cast<MorvaneSt*>(h->create("morvane", c.w, c.h, {}, "made"));
        ASSERT_NE(made, nullptr);
        h->paint(ob(made));
        MorvaneSt* resized = make({}, "resized");
        h->paint(ob(resized));
        host::resize_box(ob(resized), c.w, c.h);
        MorvaneSt* sent = make({}, "sent");
        h->paint(ob(sent));
        ASSERT_TRUE(send(sent, "patching_rect 0 0 " + size));
        for (MorvaneSt* b : {made, resized, sent})
        {
            SCOPED_TRACE(size + (b == made ? " made" : b == resized ? " resized" : " sent"));
            h->paint(ob(b));
            EXPECT_EQ(b->vh.box.patching_rect.width, c.keptW);
            EXPECT_EQ(b->vh.box.patching_rect.height, c.keptH);
            int px = 0, py = 0, pw = 0, ph = 0;
            b->vh.panel->getPanelBounds(&px, &py, &pw, &ph);
            EXPECT_EQ(pw, static_cast<int>(c.keptW) - 2);
            EXPECT_EQ(ph, static_cast<int>(c.keptH) - 2);
            free(b);
        }
    }
}

// The box's sides keep within the limits of the host program's :box and :resize: a
// rectangle outside them is refused, naming the side and its value, and the rectangle before
// it stays, with the panel's size.
TEST_F(Display, RectanglesOutsideTheSideLimitsAreRefused)
{
    struct Case
    {
        double w, h;
        const char* refused; // the side and its value; null: taken
        double keptW, keptH;
    };
    const Case cases[] = {
        {16384, 30, nullptr, 16384, 30},
        {60, 16384, nullptr, 60, 16384},
        {16385, 30, "width 16385", 310, 128},
        {60, 16385, "height 16385", 310, 128},
        {16384.5, 30, "width 16384.5", 310, 128},
        {100000, 100000, "width 100000", 310, 128},
        {0, 30, "width 0", 310, 128},
        {60, 0, "height 0", 310, 128},
        {-10, -10, "width -10", 310, 128},
        {-1e300, 30, "width -1e+300", 310, 128},
        // Above 0 but below the name's size: raised to it, as a resize is.
        {0.5, 30, nullptr, 48, 30},
        {1, 1, nullptr, 48, 14},
    };
    h->paint(ob(x)); // the box listens to itself from its first paint on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        host::resize_box(ob(x), 310, 128);
        console();
        ASSERT_TRUE(send(x, "patching_rect 5 6 " + box_number(c.w) + " " + box_number(c.h)));
        const std::vector<std::string> refusal{
            std::string("morvane: error: invalid arguments for patching_rect: patching_rect ") +
            (c.refused ? c.refused : "") +
            " refused: out of range; patching_rect takes four numbers: x, y, and a width and a "
            "height above 0, up to 16384 pixels"};
        EXPECT_EQ(console(), c.refused ? refusal : std::vector<std::string>{});
        EXPECT_EQ(x->vh.box.patching_rect.width, c.keptW);
        EXPECT_EQ(x->vh.box.patching_rect.height, c.keptH);
        int px = 0, py = 0, pw = 0, ph = 0;
        gui->getPanelBounds(&px, &py, &pw, &ph);
        EXPECT_EQ(pw, static_cast<int>(c.keptW) - 2);
        EXPECT_EQ(ph, static_cast<int>(c.keptH) - 2);
    }
    // A place has no limit; the panel's stays within what JUCE takes.
    ASSERT_TRUE(send(x, "patching_rect 1e300 -1e300 310 128"));
    EXPECT_TRUE(console().empty());
    int px = 0, py = 0, pw = 0, ph = 0;
    gui->getPanelBounds(&px, &py, &pw, &ph);
    EXPECT_EQ(juce::Rectangle<int>(px, py, pw, ph),
              juce::Rectangle<int>(1 << 22, -(1 << 22), 308, 126));
    // What a refusal brings back is the rectangle as raised, not as given.
    ASSERT_TRUE(send(x, "patching_rect 0 0 1 1"));
    ASSERT_TRUE(send(x, "patching_rect 0 0 -1 1"));
    EXPECT_EQ(x->vh.box.patching_rect.width, 48.0);
    EXPECT_EQ(x->vh.box.patching_rect.height, 14.0);
}

// A box hears of its rectangle from its making on, before the host paints it: a box never
// painted refuses at once, and the host never paints at the refused size. A saved rectangle
// outside the limits gives way to the class's default, refused once (the dictionary goes
// through the attributes twice).
TEST_F(Display, RectanglesAreRefusedFromTheBoxsMakingOn)
{
    const std::vector<std::string> refusal{
        "morvane: error: invalid arguments for patching_rect: patching_rect width 100000 refused: out of range; patching_rect takes "
        "four numbers: x, y, and a width and a height above 0, up to 16384 pixels"};
    MorvaneSt* unpainted = make({}, "unpainted");
    console();
    ASSERT_TRUE(send(unpainted, "patching_rect 0 0 100000 30"));
    EXPECT_EQ(console(), refusal);
    const host::Canvas canvas = host::paint(ob(unpainted));
    EXPECT_EQ(canvas.width, 310);
    EXPECT_EQ(canvas.height, 128);
    free(unpainted);

    MorvaneSt* saved = make({"patching_rect 0 0 100000 30"}, "saved");
    EXPECT_EQ(console(), refusal);
    EXPECT_EQ(saved->vh.box.patching_rect.width, 310.0);
    EXPECT_EQ(saved->vh.box.patching_rect.height, 128.0);
    host::paint(ob(saved));
    int px = 0, py = 0, pw = 0, ph = 0;
    saved->vh.panel->getPanelBounds(&px, &py, &pw, &ph);
    EXPECT_EQ(pw, 308);
    EXPECT_EQ(ph, 126);
    EXPECT_TRUE(console().empty());
    free(saved);
}

TEST_F(Display, SmallBoxShowsItsName)
{
    struct Case
    {
        double w, h;
        bool name;
    };
    for (const Case& c : {Case{100, 20, true}, Case{101, 20, false}, Case{100, 21, false}})
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        host::resize_box(ob(x), c.w, c.h);
        const host::Canvas canvas = h->paint(ob(x));
        const std::uint32_t corner = at(canvas, 0, 0);
        if (c.name)
        {
            EXPECT_EQ(corner, 0x66000000u) << std::hex << corner;
            // White glyphs on the baseline at (3, h - 4).
            bool white = false;
            for (int px = 3; px < 40; ++px)
                white = white || (at(canvas, px, static_cast<int>(c.h) - 6) & 0xffu) > 0xc0u;
            EXPECT_TRUE(white);
        }
        else
            EXPECT_EQ(corner & 0xffffffu, 0x808080u) << std::hex << corner;
    }
}

TEST_F(Display, FreedViewIsDetached)
{
    object* second = host::add_box_view(ob(x));
    h->paint(ob(x));
    host::paint(ob(x), second);
    EXPECT_TRUE(vectorhistory_isattachedto(&x->vh, second));
    host::free_view(second);
    EXPECT_FALSE(vectorhistory_isattachedto(&x->vh, second));
    ASSERT_TRUE(send(x, "list 0.5 0.25"));
    h->advance(130);
    EXPECT_GT(host::view_paint_count(host::box_view(ob(x))), 0);
}

TEST_F(Display, ReboundAfterResizeRedrawsEverything)
{
    h->paint(ob(x)); // attaches the box to its view
    host::resize_box(ob(x), 400, 200);
    int px = 0, py = 0, pw = 0, ph = 0;
    gui->getPanelBounds(&px, &py, &pw, &ph);
    EXPECT_EQ(juce::Rectangle<int>(px, py, pw, ph), juce::Rectangle<int>(1, 1, 398, 198));
    h->advance(260);
    EXPECT_EQ(gui->getImage().getWidth(), 398);
}

// With more bands than pixels every band reaches the sonogram: it covers the whole width
// of its view, and its brightest column lies under the spectrum's maximum above.
TEST_F(Display, HistoryWithMoreBandsThanPixelsFollowsTheSpectrum)
{
    constexpr double Pi = 3.14159265358979323846;
    for (int bands : {48, 128})
    {
        SCOPED_TRACE(std::to_string(bands) + " bands per octave");
        ASSERT_TRUE(send(x, "bandsperoctave " + std::to_string(bands)));
        std::vector<float> spectrum;
        for (int i = 0; i < 400; ++i)
            ASSERT_TRUE(send(x, "list " + std::to_string(std::sin(2.0 * Pi * 10.0 * i / 200.0))));
        for (const host::OutletMessage& m : h->outlets())
            if (m.outlet == 0)
                spectrum = floats_of(m);
        h->advance(260);
        h->paint(ob(x));
        const juce::Image& image = gui->getImage();
        ASSERT_GT(spectrum.size(), static_cast<std::size_t>(image.getWidth()));

        // Where the spectrum view draws its largest band.
        DralEditor* vector = gui->getVectorContainer()->getEditor(0);
        const auto peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
        const int peakX =
            gui->getLocalPoint(vector,
                               juce::Point<int>(vector->editorGetX(static_cast<double>(peak) *
                                                                       vector->getStep() +
                                                                   vector->getOffset()),
                                                0))
                .x;

        // A row through the middle of the sonogram: rainbow colours from edge to edge, the
        // hottest (smallest hue) centred on the spectrum's maximum.
        DralEditor* history = gui->getHistoryContainer()->getEditor(0);
        const juce::Rectangle<int> area = gui->getLocalArea(history, history->getLocalBounds());
        const int y = area.getCentreY();
        float hottest = 1.0f;
        int first = -1, last = -1;
        for (int px = area.getX(); px < area.getRight(); ++px)
        {
            const juce::Colour c = image.getPixelAt(px, y);
            ASSERT_GT(c.getSaturation(), 0.9f) << "no band at x " << px;
            if (c.getHue() < hottest)
            {
                hottest = c.getHue();
                first = last = px;
            }
            else if (c.getHue() == hottest)
                last = px;
        }
        EXPECT_NEAR((first + last) / 2.0, peakX, 2.0) << "hottest " << first << " .. " << last;
    }
}

} // namespace boxtest
