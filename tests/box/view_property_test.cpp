// View properties on a panel with real editors, the display window across
// polling refreshes, the attributes that reach the panel, bad arguments to
// the box's setters and messages, and the toolbar's choosers.
#include "tests/box/panel_fixture.h"

#include "box/box_limits.h"
#include "box/panel_toolbar.h"
#include "box/view_property.h"
#include "testing/editors/AtomShorthands.h"

#include <cmath>
#include <functional>
#include <limits>

namespace boxtest
{
namespace
{

using namespace AtomShorthands;

// What a view shows, to see that a refused item changed nothing.
std::string snapshot(DralEditor* e)
{
    double lo = 0.0;
    double hi = 0.0;
    e->getViewBounds(&lo, &hi);
    // Everything goes into one string, so two states compare with a single ==. std::to_string
    // keeps six decimals, which means that a smaller change in a floating-point value does not
    // show.
    return e->getConfigAsString().toStdString() + " | " +
           e->getForegroundColor().toString().toStdString() + " " +
           e->getBackgroundColor().toString().toStdString() + " " + std::to_string(lo) + " " +
           std::to_string(hi) + " " + std::to_string(e->getViewOpacity()) + " " +
           std::to_string(e->getLineThickness()) + " " + std::to_string(e->getPointDiameter()) +
           " " + std::to_string(e->getFontSize()) + " " +
           std::to_string(static_cast<int>(e->getFontStyle())) + " " +
           e->getColorMode().joinIntoString("/").toStdString() + " " +
           e->getViewLayout().toStdString() + " " + e->getGradientStart().toString().toStdString() +
           e->getGradientEnd().toString().toStdString();
}

// The colour channels must match exactly, but alpha gets a tolerance: it is stored in 8 bits, in
// steps of about 0.004, so an alpha of 0.5 comes back slightly off.
bool colourIs(juce::Colour c, juce::uint8 r, juce::uint8 g, juce::uint8 b, float alpha = 1.0f)
{
    return c.getRed() == r && c.getGreen() == g && c.getBlue() == b &&
           std::abs(c.getFloatAlpha() - alpha) < 0.01f;
}

// Returns both ends as a pair, so that a table row can compare them with std::make_pair in one
// expression.
std::pair<double, double> bounds(DralEditor* e)
{
    double lo = 0.0;
    double hi = 0.0;
    e->getViewBounds(&lo, &hi);
    return {lo, hi};
}

// Fills the box with 30 different lists before each test, so the real editors have a history and a
// spectrum with some spread to show. The view numbers in these tests are 0 for the spectrum, 1 for
// the history, 2 for the envelope and 3 for the weights.
class ViewProperty : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(send(x, "list " + std::to_string(std::sin(i * 0.4)) + " 0.25 " +
                                    std::to_string(std::cos(i * 0.9))));
        // Gives the polling refresh time to bring the lists into the views, so that no late
        // refresh changes a view between two snapshots.
        h->advance(300);
    }

    // Returns the code of setViewProperty unchanged: 1 for an item that is taken, -1 for a known
    // key whose values are refused, 0 for a key that no view property knows. The count always
    // comes from the vector, so an empty list passes a count of 0.
    int apply(int view, const char* key, std::vector<EditorAtom> values)
    {
        return setViewProperty(gui, view, key, static_cast<int>(values.size()), values.data());
    }
};

// One item as it would be sent to a view, with the code it must return and, where the view has a
// getter for it, the state it must leave behind.
struct PropertyCase
{
    int view;
    const char* key;
    std::vector<EditorAtom> values;
    // Also decides which views must stay as they were: with 1 the target view may change, with -1
    // or 0 none may.
    int code;
    // Checked on the view after the item; none for a refused item, which must
    // leave every view as it was.
    std::function<bool(DralEditor*)> effect;
};

} // namespace

// The rows run in order on one panel, and later ones build on what earlier ones left. For the
// bounds, "min" 10 5 gives 10 to 15, "min" -2.5 then moves just the lower end and gives -2.5 to
// 15, and "max" 20 gives -2.5 to 20. In the same way the three-number "colorgradient" is taken
// with code 1 but leaves the green start of the row before. A row that is moved or put in between
// can change what the rows after it should expect.
TEST_F(ViewProperty, KeysTheirValueFormsAndEffects)
{
    // NaN stands for a number of the right kind with no usable value. The kinds matter throughout
    // the table. In the colour row 255, 0.9, 0.9 the first value is an integer, so the floats are
    // read on the integer scale and drop to 0. Integers keep their low eight bits: 256 + 7 gives 7
    // and -1 gives 255. An integer in the place of alpha is ignored, so the blue row with a last
    // value of 0 stays opaque.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // clang-format off
    const PropertyCase cases[] = {
        // Colours by numbers: integers 0 ... 255 or floats 0 ... 1, a float alpha.
        {0, "fgcolor", {F(1), F(0), F(0)}, 1, [](DralEditor* e) { return colourIs(e->getForegroundColor(), 255, 0, 0); }},
        {0, "fgcolor", {I(0), I(255), I(0)}, 1, [](DralEditor* e) { return colourIs(e->getForegroundColor(), 0, 255, 0); }},
        {0, "fgcolor", {I(255), F(0.9), F(0.9)}, 1, [](DralEditor* e) { return colourIs(e->getForegroundColor(), 255, 0, 0); }},
        {0, "fgcolor", {F(1), F(0), F(0), F(0.5)}, 1, [](DralEditor* e) { return colourIs(e->getForegroundColor(), 255, 0, 0, 0.5f); }},
        {0, "fgcolor", {F(0), F(0), F(1), I(0)}, 1, [](DralEditor* e) { return colourIs(e->getForegroundColor(), 0, 0, 255); }},
        {0, "fgcolor", {I(256 + 7), I(-1), I(3)}, 1, [](DralEditor* e) { return colourIs(e->getForegroundColor(), 7, 255, 3); }},
        // By name, with the key's own fallback.
        {0, "fgcolor", {W("red")}, 1, [](DralEditor* e) { return e->getForegroundColor() == juce::Colours::red; }},
        {0, "fgcolor", {W("nocolour")}, 1, [](DralEditor* e) { return e->getForegroundColor() == juce::Colours::black; }},
        {0, "bgcolor", {W("nocolour")}, 1, [](DralEditor* e) { return e->getBackgroundColor() == juce::Colours::white; }},
        {0, "bgcolor", {I(0), I(0), I(128)}, 1, [](DralEditor* e) { return colourIs(e->getBackgroundColor(), 0, 0, 128); }},
        {0, "fgcolor", {F(1), F(0)}, -1, nullptr},
        {0, "fgcolor", {W("red"), W("blue")}, -1, nullptr},
        {0, "fgcolor", {I(1)}, -1, nullptr},
        {0, "fgcolor", {F(1), W("x"), F(0)}, -1, nullptr},
        {0, "fgcolor", {F(nan), F(0), F(0)}, -1, nullptr},
        {0, "bgcolor", {}, -1, nullptr},
        {0, "colormode", {W("a"), W("b"), I(3)}, 1, [](DralEditor* e) { return e->getColorMode() == juce::StringArray{"a", "b", ""}; }},
        {0, "colormode", {I(1)}, -1, nullptr},
        // Opacity takes a float only.
        {0, "opacity", {F(0.25)}, 1, [](DralEditor* e) { return std::abs(e->getViewOpacity() - 0.25f) < 1e-6f; }},
        {0, "opacity", {I(1)}, -1, nullptr},
        {0, "opacity", {F(nan)}, -1, nullptr},
        {0, "layout", {W("juxtaposed")}, 1, [](DralEditor* e) { return e->getViewLayout() == "juxtaposed"; }},
        {0, "layout", {F(1)}, -1, nullptr},
        {0, "foremost", {I(1)}, 1, nullptr},
        {0, "foremost", {W("yes")}, -1, nullptr},
        {0, "visibleindices", {W("all")}, 1, nullptr},
        {0, "visibleindices", {I(1), I(2)}, 1, nullptr},
        {0, "visibleindices", {W("some")}, -1, nullptr},
        {0, "visibleindices", {F(1)}, -1, nullptr},
        {0, "visibleindices", {}, -1, nullptr},
        {0, "paramcols", {W("a"), I(3), F(2.5)}, 1, nullptr},
        {0, "paramcols", {}, -1, nullptr},
        // Highlight: a colour after "color", else indexes; other colour forms change nothing.
        {0, "highlight", {W("color"), F(0), F(1), F(0), F(0.25)}, 1, nullptr},
        {0, "highlight", {W("color"), F(0)}, 1, nullptr},
        {0, "highlight", {I(2), I(5), I(7)}, 1, nullptr},
        {0, "highlight", {}, 1, nullptr},
        // A gradient needs both colours.
        {0, "colorgradient", {F(1), F(0), F(0), F(1), F(0), F(0), F(1)}, 1,
         [](DralEditor* e) { return colourIs(e->getGradientStart(), 255, 0, 0) && colourIs(e->getGradientEnd(), 0, 0, 255); }},
        {0, "colorgradient", {I(0), I(255), I(0), F(1), I(255), I(255), I(0), F(0.5)}, 1,
         [](DralEditor* e) { return colourIs(e->getGradientStart(), 0, 255, 0) && colourIs(e->getGradientEnd(), 255, 255, 0, 0.5f); }},
        {0, "colorgradient", {F(0), F(0), F(0)}, 1,
         [](DralEditor* e) { return colourIs(e->getGradientStart(), 0, 255, 0); }},
        {0, "selection", {I(1), I(2)}, 1, nullptr},
        {0, "selection", {W("none")}, 1, nullptr},
        {0, "shape", {W("points")}, 1, [](DralEditor* e) { return e->getShape() == "points"; }},
        {0, "shape", {I(1)}, -1, nullptr},
        {2, "mode", {W("quadratic")}, 1, [](DralEditor* e) { return e->getMode() == "quadratic"; }},
        {2, "mode", {F(1)}, -1, nullptr},
        {0, "thickness", {I(3)}, 1, [](DralEditor* e) { return e->getLineThickness() == 3; }},
        {0, "thickness", {I(3), I(4)}, -1, nullptr},
        {0, "thickness", {F(2.5)}, -1, nullptr},
        {2, "pointdiam", {F(9.5)}, 1, [](DralEditor* e) { return e->getPointDiameter() == 9.5; }},
        {2, "pointdiam", {I(9), I(2)}, -1, nullptr},
        // Value bounds; the second value of "min" is a width.
        {0, "min", {I(10), I(5)}, 1, [](DralEditor* e) { return bounds(e) == std::make_pair(10.0, 15.0); }},
        {0, "min", {F(-2.5)}, 1, [](DralEditor* e) { return bounds(e) == std::make_pair(-2.5, 15.0); }},
        {0, "max", {F(20)}, 1, [](DralEditor* e) { return bounds(e) == std::make_pair(-2.5, 20.0); }},
        {0, "min", {W("low")}, -1, nullptr},
        {0, "max", {F(nan)}, -1, nullptr},
        {0, "bounds", {F(0.25), I(2)}, 1, [](DralEditor* e) { return bounds(e) == std::make_pair(0.25, 2.0); }},
        {0, "bounds", {W("default")}, 1, [](DralEditor* e) { return bounds(e) == std::make_pair(0.25, 2.0); }},
        {0, "bounds", {I(1)}, -1, nullptr},
        {0, "bounds", {I(1), W("x")}, -1, nullptr},
        {0, "bounds", {W("wide")}, -1, nullptr},
        {0, "center", {F(5), F(2)}, 1, [](DralEditor* e) { auto b = bounds(e); return std::abs(b.first + b.second - 10.0) < 1e-3 && std::abs(b.second - b.first - 2.0) < 1e-3; }},
        {0, "range", {I(4)}, 1, [](DralEditor* e) { auto b = bounds(e); return std::abs(b.first + b.second - 10.0) < 1.0 && std::abs(b.second - b.first - 4.0) < 1e-3; }},
        {0, "center", {W("c")}, -1, nullptr},
        {0, "range", {}, -1, nullptr},
        {0, "autobounds", {W("meanstddev")}, 1, [](DralEditor* e) { return e->getViewAutoBounds() == DralTypes::autobounds_meanstddev; }},
        {0, "autobounds", {I(2)}, 1, [](DralEditor* e) { return e->getViewAutoBounds() == DralTypes::autobounds_reminmax; }},
        {0, "autobounds", {W("sometimes")}, 1, [](DralEditor* e) { return e->getViewAutoBounds() == DralTypes::autobounds_off; }},
        {0, "autobounds", {F(1.5)}, -1, nullptr},
        {0, "depth", {F(0), F(1), W("x")}, 1, nullptr},
        {0, "depth", {W("x")}, -1, nullptr},
        {0, "showmean", {I(0)}, 1, [](DralEditor* e) { return !e->getDrawMean(); }},
        {0, "showmean", {I(1)}, 1, [](DralEditor* e) { return e->getDrawMean(); }},
        {0, "showmean", {F(1)}, -1, nullptr},
        // Flags of the drawing options are on for 1 only; other integers are off.
        {0, "showmean", {I(2)}, 1, [](DralEditor* e) { return !e->getDrawMean(); }},
        {0, "showmean", {I(1)}, 1, [](DralEditor* e) { return e->getDrawMean(); }},
        {0, "showmean", {I(-1)}, 1, [](DralEditor* e) { return !e->getDrawMean(); }},
        {0, "showdomain", {I(1)}, 1, [](DralEditor* e) { return e->getDrawViewDomainBounds(); }},
        {0, "showdomain", {I(2)}, 1, [](DralEditor* e) { return !e->getDrawViewDomainBounds(); }},
        {0, "showdomain", {I(1)}, 1, [](DralEditor* e) { return e->getDrawViewDomainBounds(); }},
        {0, "showdomain", {I(-1)}, 1, [](DralEditor* e) { return !e->getDrawViewDomainBounds(); }},
        {0, "showcolnames", {W("yes")}, -1, nullptr},
        {0, "fontsize", {F(12.7)}, 1, [](DralEditor* e) { return e->getFontSize() == 12; }},
        {0, "fontsize", {W("big")}, -1, nullptr},
        {0, "fontstyle", {W("bold")}, 1, [](DralEditor* e) { return e->getFontStyle() == juce::Font::bold; }},
        {0, "fontstyle", {I(2)}, 1, [](DralEditor* e) { return e->getFontStyle() == juce::Font::italic; }},
        {0, "fontstyle", {W("fancy")}, 1, [](DralEditor* e) { return e->getFontStyle() == juce::Font::plain; }},
        {0, "fontstyle", {F(1)}, -1, nullptr},
        {0, "header", {W("visible"), W("rows")}, 1, nullptr},
        {0, "header", {W("fontstyle"), I(1)}, 1, nullptr},
        {0, "header", {W("bgcolor"), F(1), F(1), F(0), F(0.5)}, 1, nullptr},
        {0, "header", {W("fgcolor"), W("red")}, 1, nullptr},
        {0, "header", {W("bordercolor"), F(1), F(0)}, -1, nullptr},
        {0, "header", {W("visible")}, -1, nullptr},
        {0, "header", {W("size"), I(1)}, -1, nullptr},
        {0, "header", {I(1), I(1)}, -1, nullptr},
        {0, "grid", {W("color"), I(0), I(0), I(255)}, 1, nullptr},
        {0, "grid", {W("visible"), I(1)}, 1, nullptr},
        {0, "grid", {W("visible"), W("yes")}, -1, nullptr},
        {0, "grid", {W("colour"), W("red")}, -1, nullptr},
        {0, "scrollbars", {W("visible"), I(1)}, 1, nullptr},
        {0, "scrollbars", {W("visible")}, -1, nullptr},
        {0, "toolbar", {W("visible"), W("retractable")}, 1, nullptr},
        {0, "toolbar", {W("hidden")}, 1, nullptr},
        {0, "hidenotforemost", {I(1)}, 1, [](DralEditor* e) { return e->getHideWhenNotForemost(); }},
        // Hiding when not foremost is on for any integer but 0.
        {0, "hidenotforemost", {I(0)}, 1, [](DralEditor* e) { return !e->getHideWhenNotForemost(); }},
        {0, "hidenotforemost", {I(2)}, 1, [](DralEditor* e) { return e->getHideWhenNotForemost(); }},
        {0, "hidenotforemost", {I(0)}, 1, [](DralEditor* e) { return !e->getHideWhenNotForemost(); }},
        {0, "hidenotforemost", {I(-1)}, 1, [](DralEditor* e) { return e->getHideWhenNotForemost(); }},
        {0, "hidenotforemost", {W("x")}, -1, nullptr},
        {0, "set", {I(0), F(0.5)}, 1, nullptr},
        {0, "add", {}, 1, nullptr},
        {0, "delete", {I(99)}, 1, nullptr},
        // Keys of the editors' own texts that no view property knows.
        {0, "allbuffersvisible", {I(1)}, 0, nullptr},
        {0, "domainalign", {W("-")}, 0, nullptr},
        {0, "interface", {W("wave")}, 0, nullptr},
    };
    // clang-format on
    for (const PropertyCase& c : cases)
    {
        // The trace spells out the whole item, since many rows share a key. Integers get an "i",
        // so that 1i and 1.000000 can be told apart where just one of the two kinds is taken.
        std::string trace = std::to_string(c.view) + " " + c.key;
        for (const EditorAtom& a : c.values)
            trace += " " + (a.type == EditorAtom::typeText      ? a.text.toStdString()
                            : a.type == EditorAtom::typeInteger ? std::to_string(a.integer) + "i"
                                                                : std::to_string(a.number));
        SCOPED_TRACE(trace);
        // Snapshots of the four views are taken anew for each row, because the rows before it have
        // changed some of them.
        std::vector<std::string> before;
        for (int v = 0; v < 4; ++v)
            before.push_back(snapshot(gui->getEditor(v)));
        EXPECT_EQ(apply(c.view, c.key, c.values), c.code);
        // A taken row without an effect is checked through its code and through the views it must
        // not touch.
        if (c.effect)
        {
            EXPECT_TRUE(c.effect(gui->getEditor(c.view)));
        }
        // A refused item leaves every view; a taken one leaves the others.
        for (int v = 0; v < 4; ++v)
        {
            // For a row with code 1 on view 2, views 0, 1 and 3 are compared and view 2 is left
            // out. For a row with code -1 or 0 the target view is compared too, which catches an
            // item that changes something before it is refused.
            if (c.code != 1 || v != c.view)
            {
                EXPECT_EQ(snapshot(gui->getEditor(v)), before[static_cast<std::size_t>(v)])
                    << "view " << v;
            }
        }
    }
}

TEST_F(ViewProperty, EachViewNumberReachesItsOwnView)
{
    // The history view, the envelope and the weights are views 1, 2 and 3.
    for (int view = 0; view < 4; ++view)
    {
        SCOPED_TRACE(view);
        // The red channel carries the view number, so view 2 gets 2, 10, 20. A colour that lands
        // on the wrong view then shows up as a mismatch there.
        ASSERT_EQ(apply(view, "fgcolor", {I(view), I(10), I(20)}), 1);
        // Views coloured in earlier rounds keep their own red value, so the match holds for the
        // current view and fails for the other three.
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ(colourIs(gui->getEditor(other)->getForegroundColor(),
                               static_cast<juce::uint8>(view), 10, 20),
                      other == view)
                << other;
    }
    // A number without a view changes nothing, whatever the key.
    std::vector<std::string> before;
    for (int v = 0; v < 4; ++v)
        before.push_back(snapshot(gui->getEditor(v)));
    // The code judges the key and its values, not the view number: a good item for a view that
    // does not exist returns 1, while an unknown key still returns 0.
    EXPECT_EQ(apply(7, "fgcolor", {W("red")}), 1);
    EXPECT_EQ(apply(-1, "bounds", {I(0), I(3)}), 1);
    EXPECT_EQ(apply(7, "sideways", {I(1)}), 0);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(snapshot(gui->getEditor(v)), before[static_cast<std::size_t>(v)]) << v;
}

TEST_F(ViewProperty, VisibleAndSolo)
{
    ASSERT_EQ(apply(0, "visible", {I(0)}), 1);
    EXPECT_FALSE(gui->getEditor(0)->isViewVisible());
    ASSERT_EQ(apply(0, "visible", {I(1)}), 1);
    EXPECT_TRUE(gui->getEditor(0)->isViewVisible());
    // Any integer but 0 shows the view.
    for (int shown : {2, -1})
    {
        // The view is hidden first each time. Otherwise it would still be visible from the step
        // before, and the check would pass even if the value did nothing.
        ASSERT_EQ(apply(0, "visible", {I(0)}), 1);
        ASSERT_EQ(apply(0, "visible", {I(shown)}), 1);
        EXPECT_TRUE(gui->getEditor(0)->isViewVisible()) << shown;
    }
    // Solo on the envelope: the other views of the vector container hide.
    ASSERT_EQ(apply(2, "visible", {W("solo")}), 1);
    EXPECT_TRUE(gui->getEditor(2)->isViewVisible());
    EXPECT_FALSE(gui->getEditor(0)->isViewVisible());
    EXPECT_FALSE(gui->getEditor(3)->isViewVisible());
    EXPECT_TRUE(gui->getEditor(1)->isViewVisible()) << "another container";
    // "solo" is a word that this key takes, but "all", which "visibleindices" accepts, is refused
    // here.
    EXPECT_EQ(apply(0, "visible", {W("all")}), -1);
}

TEST_F(ViewProperty, BoundsContentFitsTheData)
{
    // Starts from bounds far wider than the data, so that fitting to the content has to pull both
    // ends in.
    ASSERT_EQ(apply(0, "bounds", {I(-5000), I(5000)}), 1);
    ASSERT_EQ(apply(0, "bounds", {W("content")}), 1);
    const auto b = bounds(gui->getEditor(0));
    EXPECT_GT(b.first, -5000.0);
    EXPECT_LT(b.second, 5000.0);
    // The fitted range must also keep some width, since the two checks above would pass for a
    // range shrunk to one point.
    EXPECT_LT(b.first, b.second);
}

// The envelope's times are its track's time tags: points far apart, and a new
// point between them, find their places; a time that is not finite is refused.
TEST_F(ViewProperty, EnvelopeTakesFarApartTimesAndRefusesTimesThatAreNotFinite)
{
    const double inf = std::numeric_limits<double>::infinity();
    VostTrackSt* filter = track(2);
    ASSERT_NE(filter, nullptr);
    // The envelope starts with one point, at time 0, as the list of time tags below shows. The
    // final count of 4 builds on it: one point, two from the first "add" and one from the second.
    ASSERT_EQ(filter->size, 1);
    // Clears what setup may have posted, because the last check compares the complete console.
    console();
    // "add" takes pairs of time and value, so this is two points in one call. The times lie 2e308
    // apart, more than a double can hold, so a search that subtracts one from the other would get
    // infinity.
    EXPECT_EQ(apply(2, "add", {F(-1e308), F(0.5), F(1e308), F(0.5)}), 1);
    // Time 5 has to find its place between 0 and 1e308, although the points around it are so far
    // apart.
    EXPECT_EQ(apply(2, "add", {F(5), F(0.25)}), 1);
    // The code is 1 even though both points are refused: the key and the kinds of its values are
    // right, and the bad times are reported on the console instead.
    EXPECT_EQ(apply(2, "add", {F(inf), F(0.25), F(-inf), F(0.25)}), 1);
    EXPECT_EQ(apply(2, "set", {I(1), F(std::nan("")), F(0.25)}), 1);
    h->advance(200);
    ASSERT_EQ(filter->size, 4);
    // The tags must be in ascending order, although the points came in as -1e308, 1e308 and then
    // 5. A time that slipped through as infinity or NaN would show here as well.
    EXPECT_EQ(std::vector<double>(filter->timeTags, filter->timeTags + filter->size),
              (std::vector<double>{-1e308, 0.0, 5.0, 1e308}));
    // One message for each refused time: two from the "add" with the infinities and one from the
    // "set" with NaN.
    EXPECT_EQ(console(), std::vector<std::string>(3, "Error: time is not finite"));
}

using ViewConfig = BoxTest;

// Uses a panel built directly on a recording listener instead of the box's own, so the calls that
// a "config" item causes can be read back as text, in order.
TEST_F(ViewConfig, ConfigReachesTheBoxForOneOrEveryView)
{
    struct PropertyCase
    {
        // The kind of view for each track. "pixels" makes no view here, which leaves a gap in the
        // track numbers.
        const char* kinds[4];
        int count;
        // With -1 the item goes to every view, and with any other number just to that one.
        int view;
        std::vector<std::string> calls;
    };
    // For -1, one call goes out for each view that was made, numbered from 0. In the second row
    // track 2 has no view, so the three views give 0, 1 and 2, and there is no call for 3.
    const PropertyCase cases[] = {
        {{"wave", "wave", "wave", "wave"},
         4,
         -1,
         {"config 0 shape step", "config 1 shape step", "config 2 shape step",
          "config 3 shape step"}},
        {{"wave", "wave", "pixels", "wave"},
         4,
         -1,
         {"config 0 shape step", "config 1 shape step", "config 2 shape step"}},
        {{"wave", "wave", "wave", "wave"}, 4, 2, {"config 2 shape step"}},
        // A view number outside the table still reaches the box.
        {{"wave", "wave", "wave", "wave"}, 4, 9, {"config 9 shape step"}},
    };
    for (const PropertyCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.view) + " " + c.kinds[2]);
        // The panel gets pointers to the owner and the listener, so it is declared after them and
        // destroyed before them.
        TracksOwner owner(4, 1, true);
        RecordingGuiListener listener;
        VectorHistoryDataGUI panel(&listener, &owner, 0, "wave", "x");
        panel.createMultiEditors(c.count, c.kinds);
        // Building the editors may already have called the listener, and the comparison below
        // expects the config calls alone.
        listener.calls.clear();
        // The shape and its value travel as one text with a space in it. The item therefore has a
        // single value, and the listener receives the text as it stands.
        const EditorAtom text = EditorAtom::fromText("shape step");
        EXPECT_EQ(setViewProperty(&panel, c.view, "config", 1, &text), 1);
        EXPECT_EQ(listener.calls, c.calls);
        listener.calls.clear();
        const EditorAtom number = EditorAtom::fromInteger(3);
        EXPECT_EQ(setViewProperty(&panel, c.view, "config", 1, &number), -1);
        // With a count of 0 the item is refused just as with a value of the wrong kind, and
        // neither may reach the listener.
        EXPECT_EQ(setViewProperty(&panel, c.view, "config", 0, &number), -1);
        EXPECT_TRUE(listener.calls.empty());
    }
}

TEST_F(ViewConfig, AViewPastTheContainersLastOneChangesNothing)
{
    TracksOwner owner(4, 1, true);
    RecordingGuiListener listener;
    VectorHistoryDataGUI panel(&listener, &owner, 0, "wave", "x");
    // No view for track 2: the vector container holds two views, view 3 has none.
    const char* kinds[] = {"wave", "wave", "pixels", "wave"};
    panel.createMultiEditors(4, kinds);
    // Views 0, 2 and 3 would normally take places 0, 1 and 2 in this container, as view 1 lives in
    // the history container. Without a view for track 2 there are just places 0 and 1.
    ASSERT_EQ(panel.getVectorContainer()->getNumEditors(), 2);
    DralEditor* last = panel.getVectorContainer()->getEditor(1);
    const juce::Colour before = last->getForegroundColor();
    const EditorAtom red = EditorAtom::fromText("red");
    // View 3 stands for place 2, which is empty here. The item still returns 1, but it must not
    // fall on the last view instead.
    EXPECT_EQ(setViewProperty(&panel, 3, "fgcolor", 1, &red), 1);
    EXPECT_EQ(last->getForegroundColor(), before);
    // View 2 stands for place 1, where the last view now sits, so this one does change colour. It
    // also shows that the item above would have been visible on that view.
    EXPECT_EQ(setViewProperty(&panel, 2, "fgcolor", 1, &red), 1);
    EXPECT_EQ(last->getForegroundColor(), juce::Colours::red);
}

// The display window outlives the polling refreshes that follow it, with the
// region strip shown or hidden; only "reset" gives the whole extent back.
TEST_F(ViewProperty, DisplayWindowSurvivesLaterRefreshes)
{
    EditorContainer* v = vector();
    const double top = v->getRangeMax();
    // The window from 2 to 10 has to be a real part of the extent, or keeping it could not be told
    // from showing everything.
    ASSERT_GT(top, 20.0);
    // New data and enough time for a refresh, three times over: a window that a refresh sets back
    // would be lost here.
    auto moreLists = [&]
    {
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(send(x, "list 0.5 0.25 " + std::to_string(i)));
            h->advance(300);
        }
    };
    for (const bool strip : {true, false})
    {
        SCOPED_TRACE(strip ? "strip shown" : "strip hidden");
        ASSERT_TRUE(send(x, std::string("scrollbar ") + (strip ? "1" : "0")));
        h->advance(300);
        ASSERT_TRUE(send(x, "displaywindow bounds 2 10"));
        // The message leaves its work to the main thread, which has to run before the new bounds
        // can be read.
        host::run_main();
        ASSERT_NEAR(v->getDomainMin(), 2.0, 1e-4);
        moreLists();
        EXPECT_NEAR(v->getDomainMin(), 2.0, 1e-4);
        EXPECT_NEAR(v->getDomainMax(), 10.0, 1e-4);
        // Automatic bounds must stay off, so that a later refresh has no reason to fit the window
        // to the data again.
        EXPECT_EQ(v->getAutoDomainBounds(), 0);

        ASSERT_TRUE(send(x, "displaywindow range 4"));
        host::run_main();
        // The ends are read back and not written as numbers, because the width of 4 is met within
        // 0.5 only. The checks after the new lists then hold the window to exactly these ends.
        const double lo = v->getDomainMin();
        const double hi = v->getDomainMax();
        ASSERT_NEAR(hi - lo, 4.0, 0.5);
        moreLists();
        EXPECT_NEAR(v->getDomainMin(), lo, 1e-4);
        EXPECT_NEAR(v->getDomainMax(), hi, 1e-4);

        // Also brings the window back to its full extent for the second round, which repeats the
        // same steps with the strip hidden.
        ASSERT_TRUE(send(x, "displaywindow reset 0"));
        host::run_main();
        moreLists();
        EXPECT_NEAR(v->getDomainMin(), 0.0, 1e-4);
        EXPECT_NEAR(v->getDomainMax(), v->getRangeMax(), 1e-3);
    }
}

// Bad arguments to the setters and messages that reach the panel: wrong kinds,
// wrong counts, NaN. Each posts "invalid arguments for <name>" and changes nothing.
TEST_F(ViewProperty, BadArgumentsChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // These three helpers build one atom each, as a float, an integer or a symbol. The kind is
    // part of the case: for "shape" an integer is wrong whatever its value, while for "minfreq"
    // the kind is right and the NaN is not.
    auto f = [](double v)
    {
        atom a{};
        atom_setfloat(&a, v);
        return a;
    };
    auto l = [](atom_long v)
    {
        atom a{};
        atom_setlong(&a, v);
        return a;
    };
    auto w = [](const char* v)
    {
        atom a{};
        atom_setsym(&a, gensym(v));
        return a;
    };
    struct Bad
    {
        const char* name; // attribute or message
        // Chooses the way in: false sets an attribute by its name, true calls the handler of the
        // message.
        bool message;
        std::vector<atom> args;
        // Differs from the name when the refusal is about one word of a message. A "displaywindow"
        // that starts with a number is read as "bounds", so its error names that property.
        const char* console; // the name the error gives
    };
    // clang-format off
    const Bad cases[] = {
        {"bgcolor", false, {f(nan), f(0), f(0)}, "bgcolor"},
        {"bgcolor", false, {f(1), f(0), f(0), f(nan)}, "bgcolor"},
        {"bgcolor", false, {w("red"), w("blue")}, "bgcolor"},
        {"vectorcolor", false, {l(1), l(2)}, "vectorcolor"},
        {"vectorcolor", false, {l(1), w("x"), l(2)}, "vectorcolor"},
        {"shape", false, {l(3)}, "shape"},
        {"shape", false, {w("lines"), w("points")}, "shape"},
        {"historymode", false, {f(1)}, "historymode"},
        {"historyvisible", false, {f(nan)}, "historyvisible"},
        {"historyvisible", false, {w("no")}, "historyvisible"},
        {"toolbar", false, {l(0), l(1)}, "toolbar"},
        {"scrollbar", false, {f(nan)}, "scrollbar"},
        {"editorPercSize", false, {f(nan)}, "editorPercSize"},
        {"editorPercSize", false, {w("half")}, "editorPercSize"},
        {"autobounds", false, {f(nan)}, "autobounds"},
        {"tabs_visible", false, {w("yes")}, "tabs_visible"},
        {"toolbar_visible", false, {f(nan)}, "toolbar_visible"},
        {"toolbar_visible", false, {w("visible"), l(1)}, "toolbar_visible"},
        {"domainruler_visible", false, {}, "domainruler_visible"},
        {"rangeruler_visible", false, {f(nan)}, "rangeruler_visible"},
        {"framerate", false, {f(nan)}, "framerate"},
        {"displayupdate", false, {f(nan)}, "displayupdate"},
        {"historysize", false, {f(nan)}, "historysize"},
        {"mode", false, {l(1)}, "mode"},
        {"optimisation", false, {w("none"), w("standard")}, "optimisation"},
        {"minfreq", false, {f(nan)}, "minfreq"},
        {"displaywindow", true, {w("bounds")}, "displaywindow"},
        // A number that is not finite is refused by the word it is for.
        {"displaywindow", true, {f(nan), f(1)}, "displaywindow property 'bounds'"},
        {"displaywindow", true, {w("min"), f(nan)}, "displaywindow property 'min'"},
        {"displaywindow", true, {w("bounds"), f(1), f(nan)}, "displaywindow property 'bounds'"},
        {"displaywindow", true, {w("bounds"), f(1), w("x")}, "displaywindow property 'bounds'"},
        {"domainruler", true, {w("visible")}, "domainruler"},
        {"domainruler", true, {l(1), l(1)}, "domainruler"},
        {"domainruler", true, {w("visible"), f(nan)}, "domainruler property 'visible'"},
    };
    // clang-format on
    ASSERT_TRUE(send(x, "displaywindow bounds 2 10"));
    h->advance(300);
    // Empties the console, as each case below must find exactly one message there.
    console();
    const char* watched[] = {"bgcolor",
                             "vectorcolor",
                             "shape",
                             "historymode",
                             "historyvisible",
                             "toolbar",
                             "scrollbar",
                             "editorPercSize",
                             "autobounds",
                             "tabs_visible",
                             "toolbar_visible",
                             "domainruler_visible",
                             "rangeruler_visible",
                             "framerate",
                             "displayupdate",
                             "historysize",
                             "mode",
                             "optimisation",
                             "minfreq"};
    // Joins the attributes as the box reports them with what the panel really shows. A setter that
    // stores a bad value shows in the first half, and one that passes it on to the panel shows in
    // the second.
    auto state = [&]
    {
        std::string s;
        for (const char* a : watched)
            s += std::string(a) + "=" + host::atoms_text(attribute_value(x, a)) + "; ";
        s += gui->getBackgroundColour().toString().toStdString() + " " +
             gui->getVectorColour().toString().toStdString() + " " +
             std::to_string(gui->isHistoryVisible()) + " " +
             std::to_string(gui->getEditorPercSize()) + " " +
             std::to_string(vector()->getDomainMin()) + " " +
             std::to_string(vector()->getDomainMax()) + " " +
             std::to_string(vector()->getAutoDomainBounds());
        return s;
    };
    // One state serves for the whole table, because no case may change anything.
    const std::string before = state();
    for (const Bad& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.args.size()));
        // The cases are const but the calls take a pointer to non-const atoms, so they get a copy.
        std::vector<atom> args = c.args;
        // For a case without arguments the pointer is set to null explicitly, as data() of an
        // empty vector need not be null.
        atom* argv = args.empty() ? nullptr : args.data();
        const long argc = static_cast<long>(args.size());
        if (!c.message)
            object_attr_setvalueof(x, gensym(c.name), argc, argv);
        else if (std::string(c.name) == "displaywindow")
            vectorhistory_displaywindow(&x->vh, gensym(c.name), argc, argv);
        else
            vectorhistory_domainruler(&x->vh, gensym(c.name), argc, argv);
        // Gives a change that was put off the time to reach the panel, so that the state is not
        // compared too early.
        h->advance(100);
        // Every refusal names what was given, why and what is taken; an attribute's or a
        // message's that no analysis value limits starts with what it said before it said more.
        const std::string nameFirst[] = {"framerate", "bandsperoctave", "minfreq", "maxfreq",
                                         "omega0",    "delay",          "optimisation"};
        const auto said = console();
        ASSERT_EQ(said.size(), 1u);
        // The leading space belongs to the arguments. Without any, the text reads
        // "domainruler_visible refused: " with a single space.
        const std::string given = argc > 0 ? " " + box_atoms_text(argc, argv) : "";
        // For "shape" with the value 3 the expected start is "morvane: error: invalid arguments
        // for shape: shape 3 refused: ". For a name in the list above, such as "minfreq", the
        // middle part is left out and the attribute's name follows "error: " directly.
        const std::string first =
            std::find(std::begin(nameFirst), std::end(nameFirst), c.console) != std::end(nameFirst)
                ? std::string()
                : "invalid arguments for " + std::string(c.console) + ": ";
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a test for a prefix.
        EXPECT_EQ(said[0].rfind("morvane: error: " + first + c.name + given + " refused: ", 0), 0u)
            << said[0];
        EXPECT_NE(said[0].find(" takes "), std::string::npos) << said[0];
        EXPECT_EQ(state(), before);
    }
}

// The box's attributes that reach the panel, each with what the views show after it.
TEST_F(ViewProperty, AttributesReachThePanel)
{
    struct Setter
    {
        const char* message;
        // Reads the views and the toolbar rather than the attribute, so a row passes when the
        // value has arrived on the panel.
        std::function<bool()> effect;
    };
    // The base toolbar gives no access to the choosers, hence the cast, and the check that follows
    // keeps a null pointer out of the rows.
    auto* bar = dynamic_cast<ChooserToolbar*>(gui->getToolbar());
    ASSERT_NE(bar, nullptr);
    // Both editors are fetched once and captured by the rows, so the test relies on the panel
    // keeping the same editor objects while attributes change.
    DralEditor* spectrum = gui->getEditor(0);
    DralEditor* past = gui->getEditor(1);
    // clang-format off
    const Setter setters[] = {
        {"shape points", [&] { return spectrum->getShape() == "points"; }},
        {"historymode grayscale", [&] { return past->getColorMode() == juce::StringArray{"fgcolor"}; }},
        {"historymode colors", [&] { return past->getColorMode() == juce::StringArray{"rainbow"}; }},
        {"autobounds 3", [&] { return spectrum->getViewAutoBounds() == 3 && past->getViewAutoBounds() == 3; }},
        {"bgcolor 255 0 0", [&] { return gui->getBackgroundColour() == juce::Colour(255, 0, 0); }},
        {"vectorcolor 0. 0. 1. 0.5", [&] { return colourIs(spectrum->getForegroundColor(), 0, 0, 255, 0.5f); }},
        {"vectorcolor default", [&] { return gui->getVectorColour() == juce::Colour(205, 229, 232); }},
        {"framerate 100", [&] { return spectrum->getStep() == 10.0 && past->getStep() == 10.0; }},
        {"historyvisible 0", [&] { return !gui->isHistoryVisible(); }},
        {"historyvisible 1", [&] { return gui->isHistoryVisible(); }},
        {"editorPercSize 0.3", [&] { return gui->getEditorPercSize() == 0.3f; }},
        {"toolbar 0", [&] { return !bar->isVisible(); }},
        {"toolbar 1", [&] { return bar->isVisible(); }},
        {"scrollbar 0", [&] { return !gui->getRegionScrollbar()->isVisible(); }},
        {"scrollbar 1", [&] { return gui->getRegionScrollbar()->isVisible(); }},
        {"tabs_visible 1", [&] { return vector()->isTabsVisible() && history()->isTabsVisible(); }},
        {"tabs_visible 0", [&] { return !vector()->isTabsVisible() && !history()->isTabsVisible(); }},
        {"domainruler_visible 1", [&] { return vector()->isDomainRulerVisible() && history()->isDomainRulerVisible(); }},
        {"rangeruler_visible 1", [&] { return vector()->isRangeRulerVisible() && history()->isRangeRulerVisible(); }},
        {"toolbar_visible retractable", [&] { return vector()->getToolbarVisibility() == DralTypes::toolbar_retractable && history()->getToolbarVisibility() == DralTypes::toolbar_retractable; }},
        {"toolbar_visible invisible", [&] { return vector()->getToolbarVisibility() == DralTypes::toolbar_invisible; }},
        {"mode magnitude", [&] { return bar->getFirstChooser()->getCurrentItemText() == "magnitude"; }},
        {"optimisation none", [&] { return bar->getSecondChooser()->getCurrentItemText() == "none"; }},
        {"forceredraw", [&] { return true; }},
    };
    // clang-format on
    gui->setBounds(0, 0, 310, 128);
    // The rows run in order on one panel. Switches such as "historyvisible", "toolbar" and
    // "scrollbar" go off and then on again, so the second row has something to change and the rows
    // after it find the part visible. For "framerate 100" the expected step is 1000 / 100 = 10.
    for (const Setter& s : setters)
    {
        SCOPED_TRACE(s.message);
        ASSERT_TRUE(send(x, s.message));
        h->advance(200);
        // "forceredraw" has no state to read and always passes here, so its row rests on the
        // message being taken and the console staying empty.
        EXPECT_TRUE(s.effect());
        EXPECT_TRUE(console().empty());
    }
}

// A press on the toolbar's mode chooser, in box pixels, sets the box's attribute.
TEST_F(ViewProperty, ModeChooserSetsTheAttribute)
{
    auto* bar = dynamic_cast<ChooserToolbar*>(gui->getToolbar());
    ASSERT_NE(bar, nullptr);
    struct Step
    {
        FilteringChooser* chooser;
        const char* attribute;
        // The word that both the attribute and the chooser must show after the press.
        const char* word;
        // The number under which the data keeps the same choice.
        int model;
    };
    WaveletDataContainer* data = morvane_data(x);
    // Each press moves a chooser on from where it stands, so the rows depend on their order:
    // "power" is reached from "magnitude", and "none" from "aggressive".
    const Step steps[] = {
        {bar->getFirstChooser(), "mode", "magnitude", 1},
        {bar->getFirstChooser(), "mode", "power", 0},
        {bar->getSecondChooser(), "optimisation", "aggressive", 2},
        {bar->getSecondChooser(), "optimisation", "none", 0},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.word);
        // The middle of the chooser, turned from its own coordinates into those of the panel.
        const juce::Point<int> p = gui->getLocalPoint(
            s.chooser, juce::Point<int>(s.chooser->getWidth() / 2, s.chooser->getHeight() / 2));
        // Makes sure that the chooser is the topmost component at this point. If another one
        // covered it, the press would go there and the failure below would be hard to read.
        ASSERT_EQ(gui->getComponentAt(p.x, p.y), s.chooser);
        // Box coordinates are one pixel further right and down than the panel's, so 1 is added to
        // both.
        host::mouse(ob(x), "mousedown", p.x + 1.0, p.y + 1.0, 16);
        host::mouse(ob(x), "mouseup", p.x + 1.0, p.y + 1.0, 16);
        h->advance(100);
        // The choice has to agree in three places: the box's attribute, the text on the chooser
        // and the data behind them.
        EXPECT_EQ(attribute_word(x, s.attribute), s.word);
        EXPECT_EQ(s.chooser->getCurrentItemText(), s.word);
        // The two attributes are kept in different settings of the data, so the row's attribute
        // decides which one is read. The optimisation is cast, so that both compare as plain
        // integers.
        const int model = std::string(s.attribute) == "mode"
                              ? data->getMode()
                              : static_cast<int>(data->getOptimisation());
        EXPECT_EQ(model, s.model);
    }
    EXPECT_TRUE(console().empty());
}

} // namespace boxtest
