/*
 * Drives a container's time cursor and its region selection, and checks what listeners are told
 * and what reaches the pixels. The fixture puts the container in a 200 by 100 panel; cursor moves
 * arrive in the log of a recording listener, region changes arrive as text in the fixture's own
 * listener log, and drawing is checked by painting the panel into an image. The logs run on
 * through a test, so a test clears them before the call it wants to check. Region tests press with
 * startRegionSelection, drag with setRegionSelection, then read bounds and edge back.
 */
#include "tests/editors_framework/ContainerFixture.h"

namespace container_cursor_test
{
namespace
{
// Turns each callback into one line of text, so a test compares calls, their arguments and their
// order with a single StringArray. The two cursorChanged overloads write different lines, which
// shows whether a value came with the time.
struct RecordingCursorListener : CursorListener
{
    juce::StringArray log;
    void cursorChanged(double time) override { log.add("time " + juce::String(time)); }
    void cursorChanged(double time, double value) override
    {
        log.add("time " + juce::String(time) + " value " + juce::String(value));
    }
    void cursorVisibilityChanged(bool visible) override
    {
        // The bool goes through int so that the log reads "visible 0" or "visible 1".
        log.add("visible " + juce::String(int(visible)));
    }
};

class ContainerCursor : public ContainerFixture
{
protected:
    // The base SetUp comes first because it provides the container and the listener used below.
    // The log is cleared last, so whatever this preparation reports is gone before a test body
    // runs.
    void SetUp() override
    {
        ContainerFixture::SetUp();
        container->setToolbarVisible(DralTypes::toolbar_invisible);
        container->setDomainScrollbarVisible(false);
        panel.setSize(200, 100);
        panel.addAndMakeVisible(*container);
        // The container sits at the panel's origin with the panel's size, so container coordinates
        // can be used directly as pixel positions in a rendered image.
        container->setBounds(0, 0, 200, 100);
        // The listener is registered by address and is a member of this class, so it is destroyed
        // before the members of the base class.
        container->addCursorListener(&cursors);
        listener.log.clear();
    }

    // Paints the panel the way the box does: the whole tree into one image.
    juce::Image render()
    {
        // The image starts cleared, so a pixel nobody paints is transparent in every render and
        // two renders can be compared pixel by pixel.
        juce::Image image(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g(image);
        panel.paintEntireComponent(g, false);
        return image;
    }

    // Gives the newest message, or an empty string when nothing was logged. After several drag
    // steps this picks the report of the final one.
    juce::String lastAtoms() const
    {
        return listener.log.isEmpty() ? juce::String() : listener.log[listener.log.size() - 1];
    }

    juce::Component panel;
    RecordingCursorListener cursors;
};

TEST_F(ContainerCursor, SizeIsAtLeastOne)
{
    // The first pair names its type so that the braced ones after it convert to it. Zero and
    // negative sizes are raised to 1, while 7 is kept as given.
    for (auto [given, stored] : {std::pair{0, 1}, {-4, 1}, {7, 7}})
    {
        container->setCursorSize(given);
        EXPECT_EQ(container->getCursorSize(), stored) << given;
    }
}

// Hiding the cursor silences move reports but does not stop the moves: the position is still
// stored, so the time and value read back at the end are those of the last hidden move.
TEST_F(ContainerCursor, MovesReachCursorListenersOnlyWhileShown)
{
    container->moveCursor(12.5);
    container->moveCursor(3.0, 0.25);
    EXPECT_EQ(cursors.log, juce::StringArray({"time 12.5", "time 3 value 0.25"}));

    cursors.log.clear();
    container->setCursorVisible(2); // only 1 shows it
    EXPECT_FALSE(container->isCursorVisible());
    EXPECT_TRUE(listener.has("setCursorVisible 0"));
    container->moveCursor(40.0);
    container->moveCursor(41.0, 1.0);
    // The single line is the report of hiding itself; the moves to 40 and 41 add nothing.
    EXPECT_EQ(cursors.log, juce::StringArray({"visible 0"}));
    EXPECT_DOUBLE_EQ(container->getCursorTime(), 41.0);
    EXPECT_DOUBLE_EQ(container->getCursorValue(), 1.0);
}

TEST_F(ContainerCursor, RemovedAndDeletedListenersAreToldNothing)
{
    // Registered next to the fixture's listener, so removing that one also shows that the others
    // go on being told.
    RecordingCursorListener second;
    container->addCursorListener(&second);
    container->removeCursorListener(&cursors);
    container->removeCursorListener(&cursors); // not registered any more: nothing
    container->moveCursor(1.0);
    EXPECT_TRUE(cursors.log.isEmpty());
    EXPECT_EQ(second.log, juce::StringArray({"time 1"}));

    {
        // Destroyed at the end of the block without being removed by hand. If the container kept
        // its address, the next move would call into freed memory.
        auto deleted = std::make_unique<RecordingCursorListener>();
        container->addCursorListener(deleted.get());
        // The copy also dies at the end of the block. The later "time 2" in the original's log
        // shows that destroying a copy does not unregister the listener it was copied from.
        RecordingCursorListener copy(second); // a copy is registered nowhere
    }
    container->moveCursor(2.0); // must not reach the deleted listener
    EXPECT_EQ(second.log, juce::StringArray({"time 1", "time 2"}));

    // A listener outliving its container does not reach back into it.
    auto survivor = std::make_unique<RecordingCursorListener>();
    container->addCursorListener(survivor.get());
    // The order is the point here: the container goes first and the listener after it, so the
    // listener's destructor runs when there is no container left to unregister from.
    container.reset();
    survivor.reset();
}

TEST_F(ContainerCursor, LineCursorIsPaintedOverTheViewsAtItsTime)
{
    container->createMultiEditor({makeView("a", 1000.0, "superposed", true)});
    container->moveCursor(500.0);
    const juce::Image image = render();
    DralEditor* view = container->getEditor(0);
    // This x is in the view's own pixels and is used below as an image column, which holds while
    // the view starts at the panel's left edge. The row does add the view's top.
    const int x = view->editorGetX(500.0);
    const int y = view->getY() + view->getHeight() / 2;
    // The line is two pixels wide, the cursor colour at x - 1 and its dark shade at x. A column 20
    // pixels away shows that the colour belongs to the line and not to the background.
    EXPECT_EQ(image.getPixelAt(x - 1, y), container->getCursorColor());
    EXPECT_EQ(image.getPixelAt(x, y), container->getCursorColorDark());
    EXPECT_NE(image.getPixelAt(x - 20, y), container->getCursorColor());

    container->setCursorSelected(true);
    // Selecting the cursor changes the colour of the same column, so the line is compared at x - 1
    // again after a fresh render.
    EXPECT_EQ(render().getPixelAt(x - 1, y), container->getCursorColorBright());

    container->setCursorVisible(0);
    EXPECT_NE(render().getPixelAt(x - 1, y), container->getCursorColor());
}

// A container aligned with one whose range ruler stands left of its views keeps that width
// blank on its left: its cursor line is drawn where its view puts the cursor's time, and
// nothing of it in the blank, in either orientation.
TEST_F(ContainerCursor, PaddedContainerDrawsItsLineWhereItsViewPutsTheCursor)
{
    for (const bool vertical : {false, true})
    {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        juce::Component parent;
        // Room for two containers of height 100 with a gap of 6 between them: 100 + 6 + 100 = 206.
        parent.setSize(300, 206);
        // Both containers are declared after the parent and so are destroyed before it.
        auto ruled = std::make_unique<EditorContainer>(&listener);
        auto padded = std::make_unique<EditorContainer>(&listener);
        if (vertical)
            padded->setOrientation(DralTypes::orientation_vertical);
        for (EditorContainer* c : {ruled.get(), padded.get()})
        {
            auto* view = new StubEditor(&data, &owner, FakeRecords::head("bpf"), &listener, c);
            // The extent is filled in before createMultiEditor, so the view already has its length
            // of 1000 when the container takes it over.
            view->extents[&data] = StubEditor::Extent{1000.0, 0.0, 0.0, 1.0};
            c->createMultiEditor({view});
            c->setToolbarVisible(DralTypes::toolbar_invisible);
            c->setDomainScrollbarVisible(false);
            c->setTabsVisible(false);
            parent.addAndMakeVisible(c);
        }
        ruled->setBounds(0, 0, 300, 100);
        padded->setBounds(0, 106, 300, 100);
        // The ruler has to be shown before the alignment, since the blank that the other container
        // keeps on its left comes from the ruler's width.
        ruled->setRangeRulerVisible(true);
        ruled->alignViewsWith(padded.get());
        // Without a blank on the left the checks below would pass for an unpadded container and
        // prove nothing about the offset.
        ASSERT_GT(padded->getPadding().getLeft(), 0);
        padded->moveCursor(500.0);

        juce::Image image(juce::Image::ARGB, parent.getWidth(), parent.getHeight(), true);
        {
            // The inner block ends the Graphics before any pixel of the image is read.
            juce::Graphics g(image);
            parent.paintEntireComponent(g, false);
        }
        DralEditor* view = padded->getEditor(0);
        // The view's area is converted to the parent's coordinates, so the container's position
        // and its padding are both included before the cursor's pixel is added.
        const juce::Rectangle<int> area = parent.getLocalArea(view, view->getLocalBounds());
        if (!vertical)
        {
            const int x = area.getX() + view->editorGetX(500.0);
            const int y = area.getCentreY();
            EXPECT_EQ(image.getPixelAt(x - 1, y), padded->getCursorColor());
            EXPECT_EQ(image.getPixelAt(x, y), padded->getCursorColorDark());
        }
        else
        {
            // In a vertical container time runs down, so the line is horizontal. It must be
            // present in the middle and at the view's first column, and absent one column further
            // left, where the padding begins.
            const int y = area.getY() + view->editorGetY(500.0);
            EXPECT_EQ(image.getPixelAt(area.getCentreX(), y), padded->getCursorColorDark());
            EXPECT_EQ(image.getPixelAt(area.getX(), y), padded->getCursorColorDark());
            EXPECT_NE(image.getPixelAt(area.getX() - 1, y), padded->getCursorColorDark())
                << "the line reaches into the blank padding";
        }
    }
}

TEST_F(ContainerCursor, HitTestFollowsTheDrawnLine)
{
    container->createMultiEditor({makeView("a")});
    container->moveCursor(500.0);
    DralEditor* view = container->getEditor(0);
    // The hit test takes container coordinates, so the view's own offset is added to the pixel
    // that the view gives for the time.
    const int x = view->editorGetX(500.0) + view->getX();
    const int y = view->getY() + 5;
    // The columns x and x - 1 that the painted line covers are both hits; three pixels to the
    // right is a miss, and so is any position asked with a null view.
    EXPECT_TRUE(container->isMouseOnCursor(x, y, view));
    EXPECT_TRUE(container->isMouseOnCursor(x - 1, y, view));
    EXPECT_FALSE(container->isMouseOnCursor(x + 3, y, view));
    EXPECT_FALSE(container->isMouseOnCursor(x, y, nullptr));

    // Vertical: the time runs down the domain axis, the band spans the view's width.
    container->setOrientation(DralTypes::orientation_vertical);
    // Taken after the orientation changes, because the view's mapping and layout are then those of
    // the vertical container.
    const int along = view->editorGetY(500.0) + view->getY();
    const int across = view->getX() + view->getWidth() / 2;
    // The row of the line is a hit at the view's middle column, while rows 3 below and 2 above it
    // are not.
    EXPECT_TRUE(container->isMouseOnCursor(across, along, view));
    EXPECT_FALSE(container->isMouseOnCursor(across, along + 3, view));
    EXPECT_FALSE(container->isMouseOnCursor(across, along - 2, view));
}

// Far off the view the cursor's pixel saturates; adding the view's offsets to it must
// neither wrap round into the view nor reach the renderer.
TEST_F(ContainerCursor, FarOffCursorIsNeitherDrawnNorHit)
{
    container->createMultiEditor({makeView("a", 1000.0, "superposed", true)});
    DralEditor* view = container->getEditor(0);
    for (auto orientation : {DralTypes::orientation_horizontal, DralTypes::orientation_vertical})
    {
        container->setOrientation(orientation);
        container->setCursorVisible(0);
        // The reference picture is painted with the cursor hidden, and again for each orientation
        // because the views themselves look different there.
        const juce::Image clean = render();
        container->setCursorVisible(1);
        for (auto shape : {DralTypes::cursor_line, DralTypes::cursor_dot_and_line})
            for (double time : {1e15, -1e15, 1e300})
            {
                const auto name = juce::String(int(orientation)) + " " + juce::String(int(shape)) +
                                  " " + juce::String(time);
                container->setCursorShape(shape);
                // All of these times give pixels far beyond the range of an int, and 1e300 does
                // not fit a float either. The value is far off as well, so the dot of the second
                // shape has no place in the view.
                container->moveCursor(time, 1e15);
                const juce::Image image = render();
                // Counts differing pixels over the whole 200 by 100 image, so a stray mark
                // anywhere fails, not just one near the view's edges.
                int changed = 0;
                for (int y = 0; y < image.getHeight(); ++y)
                    for (int x = 0; x < image.getWidth(); ++x)
                        changed += image.getPixelAt(x, y) != clean.getPixelAt(x, y) ? 1 : 0;
                EXPECT_EQ(changed, 0) << name;
                // The two opposite corners and the centre are probed. The bottom right of a juce
                // rectangle lies just outside it, hence the step back by one pixel.
                for (auto at : {view->getBounds().getTopLeft(), view->getBounds().getCentre(),
                                view->getBounds().getBottomRight() - juce::Point<int>(1, 1)})
                    EXPECT_FALSE(container->isMouseOnCursor(at.x, at.y, view)) << name;
            }
    }
}

TEST_F(ContainerCursor, FramesReuseTheirImagesWhileTheSizeHolds)
{
    container->createMultiEditor({makeView("a", 1000.0, "superposed", true)});
    StubEditor* view = stub(0);
    juce::Image frame(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    // Returns the address of the pixel memory, used purely as an identity: an equal address after
    // a repaint means that the picture was not allocated again.
    auto pixels = [](const juce::Image& image)
    { return juce::Image::BitmapData(image, juce::Image::BitmapData::readOnly).data; };
    auto paint = [&]
    {
        juce::Graphics g(frame);
        panel.paintEntireComponent(g, false);
    };
    paint();
    const auto* background = pixels(view->getBackgroundImage());
    const auto* target = pixels(frame);
    ASSERT_NE(background, nullptr);
    // A point near the view's top left corner, converted to container coordinates, which are also
    // the coordinates of the frame.
    const auto probe = container->getLocalPoint(view, juce::Point<int>(5, 2));
    // Each colour differs from the one before it, so the probed pixel cannot match by keeping the
    // picture of the previous pass.
    for (juce::Colour band : {juce::Colours::blue, juce::Colours::green, juce::Colours::blue})
    {
        view->foregroundBand = band;
        container->containerRefresh(-1, true, true); // as after a data change
        paint();
        EXPECT_EQ(frame.getPixelAt(probe.x, probe.y), band); // really drawn again
        EXPECT_EQ(pixels(view->getBackgroundImage()), background);
        EXPECT_EQ(pixels(frame), target);
    }

    // All buffers shown: every other buffer is drawn through one scratch picture.
    FakeData other;
    // The owner now holds the address of a local object, so the list has to be emptied before this
    // test returns.
    owner.buffers = {&data, &other};
    container->setViewAllBuffersVisible(0, 1);
    // This first paint creates the scratch picture; its address is then the reference for the
    // three repaints that follow.
    paint();
    const auto* scratch = pixels(view->getBufferScratchImage());
    ASSERT_NE(scratch, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        container->containerRefresh(-1, true, true);
        paint();
        EXPECT_EQ(pixels(view->getBufferScratchImage()), scratch);
        EXPECT_EQ(pixels(view->getBackgroundImage()), background);
    }
    int otherPainted = 0;
    for (void* painted : view->paintedObjects)
        otherPainted += painted == &other ? 1 : 0;
    // One paint before the loop and three inside it must each have drawn the other buffer, which
    // gives at least 4. More is allowed.
    EXPECT_GE(otherPainted, 4);
    // The local buffer dies when the test returns, before the fixture is taken down, so the owner
    // must no longer point to it.
    owner.buffers.clear();
}

// ---------------------------------------------------------------- region

TEST_F(ContainerCursor, PlainDragsReportTheRegion)
{
    // One drag from an anchor through several positions, with the bounds and edge code expected at
    // the end. Codes 1 and 2 are the start moving left and the end moving right; 3 is the end
    // moving back left.
    struct Case
    {
        double anchor;
        juce::Array<double> moves;
        double start, end;
        int edge;
    };
    const Case cases[] = {
        {4.0, {9.0}, 4.0, 9.0, 2},        // right: the end follows
        {4.0, {2.0}, 2.0, 4.0, 1},        // first move left: [current, anchor]
        {4.0, {2.0, 1.0}, 1.0, 4.0, 1},   // staying left: the start follows
        {4.0, {-3.0}, 0.0, 4.0, 1},       // never stored below zero
        {4.0, {9.0, 6.0}, 4.0, 6.0, 3},   // coming back: the end follows
        {4.0, {9.0, 12.0}, 4.0, 12.0, 2}, // on to the right
    };
    for (const auto& c : cases)
    {
        // The cases share one container, so the region of the previous case is dropped first; the
        // log is cleared afterwards because dropping a region reports it.
        container->deselectRegion();
        listener.log.clear();
        container->startRegionSelection(c.anchor, false);
        EXPECT_TRUE(listener.log.isEmpty()); // a start reports nothing
        for (double m : c.moves)
            container->setRegionSelection(c.anchor, m);
        // No expected bound is negative, so a value left unwritten would show up as -1.
        double s = -1.0, e = -1.0;
        container->getRegionSelectionBounds(&s, &e);
        EXPECT_DOUBLE_EQ(s, c.start) << c.moves.getLast();
        EXPECT_DOUBLE_EQ(e, c.end) << c.moves.getLast();
        EXPECT_EQ(container->getRegionDragEdge(), c.edge) << c.moves.getLast();
        // The message carries the stored bounds, not the raw drag: anchor 4 dragged to -3 reports
        // "outputAtoms region 0 4".
        EXPECT_EQ(lastAtoms(),
                  "outputAtoms region " + juce::String(c.start) + " " + juce::String(c.end));
        EXPECT_TRUE(container->isRegionSelected());
    }
}

TEST_F(ContainerCursor, ExtendingMovesTheNearerEdge)
{
    // A press that extends the region [2, 10]. Right after such a press the edge code tells just
    // which edge was taken, 0 for the start and 2 for the end, whatever direction it moved.
    struct Case
    {
        double at, start, end;
        int edge;
    };
    // The press at 5 is 3 away from the start and 5 from the end, so the start moves and gives [5,
    // 10]. The press at 7 is 5 and 3 away, so the end moves and gives [2, 7]. Outside the region
    // the nearer edge is pulled outwards.
    const Case cases[] = {
        {5.0, 5.0, 10.0, 0}, {7.0, 2.0, 7.0, 2}, {1.0, 1.0, 10.0, 0}, {12.0, 2.0, 12.0, 2}};
    for (const auto& c : cases)
    {
        container->startRegionSelection(2.0, false);
        container->setRegionSelection(2.0, 10.0);
        listener.log.clear();
        container->startRegionSelection(c.at, true);
        double s = 0.0, e = 0.0;
        container->getRegionSelectionBounds(&s, &e);
        EXPECT_DOUBLE_EQ(s, c.start) << c.at;
        EXPECT_DOUBLE_EQ(e, c.end) << c.at;
        EXPECT_EQ(container->getRegionDragEdge(), c.edge) << c.at;
        EXPECT_TRUE(container->isRegionExtending());
        // An extending press already changes the bounds but reports nothing.
        EXPECT_TRUE(listener.log.isEmpty());
    }
}

// The press at 3 takes the start edge, giving [3, 10]. At 14 the moving edge has passed 10, so the
// old end becomes the start, the result is [10, 14] and the edge code becomes that of the end.
TEST_F(ContainerCursor, ExtendedDragPastTheOtherEdgeSwapsIt)
{
    container->startRegionSelection(2.0, false);
    container->setRegionSelection(2.0, 10.0);
    container->startRegionSelection(3.0, true); // start edge
    container->setRegionSelection(3.0, 14.0);   // dragged past the end
    double s = 0.0, e = 0.0;
    container->getRegionSelectionBounds(&s, &e);
    EXPECT_DOUBLE_EQ(s, 10.0);
    EXPECT_DOUBLE_EQ(e, 14.0);
    EXPECT_EQ(container->getRegionDragEdge(), 2);
}

TEST_F(ContainerCursor, DeselectReportsOnlyASelectedRegion)
{
    // With no region selected there is nothing to report.
    container->deselectRegion();
    EXPECT_TRUE(listener.log.isEmpty());

    container->startRegionSelection(4.0, false);
    container->setRegionSelection(4.0, 9.0);
    listener.log.clear();
    // A new plain drag clears the old region first.
    container->startRegionSelection(1.0, false);
    // The old region [4, 9] is reported as cleared exactly once, and the press itself adds no
    // message.
    EXPECT_EQ(listener.log, juce::StringArray({"outputAtoms region 0 0"}));
    container->deselectRegion();
    // The second message shows that a region merely pressed, without any drag, already counts as
    // selected.
    EXPECT_EQ(listener.log.size(), 2);
    EXPECT_FALSE(container->isRegionSelected());
}

TEST_F(ContainerCursor, RegionIsDrawnByTheSelectedTabOnlyWhenSuperposed)
{
    container->createMultiEditor(makeViews(2));
    // A press is enough for the views to draw the region; no drag is needed.
    container->startRegionSelection(1.0, false);
    EXPECT_TRUE(container->doRegionSelection(container->getEditor(0)));
    EXPECT_FALSE(container->doRegionSelection(container->getEditor(1)));

    // Side by side, each of the two views draws the region, until it is deselected.
    container->setLayout(DralTypes::layout_juxtaposed, {});
    EXPECT_TRUE(container->doRegionSelection(container->getEditor(0)));
    EXPECT_TRUE(container->doRegionSelection(container->getEditor(1)));
    container->deselectRegion();
    EXPECT_FALSE(container->doRegionSelection(container->getEditor(1)));
}

TEST_F(ContainerCursor, RegionVisibilityAndColour)
{
    container->setRegionSelectionVisible(0);
    EXPECT_FALSE(container->getRegionSelectionVisible());
    // Any value used here other than 0 shows the region, unlike setCursorVisible, where 2 hides
    // the cursor.
    container->setRegionSelectionVisible(5);
    EXPECT_TRUE(container->getRegionSelectionVisible());
    // Giving a colour with false as the first argument also leaves the automatic colour off.
    container->setRegionSelectionColor(false, juce::Colours::blue);
    EXPECT_EQ(container->getRegionSelectionColor(), juce::Colours::blue);
    EXPECT_FALSE(container->isRegionSelectionColorAuto());
}

// Drags that extend the region [2, 10] from the press at `at`.
TEST_F(ContainerCursor, ExtendedDragsMoveTheGrabbedEdge)
{
    // The press takes the nearer edge of [2, 10], then the moves drag it. The final code tells
    // edge and direction of the last step: 0 start moving right, 1 start moving left, 2 end moving
    // right, 3 end moving left.
    struct Case
    {
        double at;
        juce::Array<double> moves;
        double start, end;
        int edge;
    };
    // For a press at 8 the end is nearer, 2 against 6, and is taken. Dragged to 1 it passes the
    // start at 2, so the region becomes [1, 2] and the moving edge is now the start, code 1.
    const Case cases[] = {
        {3.0, {1.0}, 1.0, 10.0, 1},            // start edge pulled left
        {3.0, {5.0}, 5.0, 10.0, 0},            // start edge pushed right
        {3.0, {5.0, 4.0}, 4.0, 10.0, 1},       // and back
        {8.0, {6.0}, 2.0, 6.0, 3},             // end edge pulled left
        {8.0, {1.0}, 1.0, 2.0, 1},             // past the start: the start becomes the end
        {8.0, {12.0}, 2.0, 12.0, 2},           // end edge pushed right
        {8.0, {12.0, 11.0}, 2.0, 11.0, 3},     // and back
        {8.0, {12.0, 11.0, 1.0}, 1.0, 2.0, 1}, // then past the start
    };
    for (const auto& c : cases)
    {
        // The region is rebuilt for each case, since the previous drag has changed its bounds.
        container->startRegionSelection(2.0, false);
        container->setRegionSelection(2.0, 10.0);
        container->startRegionSelection(c.at, true);
        for (double m : c.moves)
            container->setRegionSelection(c.at, m);
        double s = 0.0, e = 0.0;
        container->getRegionSelectionBounds(&s, &e);
        const juce::String label = juce::String(c.at) + " to " + juce::String(c.moves.getLast());
        EXPECT_DOUBLE_EQ(s, c.start) << label;
        EXPECT_DOUBLE_EQ(e, c.end) << label;
        EXPECT_EQ(container->getRegionDragEdge(), c.edge) << label;
    }
}
} // namespace
} // namespace container_cursor_test
