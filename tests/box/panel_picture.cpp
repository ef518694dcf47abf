/*
 * Feeds a box in a test host with list messages and mouse events, lets the host's clock run, and
 * judges the picture that results. A picture is compared pixel for pixel with an expected one, or
 * measured to find where columns and labels landed in it. The expected image comes from a second
 * box given the same lists, or from the same panel painted again with its caches dropped. Most
 * helpers work on the fixture's current box and on the panel pointer that goes with it, so both
 * are replaced together when the box is made again. The state read is that of the last paint, so
 * input needs time and a paint before a picture of it is taken.
 */
#include "tests/box/panel_picture.h"

#include "editors/wave/SampledEditor.h"
#include "editors/wave/SonogramEditor.h"
#include "testing/images/ReferenceImages.h"
#include "testing/paths/TestPaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

namespace boxtest
{

namespace
{
// Every component of a tree, parents before their children.
void eachComponent(juce::Component& c, const std::function<void(juce::Component&)>& f)
{
    // A parent's turn comes before its child list is read, so a callback that lays out the parent
    // has placed the children by the time they are visited. While the loop runs, the callback must
    // not add children to this list or remove them from it.
    f(c);
    for (juce::Component* child : c.getChildren())
        eachComponent(*child, f);
}
} // namespace

std::string pictureDifference(const juce::Image& a, const juce::Image& b)
{
    // The sizes come first because the loops below read both images at the coordinates of `a`.
    if (a.getBounds() != b.getBounds())
        return "sizes differ: " + a.getBounds().toString().toStdString() + " against " +
               b.getBounds().toString().toStdString();
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    // Rows of the same bytes hold the same colours: only the others are read pixel by
    // pixel (the tests compare thousands of pictures, most of them equal).
    const bool sameFormat = da.pixelFormat == db.pixelFormat && da.pixelStride == db.pixelStride;
    // Only the bytes of the pixels are compared, not the padding a line may end with: 310 pixels
    // of 4 bytes give 1240 bytes a row.
    const auto rowBytes = static_cast<std::size_t>(a.getWidth()) *
                          static_cast<std::size_t>(std::max(da.pixelStride, 0));
    int count = 0, fx = -1, fy = -1;
    for (int y = 0; y < a.getHeight(); ++y)
    {
        if (sameFormat && std::memcmp(da.getLinePointer(y), db.getLinePointer(y), rowBytes) == 0)
            continue;
        // Colours decide here, so images in different pixel formats can still be equal. The count
        // rises only on a pixel that differs, and the first of them, in reading order, fixes the
        // point the message reports.
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour(x, y) != db.getPixelColour(x, y) && count++ == 0)
            {
                fx = x;
                fy = y;
            }
    }
    // The empty text is what `samePicture` takes for success.
    if (count == 0)
        return {};
    std::ostringstream out;
    out << count << " pixels differ, the first at (" << fx << ", " << fy << "): "
        << a.getPixelAt(fx, fy).toDisplayString(true) << " against "
        << b.getPixelAt(fx, fy).toDisplayString(true);
    return out.str();
}

std::string writePictures(const juce::Image& actual, const juce::Image& expected,
                          const std::string& name)
{
    // Each character other than a letter or digit becomes a dash, so "kept, a view text" gives
    // "kept--a-view-text". Names that differ only in punctuation or spaces end up in the same
    // files.
    std::string safe;
    for (char c : name)
        safe += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '-';
    const std::string base = std::string(MORVANE_PICTURE_OUTPUT) + "/" + safe;
    const bool wrote = writePng(actual, base + ".png") && writePng(expected, base + "-expected.png") &&
                       (actual.getBounds() != expected.getBounds() ||
                        writePng(differenceImage(actual, expected, 0), base + "-diff.png"));
    if (!wrote)
        return "the pictures could not be written to " + std::string(MORVANE_PICTURE_OUTPUT);
    return "the picture is " + base + ".png, the expected one " + base +
           "-expected.png, the differences (red) " + base + "-diff.png";
}

// The cast gives null when the box has no panel or one of another type; the helpers that take a
// box need one whose panel is there.
WaveletDataGUI* PanelPicture::panelOf(MorvaneSt* b)
{
    return dynamic_cast<WaveletDataGUI*>(b->vh.panel);
}

// Component pointers taken from the old panel are stale after this call. The new box is sized but
// neither given time nor painted, so a caller that wants its picture settles it first.
void PanelPicture::remake(const std::vector<std::string>& attributes, int width, int height)
{
    free(x);
    x = make(attributes);
    // A failed assertion leaves this method only, not the test that called it.
    ASSERT_NE(x, nullptr);
    host::resize_box(box(), width, height);
    gui = panelOf(x);
}

// The lists all go in before a single settle, while the box under test may have been refreshed
// between them. Equal pictures therefore show that the result does not depend on when the
// refreshes fell.
juce::Image PanelPicture::newBox(const std::vector<std::string>& attributes,
                                 const std::vector<std::pair<long, int>>& lists, int width,
                                 int height)
{
    auto* other = reinterpret_cast<MorvaneSt*>(h->create("morvane", width, height, attributes, "other"));
    EXPECT_NE(other, nullptr);
    // A gtest ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // above and an empty image goes back.
    if (other == nullptr)
        return {};
    for (const auto& [n, length] : lists)
        sendList(other, n, length);
    settle(other);
    // The copy has to be taken before the box that owns the panel is freed.
    juce::Image p = picture(other);
    free(other);
    return p;
}

void PanelPicture::expectAsFromNothing(const std::string& name)
{
    // The live picture is copied first, since `fromNothing` paints over the same panel. Afterwards
    // the panel holds the whole repaint, and the test goes on from there.
    const juce::Image live = picture();
    EXPECT_TRUE(samePicture(live, fromNothing(), name));
}

// The values depend on `n` and the position alone, so two boxes given the same numbers get the
// same text. List 0 of length 3 is about 0.3, 0.162 and -0.125; no value exceeds 1.3 in size.
std::string PanelPicture::listText(long n, int length)
{
    std::vector<double> values;
    for (int i = 0; i < length; ++i)
        values.push_back(std::sin(0.09 * static_cast<double>(n) * (i + 1)) +
                         0.3 * std::cos(0.013 * static_cast<double>(n) + i));
    return list_text(values);
}

void PanelPicture::sendList(MorvaneSt* b, long n, int length)
{
    ASSERT_TRUE(send(b, listText(n, length)));
}

void PanelPicture::sendLoudList(MorvaneSt* b, long n)
{
    // The streams swing to 4 and 3, against at most 1.3 for the steady signal. List 0 is 0 and -3.
    const double t = static_cast<double>(n);
    ASSERT_TRUE(send(b, list_text({4.0 * std::sin(0.7 * t), -3.0 * std::cos(0.4 * t)})));
}

void PanelPicture::settle(MorvaneSt* b, double ms)
{
    // Time runs before the paint, so that the paint shows what the refreshes in that span have
    // changed. Only `b` is painted, even when the host holds another box.
    h->advance(ms);
    h->paint(boxOf(b));
}

juce::Image PanelPicture::picture(MorvaneSt* b)
{
    // Copying a JUCE image object shares its pixels; the deep copy keeps later paints from
    // changing a picture already taken.
    return panelOf(b)->getImage().createCopy();
}

// The order matters: layout first, then the cached pictures, then the containers and the repaint,
// and only then the render. The layout may itself mark parts of a cache, so invalidating earlier
// would not cover what it leaves behind.
juce::Image PanelPicture::fromNothing(MorvaneSt* b)
{
    WaveletDataGUI* gui = panelOf(b);
    {
        // The frame the box shows, also while lists wait for the next refresh.
        const TrackSnapshotScope frame(gui->frameCopies());
        // The window follows the views' extent as a refresh of new data brings it in step.
        gui->showWindowAfterChanges(false);
        // JUCE components may be touched off the message thread only while this lock is held; it
        // is released with the block, before the render.
        const juce::MessageManagerLock lock;
        eachComponent(*gui,
                      [](juce::Component& c)
                      {
                          // Laid out again at the same size: what is only worked out on a
                          // resize is worked out now.
                          c.resized();
                          if (auto* sonogram = dynamic_cast<SonogramEditor*>(&c))
                              sonogram->dropCachedLines();
                          if (auto* editor = dynamic_cast<DralEditor*>(&c))
                              editor->setRedrawPending(true);
                      });
        // A part that keeps its own picture paints it whole again: a layout may have asked
        // for a part of it only.
        eachComponent(*gui,
                      [](juce::Component& c)
                      {
                          if (juce::CachedComponentImage* cached = c.getCachedComponentImage())
                              cached->invalidateAll();
                      });
        for (EditorContainer* c : {gui->getVectorContainer(), gui->getHistoryContainer()})
            c->containerRefresh(-1, true, true);
        gui->repaint();
    }
    // Painted from the frame the box shows: a repaint of the box would copy the tracks
    // anew, lists that wait for the next refresh with them.
    SpectrumPixels pixels;
    gui->render(&pixels);
    return picture(b);
}

// Starts from a transparent image of the panel's size and bypasses the panel's own kept image. The
// same frame of the tracks is held for the whole paint.
juce::Image PanelPicture::plainPaint(MorvaneSt* b)
{
    WaveletDataGUI* gui = panelOf(b);
    const TrackSnapshotScope frame(gui->frameCopies());
    const juce::MessageManagerLock lock;
    juce::Image plain(juce::Image::ARGB, gui->getWidth(), gui->getHeight(), true);
    juce::Graphics g(plain);
    gui->paintEntireComponent(g, true);
    return plain;
}

juce::Point<double> PanelPicture::at(juce::Component* c, int px, int py)
{
    return atIn(gui, c, {px, py});
}

// For a component at (10, 4) in the panel, its point (3, 2) is (13, 6) in the panel and (14, 7) in
// the box. The component must belong to the panel passed in.
juce::Point<double> PanelPicture::atIn(WaveletDataGUI* panel, juce::Component* c, juce::Point<int> p)
{
    const juce::Point<int> q = panel->getLocalPoint(c, p);
    return {q.x + 1.0, q.y + 1.0};
}

void PanelPicture::filterAs(MorvaneSt* b, bool on)
{
    WaveletDataGUI* panel = panelOf(b);
    // The button toggles, so a click on a box already in the wanted state would turn it the wrong
    // way.
    if (panel->isFilterActive() == on)
        return;
    juce::Component* button = panel->getToolbar()->getFilterButton();
    const auto p = atIn(panel, button, button->getLocalBounds().getCentre());
    host::mouse(boxOf(b), "mousedown", p.x, p.y, 16);
    host::mouse(boxOf(b), "mouseup", p.x, p.y, 16);
    h->idle();
    settle(b);
    ASSERT_EQ(panel->isFilterActive(), on);
}

// Nothing is painted here: a test that wants the picture after the click settles the box itself.
void PanelPicture::click(juce::Component* c)
{
    const auto p = at(c, c->getWidth() / 2, c->getHeight() / 2);
    host::mouse(box(), "mousedown", p.x, p.y, 16);
    host::mouse(box(), "mouseup", p.x, p.y, 16);
    h->idle();
}

// `from` and `to` are fractions of the strip's width. From 0.25 to 0.75 of a strip 200 wide, the
// button goes down at 50 and the drags pass 75, 100, 125 and 150, measured in the strip. The last
// drag already stands at the release point, so the release adds no movement.
void PanelPicture::dragInStrip(double from, double to)
{
    RegionScrollbarContainer* strip = gui->getRegionScrollbar();
    const int y = strip->getHeight() / 2;
    const auto a = at(strip, static_cast<int>(strip->getWidth() * from), y);
    const auto b = at(strip, static_cast<int>(strip->getWidth() * to), y);
    host::mouse(box(), "mousedown", a.x, a.y, 16);
    for (int step = 1; step <= 4; ++step)
        host::mouse(box(), "mousedrag", a.x + (b.x - a.x) * step / 4.0, a.y, 16);
    host::mouse(box(), "mouseup", b.x, b.y, 16);
    h->idle();
}

::testing::AssertionResult PanelPicture::samePicture(const juce::Image& actual,
                                                     const juce::Image& expected,
                                                     const std::string& name)
{
    // The files are written only on a difference; equal pictures leave nothing on disk.
    const std::string d = pictureDifference(actual, expected);
    if (d.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ": " << d << "; "
                                         << writePictures(actual, expected, name);
}

::testing::AssertionResult PanelPicture::axisHoldsData(DralEditor* view)
{
    // Data that just touches a bound counts as held: an axis from -1 to 1 holds data reaching 1,
    // but not data reaching 1.3.
    if (view->getViewMin() <= view->getDataMin() && view->getViewMax() >= view->getDataMax())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the value axis " << view->getViewMin() << " to " << view->getViewMax()
           << " cuts the data, " << view->getDataMin() << " to " << view->getDataMax();
}

void PanelPicture::withLists(int count, int length)
{
    // Numbering starts at 0, so a test that sends more lists continues with n equal to `count`.
    for (long n = 0; n < count; ++n)
        sendList(x, n, length);
    settle();
}

// `image` must be a picture of the current panel, since the area is worked out in that panel's
// coordinates. One pixel off the ground colour is enough, and an empty area gives false.
bool PanelPicture::historyShows(const juce::Image& image)
{
    DralEditor* sonogram = history()->getEditor(0);
    const juce::Rectangle<int> area = gui->getLocalArea(sonogram, sonogram->getLocalBounds());
    const juce::Colour ground = gui->getBackgroundColour();
    for (int py = area.getY(); py < area.getBottom(); ++py)
        for (int px = area.getX(); px < area.getRight(); ++px)
            if (image.getPixelAt(px, py) != ground)
                return true;
    return false;
}

void PanelPicture::sineLists(MorvaneSt* b, int count, double hertz)
{
    constexpr double Pi = 3.14159265358979323846;
    // At 50 hertz the values run 0, 1, 0, -1. Each call starts again at phase zero, so a second
    // call continues the first one's sine only where that ended on a whole period.
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(send(b, "list " + std::to_string(std::sin(2.0 * Pi * hertz * i / 200.0))));
}

std::vector<float> PanelPicture::lastSpectrum()
{
    // Later messages overwrite earlier ones, so the last from outlet 0 stays; with none waiting,
    // the spectrum kept from the previous call is returned.
    for (const host::OutletMessage& m : h->outlets())
        if (m.outlet == 0)
            lastSent = floats_of(m);
    return lastSent;
}

void PanelPicture::expectHistoryUnderSpectrum(const juce::Image& image, const std::string& name)
{
    SCOPED_TRACE(name);
    DralEditor* spectrum = vector()->getEditor(0);
    DralEditor* sonogram = history()->getEditor(0);
    ASSERT_NE(spectrum, nullptr);
    ASSERT_NE(sonogram, nullptr);
    const std::vector<float> values = lastSpectrum();
    const int bands = static_cast<int>(values.size());
    ASSERT_GT(bands, 4);
    auto xOf = [&](double band)
    {
        // The band number becomes a position on the spectrum's own axis, then an x in that editor,
        // then one in the panel, where the sonogram is measured too. Fractions of a band are
        // allowed, which the bar middles need.
        const double v = spectrum->editorGetX(band * spectrum->getStep() + spectrum->getOffset());
        return v + gui->getLocalPoint(spectrum, juce::Point<int>()).x;
    };
    // Bars (peaks) run from a band's point to the next one's; a point stands at its own.
    const auto* sampled = dynamic_cast<SampledEditor*>(spectrum);
    const bool bars = sampled != nullptr && (sampled->getShapeValue() == SampledEditor::shapePeaks ||
                                             sampled->getShapeValue() == SampledEditor::shapeZeroPeaks);
    auto middleOf = [&](double band) { return xOf(band + (bars ? 0.5 : 0.0)); };
    const juce::Rectangle<int> area = gui->getLocalArea(sonogram, sonogram->getLocalBounds());
    ASSERT_GT(area.getWidth(), 20);
    const int y = area.getY() + area.getHeight() / 2;
    int first = -1, last = -1, hotFirst = -1, hotLast = -1;
    // JUCE hues lie between 0 and 1, so the first coloured pixel is sure to replace this start
    // value.
    float hottest = 2.0f;
    for (int px = area.getX(); px < area.getRight(); ++px)
    {
        const juce::Colour c = image.getPixelAt(px, y);
        // Pale or grey pixels count as ground, not as part of a column.
        if (c.getSaturation() < 0.5f)
            continue;
        if (first < 0)
            first = px;
        last = px;
        // A lower hue is a hotter colour. Hues 0.6, 0.6, 0.1, 0.1, 0.3 at x 50 to 54 first set the
        // hot run to 50 and 51, then restart it at 52 and end it at 53; its middle is (52 + 53 +
        // 1) / 2 = 53.
        if (c.getHue() < hottest - 1e-4f)
        {
            hottest = c.getHue();
            hotFirst = hotLast = px;
        }
        else if (std::abs(c.getHue() - hottest) <= 1e-4f)
            hotLast = px;
    }
    ASSERT_GE(first, 0) << "no column drawn";
    // Where the spectrum has bands: half a column past the first and the last point (from the
    // first bar's start to the last one's end), within the view.
    const double column = std::abs(xOf(1.0) - xOf(0.0));
    // With band points at x 10 and 20 a column is 10 wide. Drawn as points, band 0 is centred on
    // 10 and starts at 5; drawn as bars, it is centred on 15 and starts at 10. The view's edge
    // takes over where it cuts the column.
    const double dataFrom = std::max<double>(area.getX(), middleOf(0.0) - column / 2.0);
    const double dataTo = std::min<double>(area.getRight(), middleOf(bands - 1.0) + column / 2.0);
    EXPECT_NEAR(first, dataFrom, 2.0) << "the columns start at " << first << ", the bands at " << dataFrom;
    // `last` is the last painted pixel itself, so the edge to compare with lies one further right.
    EXPECT_NEAR(last + 1.0, dataTo, 2.0) << "the columns end at " << last << ", the bands at " << dataTo;
    const auto peak = std::max_element(values.begin(), values.end()) - values.begin();
    const double middle = middleOf(static_cast<double>(peak));
    // The peak's column where the view shows it whole: one the view cuts has its middle
    // elsewhere, one too narrow tells nothing.
    if (middle >= area.getX() && middle < area.getRight() && hotFirst > area.getX() &&
        hotLast + 1 < area.getRight() && column >= 6.0)
    {
        EXPECT_NEAR(middle, (hotFirst + hotLast + 1) / 2.0, 1.5)
            << "band " << peak << " stands at x " << middle << ", its column " << hotFirst
            << " .. " << hotLast;
    }
}

void PanelPicture::expectBoundLabelsApart(DralEditor* view, const std::string& name)
{
    SCOPED_TRACE(name);
    ASSERT_NE(view, nullptr);
    // The labels are drawn alone on a transparent image, so no curve or column can be taken for a
    // figure or hide one. The size is kept at one pixel or more for a view with no extent.
    juce::Image labels(juce::Image::ARGB, std::max(1, view->getWidth()), std::max(1, view->getHeight()),
                       true);
    {
        const juce::MessageManagerLock lock;
        juce::Graphics g(labels);
        view->drawViewBounds(g);
    }
    double lo = 0.0, hi = 0.0;
    view->getViewBounds(&lo, &hi);
    const juce::Font font(10.0f, juce::Font::italic);
    // The maximum has to be found and lie whole within the view; the search for the minimum below
    // may come back empty without a failure.
    const auto top = findWritten(labels, labels.getBounds(), juce::String(hi), font);
    ASSERT_TRUE(top.has_value()) << "the view " << view->getBounds().toString() << " does not write "
                                 << hi;
    EXPECT_TRUE(labels.getBounds().contains(*top)) << hi;
    const auto bottom = findWritten(labels, labels.getBounds(), juce::String(lo), font);
    if (bottom.has_value())
    {
        // JUCE's bottom is the first row past a rectangle, so at least one free row is required:
        // under a maximum in rows 0 to 7 the minimum may start at row 9, not at 8.
        EXPECT_GT(bottom->getY(), top->getBottom())
            << lo << " at " << bottom->toString() << " beside " << hi << " at " << top->toString();
    }
}

} // namespace boxtest
