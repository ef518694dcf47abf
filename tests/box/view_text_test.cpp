// View texts: the parser's items and typed values, what the box hands the
// panel for each item, interface changes, and "gui" information of tracks.
#include "box/view_text.h"
#include "tests/box/box_fixture.h"

#include <sstream>
#include <thread>

namespace boxtest
{
namespace view_text_test
{
namespace
{

// "key v1 v2 | key ..." with the values typed: i3, f2.5, wred.
std::string render(const std::vector<ViewTextItem>& items)
{
    // The stream's default precision of six digits shapes the expected texts: 99999999999 held as
    // a floating-point number prints as 1e+11, and 0.0 prints as 0.
    std::ostringstream out;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            out << " | ";
        out << items[i].key->name;
        for (const SpectrumViewValue& v : items[i].values)
        {
            // The type letter is what tells i0 from f0, which would otherwise print alike; an
            // unexpected type shows as "?" and fails the comparison.
            if (v.type == SpectrumViewValue::typeInteger)
                out << " i" << v.integer;
            else if (v.type == SpectrumViewValue::typeFloat)
                out << " f" << v.number;
            else if (v.type == SpectrumViewValue::typeWord)
                out << " w" << v.word;
            else
                out << " ?";
        }
    }
    return out.str();
}

TEST(ViewTextParser, ItemsAndTypedValues)
{
    struct Case
    {
        const char* text;
        const char* items;
    };
    // A nonzero whole number becomes an integer however it is written: "1.", "1.0" and "1e3" give
    // i1, i1 and i1000. Zero depends on its spelling: "0" and "00" are integers, "0." and "0.0"
    // floats. "3abc" keeps its leading number, and "inf" is a word while "-inf" is a number.
    const Case cases[] = {
        {"bounds 0. 1., visible 0", "bounds f0 i1 | visible i0"},
        {"min 2.5", "min f2.5"},
        {"max 1.0", "max i1"},
        {"max 1.", "max i1"},
        {"center -2.7 3", "center f-2.7 i3"},
        {"range 0.25", "range f0.25"},
        {"depth -0.5 .5", "depth f-0.5 f0.5"},
        {"x 0 0.0 00", "x i0 f0 i0"},
        {"x 1e3 2e-1", "x i1000 f0.2"},
        // Beyond the integers the number keeps its value.
        {"x 99999999999", "x f1e+11"},
        {"x nan -inf inf", "x fnan f-inf winf"},
        {"x 3abc", "x i3"},
        {"bgcolor red", "bgcolor wred"},
        {"interface sonogram, autobounds 1", "interface wsonogram | autobounds i1"},
        {"autobounds", "autobounds"},
        // Carriage returns and runs of blanks separate tokens; blank items are skipped.
        {"bounds\r0.\r1.,\rvisible 0", "bounds f0 i1 | visible i0"},
        {",,  ,fgcolor   1 0 0,,", "fgcolor i1 i0 i0"},
        {"", ""},
        {" , ", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(render(view_text_parse(c.text)), c.items);
    }
    // A null text counts as an empty one and gives no items.
    EXPECT_TRUE(view_text_parse(nullptr).empty());
}

// Both limits cut off the end and keep the beginning, without rejecting the text. Keys and values
// are numbered from 0, so the last one kept shows where the cut fell: k1023 is the 1024th item and
// 127 the 128th value.
TEST(ViewTextParser, ItemAndValueLimits)
{
    std::string many;
    for (int i = 0; i < 1100; ++i)
        many += "k" + std::to_string(i) + " 1,";
    const std::vector<ViewTextItem> items = view_text_parse(many.c_str());
    ASSERT_EQ(items.size(), 1024u);
    EXPECT_STREQ(items.back().key->name, "k1023");

    std::string longItem = "set";
    for (int i = 0; i < 200; ++i)
        longItem += " " + std::to_string(i);
    const std::vector<ViewTextItem> one = view_text_parse(longItem.c_str());
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].values.size(), 128u);
    EXPECT_EQ(one[0].values[127].integer, 127);
}

class ViewTexts : public BoxTest
{
protected:
    // The recording panel must be chosen before make(), which creates the box's panel. The list
    // and idle() let the start-up work finish, and the last two calls discard what it recorded, so
    // each test sees only its own calls and messages.
    void SetUp() override
    {
        BoxTest::SetUp();
        use_recording_panel(true);
        x = make();
        panel = last_panel();
        ASSERT_TRUE(send(x, "list 1 2"));
        h->idle();
        panel->takeViewCalls();
        console();
    }

    void apply(int view, const char* text)
    {
        vectorhistory_set_view_config_from_string(&x->vh, view, gensym(text));
    }

    MorvaneSt* x = nullptr;
    // Stays with the panel of x: a test that makes another box moves last_panel() on, but not this
    // pointer.
    RecordingPanel* panel = nullptr;
};

TEST_F(ViewTexts, EditorsStartWithTheirTracksViewTexts)
{
    MorvaneSt* other = make();
    // Read straight after make(), with no list sent and no idle(): the tracks' texts have been
    // applied by then.
    const std::vector<std::string> calls = last_panel()->takeViewCalls();
    // Calls come view by view, and within a view in the order of the items in its text.
    const std::vector<std::string> expected = {
        "property 0 autobounds i1",
        "property 1 autobounds i1",
        "property 2 bounds f0 i1",
        "property 2 shape wenveloperect",
        "property 2 mode wcubiclocked",
        "property 2 pointdiam i7",
        "property 3 bounds f0 i1",
        "property 3 visible i0",
        "property 3 shape wstep",
    };
    EXPECT_EQ(calls, expected);
    free(other);
}

TEST_F(ViewTexts, ItemsBecomePropertiesOrInterfaceChanges)
{
    struct Case
    {
        int view;
        const char* text;
        std::vector<std::string> calls;
        const char* error;
    };
    // The cases run in order on one box, so an interface change lasts: after "interface multiwave"
    // view 3 no longer shows wave. Empty calls with an empty error mean that the item is ignored
    // silently.
    const Case cases[] = {
        {3, "bounds 0. 1., visible 0", {"property 3 bounds f0 i1", "property 3 visible i0"}, ""},
        {0, "min 2.5 , max 1.0", {"property 0 min f2.5", "property 0 max i1"}, ""},
        {1, "autobounds, fgcolor red", {"property 1 fgcolor wred"}, ""},
        {2, "unknownkey 3", {"property 2 unknownkey i3"}, ""},
        // "interface" never reaches the properties.
        {0, "interface wave", {}, ""},
        {0, "interface wave multiwave", {}, ""},
        {0, "interface 3", {}, ""},
        {0, "interface", {}, ""},
        {3, "interface multiwave, shape lines",
         {"interface 3 multiwave wave", "property 3 shape wlines"}, ""},
        {0, "interface spline", {}, "track doesn't support spline interface"},
        {0, "interface pixels", {}, "track doesn't support pixels interface"},
        // A name given in bytes that are no UTF-8, or control characters, shows them as \xNN.
        {0, "interface \xE9t\xE9", {}, "track doesn't support \\xE9t\\xE9 interface"},
        {0, "interface a\x01\x7F", {}, "track doesn't support a\\x01\\x7F interface"},
        // A view without an editor has no interface to change.
        {4, "interface wave", {}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        apply(c.view, c.text);
        // Taking the calls also empties the record, so each case is compared with its own calls
        // alone.
        EXPECT_EQ(panel->takeViewCalls(), c.calls);
        const std::vector<std::string> posted = console();
        if (*c.error != '\0')
        {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_NE(posted[0].find(c.error), std::string::npos) << posted[0];
        }
        else
            EXPECT_TRUE(posted.empty()) << posted[0];
    }
}

// This limit is narrower than the parser's 128 values per item. The item still goes through, with
// values 17 to 20 dropped.
TEST_F(ViewTexts, AtMostSixteenValuesReachTheProperty)
{
    std::string text = "set";
    for (int i = 0; i < 20; ++i)
        text += " " + std::to_string(i + 1);
    apply(0, text.c_str());
    const std::vector<std::string> calls = panel->takeViewCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "property 0 set i1 i2 i3 i4 i5 i6 i7 i8 i9 i10 i11 i12 i13 i14 i15 i16");
}

TEST_F(ViewTexts, ListenerSlotAndDeferredForm)
{
    x->vh.guiListener->setViewConfigFromString(2, "pointdiam 9");
    EXPECT_EQ(panel->takeViewCalls(), std::vector<std::string>{"property 2 pointdiam i9"});

    // The deferred form carries its arguments as atoms, first the view and then the text.
    atom atoms[2];
    atom_setlong(atoms, 3);
    atom_setsym(atoms + 1, gensym("thickness 2"));
    vectorhistory_set_view_config_from_string_delayed(&x->vh, nullptr, 2, atoms);
    EXPECT_EQ(panel->takeViewCalls(), std::vector<std::string>{"property 3 thickness i2"});
    // One atom is not enough.
    vectorhistory_set_view_config_from_string_delayed(&x->vh, nullptr, 1, atoms);
    EXPECT_TRUE(panel->takeViewCalls().empty());
}

TEST_F(ViewTexts, GuiInformationReachesTheViewOnTheMainThread)
{
    // The weights track is the one shown in view 3, hence the 3 in the expected calls.
    OvuTrackReference& weights = morvane_data(x)->weightsTrack();
    // A view text waits for the main thread's deferred calls.
    weights.setTrackInfo("gui", "bgcolor 1. 0. 0.", true);
    EXPECT_TRUE(panel->takeViewCalls().empty());
    EXPECT_EQ(x->vh.trackChangeType[3].load(), 5);
    h->idle();
    EXPECT_EQ(panel->takeViewCalls(), std::vector<std::string>{"property 3 bgcolor i1 f0 f0"});

    // An interface name alone changes the editor at once on the main thread.
    weights.setTrackInfo("gui", "multiwave", true);
    EXPECT_EQ(panel->takeViewCalls(), std::vector<std::string>{"interface 3 multiwave wave"});
    // The same name again changes nothing.
    weights.setTrackInfo("gui", "multiwave", true);
    // Running the deferred calls first makes sure that no late change is missed by the check.
    h->idle();
    EXPECT_TRUE(panel->takeViewCalls().empty());

    // Another key of the information is no view text.
    weights.setTrackInfo("colour", "visible 0", true);
    h->idle();
    EXPECT_TRUE(panel->takeViewCalls().empty());

    // A name the track cannot show is refused.
    weights.setTrackInfo("gui", "markers", true);
    // Checked without idle(): the refusal, like a successful change by name alone, happens within
    // setTrackInfo on the main thread.
    EXPECT_TRUE(panel->takeViewCalls().empty());
    const std::vector<std::string> posted = console();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_NE(posted[0].find("track doesn't support markers interface"), std::string::npos);
}

TEST_F(ViewTexts, GuiInformationFromAnotherThreadWaitsForTheMainThread)
{
    OvuTrackReference& weights = morvane_data(x)->weightsTrack();
    std::thread writer(
        [&]()
        {
            // Held over all three writes, so the main thread cannot take the data lock between
            // them.
            VectorHistoryDataLock lock(&x->vh);
            weights.setTrackInfo("gui", "wave", true);
            weights.setTrackInfo("gui", "multiwave", true);
            weights.setTrackInfo("gui", "shape points", true);
        });
    writer.join();
    // Off the main thread even a bare interface name is deferred, whereas on it the change would
    // already be recorded here.
    EXPECT_TRUE(panel->takeViewCalls().empty());
    h->idle();
    // In the order written; "wave" was the view's interface already.
    const std::vector<std::string> expected = {"interface 3 multiwave wave",
                                               "property 3 shape wpoints"};
    EXPECT_EQ(panel->takeViewCalls(), expected);
}

TEST_F(ViewTexts, AFreedBoxDropsItsPendingViewTexts)
{
    MorvaneSt* other = make();
    morvane_data(other)->weightsTrack().setTrackInfo("gui", "visible 1", true);
    // Freed before idle(), while the "visible 1" text is still waiting, so the deferred work comes
    // due with its box gone.
    free(other);
    h->idle();
    // This is the first box's panel: the dropped text must not end up in another box's views
    // either.
    EXPECT_TRUE(panel->takeViewCalls().empty());
    EXPECT_TRUE(console().empty());
}

} // namespace
} // namespace view_text_test
} // namespace boxtest
