// What the box shows after messages other than lists: each row brings a box to a state
// by a message that once left an old picture behind, and checks the picture.
#include "tests/box/panel_picture.h"

#include "box/box_framework.h"
#include "box/box_morvane.h"
#include "box/view_text.h"
#include "editors/framework/widgets/EditorToolbar.h"
#include "editors/markers/MarkersEditor.h"
#include "testing/editors/EditorTestInput.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeMarkersRecords.h"
#include "testing/editors/RecordingListener.h"
#include "testing/paths/TestPaths.h"
#include "trackdata/owners/ovu_track_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace boxtest
{
namespace
{

class PictureCases : public PanelPicture
{
public:
    // 1. The spectrum's ruler after the band count changes.
    void rulerAfterBandCount()
    {
        remake({"mode magnitude"});
        settle();
        ASSERT_TRUE(send(x, "bandsperoctave 12"));
        sendList(x, 0, 3);
        settle();
        EXPECT_TRUE(samePicture(picture(), newBox({"mode magnitude", "bandsperoctave 12"}, {{0, 3}}),
                                "ruler-after-bandsperoctave"));
    }

    // 1. The ruler after a new frame rate and a change of the list length, and again
    // after forceredraw. The new length rebuilds the analysis at the new rate, with one
    // band less: the history starts again, as in a box made at that rate.
    void rulerAfterFrameRateAndLength()
    {
        std::vector<std::pair<long, int>> lists;
        for (long n = 20; n < 30; ++n)
            lists.push_back({n, 3});
        remake({});
        for (long n = 0; n < 20; ++n)
            sendList(x, n, 2);
        settle();
        ASSERT_TRUE(send(x, "framerate 1000"));
        settle();
        for (long n = 20; n < 30; ++n)
            sendList(x, n, 3);
        settle();
        const juce::Image expected = newBox({"framerate 1000"}, lists);
        EXPECT_TRUE(samePicture(picture(), expected, "ruler-after-framerate"));
        ASSERT_TRUE(send(x, "forceredraw"));
        settle();
        EXPECT_TRUE(samePicture(picture(), expected, "ruler-after-framerate-forceredraw"));
    }

    // 2. displaywindow zooms the history too, at once, with the strip shown or not; a
    // refresh with nothing new then changes nothing.
    void displayWindowZoomsHistory()
    {
        for (const char* strip : {"scrollbar 1", "scrollbar 0"})
        {
            remake({strip});
            withLists();
            ASSERT_TRUE(historyShows(picture()));
            ASSERT_TRUE(send(x, "displaywindow 40 120"));
            // The message's own repaint.
            h->idle();
            const juce::Image zoomed = picture();
            EXPECT_TRUE(historyShows(zoomed)) << strip;
            EXPECT_TRUE(samePicture(zoomed, fromNothing(), std::string("displaywindow-") + strip));
            vectorhistory_set_dirty(&x->vh);
            settle();
            EXPECT_TRUE(samePicture(picture(), zoomed, std::string("displaywindow-refresh-") + strip));
        }
    }

    // 3. forceredraw keeps the region selection's zoom of the sonogram.
    void forceRedrawKeepsRegion()
    {
        withLists();
        dragInStrip(0.3, 0.65);
        settle();
        const juce::Image selected = picture();
        EXPECT_TRUE(samePicture(selected, fromNothing(), "region"));
        ASSERT_TRUE(send(x, "forceredraw"));
        settle();
        EXPECT_TRUE(samePicture(picture(), selected, "region-forceredraw"));
    }

    // 4. With filtering off the spectrum shows its own value labels at once, also after
    // an envelope was drawn.
    void filterOffShowsSpectrumLabels()
    {
        remake({}, 640, 360);
        withLists();
        EditorContainer* v = vector();
        const auto from = at(v, v->getWidth() / 5, v->getHeight() / 2);
        host::mouse(box(), "mousedown", from.x, from.y, 1 | 16);
        host::mouse(box(), "mousedrag", from.x + 5, from.y + 2, 1 | 16);
        host::mouse(box(), "mouseup", from.x + 5, from.y + 2, 1 | 16);
        settle();
        click(gui->getToolbar()->getFilterButton());
        settle();
        EXPECT_FALSE(gui->isFilterActive());
        expectAsFromNothing("filter-off-labels");
    }

    // 5. The toolbar's texts stand out from the toolbar, whatever the background.
    void toolbarTextsContrast()
    {
        withLists(4);
        auto* bar = dynamic_cast<WaveletToolbar*>(gui->getToolbar());
        ASSERT_NE(bar, nullptr);
        for (const char* background :
             {"bgcolor 0. 0. 0. 1.", "bgcolor 1. 1. 1. 1.", "bgcolor 0.5 0.5 0.5 1.",
              "bgcolor 0.3 0.3 0.3 1.", "bgcolor 0.42 0.42 0.42 1.", "bgcolor 0.6 0.6 0.6 1.",
              "bgcolor 0. 0. 0.5 1.", "bgcolor 1. 1. 0. 1.", "bgcolor 0.2 0.6 0.2 1.",
              "bgcolor 0.5 0.5 0.5 0.3", "bgcolor default"})
        {
            ASSERT_TRUE(send(x, background));
            settle();
            // Every pixel painted again: the colours chosen, apart from their repaint.
            const juce::Image image = fromNothing();
            FilteringToggleButton* toggle = bar->getFilterButton();
            // The toggle's text begins after its sphere.
            const int textStart =
                static_cast<int>(1.1f * static_cast<float>(std::min(toggle->getHeight(), 15))) + 5;
            struct Text
            {
                const char* name;
                juce::Rectangle<int> area;
                juce::Colour colour;
            };
            const Text texts[] = {
                {"mode",
                 gui->getLocalArea(bar->getFirstChooser(), bar->getFirstChooser()->getLocalBounds()),
                 bar->getFirstChooser()->getTextColor()},
                {"optimisation",
                 gui->getLocalArea(bar->getSecondChooser(), bar->getSecondChooser()->getLocalBounds()),
                 bar->getSecondChooser()->getTextColor()},
                {"filter",
                 gui->getLocalArea(toggle, toggle->getLocalBounds().withTrimmedLeft(textStart)),
                 toggle->getTextColor()}};
            for (const auto& [name, area, colour] : texts)
            {
                // The ground is the area's commonest colour. The text's colour stands out
                // from it by 4.5:1; its pixels (thin strokes, smoothed) by 3:1 at least.
                ASSERT_FALSE(area.isEmpty());
                const AreaColours seen = areaColours(image, area);
                EXPECT_GE(contrast(seen.ground.withAlpha(1.0f), colour), 4.5)
                    << background << ": " << name << " " << colour.toString() << " on "
                    << seen.ground.toString();
                EXPECT_GE(seen.strongest, 3.0)
                    << background << ": " << name << " on " << seen.ground.toString();
            }
        }
    }

    // 6. The vector view's bound labels never overlap nor stand side by side, however low
    // the view.
    void boundLabelsNeverOverlap()
    {
        remake({}, 300, 80);
        withLists();
        EditorContainer* v = vector();
        ASSERT_GT(v->getNumEditors(), 1);
        for (int filter : {1, 0})
        {
            if (filter == 0)
            {
                click(gui->getToolbar()->getFilterButton());
                settle();
            }
            // The labels of the foremost view alone: the maximum (the filter's "1", or the
            // spectrum's) at the top, whole; the minimum whole below it, or, where the view
            // is too low for two lines, not at all.
            DralEditor* foremost = v->getEditor(filter);
            EXPECT_LT(foremost->getHeight(), 25) << "a view too high to show the fault";
            expectBoundLabelsApart(foremost, "filter " + std::to_string(filter));
        }
    }

    // 7. A marker at the end of the visible domain shows in the superposed layout too.
    void markerAtTheEndSuperposed()
    {
        FakeContainer container;
        RecordingListener listener;
        FakeMarkersData data;
        FakeMarkersOwner owner;
        container.listener = &listener;
        container.layout = DralTypes::layout_superposed;
        container.domainMin = 0.0;
        container.domainMax = container.rangeMax = 1000.0;
        owner.buffers.push_back(&data);
        for (double t : {100.0, 400.0, 700.0, 1000.0})
            data.add(t);
        std::unique_ptr<MarkersEditor> e(
            createMarkersEditor(&data, &owner, FakeMarkersRecords::full(), &container, &listener));
        e->setSize(300, 50);
        container.views.add(e.get());
        e->setForegroundColor(juce::Colours::black);
        e->setForemost(true);
        const juce::Image image = paintOf(*e);
        int marker = 0;
        for (int px = 296; px < 300; ++px)
            for (int py = 5; py < 45; ++py)
                marker += image.getPixelAt(px, py).getBrightness() < 0.2f ? 1 : 0;
        EXPECT_GT(marker, 0) << "no marker pixel in the last four columns";
    }

    // 8. After filtering comes back on, a new background colour reaches every part.
    void backgroundAfterFilterOn()
    {
        withLists();
        click(gui->getToolbar()->getFilterButton());
        settle();
        click(gui->getToolbar()->getFilterButton());
        settle();
        ASSERT_TRUE(gui->isFilterActive());
        ASSERT_TRUE(send(x, "bgcolor 0.2 0.1 0.4 1"));
        settle();
        expectAsFromNothing("bgcolor-after-filter");
        for (long n = 40; n < 60; ++n)
            sendList(x, n, 3);
        settle(2000);
        expectAsFromNothing("bgcolor-after-filter-lists");
    }

    // 9. A drag from the history view onto the split bar at 310 x 128, step by step: after
    // each step the picture is the one JUCE alone paints (no line written straight where
    // the cached picture has none), and at the end the one painted from nothing.
    void dragOnHistory()
    {
        withLists(200, 8);
        host::mouse(box(), "mousedown", 279, 66, 16);
        for (int i = 1; i <= 8; ++i)
        {
            host::mouse(box(), "mousedrag", 279 - (279 - 125) * i / 8.0, 66 - 2 * i / 8.0, 16);
            h->idle();
            EXPECT_TRUE(samePicture(picture(), plainPaint(x), "history-drag-" + std::to_string(i)));
        }
        host::mouse(box(), "mouseup", 125, 64, 16);
        settle();
        const juce::Image live = picture();
        EXPECT_TRUE(samePicture(live, plainPaint(x), "history-drag-plain"));
        EXPECT_TRUE(samePicture(live, fromNothing(), "history-drag"));
    }
};

using PictureCase = PlayedCase<PictureCases>;

class PictureCase_ : public PictureCases, public ::testing::WithParamInterface<PictureCase>
{
};

const PictureCase pictureCases[] = {
    {"RulerAfterBandCount", &PictureCases::rulerAfterBandCount},
    {"RulerAfterFrameRateAndLength", &PictureCases::rulerAfterFrameRateAndLength},
    {"DisplayWindowZoomsHistory", &PictureCases::displayWindowZoomsHistory},
    {"ForceRedrawKeepsRegion", &PictureCases::forceRedrawKeepsRegion},
    {"FilterOffShowsSpectrumLabels", &PictureCases::filterOffShowsSpectrumLabels},
    {"ToolbarTextsContrast", &PictureCases::toolbarTextsContrast},
    {"BoundLabelsNeverOverlap", &PictureCases::boundLabelsNeverOverlap},
    {"MarkerAtTheEndSuperposed", &PictureCases::markerAtTheEndSuperposed},
    {"BackgroundAfterFilterOn", &PictureCases::backgroundAfterFilterOn},
    {"DragOnHistory", &PictureCases::dragOnHistory},
};

} // namespace

// The comparison every picture test rests on: equal rows are passed over whole, so a
// difference anywhere in a row, or in one row of many, must still be counted and placed.
TEST(PictureDifference, CountsAndPlacesEveryDifferentPixel)
{
    struct Change
    {
        int x, y;
        juce::Colour colour;
    };
    struct DifferenceCase
    {
        const char* name;
        std::vector<Change> changes;
        const char* expected;
    };
    const juce::Colour red = juce::Colours::red, blue = juce::Colours::blue;
    const DifferenceCase cases[] = {
        {"none", {}, ""},
        {"the first pixel", {{0, 0, red}}, "1 pixels differ, the first at (0, 0)"},
        {"the last pixel", {{6, 4, red}}, "1 pixels differ, the first at (6, 4)"},
        {"two in one row", {{5, 2, red}, {1, 2, blue}}, "2 pixels differ, the first at (1, 2)"},
        {"in two rows", {{3, 3, red}, {6, 1, blue}}, "2 pixels differ, the first at (6, 1)"},
        {"an alpha alone", {{2, 2, juce::Colours::white.withAlpha(0.5f)}},
         "1 pixels differ, the first at (2, 2)"},
    };
    for (const DifferenceCase& c : cases)
    {
        juce::Image a(juce::Image::ARGB, 7, 5, true);
        a.clear(a.getBounds(), juce::Colours::white);
        juce::Image b = a.createCopy();
        for (const Change& change : c.changes)
            b.setPixelAt(change.x, change.y, change.colour);
        const std::string difference = pictureDifference(a, b);
        if (*c.expected == 0)
            EXPECT_EQ(difference, "") << c.name;
        else
            EXPECT_EQ(difference.rfind(c.expected, 0), 0u) << c.name << ": " << difference;
    }
    juce::Image opaque(juce::Image::ARGB, 7, 5, true);
    opaque.clear(opaque.getBounds(), juce::Colours::black);
    EXPECT_EQ(pictureDifference(opaque, juce::Image(juce::Image::RGB, 7, 5, true)), "")
        << "the same colours in two formats";
    EXPECT_NE(pictureDifference(juce::Image(juce::Image::ARGB, 7, 5, true),
                                juce::Image(juce::Image::ARGB, 5, 7, true)),
              "");
}

TEST_P(PictureCase_, ShowsTheState)
{
    (this->*GetParam().play)();
}

INSTANTIATE_TEST_SUITE_P(Messages, PictureCase_, ::testing::ValuesIn(pictureCases),
                         ::testing::PrintToStringParamName());

namespace
{
// The refresh that follows the last of a run of lists shows the state after that list,
// whenever the painting thread refreshed while they ran: never, at the polling's own times,
// every few lists, after every list but the last, or stopped in the middle of its take while
// more lists came. The picture is the one of a box given the same lists whose painter did
// not run until they were over, and the one of the same panel painted from nothing.
struct PainterRun
{
    const char* name;
    double msBetweenLists; // virtual time before each list: the polling refreshes in it
    int refreshEvery;      // the painting thread refreshes after every n-th list; 0 never
    int listsInTake;       // lists sent while the painting thread is stopped in its take
};

void PrintTo(const PainterRun& run, std::ostream* out)
{
    *out << run.name;
}

const PainterRun painterRuns[] = {
    {"NeverRefreshed", 0.0, 0, 0},
    {"ThePollingsOwnTimes", 5.0, 0, 0},
    {"EverySeventhList", 0.0, 7, 0},
    {"EveryListButTheLast", 0.0, 1, 0},
    {"StoppedInItsTake", 0.0, 10, 3},
};

class PainterRun_ : public PanelPicture, public ::testing::WithParamInterface<PainterRun>
{
};

// Where set, the lists the painting thread's take lets in, in the middle of it.
std::function<void()> listsInTake;

void sendListsInTake(vectorhistorySt*)
{
    if (listsInTake)
        listsInTake();
}

} // namespace

TEST_P(PainterRun_, TheRefreshAfterTheLastListShowsIt)
{
    // The main job's box: 640 x 360, eight streams, a history of the whole run.
    constexpr long Lists = 240;
    constexpr int Streams = 8;
    const std::vector<std::string> attributes = {"historysize 300"};
    remake(attributes, 640, 360);
    settle();
    const PainterRun& run = GetParam();
    long n = 0;
    long sentInTake = 0;
    listsInTake = [&]
    {
        for (int i = 0; i < run.listsInTake && n < Lists; ++i, ++sentInTake)
            sendList(x, n++, Streams);
    };
    vectorhistory_taking_frame = sendListsInTake;
    while (n < Lists)
    {
        if (run.msBetweenLists > 0.0)
            h->advance(run.msBetweenLists);
        sendList(x, n++, Streams);
        if (run.refreshEvery > 0 && n % run.refreshEvery == 0 && n < Lists)
        {
            vectorhistory_refresh(&x->vh);
            h->paint(box());
        }
    }
    vectorhistory_taking_frame = nullptr;
    listsInTake = nullptr;
    EXPECT_EQ(sentInTake > 0, run.listsInTake > 0) << "lists while the painter was stopped";
    // The host's picture comes after the polling refresh.
    settle(130.0);
    const juce::Image painted = picture();

    MorvaneSt* twin = make(attributes, "twin");
    ASSERT_NE(twin, nullptr);
    host::resize_box(boxOf(twin), 640, 360);
    settle(twin);
    for (long i = 0; i < Lists; ++i)
        sendList(twin, i, Streams);
    settle(twin);
    EXPECT_TRUE(samePicture(painted, picture(twin), std::string("painter-") + run.name));
    EXPECT_TRUE(samePicture(painted, fromNothing(), std::string("painter-") + run.name + "-from-nothing"));
    free(twin);
}

INSTANTIATE_TEST_SUITE_P(Runs, PainterRun_, ::testing::ValuesIn(painterRuns),
                         ::testing::PrintToStringParamName());

namespace
{
// What the host's view shows, pixel for pixel.
bool sameCanvas(const host::Canvas& a, const host::Canvas& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}
} // namespace

// The host's paint draws the last refresh. With `displayupdate 0` nothing refreshes by
// itself: lists and the host's paints leave the picture as it is, until a mouse use or a
// message that redraws the box shows every list before it; `displayupdate 120` brings the
// refreshes back. Each picture a refresh draws is the panel painted from nothing.
TEST_F(PanelPicture, DisplayUpdateZeroFreezesThePicture)
{
    long n = 0;
    for (; n < 20; ++n)
        sendList(x, n, 3);
    settle(130.0);
    ASSERT_TRUE(send(x, "displayupdate 0"));
    settle();
    const host::Canvas frozen = h->paint(box());
    const juce::Image frozenImage = picture();

    auto lists = [&](int count)
    {
        for (int i = 0; i < count; ++i)
            sendList(x, n++, 3);
        // Time and paints enough for several polling periods.
        for (int i = 0; i < 4; ++i)
        {
            h->advance(100.0);
            h->paint(box());
        }
    };
    lists(300);
    EXPECT_TRUE(sameCanvas(h->paint(box()), frozen)) << "the host's paint showed new lists";
    EXPECT_TRUE(samePicture(picture(), frozenImage, "frozen-after-lists"));

    // A mouse use in the box redraws it with every list.
    click(gui->getHistoryContainer());
    h->paint(box());
    const juce::Image afterMouse = picture();
    EXPECT_FALSE(pictureDifference(afterMouse, frozenImage).empty()) << "the click drew no list";
    expectAsFromNothing("frozen-after-mouse");

    lists(50);
    EXPECT_TRUE(samePicture(picture(), afterMouse, "frozen-after-mouse-and-lists"));

    // So does a message that redraws the box.
    ASSERT_TRUE(send(x, "forceredraw"));
    h->idle();
    const juce::Image afterMessage = picture();
    EXPECT_FALSE(pictureDifference(afterMessage, afterMouse).empty()) << "forceredraw drew no list";
    expectAsFromNothing("frozen-after-forceredraw");

    ASSERT_TRUE(send(x, "displayupdate 120"));
    h->idle();
    for (int i = 0; i < 30; ++i)
        sendList(x, n++, 3);
    settle(130.0);
    EXPECT_FALSE(pictureDifference(picture(), afterMessage).empty()) << "the polling drew no list";
    expectAsFromNothing("refreshing-again");
}

// `clear` empties the spectrum, the history and the envelope: with `displayupdate 0` too
// the box draws it at once, and shows what a new box shows, at any size.
TEST_F(PanelPicture, ClearRedrawsAFrozenBox)
{
    std::filesystem::create_directories(MORVANE_PICTURE_OUTPUT);
    const std::string envelope = std::string(MORVANE_PICTURE_OUTPUT) + "/clear-envelope.txt";
    std::FILE* f = std::fopen(envelope.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("0. 1. 7.92712 1. 0.1 1.\n"
               "0.0158542 0.160584 23.7813 0.160584 7.92712 0.160584\n"
               "0.109444 0.306569 156.238 0.306569 62.6489 0.306569\n",
               f);
    std::fclose(f);
    for (const auto& [width, height] :
         {std::pair{160, 90}, std::pair{120, 400}, std::pair{1280, 800}, std::pair{310, 128}})
    {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(size);
        remake({}, width, height);
        long n = 0;
        for (; n < 40; ++n)
            sendList(x, n, 3);
        ASSERT_TRUE(send(x, "readfilter " + envelope));
        settle();
        ASSERT_TRUE(send(x, "displayupdate 0"));
        for (; n < 60; ++n)
            sendList(x, n, 3);
        settle();
        const juce::Image frozen = picture();
        ASSERT_TRUE(send(x, "clear"));
        for (int i = 0; i < 4; ++i)
        {
            h->advance(600.0);
            h->paint(box());
        }
        EXPECT_FALSE(pictureDifference(picture(), frozen).empty()) << "clear drew nothing";
        EXPECT_TRUE(
            samePicture(picture(), newBox({}, {}, width, height), "cleared-frozen-" + size));
        expectAsFromNothing("cleared-frozen-from-nothing-" + size);
    }
}

// An interface named by a track's gui information (a file's, or another box's, on the main
// thread or on a list's) refreshes the box at once, a frozen box included: with no time
// passed, the picture is the one of a new box given the same lists and the interface by a
// view text, painted from nothing.
TEST_F(PanelPicture, GuiInformationShowsItsInterfaceAtOnce)
{
    for (const bool onAnotherThread : {false, true})
    {
        SCOPED_TRACE(onAnotherThread ? "on another thread" : "on the main thread");
        remake({"toolbar_visible 1"}, 640, 360);
        withLists(30, 2);
        ASSERT_TRUE(send(x, "displayupdate 0"));
        settle();
        // Not shown yet: no refresh comes by itself.
        for (long n = 30; n < 35; ++n)
            sendLoudList(x, n);
        settle();
        OvuTrackReference& history = morvane_data(x)->historyTrack();
        if (onAnotherThread)
        {
            std::thread writer(
                [&]
                {
                    const VectorHistoryDataLock lock(&x->vh);
                    history.setTrackInfo("gui", "multiwave", true);
                });
            writer.join();
        }
        else
            history.setTrackInfo("gui", "multiwave", true);
        // The main queue runs; no time passes.
        h->idle();
        h->paint(box());
        ASSERT_STREQ(gui->getViewInterface(1), "multiwave");
        auto* other = reinterpret_cast<MorvaneSt*>(
            h->create("morvane", 640, 360, {"toolbar_visible 1"}, "fresh"));
        ASSERT_NE(other, nullptr);
        for (long n = 0; n < 30; ++n)
            sendList(other, n, 2);
        for (long n = 30; n < 35; ++n)
            sendLoudList(other, n);
        settle(other);
        vectorhistory_set_view_config_from_string(&other->vh, 1, gensym("interface multiwave"));
        h->idle();
        settle(other);
        EXPECT_TRUE(samePicture(picture(), fromNothing(other),
                                std::string("gui-information-") +
                                    (onAnotherThread ? "another-thread" : "main-thread")));
        free(other);
    }
}

namespace
{
// The view in front takes another interface, and what is shown around it then.
struct InterfaceChange
{
    const char* kind; // the interface, as the views' tool bar names its button
    enum How
    {
        click,       // a click on that button
        clickFrozen, // the same with `displayupdate 0`
        viewText     // an `interface` item of a view text, to the view in front
    } how;
    bool filter;  // filtering on: the envelope is in front
    bool history; // the history is shown
    int width, height;
};

void PrintTo(const InterfaceChange& c, std::ostream* out)
{
    static const char* const hows[] = {"a click on", "a frozen box's click on", "a view text for"};
    *out << hows[c.how] << " " << c.kind << (c.filter ? ", filter on" : ", filter off")
         << (c.history ? ", history shown" : ", history hidden") << ", " << c.width << "x"
         << c.height;
}

class InterfaceChange_ : public PanelPicture, public ::testing::WithParamInterface<InterfaceChange>
{
protected:
    // Box pixels of the middle of the spectrum's tool-bar button for `kind`.
    bool buttonOf(const juce::String& kind, juce::Point<double>* p)
    {
        EditorToolbar* bar = vector()->getToolbar();
        if (bar == nullptr || !bar->isVisible())
            return false;
        // The six tools come first.
        constexpr int tools = 6;
        for (int k = 0; k < bar->getInterfaceCount(); ++k)
            if (bar->getInterfaceName(k) == kind)
            {
                const juce::Rectangle<int> r = bar->getIconBounds(tools + k);
                if (!bar->getLocalBounds().contains(r.getCentre()))
                    return false;
                *p = at(bar, r.getCentreX(), r.getCentreY());
                return true;
            }
        return false;
    }

    // A new box given the row's interface first, by view text, and the live box's lists
    // after it (30 steady ones, then `loud` loud ones), the pointer resting where the live
    // one rests: painted from nothing.
    juce::Image newBoxViewFirst(const std::vector<std::string>& attributes, int front, long loud,
                                const std::optional<juce::Point<double>>& rest)
    {
        const InterfaceChange& c = GetParam();
        auto* other = reinterpret_cast<MorvaneSt*>(
            h->create("morvane", c.width, c.height, attributes, "fresh"));
        EXPECT_NE(other, nullptr);
        if (other == nullptr)
            return {};
        filterAs(other, c.filter);
        vectorhistory_set_view_config_from_string(
            &other->vh, front, gensym((std::string("interface ") + c.kind).c_str()));
        h->idle();
        EXPECT_STREQ(panelOf(other)->getViewInterface(front), c.kind);
        for (long n = 0; n < 30; ++n)
            sendList(other, n, 2);
        for (long n = 30; n < 30 + loud; ++n)
            sendLoudList(other, n);
        if (rest.has_value())
            host::mouse(boxOf(other), "mousemove", rest->x, rest->y, 0);
        h->idle();
        settle(other);
        juce::Image p = fromNothing(other);
        free(other);
        return p;
    }
};

const InterfaceChange interfaceChanges[] = {
    {"matrix", InterfaceChange::click, false, false, 310, 128},
    {"traces", InterfaceChange::click, false, false, 310, 128},
    {"sonogram", InterfaceChange::click, false, false, 310, 128},
    {"multiwave", InterfaceChange::click, false, false, 310, 128},
    {"matrix", InterfaceChange::click, false, true, 640, 360},
    {"traces", InterfaceChange::click, false, true, 640, 360},
    {"sonogram", InterfaceChange::click, false, true, 640, 360},
    {"matrix", InterfaceChange::click, true, false, 310, 128},
    {"traces", InterfaceChange::clickFrozen, false, false, 310, 128},
    {"sonogram", InterfaceChange::viewText, false, false, 310, 128},
    {"matrix", InterfaceChange::viewText, true, true, 640, 360},
};

} // namespace

// The view in front takes another interface, whose extent may differ from the last one's
// (a table has none of its own, a sonogram ends a band period later): the band axis under
// the strip, the spectrum's window and the history follow the new view's extent at once.
// The picture is the same state painted from nothing, and the one forceredraw or a resize
// away and back gives.
TEST_P(InterfaceChange_, ThePictureIsTheStatePaintedFromNothing)
{
    const InterfaceChange& c = GetParam();
    const std::vector<std::string> attributes{"historyvisible " + std::to_string(c.history ? 1 : 0),
                                              "toolbar_visible 1"};
    remake(attributes, c.width, c.height);
    withLists(30, 2);
    // Where the pointer rests after the clicks.
    std::optional<juce::Point<double>> rest;
    if (!c.filter)
    {
        juce::Component* filter = gui->getToolbar()->getFilterButton();
        rest = at(filter, filter->getWidth() / 2, filter->getHeight() / 2);
        click(filter);
        settle();
        ASSERT_FALSE(gui->isFilterActive());
    }
    if (c.how == InterfaceChange::clickFrozen)
    {
        ASSERT_TRUE(send(x, "displayupdate 0"));
        settle();
    }
    // The envelope's view number, or the spectrum's.
    const int front = c.filter ? 2 : 0;
    const juce::Image before = picture();
    if (c.how == InterfaceChange::viewText)
    {
        vectorhistory_set_view_config_from_string(
            &x->vh, front, gensym((std::string("interface ") + c.kind).c_str()));
        h->idle();
    }
    else
    {
        juce::Point<double> p;
        ASSERT_TRUE(buttonOf(c.kind, &p)) << "no button for " << c.kind;
        host::mouse(box(), "mousedown", p.x, p.y, 16);
        host::mouse(box(), "mouseup", p.x, p.y, 16);
        h->idle();
        rest = p;
    }
    h->paint(box());
    ASSERT_STREQ(gui->getViewInterface(front), c.kind);
    ASSERT_FALSE(pictureDifference(picture(), before).empty()) << "nothing was drawn";
    // The window is the whole extent of the view now in front.
    EditorContainer* v = vector();
    EXPECT_DOUBLE_EQ(v->getDomainMin(), v->getRangeMin());
    EXPECT_DOUBLE_EQ(v->getDomainMax(), v->getRangeMax());
    const juce::Image live = picture();
    EXPECT_TRUE(samePicture(live, fromNothing(), std::string("interface-") + c.kind));
    // As after forceredraw, which has every view learn its data again.
    ASSERT_TRUE(send(x, "forceredraw"));
    h->idle();
    h->paint(box());
    EXPECT_TRUE(samePicture(picture(), live, std::string("interface-forceredraw-") + c.kind));
    // As after a resize away and back, which lays every part out and draws it again.
    host::resize_box(box(), c.width + 10, c.height);
    settle();
    host::resize_box(box(), c.width, c.height);
    settle();
    EXPECT_TRUE(samePicture(picture(), live, std::string("interface-resized-") + c.kind));
    // Lists after the change, louder than those before, which the view's value axis follows
    // (a frozen box draws them at forceredraw): as on a new box given the interface first
    // and the same lists after it.
    constexpr long loud = 5;
    for (long n = 30; n < 30 + loud; ++n)
        sendLoudList(x, n);
    settle();
    if (c.how == InterfaceChange::clickFrozen)
    {
        ASSERT_TRUE(send(x, "forceredraw"));
        settle();
    }
    EXPECT_TRUE(samePicture(picture(), newBoxViewFirst(attributes, front, loud, rest),
                            std::string("interface-lists-after-") + c.kind));
    // The spectrum's curves fit its view (a new box cuts them alike where they do not).
    if (front == 0 && (std::string(c.kind) == "traces" || std::string(c.kind) == "multiwave"))
    {
        EXPECT_TRUE(axisHoldsData(gui->getEditor(front)));
    }
}

INSTANTIATE_TEST_SUITE_P(Views, InterfaceChange_, ::testing::ValuesIn(interfaceChanges));

} // namespace boxtest

namespace boxtest
{
namespace
{
// The history given another interface by a view text, then lists: at each step the picture
// is a new box's given the interface first and the same lists.
struct HistoryText
{
    const char* name;
    const char* kind;
    bool frozen; // `displayupdate 0`: only forceredraw shows the lists
    bool resized; // a resize away and back before the lists after
    int width, height;
};
void PrintTo(const HistoryText& c, std::ostream* out) { *out << c.name; }

class HistoryText_ : public PanelPicture, public ::testing::WithParamInterface<HistoryText>
{
protected:
    static std::vector<std::string> attributes(const HistoryText& c)
    {
        std::vector<std::string> a{"toolbar_visible 1"};
        if (c.frozen)
            a.emplace_back("displayupdate 0");
        return a;
    }
};

const HistoryText historyTexts[] = {
    {"multiwave_85_high", "multiwave", false, false, 310, 85},
    {"wave_frozen_after_a_resize", "wave", true, true, 640, 360},
    {"multiwave_frozen_after_a_resize", "multiwave", true, true, 310, 128},
};

TEST_P(HistoryText_, ListsAfterTheChangeAreDrawnAsOnANewBox)
{
    const HistoryText& c = GetParam();
    remake(attributes(c), c.width, c.height);
    withLists(30, 2);
    vectorhistory_set_view_config_from_string(
        &x->vh, 1, gensym((std::string("interface ") + c.kind).c_str()));
    h->idle();
    ASSERT_STREQ(gui->getViewInterface(1), c.kind);
    if (c.resized)
    {
        host::resize_box(box(), c.width + 20, c.height + 10);
        settle();
        host::resize_box(box(), c.width, c.height);
        settle();
    }
    constexpr long loud = 12;
    for (long n = 30; n < 30 + loud; ++n)
        sendLoudList(x, n);
    settle();
    // A box that refreshes by itself shows them as they come; a frozen one keeps its last
    // refresh, which is the picture of its state at that refresh either way.
    EXPECT_TRUE(axisHoldsData(gui->getEditor(1)));
    EXPECT_TRUE(samePicture(picture(), fromNothing(), std::string("history-text-live-") + c.name));
    ASSERT_TRUE(send(x, "forceredraw"));
    settle();

    auto* other = reinterpret_cast<MorvaneSt*>(
        h->create("morvane", c.width, c.height, attributes(c), "fresh"));
    ASSERT_NE(other, nullptr);
    vectorhistory_set_view_config_from_string(
        &other->vh, 1, gensym((std::string("interface ") + c.kind).c_str()));
    h->idle();
    for (long n = 0; n < 30; ++n)
        sendList(other, n, 2);
    for (long n = 30; n < 30 + loud; ++n)
        sendLoudList(other, n);
    settle(other);
    ASSERT_TRUE(send(other, "forceredraw"));
    settle(other);
    const juce::Image expected = fromNothing(other);
    free(other);

    EXPECT_TRUE(axisHoldsData(gui->getEditor(1)));
    EXPECT_TRUE(samePicture(picture(), expected, std::string("history-text-") + c.name));
}

INSTANTIATE_TEST_SUITE_P(Views, HistoryText_, ::testing::ValuesIn(historyTexts),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace boxtest
