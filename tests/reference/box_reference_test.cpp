// The box in fixed states, each after the main job's signal and envelope drawing played on
// the deterministic host, painted as the host paints it and compared with its reference.
#include "box/box_morvane.h"
#include "box/panel_gui.h"
#include "box/panel_toolbar.h"
#include "host/program/default_job.h"
#include "host/testing.h"
#include "testing/images/ReferenceImages.h"
#include "testing/paths/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The class set-up starts JUCE; it is shut down by the quit task, as when the host quits.
class HostQuits : public ::testing::Environment
{
public:
    void TearDown() override { host::run_quit_tasks(); }
};
::testing::Environment* const hostQuits = ::testing::AddGlobalTestEnvironment(new HostQuits);

constexpr double framePeriod = 5.0; // ms: the job's 200 frames per second
constexpr long leftButton = 16;

struct BoxState
{
    const char* name;
    std::vector<std::string> attributes; // saved attributes the box is made with
    // What happens once the job has played; null for nothing.
    void (*after)(host::testing::TestHost&, object*);
};

void PrintTo(const BoxState& state, std::ostream* out)
{
    *out << state.name;
}

WaveletDataGUI* panelOf(object* box)
{
    return dynamic_cast<WaveletDataGUI*>(reinterpret_cast<MorvaneSt*>(box)->vh.panel);
}

// A point of a panel component in box pixels: the panel lies inside a one-pixel frame.
juce::Point<double> boxPoint(object* box, juce::Component* c, juce::Point<int> local)
{
    const juce::Point<int> p = panelOf(box)->getLocalPoint(c, local);
    return {p.x + 1.0, p.y + 1.0};
}

void resizeTo(object* box, double width, double height)
{
    host::resize_box(box, width, height);
}

// A click on the toolbar's "filter" toggle, as a user turns filtering off.
void clickFilter(host::testing::TestHost&, object* box)
{
    auto* bar = dynamic_cast<ChooserToolbar*>(panelOf(box)->getToolbar());
    ASSERT_NE(bar, nullptr);
    juce::Component* button = bar->getFilterButton();
    ASSERT_NE(button, nullptr);
    const auto p = boxPoint(box, button, button->getLocalBounds().getCentre());
    host::mouse(box, "mousedown", p.x, p.y, leftButton);
    host::mouse(box, "mouseup", p.x, p.y, leftButton);
}

// A drag across the region strip from 30 % to 65 % of its width.
void selectRegion(host::testing::TestHost&, object* box)
{
    juce::Component* strip = panelOf(box)->getRegionScrollbar();
    ASSERT_NE(strip, nullptr);
    const int y = strip->getHeight() / 2;
    const auto from = boxPoint(box, strip, {strip->getWidth() * 30 / 100, y});
    const auto to = boxPoint(box, strip, {strip->getWidth() * 65 / 100, y});
    host::mouse(box, "mousedown", from.x, from.y, leftButton);
    for (int step = 1; step <= 4; ++step)
        host::mouse(box, "mousedrag", from.x + (to.x - from.x) * step / 4.0, from.y, leftButton);
    host::mouse(box, "mouseup", to.x, to.y, leftButton);
}

const BoxState boxStates[] = {
    {"box-default", {}, nullptr},
    {"box-1280x800", {}, [](host::testing::TestHost&, object* box) { resizeTo(box, 1280, 800); }},
    {"box-310x128", {}, [](host::testing::TestHost&, object* box) { resizeTo(box, 310, 128); }},
    {"box-history-hidden",
     {},
     [](host::testing::TestHost& h, object* box) { ASSERT_TRUE(h.send(box, "historyvisible 0")); }},
    {"box-filter-off", {}, clickFilter},
    {"box-magnitude", {"mode magnitude"}, nullptr},
    {"box-region", {}, selectRegion},
    {"box-48-bands", {"bandsperoctave 48"}, nullptr},
    // The box of morvane-host's main job, which keeps the whole run.
    {"box-main-job", {"historysize 1200"}, nullptr},
};

// The host's canvas (0xAARRGGBB, premultiplied, as JUCE keeps ARGB pixels) as an image.
juce::Image imageOf(const host::Canvas& canvas)
{
    juce::Image image(juce::Image::ARGB, canvas.width, canvas.height, false);
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < canvas.height; ++y)
        std::memcpy(data.getLinePointer(y),
                    canvas.pixels.data() +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width),
                    static_cast<std::size_t>(canvas.width) * sizeof(std::uint32_t));
    return image;
}

// Pictures of the same build are exact; between the Release and the sanitizer (Debug)
// builds too. The room left is for a shade of anti-aliasing, never for a moved line.
constexpr ImageTolerance boxTolerance{2, 16};

class BoxPicture : public ::testing::TestWithParam<BoxState>
{
protected:
    void SetUp() override
    {
        h = std::make_unique<host::testing::TestHost>();
        host::run_setup_once(morvane_class_setup);
        morvane_set_panel_factory(morvane_default_panel_factory());
    }
    void TearDown() override
    {
        if (box != nullptr)
            host::free_box(box);
        h.reset();
    }

    // The job on a 640 x 360 box in virtual time, the state's change, then time enough for
    // what follows it (the re-bounding 250 ms after a resize, the next polling refresh);
    // the box as the host paints it. Without `refreshed`, as morvane-host paints it: one
    // frame after the last list, the clocks due by then let fire.
    juce::Image play(const BoxState& state, bool refreshed = true)
    {
        box = h->create("morvane", 640, 360, state.attributes, "a");
        if (box == nullptr)
            return {};
        host::play_default_job(box,
                               [this](long frame)
                               {
                                   if (frame > 0)
                                       h->advance(framePeriod);
                               });
        h->advance(framePeriod);
        // Past the next polling refresh, which draws the last frames.
        if (refreshed)
            h->advance(130.0);
        else
            host::run_due_clocks(500.0);
        if (state.after != nullptr)
        {
            state.after(*h, box);
            h->advance(500.0);
        }
        return imageOf(h->paint(box));
    }

    std::unique_ptr<host::testing::TestHost> h;
    object* box = nullptr;
};

TEST_P(BoxPicture, MatchesItsReference)
{
    const BoxState& state = GetParam();
    const juce::Image image = play(state);
    ASSERT_TRUE(image.isValid());
    const ReferenceImages references(MORVANE_REFERENCE_IMAGES, MORVANE_REFERENCE_OUTPUT);
    EXPECT_TRUE(references.matches(image, state.name, boxTolerance));
}

// The picture morvane-host writes at the job's end shows its last list.
TEST_P(BoxPicture, PaintedAtTheJobsEndMatchesItsReference)
{
    const BoxState& state = GetParam();
    const juce::Image image = play(state, false);
    ASSERT_TRUE(image.isValid());
    const ReferenceImages references(MORVANE_REFERENCE_IMAGES, MORVANE_REFERENCE_OUTPUT);
    EXPECT_TRUE(references.matches(image, state.name, boxTolerance));
}

INSTANTIATE_TEST_SUITE_P(States, BoxPicture, ::testing::ValuesIn(boxStates),
                         [](const ::testing::TestParamInfo<BoxState>& param)
                         {
                             std::string name = param.param.name + std::strlen("box-");
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
