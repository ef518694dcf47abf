/*
 * Feeds comma-separated configuration text to a stub editor and checks the state it leaves, from
 * colours and bounds to columns and visibility. Settings the editor keeps are read through its
 * getters, while those handed to overridable setters are read from the stub's recorded fields.
 * Other tests write the state out as text and load it into a fresh editor, which must write the
 * same text again. The rest cover malformed or out-of-range text, the placeholder of a hidden
 * editor, interface changes and the deletion of replacement components.
 */
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/StubEditor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
class ConfigText : public ::testing::Test
{
protected:
    // The listener and the data buffer are connected before the editor is built, and the editor
    // then joins the container's views. Its 80 x 40 size is what the placeholder bounds are later
    // measured against.
    void SetUp() override
    {
        container.listener = &listener;
        owner.buffers.push_back(&data);
        editor =
            std::make_unique<StubEditor>(&data, &owner, FakeRecords::wave(), &listener, &container);
        container.views.add(editor.get());
        editor->setSize(80, 40);
    }

    FakeContainer container;
    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
    // Declared last, so it is destroyed first, while the container, listener, data and owner it
    // was given pointers to still exist.
    std::unique_ptr<StubEditor> editor;
};

TEST_F(ConfigText, Colours)
{
    editor->setConfigByString("bgcolor 255 0 0");
    EXPECT_EQ(editor->getBackgroundColor().getARGB(), 0xffff0000u);
    // Fewer than three components do not keep the earlier red: the colour falls back to opaque
    // white.
    editor->setConfigByString("bgcolor 255");
    EXPECT_EQ(editor->getBackgroundColor().getARGB(), 0xffffffffu);
    // The fourth number is an alpha from 0 to 1, and 0.5 is stored as the byte 0x80.
    editor->setConfigByString("fgcolor 0 0 255 0.5");
    EXPECT_EQ(editor->getForegroundColor().getARGB(), 0x800000ffu);
    editor->setConfigByString("colorgradient 1 2 3 1 4 5 6 1");
    EXPECT_EQ(editor->getGradientStart().getARGB(), 0xff010203u);
    EXPECT_EQ(editor->getGradientEnd().getARGB(), 0xff040506u);
    editor->setConfigByString("grid color 0 255 0");
    EXPECT_EQ(editor->gridColourSet.getARGB(), 0xff00ff00u);
}

TEST_F(ConfigText, HeaderWords)
{
    struct Case
    {
        const char* text;
        DralTypes::header_visibility visibility;
    };
    // The last case is a word that names no mode, and it selects header_all. The field is set to
    // header_none before each word, so a result other than that must come from the call under
    // test.
    for (const auto& c : {Case{"header visible rows", DralTypes::header_rows},
                          Case{"header visible none", DralTypes::header_none},
                          Case{"header visible some", DralTypes::header_all}})
    {
        editor->headerVisibilitySet = DralTypes::header_none;
        editor->setPropertyByString(c.text);
        EXPECT_EQ(editor->headerVisibilitySet, c.visibility) << c.text;
    }
    editor->setPropertyByString("header fontstyle bold");
    EXPECT_EQ(editor->headerStyleSet, juce::Font::bold);
    // An unrecognised style word gives italic; it neither keeps the bold set above nor falls back
    // to plain.
    editor->setPropertyByString("header fontstyle heavy");
    EXPECT_EQ(editor->headerStyleSet, juce::Font::italic);
}

TEST_F(ConfigText, Bounds)
{
    editor->setConfigByString("bounds 0 10");
    EXPECT_DOUBLE_EQ(editor->getViewMin(), 0.0);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 10.0);
    // A lone number is not taken as a new minimum: both ends go to 0, replacing the 0 to 10 set
    // before.
    editor->setConfigByString("bounds 5");
    EXPECT_DOUBLE_EQ(editor->getViewMin(), 0.0);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 0.0);
    // Words after the second number are ignored.
    editor->setConfigByString("bounds -2.5 7.25 junk");
    EXPECT_DOUBLE_EQ(editor->getViewMin(), -2.5);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 7.25);
}

TEST_F(ConfigText, ParameterColumns)
{
    // Each word fills one slot in both lists. A number gives the name "-" and its column index,
    // and a name gives itself and index -1, so "x 3 y" becomes x, -, y with -1, 3, -1.
    editor->setConfigByString("paramcols x 3 y");
    EXPECT_EQ(editor->parameterNamesSet, juce::StringArray({"x", "-", "y"}));
    EXPECT_EQ(editor->parameterIndexesSet, juce::Array<int>({-1, 3, -1}));
    // "-" is an unmapped column; 2.7 reads as column 2.
    editor->setConfigByString("paramcols - 2.7 name");
    EXPECT_EQ(editor->parameterNamesSet, juce::StringArray({"-", "-", "name"}));
    EXPECT_EQ(editor->parameterIndexesSet, juce::Array<int>({-1, 2, -1}));
}

TEST_F(ConfigText, DomainAlignAndOtherKeys)
{
    // A lone "-" stands for no group. It is read as an empty name and written back as "-", so the
    // key keeps a value in the text.
    editor->setConfigByString("domainalign -");
    EXPECT_TRUE(editor->getDomainAlignGroup().isEmpty());
    EXPECT_TRUE(editor->getBasicConfigAsString().endsWith(", domainalign -"));
    editor->setConfigByString("domainalign time");
    EXPECT_EQ(editor->getDomainAlignGroup(), "time");

    // The doubled space after the key and the space before the comma must not end up in the layout
    // name.
    editor->setConfigByString("layout  juxtaposed , opacity 0.25, autobounds 2, colormode a b");
    EXPECT_EQ(editor->getViewLayout(), "juxtaposed");
    EXPECT_FLOAT_EQ(editor->getViewOpacity(), 0.25f);
    EXPECT_EQ(editor->autoboundsSet, DralTypes::autobounds_reminmax);
    EXPECT_EQ(editor->getColorMode(), juce::StringArray({"a", "b"}));
    // A value above 1 is dropped rather than clamped, so the earlier 0.25 stays.
    editor->setConfigByString("opacity 3");
    EXPECT_FLOAT_EQ(editor->getViewOpacity(), 0.25f);
}

TEST_F(ConfigText, EmptyItemsAndUnknownKeysAreSkipped)
{
    // The empty items on both sides of the bounds must not stop the items after them from being
    // read. The font size stays at 10 because this reader does not act on the fontsize key.
    editor->setConfigByString("interface wave, , bounds 1 2,,fontsize 30, nokey, visible 1");
    EXPECT_DOUBLE_EQ(editor->getViewMin(), 1.0);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 2.0);
    EXPECT_EQ(editor->getFontSize(), 10);
}

TEST_F(ConfigText, WrittenTextLoadsBack)
{
    editor->setConfigByString("bgcolor 10 20 30, fgcolor 1 2 3 0.5, bounds -4 4, visible 0, "
                              "allbuffersvisible 1, domainalign lane");
    const juce::String text = editor->getBasicConfigAsString();
    // The alpha is written from its stored byte, not from the text: 0.5 became 128, and 128 / 255
    // prints as 0.501961. Reading that back gives 128 again, so a second round changes nothing.
    EXPECT_EQ(text, "bgcolor 10 20 30 1, fgcolor 1 2 3 0.501961, bounds -4 4, visible 0, "
                    "autobounds 0, hidenotforemost 0, allbuffersvisible 1, domainalign lane");

    StubEditor copy(&data, &owner, FakeRecords::wave(), &listener, &container);
    copy.setConfigByString(text);
    EXPECT_EQ(copy.getBasicConfigAsString(), text);

    // The text of a default background starts with a comma and still loads.
    StubEditor plain(&data, &owner, FakeRecords::wave(), &listener, &container);
    plain.setConfigByString(", bounds 3 4, visible 0, domainalign -");
    EXPECT_DOUBLE_EQ(plain.getViewMin(), 3.0);
    EXPECT_FALSE(plain.isViewVisible());
    EXPECT_TRUE(plain.getDomainAlignGroup().isEmpty());
}

TEST_F(ConfigText, HostileTextNeverCrashes)
{
    // Most of these leave out a value, hold only separators or name an unknown key; the last three
    // have too few numbers, huge ones or an odd count. Only getting through each call is checked,
    // not the resulting state.
    const char* texts[] = {"",
                           ",",
                           " , , ",
                           "bounds",
                           "bounds ",
                           "depth",
                           "depth  ",
                           "paramcols   ",
                           "colorgradient",
                           "header",
                           "header ",
                           "grid  color",
                           "bgcolor    ",
                           "visible",
                           "x",
                           "colorgradient 1 2 3",
                           "bounds 1e40 -1e40",
                           "depth 1 2 3"};
    for (const char* t : texts)
        EXPECT_NO_FATAL_FAILURE(editor->setConfigByString(t)) << t;
    // Each of the 2000 items holds four columns: three names and a number. An item replaces the
    // columns of the one before, so 4 remain at the end, not 8000.
    juce::String big;
    for (int i = 0; i < 2000; ++i)
        big << "paramcols a b c " << i << ", ";
    editor->setConfigByString(big);
    EXPECT_EQ(editor->parameterNamesSet.size(), 4);
}

TEST_F(ConfigText, PlaceholderFollowsLayout)
{
    struct Case
    {
        DralTypes::layout_type layout;
        const char* group;
        bool strip;
    };
    // The strip is a placeholder parented to the editor itself. In the two plain layouts the group
    // shown does not decide it: juxtaposed gives a strip and superposed none. In
    // layout_mixed_juxtaposed the editor's own group decides, and in layout_mixed_superposed even
    // a "juxtaposed" editor gets none.
    const Case cases[] = {
        {DralTypes::layout_juxtaposed, "superposed", true},
        {DralTypes::layout_superposed, "superposed", false},
        {DralTypes::layout_mixed_juxtaposed, "superposed", false},
        {DralTypes::layout_mixed_juxtaposed, "juxtaposed", true},
        {DralTypes::layout_mixed_superposed, "juxtaposed", false},
    };
    for (const auto& c : cases)
    {
        container.layout = c.layout;
        editor->setMixedLayoutGroup(c.group);
        // From the second case on the editor is already hidden, and a repeated "visible 0" would
        // be no change. Showing it first makes the next line hide it again under the new layout.
        editor->setConfigByString("visible 1");
        editor->setConfigByString("visible 0");
        EXPECT_EQ(editor->getPlaceholder()->getParentComponent() == editor.get(), c.strip)
            << int(c.layout) << " " << c.group;
    }
    container.layout = DralTypes::layout_juxtaposed;
    container.vertical = true;
    editor->setConfigByString("visible 1");
    editor->setConfigByString("visible 0");
    // With a vertical container the strip runs down the left edge, 10 wide and as tall as the 40
    // pixel editor.
    EXPECT_EQ(editor->getPlaceholder()->getBounds(), juce::Rectangle<int>(0, 0, 10, 40));
    editor->setConfigByString("visible 1");
    EXPECT_EQ(editor->getPlaceholder()->getParentComponent(), nullptr);
}

TEST_F(ConfigText, ChangeInterfaceOnlyForOtherKinds)
{
    // The editor was built from the wave record, so asking for "wave" is no change and the
    // listener hears nothing. For another kind the notice gives the requested name first, then the
    // current one.
    editor->changeInterface("wave");
    EXPECT_TRUE(listener.log.isEmpty());
    editor->changeInterface("bpf");
    EXPECT_TRUE(listener.has("changeEditorInterface bpf wave"));
}

TEST_F(ConfigText, ReplacementsAreDeletedInOrder)
{
    int deleted = 0;
    struct Counted : juce::Component
    {
        // Holds a reference to the test's counter, so deletions can still be counted once the
        // objects are gone.
        explicit Counted(int& n) : count(n) {}
        ~Counted() override { ++count; }
        int& count;
    };
    editor->setReplacement(new Counted(deleted), "bpf");
    // A null component still takes a place in the list of names, but there is nothing to delete
    // for it, hence three names and a count of 2.
    editor->setReplacement(nullptr, "none");
    editor->setReplacement(new Counted(deleted), "matrix");
    EXPECT_EQ(editor->getReplacementNames(), juce::StringArray({"bpf", "none", "matrix"}));
    editor->deleteReplacements();
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(editor->getReplacementNames().isEmpty());
}
TEST_F(ConfigText, EveryWrittenKeyLoadsBackAlone)
{
    // The end of the text when its three keys keep their defaults. Cases that change one of those
    // keys spell out the whole text instead.
    const juce::String tail = ", hidenotforemost 0, allbuffersvisible 0, domainalign time";
    struct Case
    {
        const char* applied;
        juce::String written;
    };
    // Where the background is left at its default, nothing is written for it, yet the separator
    // before the next item remains. That is why most expected texts begin with a comma.
    const Case cases[] = {
        {"bgcolor 10 20 30 0.5", "bgcolor 10 20 30 0.501961, visible 1, autobounds 0" + tail},
        {"fgcolor 255 255 255", ", fgcolor 255 255 255 1, visible 1, autobounds 0" + tail},
        {"bounds 0.1 2.5", ", bounds 0.1 2.5, visible 1, autobounds 0" + tail},
        {"bounds 1e+06 -2e-05", ", bounds 1e+06 -2e-05, visible 1, autobounds 0" + tail},
        // Bounds equal to the data bounds are not written.
        {"bounds -1 1", ", visible 1, autobounds 0" + tail},
        {"visible 0", ", visible 0, autobounds 0" + tail},
        {"autobounds 3", ", visible 1, autobounds 3" + tail},
        {"allbuffersvisible 1",
         ", visible 1, autobounds 0, hidenotforemost 0, allbuffersvisible 1, domainalign time"},
        {"domainalign -",
         ", visible 1, autobounds 0, hidenotforemost 0, allbuffersvisible 0, domainalign -"},
        {"domainalign lane",
         ", visible 1, autobounds 0, hidenotforemost 0, allbuffersvisible 0, domainalign lane"},
        // The data owner's own parser reads hidenotforemost; the base leaves it.
        {"hidenotforemost 1", ", visible 1, autobounds 0" + tail},
    };
    for (const auto& c : cases)
    {
        StubEditor first(&data, &owner, FakeRecords::wave(), &listener, &container);
        first.setConfigByString(c.applied);
        // Two checks per case: the applied text must be written as expected, and a fresh editor
        // given only that output must write it again unchanged.
        EXPECT_EQ(first.getBasicConfigAsString(), c.written) << c.applied;
        StubEditor second(&data, &owner, FakeRecords::wave(), &listener, &container);
        second.setConfigByString(c.written);
        EXPECT_EQ(second.getBasicConfigAsString(), c.written) << c.applied;
    }
    // Set through its setter, because the text key leaves the flag at 0 here, as the last case
    // above shows.
    editor->setHideWhenNotForemost(true);
    EXPECT_TRUE(editor->getBasicConfigAsString().contains(", hidenotforemost 1,"));
}

TEST_F(ConfigText, GradientTakesFourNumbersPerColour)
{
    struct Case
    {
        const char* text;
        juce::uint32 from, to;
    };
    // In the first case 0.5 becomes alpha 0x80 and the second colour, lacking a fourth number, is
    // opaque. In the second the 4 is read as an alpha and held at 1, leaving 5 6 7 for the second
    // colour. In the last nothing is left for the second colour, which becomes white.
    const Case cases[] = {
        {"colorgradient 1 2 3 0.5 4 5 6", 0x80010203u, 0xff040506u},
        // Three numbers in the first colour: the second colour's red is its alpha.
        {"colorgradient 1 2 3 4 5 6 7", 0xff010203u, 0xff050607u},
        {"colorgradient 1 2 3 1", 0xff010203u, 0xffffffffu},
    };
    for (const auto& c : cases)
    {
        editor->setConfigByString(c.text);
        EXPECT_EQ(editor->getGradientStart().getARGB(), c.from) << c.text;
        EXPECT_EQ(editor->getGradientEnd().getARGB(), c.to) << c.text;
    }
}

TEST_F(ConfigText, DepthPairsAreReadInSinglePrecision)
{
    editor->setDepthLayers(2);
    // The numbers pair up as (0, 1) and (2, 3); the unpaired 4 is dropped.
    editor->setConfigByString("depth 0 1 2 3 4");
    EXPECT_EQ(editor->getDepthMinima(), juce::Array<double>({0.0, 2.0}));
    EXPECT_EQ(editor->getDepthMaxima(), juce::Array<double>({1.0, 3.0}));
    editor->setConfigByString("depth 0.1 1 ");
    // 0.1 as a float widened to double differs from the double 0.1, so the expected value takes
    // the same route. The single pair also replaces the two from before.
    EXPECT_EQ(editor->getDepthMinima(), juce::Array<double>({static_cast<double>(0.1f)}));
    EXPECT_EQ(editor->getDepthMaxima(), juce::Array<double>({1.0}));
}

TEST_F(ConfigText, NumbersBeyondTheirRangeReadAsTheirLimits)
{
    // Exponents past the int range once wrapped inside the reader: infinities became 0.
    const double inf = std::numeric_limits<double>::infinity();
    editor->setDepthLayers(2);
    // Read as pairs: (infinity, 0) and (-infinity, 5). An exponent too large gives an infinity
    // with the number's sign, and one too small gives 0.
    editor->setConfigByString("depth 1e3000000000 1e-3000000000 -1e32147483648 5");
    EXPECT_EQ(editor->getDepthMinima(), juce::Array<double>({inf, -inf}));
    EXPECT_EQ(editor->getDepthMaxima(), juce::Array<double>({0.0, 5.0}));
    // An infinite alpha is held at 1, the byte 0xff; the tiny one below becomes 0 and leaves the
    // colour fully transparent.
    editor->setConfigByString("fgcolor 1 2 3 1e3000000000");
    EXPECT_EQ(editor->getForegroundColor().getARGB(), 0xff010203u);
    editor->setConfigByString("fgcolor 1 2 3 1e-3000000000");
    EXPECT_EQ(editor->getForegroundColor().getARGB(), 0x00010203u);
    // Integers past the int range are held at its limits, not wrapped.
    editor->setConfigByString("bgcolor 4294967551 -4294967296 4294967297");
    // Blue is the telling component: 4294967297 wrapped to 32 bits would be 1, but held at the int
    // limit it is then cut to 255. Red and green come out as 255 and 0 either way.
    EXPECT_EQ(editor->getBackgroundColor().getARGB(), 0xffff00ffu);
    // Wrapped to 32 bits these would read as columns 1 and -1.
    editor->setConfigByString("paramcols 4294967297 -4294967297");
    EXPECT_EQ(editor->parameterIndexesSet,
              juce::Array<int>({std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}));
}

TEST_F(ConfigText, VisibleRelaysOutOnlyOnChange)
{
    // Drops the calls recorded during set-up, so that only calls caused by the text below are
    // seen.
    editor->calls.clear();
    editor->setConfigByString("visible 1");
    EXPECT_TRUE(editor->calls.isEmpty());
    // A number other than 1 also counts as visible, so nothing changes and no layout follows.
    editor->setConfigByString("visible 2");
    EXPECT_TRUE(editor->calls.isEmpty());
    editor->setConfigByString("visible 0");
    EXPECT_EQ(editor->calls, juce::StringArray({"resized"}));
    EXPECT_FALSE(editor->isViewVisible());
}

TEST_F(ConfigText, AllBuffersKeyFillsTheBufferList)
{
    // The same data object is added twice. Entries are counted rather than distinct objects, and
    // the indices start at 1, giving 1 and 2.
    owner.buffers.push_back(&data);
    editor->setConfigByString("allbuffersvisible 1");
    EXPECT_TRUE(editor->getAllBuffersVisible());
    EXPECT_EQ(editor->getVisibleBufferIndices(), juce::Array<int>({1, 2}));
    editor->setConfigByString("allbuffersvisible 0");
    EXPECT_FALSE(editor->getAllBuffersVisible());
}
} // namespace
