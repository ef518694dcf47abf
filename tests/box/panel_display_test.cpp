// What the box asks its panel to show, shown: each row asks one part of the value, and the
// panel shows it, and shows it still after its views are made again.
#include "tests/box/panel_fixture.h"

#include <functional>

namespace boxtest
{
namespace
{

// One row of the table: a change to the box's display value, and the checks that prove the panel
// took it. The fixture applies ask to the value the box holds, lets the panel catch up, then runs
// expect on the live panel, more than once where the views are rebuilt.
struct DisplayCase
{
    // Becomes the end of the test's name through PrintTo, so it must be unique in the table and
    // hold only letters, digits and underscores.
    const char* name;
    // Sets only the fields the row is about; the others stay as the box has them.
    std::function<void(SpectrumDisplay&)> ask;
    // What the panel shows of it.
    std::function<void(WaveletDataGUI&)> expect;
};

// googletest finds this by argument lookup, so it must stay in the namespace of DisplayCase.
// PrintToStringParamName builds the test names from what it writes.
void PrintTo(const DisplayCase& c, std::ostream* out)
{
    *out << c.name;
}

EditorContainer& spectrum(WaveletDataGUI& g)
{
    return *g.getVectorContainer();
}

EditorContainer& history(WaveletDataGUI& g)
{
    return *g.getHistoryContainer();
}

// With first true this reads the chooser that shows modeShown, otherwise the one that shows
// optimisationShown.
juce::String chooser(WaveletDataGUI& g, bool first)
{
    auto* bar = dynamic_cast<WaveletToolbar*>(g.getToolbar());
    return first ? bar->getFirstChooser()->getCurrentItemText()
                 : bar->getSecondChooser()->getCurrentItemText();
}

// A row added here runs through both tests below with no other change.
const DisplayCase displayCases[] = {
    {"Defaults", [](SpectrumDisplay&) {},
     [](WaveletDataGUI& g)
     {
         // By default the two containers differ in their auto bounds; the AutoBounds row sets one
         // value that replaces both.
         EXPECT_EQ(spectrum(g).getEditor(0)->getViewAutoBounds(), DralTypes::autobounds_minmax);
         EXPECT_EQ(history(g).getEditor(0)->getViewAutoBounds(), DralTypes::autobounds_reminmax);
         EXPECT_FALSE(spectrum(g).isTabsVisible());
         EXPECT_FALSE(history(g).isDomainRulerVisible());
         EXPECT_FALSE(spectrum(g).isRangeRulerVisible());
         EXPECT_TRUE(g.isHistoryVisible());
         EXPECT_TRUE(g.getToolbar()->isVisible());
         EXPECT_TRUE(g.getRegionScrollbar()->isVisible());
         EXPECT_TRUE(g.isFilterActive());
         EXPECT_EQ(chooser(g, true), "power");
         EXPECT_EQ(chooser(g, false), "standard");
         EXPECT_EQ(g.getBackgroundColour(), juce::Colour(74, 79, 77));
     }},
    {"AutoBounds", [](SpectrumDisplay& d) { d.autobounds = 4; },
     [](WaveletDataGUI& g)
     {
         EXPECT_EQ(spectrum(g).getEditor(0)->getViewAutoBounds(), DralTypes::autobounds_mainminmax);
         EXPECT_EQ(history(g).getEditor(0)->getViewAutoBounds(), DralTypes::autobounds_mainminmax);
     }},
    {"Shape", [](SpectrumDisplay& d) { d.shape = gensym("points"); },
     [](WaveletDataGUI& g) { EXPECT_EQ(spectrum(g).getEditor(0)->getShape(), "points"); }},
    {"HistoryMode", [](SpectrumDisplay& d) { d.historyMode = gensym("grayscale"); },
     [](WaveletDataGUI& g)
     { EXPECT_EQ(history(g).getEditor(0)->getColorMode(), juce::StringArray("fgcolor")); }},
    {"Colours",
     [](SpectrumDisplay& d)
     {
         // Components run from 0 to 1 in the order red, green, blue, alpha, so 1.0 arrives as 255
         // in the JUCE colour.
         const double red[4] = {1.0, 0.0, 0.0, 1.0};
         const double blue[4] = {0.0, 0.0, 1.0, 1.0};
         std::copy(red, red + 4, d.background);
         std::copy(blue, blue + 4, d.vector);
     },
     [](WaveletDataGUI& g)
     {
         EXPECT_EQ(g.getBackgroundColour(), juce::Colours::red);
         EXPECT_EQ(g.getVectorColour(), juce::Colour(0, 0, 255));
         // The vector colour must reach the view itself, not only the panel's own record of it.
         EXPECT_EQ(spectrum(g).getEditor(0)->getForegroundColor(), juce::Colour(0, 0, 255));
     }},
    {"Tabs", [](SpectrumDisplay& d) { d.tabs = 1; },
     [](WaveletDataGUI& g)
     {
         EXPECT_TRUE(spectrum(g).isTabsVisible());
         EXPECT_TRUE(history(g).isTabsVisible());
     }},
    {"ViewToolbars", [](SpectrumDisplay& d) { d.viewToolbars = 1; },
     [](WaveletDataGUI& g)
     {
         EXPECT_EQ(spectrum(g).getToolbarVisibility(), DralTypes::toolbar_visible);
         EXPECT_EQ(history(g).getToolbarVisibility(), DralTypes::toolbar_visible);
     }},
    {"Rulers",
     [](SpectrumDisplay& d)
     {
         d.domainRuler = 1;
         d.rangeRuler = 1;
     },
     [](WaveletDataGUI& g)
     {
         EXPECT_TRUE(history(g).isDomainRulerVisible());
         EXPECT_TRUE(spectrum(g).isRangeRulerVisible());
         EXPECT_TRUE(history(g).isRangeRulerVisible());
     }},
    {"Parts",
     [](SpectrumDisplay& d)
     {
         d.toolbar = 0;
         d.strip = 0;
         d.split = 0.3f;
     },
     [](WaveletDataGUI& g)
     {
         EXPECT_FALSE(g.getToolbar()->isVisible());
         EXPECT_FALSE(g.getRegionScrollbar()->isVisible());
         EXPECT_FLOAT_EQ(g.getEditorPercSize(), 0.3f);
         // The share is of the whole panel height and is cut down to a whole pixel: a panel 301
         // high gives 90.3, so 90.
         EXPECT_EQ(spectrum(g).getHeight(), static_cast<int>(0.3f * static_cast<float>(g.getHeight())));
     }},
    {"HistoryHidden", [](SpectrumDisplay& d) { d.historyVisible = 0; },
     [](WaveletDataGUI& g)
     {
         EXPECT_FALSE(g.isHistoryVisible());
         EXPECT_EQ(history(g).getHeight(), 0);
     }},
    {"FilterOff", [](SpectrumDisplay& d) { d.filter = false; },
     [](WaveletDataGUI& g)
     {
         EXPECT_FALSE(g.isFilterActive());
         // Turning the filter off hides the spectrum container's view 1 and also leaves the lock
         // tool chosen.
         EXPECT_FALSE(spectrum(g).isViewVisible(1));
         EXPECT_EQ(spectrum(g).getCurrentToolName(), DralTypes::tool_lock);
     }},
    {"ToolbarWords",
     [](SpectrumDisplay& d)
     {
         d.modeShown = gensym("magnitude");
         d.optimisationShown = gensym("aggressive");
     },
     [](WaveletDataGUI& g)
     {
         EXPECT_EQ(chooser(g, true), "magnitude");
         EXPECT_EQ(chooser(g, false), "aggressive");
     }},
};

class DisplayCase_ : public PanelTest, public ::testing::WithParamInterface<DisplayCase>
{
protected:
    // Sends eight lists of two values, from 0 and 0.5 up to 2.1 and -0.2, so the views have data.
    // It returns void because ASSERT_TRUE needs that.
    void lists()
    {
        for (int n = 0; n < 8; ++n)
            ASSERT_TRUE(send(x, list_text({0.3 * n, 0.5 - 0.1 * n})));
        h->advance(300);
    }

    void ask()
    {
        {
            // The inner braces release the lock before vectorhistory_show is called and time
            // advances.
            const VectorHistoryDisplayLock lock(&x->vh);
            GetParam().ask(x->vh.display);
        }
        vectorhistory_show(&x->vh,
                           SpectrumDisplay::difference(spectrum_display_defaults(), x->vh.display));
        h->advance(300);
    }

    void expectShown(const std::string& when)
    {
        // The same checks run at several stages of one test, so the trace tells which stage
        // failed.
        SCOPED_TRACE(when);
        GetParam().expect(*gui);
        // Compares the panel with the whole display value, so a row also fails if its change
        // disturbs a part it did not ask for.
        EXPECT_TRUE(gui->showsParts(x->vh.display)) << "the panel shows what the box asks";
    }
};

} // namespace

// Asked with data in the views: shown at once; the views made again with their tracks
// replaced, or made anew, show it still.
TEST_P(DisplayCase_, ShownAndShownAgainAfterARebuild)
{
    lists();
    ask();
    expectShown("asked");
    // Announces a change with the tracks still in place, so the existing views are given them
    // again.
    vostContainer_callListeners(container(), VostContainerChanged, 0, -1, 0, nullptr);
    h->advance(300);
    expectShown("views given their tracks again");
    // With the tracks cleared first, the same announcement has to make new views, which must take
    // their settings from the stored display value.
    vectorhistory_clear_tracks(&x->vh);
    vostContainer_callListeners(container(), VostContainerChanged, 0, -1, 0, nullptr);
    h->advance(300);
    expectShown("views made anew");
}

// Asked before the data: shown when the data comes.
TEST_P(DisplayCase_, AskedBeforeTheData)
{
    // The request is made before any list is sent, so it has to be kept until the data arrives.
    h->advance(300);
    ask();
    lists();
    expectShown("after the first lists");
}

// Gives names such as Parts/DisplayCase_.AskedBeforeTheData/Rulers, one for each row and test.
INSTANTIATE_TEST_SUITE_P(Parts, DisplayCase_, ::testing::ValuesIn(displayCases),
                         ::testing::PrintToStringParamName());

} // namespace boxtest
