/*
 * Checks the marker editor that draws buffers as a strip and lets a user pick one or drag it
 * elsewhere. The fixture builds it over four fake buffers, addressed by index or by event handle,
 * on a strip where one pixel stands for one time unit. A press selects, a drag paints a tinted
 * mark where the buffer would land, and the release sends the move to the data. The mark is
 * checked by painting into an image and looking for red pixels. The last test finds the editor's
 * factory by its registered name.
 */
#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/markers/IndexChooserMarkersEditor.h"
#include "editors/markers/MarkersEditors.h"
#include "testing/editors/EditorTestInput.h"
#include "tests/editors_markers/MarkersFixture.h"

namespace
{
class IndexChooserEditor : public MarkersFixture
{
protected:
    void SetUp() override
    {
        MarkersFixture::SetUp();
        container.layout = DralTypes::layout_juxtaposed;
    }

    // Buffers of lengths 20, 30, 20, 30 laid end to end.
    IndexChooserMarkersEditor& strip(Mode mode)
    {
        // The fixture's data serves both modes, so it is emptied and refilled before each new
        // editor is made.
        data.clear();
        data.vector = mode == Mode::index;
        data.add(0.0, 20.0);
        data.add(20.0, 30.0);
        data.add(50.0, 20.0);
        data.add(70.0, 30.0);
        chooser.reset(createIndexChooserMarkersEditor(&data, &owner, FakeMarkersRecords::full(),
                                                      &container, &listener));
        chooser->setSize(100, 40);
        chooser->setShape("solid");
        // The former editor is gone after the reset, so its pointer must leave the container's
        // list.
        container.views.clear();
        container.views.add(chooser.get());
        return *chooser;
    }

    void select(MarkersEditor& e, Mode mode, int position) { selectAt(e, mode, {position}); }

    std::vector<int> selection(MarkersEditor& e, Mode mode) { return selectedPositions(e, mode); }

    // The margin of 10 keeps greys, whose red and green are equal, from counting as the mark.
    static bool reddish(juce::Colour c) { return c.getRed() > c.getGreen() + 10; }

    // Columns of the middle row tinted by the drop mark.
    static std::vector<int> redColumns(const juce::Image& image)
    {
        std::vector<int> xs;
        for (int x = 0; x < image.getWidth(); ++x)
            if (reddish(image.getPixelAt(x, image.getHeight() / 2)))
                xs.push_back(x);
        return xs;
    }

    std::unique_ptr<IndexChooserMarkersEditor> chooser;
};

TEST_F(IndexChooserEditor, PressSelectsTheMarkerAloneAndAddsNothing)
{
    for (Mode mode : {Mode::index, Mode::list})
    {
        SCOPED_TRACE(modeName(mode));
        auto& e = strip(mode);
        select(e, mode, 0);
        e.startDragging(60, 5, 0, 0, true, true);
        // Even with both modifier flags set, the press replaces the selection: x 60 lies in the
        // buffer from 50 to 70.
        EXPECT_EQ(selection(e, mode), (std::vector<int>{2}));
        EXPECT_TRUE(e.isMovingSelection());
        e.endMovingSelection();

        select(e, mode, 1);
        e.startDragging(60, 5, 0, 0, false, false);
        // Marker 1 joined marker 2 in the selection, and pressing a marker that is already
        // selected leaves both.
        EXPECT_EQ(selection(e, mode), (std::vector<int>{2, 1}));
        e.endMovingSelection();

        // No marker added, no rubber band.
        e.addToLocation(45, 5, false);
        e.setSelectionRect(45, 5, 10, 0);
        EXPECT_EQ(data.size(), 4);
        EXPECT_FALSE(e.isSelecting());
        EXPECT_EQ(e.getDraggingCoordinatesString(), "");
        EXPECT_EQ(e.getMovingCoordinatesString(), "");
        EXPECT_EQ(e.getMarkersInspector(), nullptr);
        EXPECT_FALSE(e.keyPressed(juce::KeyPress('q')));
        expectCleanRecordUse(data);
    }
}

TEST_F(IndexChooserEditor, DragShowsWhereTheMarkerLands)
{
    for (Mode mode : {Mode::index, Mode::list})
    {
        SCOPED_TRACE(modeName(mode));
        auto& e = strip(mode);
        EXPECT_EQ(e.getDropMarkColour(), juce::Colour(200, 0, 0).withAlpha(0.2f));
        select(e, mode, 0);
        e.startDragging(10, 5, 0, 0, false, false);
        e.dragSelection(10, 5, 40, 0, false, false);
        // The picture spans 40 .. 60; the marker under its middle lands it.
        int found = -1;
        if (mode == Mode::index)
            found = e.markersGetIndexAt(&data, 50);
        else
            found = data.positionOf(e.markersGetEventAt(&data, 50));
        ASSERT_GE(found, 0);
        const int x = static_cast<int>(data.at(found)->time);
        const auto cols = redColumns(paintOf(e));
        ASSERT_FALSE(cols.empty());
        // The mark covers at most 14 columns, from 7 left of the landing marker's start to 6 right
        // of it.
        EXPECT_GE(cols.front(), x - 7);
        EXPECT_LE(cols.back(), x + 6);
        EXPECT_TRUE(reddish(paintOf(e).getPixelAt(x, 20)));

        // Later than every marker's middle: the last marker; earlier: the first.
        e.dragSelection(10, 5, 95, 0, false, false);
        auto late = redColumns(paintOf(e));
        ASSERT_FALSE(late.empty());
        // The last marker starts at 70, so the limits are 70 - 7 and 70 + 6.
        EXPECT_GE(late.front(), 63);
        EXPECT_LE(late.back(), 76);
        e.endMovingSelection();
        expectCleanRecordUse(data);
    }
}

TEST_F(IndexChooserEditor, NoPictureForTwoSelectedOrNoMove)
{
    auto& e = strip(Mode::index);
    e.markerIndexSelect(0);
    e.markerIndexSelect(1);
    // The moving state is set by hand, since no press starts it here; two selected buffers still
    // give no mark.
    e.markersSetMovingSelection(true);
    e.dragSelection(10, 5, 40, 0, false, false);
    EXPECT_TRUE(redColumns(paintOf(e)).empty());
    e.endMovingSelection();
    e.markerIndexDeselect(1);
    // One buffer is selected now, but nothing has been dragged since the release.
    e.markersSetMovingSelection(true);
    EXPECT_TRUE(redColumns(paintOf(e)).empty());
}

TEST_F(IndexChooserEditor, ReleaseMovesTheBufferThroughTheRecord)
{
    auto& e = strip(Mode::index);
    e.startDragging(10, 5, 0, 0, false, false);
    e.dragSelection(10, 5, 40, 0, false, false);
    e.endMovingSelection();
    // The whole gesture leaves a single edit, and no marker counts as moving afterwards.
    EXPECT_EQ(data.edits, (std::vector<std::string>{"move 0"}));
    EXPECT_EQ(e.getMovingMarkerIndex(), -1);
}

TEST_F(IndexChooserEditor, RegisteredUnderTheChooserName)
{
    // The factory is looked up by name, so the editors must be registered first.
    registerMarkersEditors();
    _dralGuiInterfaceMarkers* r = FakeMarkersRecords::full();
    DralEditorFactory factory = EditorFactoryTable::find("bufferchooser_markers");
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<DralEditor> made(factory(&data, &owner, r, &container, &listener));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<IndexChooserMarkersEditor*>(made.get()), nullptr);
    // A container handed a chooser record still makes no editor of its own.
    EXPECT_TRUE(EditorFactoryTable::kindOfRecordName("bufferchooser_markers").isEmpty());
}
} // namespace
