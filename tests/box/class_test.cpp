// The class in the host, and a box's life from creation to freeing.
#include "tests/box/box_fixture.h"

#include <algorithm>

namespace boxtest
{
namespace
{

// These tests check the class through the host: how many inlets and outlets a box has, which
// attributes and methods are registered, how saved or old arguments shape a new box, and what its
// panel is told while it is being made. Each test makes its boxes with the fixture's make, drives
// them with send, and reads the result from the box's fields, its data owner, the outlets or the
// console. Expected defaults are spelled out as literals, so changing a default in the class means
// changing it here too.
class BoxClass : public BoxTest
{
};

TEST_F(BoxClass, ANewBoxHasTwoInletsAndThreeOutlets)
{
    MorvaneSt* x = make();
    object* o = reinterpret_cast<object*>(x);
    EXPECT_EQ(host::inlet_count(o), 2);
    EXPECT_EQ(host::outlet_count(o), 3);
    h->outlets();
    // A list goes to each of the two inlets, so outlet 2 has to stay silent whichever way the
    // input comes in.
    ASSERT_TRUE(send(x, "list 1 2 3"));
    ASSERT_TRUE(send(x, "list 0.5", 1));
    for (const auto& m : h->outlets())
        EXPECT_NE(m.outlet, 2) << "the rightmost outlet never sends";
    EXPECT_TRUE(host::is_ui_box(o));
}

TEST_F(BoxClass, RegistersItsAttributesInOrder)
{
    hostclass* c = host::find_class("morvane");
    ASSERT_NE(c, nullptr);
    std::vector<std::string> names = host::class_attribute_names(c);
    const std::vector<std::string> expected = {
        "framerate", "vectorsize", "displayupdate", "bgcolor", "vectorcolor", "shape",
        "historymode", "historysize", "autobounds", "historyvisible", "editorPercSize", "toolbar",
        "scrollbar", "tabs_visible", "toolbar_visible", "domainruler_visible",
        "rangeruler_visible", "bandsperoctave", "minfreq", "maxfreq", "omega0", "delay",
        "optimisation", "mode"};
    // The two rectangle attributes are taken out wherever they stand, so their place is not
    // checked. The other names must match in full and in order: an added, missing or moved
    // attribute fails the comparison.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n)
                               { return n == "patching_rect" || n == "presentation_rect"; }),
                names.end());
    EXPECT_EQ(names, expected);
    const std::vector<atom> label = host::class_subattribute(c, "minfreq", "label");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_STREQ(label[0].value.s->name, "Minimum Frequency (Hz)");
    const std::vector<atom> rect = host::class_subattribute(c, "patching_rect", "default");
    EXPECT_EQ(host::atoms_text(rect), "0. 0. 310. 128.");
    EXPECT_EQ(host::atoms_text(host::class_subattribute(c, "vectorsize", "invisible")), "1");
    for (const char* m : {"list", "float", "int", "reset", "writefilter", "readfilter",
                          "writeweights", "forceredraw", "displaywindow", "domainruler", "clear",
                          "assist", "stdargs"})
        EXPECT_NE(host::find_method(c, m), nullptr) << m;
}

TEST_F(BoxClass, VersionLineIsPostedOncePerProcess)
{
    // The class set-up already ran; running it again through the host does nothing.
    host::run_setup_once(morvane_class_setup);
    make();
    make({}, "second");
    // Searches the lines for the word instead of expecting an empty console, so other messages do
    // not fail this test.
    for (const std::string& line : console())
        EXPECT_EQ(line.find("version"), std::string::npos) << line;
}

TEST_F(BoxClass, SavedAttributesWinOverTheDefaults)
{
    MorvaneSt* x = make({"mode magnitude", "optimisation none", "historysize 16"});
    EXPECT_STREQ(x->mode->name, "magnitude");
    // The word is checked on the box and its effect on the data owner: "magnitude" has to arrive
    // there as mode 1.
    EXPECT_EQ(morvane_data(x)->getMode(), 1);
    EXPECT_EQ(morvane_data(x)->getOptimisation(), wavelet::Filterbank::NONE);
    EXPECT_EQ(morvane_data(x)->getHistorySize(), 16);
    MorvaneSt* plain = make({}, "plain");
    EXPECT_STREQ(plain->mode->name, "power");
    EXPECT_STREQ(plain->optimisation->name, "standard");
    // The two rates differ on a fresh box: the attribute reads 44100 while the data owner works at
    // 200.
    EXPECT_DOUBLE_EQ(attribute_number(plain, "framerate"), 44100.0);
    EXPECT_DOUBLE_EQ(morvane_data(plain)->getFrameRate(), 200.0);
    EXPECT_TRUE(console().empty());
}

TEST_F(BoxClass, StdargsTurnsOldArgumentsIntoTheDictionary)
{
    auto fn = reinterpret_cast<stdargs_method>(host::find_method(host::find_class("morvane"), "stdargs"));
    ASSERT_NE(fn, nullptr);
    // Four leading numbers make a rectangle; "1 2 3" is too short and "1 2 foo 4" has a word in
    // third place. A fifth argument sets persistence when it is the number 1, but "foo" there
    // leaves only the rectangle.
    struct Case
    {
        const char* args;
        bool rect;
        bool persistence;
    };
    const Case cases[] = {{"1 2 3", false, false},
                          {"1 2 3 4 foo", true, false},
                          {"1 2 3 4 1", true, true},
                          {"1 2 foo 4", false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args);
        dictionary* d = dictionary_new();
        // A zero count and a null pointer make atom_setparse allocate the atoms itself, hence the
        // sysmem_freeptr at the end of each round.
        long argc = 0;
        atom* argv = nullptr;
        ASSERT_EQ(atom_setparse(&argc, &argv, c.args), 0);
        EXPECT_EQ(fn(d, nullptr, argc, argv), 0);
        EXPECT_EQ(dictionary_hasentry(d, gensym("patching_rect")) != 0, c.rect);
        EXPECT_EQ(dictionary_hasentry(d, gensym("persistence")) != 0, c.persistence);
        sysmem_freeptr(argv);
        object_free(d);
    }
}

TEST_F(BoxClass, VectorsizeChangesNothingInThisClass)
{
    MorvaneSt* x = make();
    ASSERT_TRUE(send(x, "vectorsize 5"));
    // The list comes after the attribute, so a size that was only taken up with the next list
    // would show as well.
    ASSERT_TRUE(send(x, "list 1"));
    EXPECT_EQ(morvane_data(x)->getVectorSize(), 36u);
    EXPECT_EQ(x->vh.vectorsize, 1);
    EXPECT_TRUE(console().empty());
}

TEST_F(BoxClass, AssistTexts)
{
    MorvaneSt* x = make();
    object* o = reinterpret_cast<object*>(x);
    EXPECT_EQ(host::assist(o, ASSIST_INLET, 0), "audio input and messages to the spectrum object");
    EXPECT_EQ(host::assist(o, ASSIST_OUTLET, 0), "fft of incoming signal");
    EXPECT_EQ(host::assist(o, ASSIST_OUTLET, 1), "filtered signal");
    // The third outlet exists but has no text, and neither has the second inlet below: both give
    // an empty string.
    EXPECT_EQ(host::assist(o, ASSIST_OUTLET, 2), "");
    EXPECT_EQ(host::assist(o, ASSIST_INLET, 1), "");
}

TEST_F(BoxClass, PanelIsMadeSizedAndFreedWithTheBox)
{
    // Has to come before make, since only boxes made after it get a recording panel.
    use_recording_panel(true);
    MorvaneSt* x = make();
    RecordingPanel* p = last_panel();
    ASSERT_NE(p, nullptr);
    // The default box of 310 by 128 less one pixel on each side gives the 308 by 126 looked for
    // here. The searches accept the calls at any position, so their order is left open.
    const auto calls = p->take();
    // Laid out within the border as a paint will lay it out, before any paint.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setBounds 1 1 308 126"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "showMode power"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "showOptimisation standard"), calls.end());
    free(x);
}

} // namespace
} // namespace boxtest
