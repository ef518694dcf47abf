/*
 * Checks the state a markers editor keeps: defaults, configuration text, column mapping, domain
 * extent, selection and highlights, and at the end its creation by a real container and its ruler
 * edge. The tests prepare the fixture's data and call make(), which builds an editor and destroys
 * the one before, so references from an earlier make() end there. data.vector chooses between
 * addressing markers by index and as a list of handles. Several tests use records with empty
 * slots, where the editor must fall back to defaults instead of calling them.
 */
#include "editors/framework/container/EditorContainer.h"
#include "editors/markers/MarkersEditors.h"
#include "tests/editors_markers/MarkersFixture.h"

#include <functional>

namespace
{
class MarkersModel : public MarkersFixture
{
};
} // namespace

TEST_F(MarkersModel, ConstructionTakesTheRecordsNameAndDefaults)
{
    auto& e = make();
    EXPECT_EQ(e.getViewName(), "markers");
    EXPECT_EQ(e.getInterfaceName(), "markers");
    EXPECT_EQ(e.getShape(), "slight");
    EXPECT_EQ(e.getFontSize(), 10);
    EXPECT_TRUE(e.getMarkersFont().isItalic());
    EXPECT_EQ(e.getParameterColumnIndexes(), juce::Array<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>());
    EXPECT_EQ(e.getOpacityValue(), container.getOpacity());
    // Colours derive from the foreground (black) and the container's background (white).
    EXPECT_EQ(e.getSelectionColour(), juce::Colours::black.withAlpha(0.4f));
    EXPECT_EQ(e.getMarkerFillColour(), juce::Colours::black.withAlpha(0.2f));
    EXPECT_EQ(e.getFaintFillColour(), juce::Colours::black.withAlpha(0.1f));
    EXPECT_EQ(e.getMidFillColour(), juce::Colours::black.withAlpha(0.3f));
    EXPECT_EQ(e.getDarkEdgeColour(), juce::Colours::white.darker(0.2f));
    expectCleanRecordUse(data);

    // A default configuration of the data owner is applied.
    owner.defaultConfig = "shape solid";
    // The default text is read when the editor is built, so it is set before make(). That call
    // also destroys the previous editor: e is dead from here on, and the lines below go through
    // the editor member.
    EXPECT_EQ(make().getShape(), "solid");
    // A new editor keeps the markers font italic when asked for the plain style it has.
    editor->setFontStyle(juce::Font::plain);
    EXPECT_TRUE(editor->getMarkersFont().isItalic());
}

TEST_F(MarkersModel, ConfigurationTextAndItsRoundTrip)
{
    struct Case
    {
        const char* name;
        std::function<void(MarkersEditor&)> change;
        // What the markers editor adds after the base's text; settings left at their default add
        // nothing.
        juce::String tail;
        bool readBack; // the items the framework's parser reads back
    };
    const Case cases[] = {
        {"defaults", [](MarkersEditor&) {}, "", true},
        {"thickness", [](MarkersEditor& e) { e.setLineThickness(3); }, ", thickness 3", false},
        {"bold at 12",
         [](MarkersEditor& e)
         {
             // fontstyle 1 is bold alone: the italic that the markers font has anyway is not
             // written.
             e.setFontSize(12);
             e.setFontStyle(juce::Font::bold);
         },
         ", fontsize 12, fontstyle 1", false},
        {"shape", [](MarkersEditor& e) { e.setShape("solid"); }, ", shape solid", true},
        {"paramcols by name and number",
         [](MarkersEditor& e) {
             // A "-" gives no name, so the number at the same place counts and offset is written
             // as 3.
             e.setParameterColumnNames({"dur", "-"}, {0, 3});
         },
         ", paramcols dur 3 - - label", true},
        {"paramcols negative number", [](MarkersEditor& e) { e.setParameterColumn("cue", -2, ""); },
         ", paramcols duration offset -2 cue2 label", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& e = make();
        c.change(e);
        const juce::String text = e.getConfigAsString();
        EXPECT_EQ(text, "interface markers, " + e.getBasicConfigAsString() + c.tail);
        if (!c.readBack)
            continue;
        // Copied now, because the next make() destroys e.
        const juce::Array<int> columns = e.getParameterColumnIndexes();
        auto& again = make();
        again.setConfigByString(text);
        EXPECT_EQ(again.getConfigAsString(), text);
        EXPECT_EQ(again.getParameterColumnIndexes(), columns);
    }
    // With a default background the base's own text begins with ", ".
    EXPECT_TRUE(make().getBasicConfigAsString().startsWith(", "));
}

TEST_F(MarkersModel, SetShapeAnswersWhetherTheShapeChanged)
{
    auto& e = make();
    struct Case
    {
        const char* word;
        bool changed;
        const char* shape;
    };
    // One editor runs through the rows, so each starts from the shape the row before left.
    // "rectangles" is no known shape and falls back to slight, which is a change after solid.
    // Reordering the rows would change the expected answers.
    const Case cases[] = {{"slight", false, "slight"}, {"solid", true, "solid"},
                          {"solid", false, "solid"},   {"rectangles", true, "slight"},
                          {"solid", true, "solid"},    {"", true, "slight"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(e.setShape(c.word), c.changed);
        EXPECT_EQ(e.getShape(), c.shape);
    }
}

TEST_F(MarkersModel, ColumnsByNameAndByNumber)
{
    data.columnNames = {"dur", "offset", "cue", "cue2", "label"};
    auto& e = make();
    e.setParameterColumnNames({"dur", "-"}, {0, 3});
    EXPECT_EQ(e.getParameterColumnNames(), juce::StringArray({"dur", "-", "-", "-", "label"}));
    // dur looked up, offset kept by number, cue and cue2 unmapped, label looked up again.
    EXPECT_EQ(e.getParameterColumnIndexes(), juce::Array<int>({0, 3, -1, -1, 4}));
    e.init_column_indexes(true);
    // Offset has no name to look up, so a new look-up leaves its number 3 alone.
    EXPECT_EQ(e.getParameterColumnIndexes()[1], 3);
    // The names alone hide that number; the configuration text writes it in place of the "-".
    EXPECT_EQ(e.getParameterColumnNamesAsString(), "dur - - - label");
    EXPECT_FALSE(e.isParameterColumnNamesDefault());

    // A number is bounded by the record's column count (5); a negative one is kept.
    e.setParameterColumn("offset", 7, "");
    EXPECT_EQ(e.getParameterColumnIndexes()[1], 4);
    EXPECT_EQ(e.getParameterColumnNames()[1], "-");
    e.setParameterColumn("cue", -2, "");
    EXPECT_EQ(e.getParameterColumnIndexes()[2], -2);
    // A name is looked up; an unknown column changes nothing.
    e.setParameterColumn("cue2", 0, "cue2");
    // With a name given, the number 0 is not used: cue2 stands at place 3 of the column names.
    EXPECT_EQ(e.getParameterColumnIndexes()[3], 3);
    const auto before = e.getParameterColumnIndexes();
    e.setParameterColumn("pitch", 1, "");
    EXPECT_EQ(e.getParameterColumnIndexes(), before);
    expectCleanRecordUse(data);

    // A record without get_num_columns (the box's) keeps the number as given.
    auto& box = make(FakeMarkersRecords::boxLike());
    box.setParameterColumn("offset", 7, "");
    EXPECT_EQ(box.getParameterColumnIndexes()[1], 7);
    expectCleanRecordUse(data);
}

TEST_F(MarkersModel, DomainExtentOfTheMarkers)
{
    struct Case
    {
        const char* name;
        Mode mode;
        std::vector<std::pair<double, double>> markers; // time, duration
        // end is compared with getDomainLength, which answers where the last marker ends, not the
        // distance from the start: markers from -3.5 to 20 + 5 give 25, not 28.5. Without markers
        // the extent is 0 to 1.
        double start, end;
    };
    const Case cases[] = {
        {"empty", Mode::index, {}, 0.0, 1.0},
        {"empty list", Mode::list, {}, 0.0, 1.0},
        {"first at -3.5", Mode::index, {{-3.5, 0.0}, {20.0, 5.0}}, -3.5, 25.0},
        {"first at -3.5, list", Mode::list, {{-3.5, 0.0}, {20.0, 5.0}}, -3.5, 25.0},
        {"positive first", Mode::index, {{2.0, 0.0}, {7.0, 0.0}}, 0.0, 7.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        data.clear();
        data.vector = c.mode == Mode::index;
        for (const auto& [t, d] : c.markers)
            data.add(t, d);
        auto& e = make();
        EXPECT_EQ(e.getDomainStart(), c.start);
        EXPECT_EQ(e.getDomainLength(), c.end);
    }
    expectCleanRecordUse(data);
}

TEST_F(MarkersModel, StaleSelectionIsDroppedWhenTheDataShrinksOrIsReplaced)
{
    for (const Mode mode : {Mode::index, Mode::list})
    {
        SCOPED_TRACE(modeName(mode));
        data.clear();
        data.vector = mode == Mode::index;
        for (int i = 0; i < 6; ++i)
            data.add(i * 10.0, 2.0, 0.0, -1.0, -1.0, "m");
        auto& e = make();
        // Marker 1 will survive the shrinking; 4 and 5, and both highlights, will not.
        e.setSelection({1, 4, 5}, false);
        e.setHighlightedIndexes({2, 5}, 0);
        // The host's "clear" leaves two markers.
        data.removeAt(5);
        // Removing from the back keeps the remaining positions valid.
        data.removeAt(4);
        data.removeAt(3);
        data.removeAt(2);
        // Until this call the editor has not been told of the removals, so it must come before
        // anything that reads the selection or paints.
        e.objectChanged(DralTypes::change_reset);
        EXPECT_EQ(e.getSelection(), juce::Array<int>({1}));
        EXPECT_EQ(e.getHighlightedIndexes(), juce::Array<int>());
        e.updateSelectionRect();
        EXPECT_TRUE(e.isLastMarkerSelected());
        juce::Image image(juce::Image::ARGB, 100, 50, true);
        juce::Graphics g(image);
        e.paint(g);
        expectCleanRecordUse(data);

        // Everything gone: nothing is read.
        data.clear();
        e.objectChanged(DralTypes::change_reset);
        EXPECT_TRUE(e.markersIsSelectionEmpty());
        EXPECT_FALSE(e.isLastMarkerSelected());
        e.updateSelectionRect();
        EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>());
        expectCleanRecordUse(data);
    }

    // Another data object: indexes beyond its size go, list handles all go.
    FakeMarkersData other;
    other.vector = false;
    other.add(1.0);
    data.clear();
    data.vector = false;
    data.add(5.0);
    auto& e = make();
    e.setSelection({0}, false);
    // Without a selection to lose, the empty result below would prove nothing.
    ASSERT_EQ(e.getSelectedEvents().size(), 1);
    e.replaceObject(&other, e.getInterface());
    EXPECT_TRUE(e.getSelectedEvents().isEmpty());
    // A handle belongs to one data object, so none of the old ones may be passed on to the new.
    EXPECT_EQ(other.badEvents, 0);
}

TEST_F(MarkersModel, OptionalSlotsTheBoxLeavesEmptyAreNotCalled)
{
    for (int i = 0; i < 5; ++i)
        data.add(i * 20.0, 5.0, -2.0, 1.0, 2.0, "label");
    auto& e = make(FakeMarkersRecords::boxLike());
    // Highlights count against the own data without get_buffer.
    e.setHighlightedIndexes({1, 7, 3, 1}, 0);
    // 7 lies beyond the five markers and the second 1 is a duplicate; both are dropped.
    EXPECT_EQ(e.getHighlightedIndexes(), juce::Array<int>({1, 3}));
    e.setParameterColumn("duration", 9, "");
    e.setShape("solid");
    e.setSelection({0, 4}, false);
    juce::Image image(juce::Image::ARGB, 100, 50, true);
    juce::Graphics g(image);
    e.paint(g);
    e.drawHighlight(g, 1.0f);
    EXPECT_EQ(e.getSelection(), juce::Array<int>({0, 4}));
    expectCleanRecordUse(data);

    // With get_buffer, the buffer's own count bounds the list; a missing buffer keeps none.
    FakeMarkersData second;
    second.add(1.0);
    // SetUp made data buffer 0, so this one is buffer 1, and its single marker leaves index 0
    // alone valid.
    owner.buffers.push_back(&second);
    auto& full = make();
    full.setHighlightedIndexes({0, 1, 2}, 1);
    EXPECT_EQ(full.getHighlightedIndexes(), juce::Array<int>({0}));
    full.setHighlightedIndexes({0, 1, 2}, 5);
    EXPECT_FALSE(full.isHighlighted());
}

TEST_F(MarkersModel, ARecordWithoutListSlotsOrLocksReadsAsEmpty)
{
    for (int i = 0; i < 5; ++i)
        data.add(i * 20.0, 5.0, 0.0, -1.0, -1.0, "label");
    // List mode over the box's record: the event slots are missing, nothing is walked.
    data.vector = false;
    auto& list = make(FakeMarkersRecords::boxLike());
    // Selecting by position in list mode needs the event slots to reach a handle; without them
    // nothing is selected, though the data holds five markers.
    list.setSelection({0, 1}, false);
    list.setSelectionBounds(0.0, 100.0);
    EXPECT_TRUE(list.markersIsSelectionEmpty());
    EXPECT_EQ(list.markersGetEventAt(&data, 20), nullptr);
    EXPECT_FALSE(list.isOnMarker(&data, 20, 5));
    juce::Image image(juce::Image::ARGB, 100, 50, true);
    {
        juce::Graphics g(image);
        list.paint(g);
    }
    // Having no event slots must not make list mode fall back to reading by index.
    EXPECT_EQ(data.callsOf("get_by_index"), 0);
    expectCleanRecordUse(data);

    // No locks, no default text, no columns, no extent: the defaults stand.
    data.vector = true;
    // A copy, because clearing slots through the pointer would change the record that boxLike
    // hands out.
    _dralGuiInterfaceMarkers bare = *FakeMarkersRecords::boxLike();
    bare.lock_data = nullptr;
    bare.unlock_data = nullptr;
    bare.get_default_config = nullptr;
    bare.get_column_indexes = nullptr;
    bare.get_duration = nullptr;
    auto& e = make(&bare);
    // The last marker ends at 80 + 5 = 85, but without get_duration the length stays at 1.
    EXPECT_EQ(e.getDomainLength(), 1.0);
    EXPECT_EQ(e.getParameterColumnIndexes(), juce::Array<int>({-1, -1, -1, -1, -1}));
    e.setSelection({2}, false);
    // Marker 2 starts at 2 * 20 = 40 and lasts 5, so pixel 41 is inside it.
    EXPECT_EQ(e.markersGetIndexAt(&data, 41), 2);
    {
        juce::Graphics g(image);
        e.paint(g);
    }
    // bare is a local of this test and the editor a fixture member, so the editor must go first,
    // while the record it was given still exists.
    editor.reset();
}

TEST_F(MarkersModel, ContainerCreatesTheRegisteredKind)
{
    // Registration comes first, so that the container knows the kind when it is asked to create
    // it.
    registerMarkersEditors();
    EditorContainer realContainer(&listener);
    std::unique_ptr<DralEditor> view(
        realContainer.createEditor(&data, &owner, FakeMarkersRecords::full()));
    auto* markers = dynamic_cast<MarkersEditor*>(view.get());
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(markers->getViewName(), "markers");
}

TEST_F(MarkersModel, InfoBackgroundHasTheEdgeLines)
{
    container.rangeRulerVisible = true;
    container.background = juce::Colour(0xff808080);
    auto& e = make();
    e.createAndDrawRangeRulerBackground();
    const juce::Image& ruler = e.getRangeRulerImage();
    ASSERT_TRUE(ruler.isValid());
    const int w = ruler.getWidth();
    // The dark edge is the last pixel column, whole: the column before it is the ground.
    EXPECT_LT(ruler.getPixelAt(w - 1, 10).getBrightness(),
              ruler.getPixelAt(w / 2, 10).getBrightness());
    // A line placed between two pixels would be blended into both and tint this column.
    EXPECT_EQ(ruler.getPixelAt(w - 2, 10), ruler.getPixelAt(w / 2, 10));
}
