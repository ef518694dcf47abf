/*
 * Checks the strip that shows a track's buffers side by side and lets the user pick one. The
 * fixture builds the container over four fake buffers and a stub chooser, and the tests then
 * press, zoom, scroll, resize or paint it. A user's pick travels from the editor to the chooser as
 * a click, while the container reads the current index and the ruler side from the chooser. Those
 * fields must therefore be set before the build, resized or paint call that reads them.
 */
#include "editors/markers/IndexChooserMarkersContainer.h"
#include "tests/editors_markers/MarkersFixture.h"

namespace
{
// Records plain clicks in order; the answers that tests vary are public fields.
struct ChooserListener : IndexChooserListener
{
    void indexClicked(int index) override { clicked.add(index); }
    void indexCommandClicked(int) override {}
    void indexAltClicked(int) override {}
    int getNumIndexes() override { return 4; }
    juce::Component* getTrackShapeView() override { return nullptr; }
    juce::String getTextByIndex(int) override { return {}; }
    int getCurrentIndex() override { return current; }
    bool isVertical() override { return false; }
    int getRulerPosition() override { return rulerPosition; }

    juce::Array<int> clicked;
    int current = 0;
    int rulerPosition = 0;
};

class IndexChooserContainer : public MarkersFixture
{
protected:
    void SetUp() override
    {
        MarkersFixture::SetUp();
        // Buffers of lengths 20, 30, 20, 30 laid end to end.
        data.add(0.0, 20.0);
        data.add(20.0, 30.0);
        data.add(50.0, 20.0);
        data.add(70.0, 30.0);
    }

    // Each call replaces the strip; the new container is complete before reset destroys the old
    // one.
    IndexChooserMarkersContainer& build(int w = 110, int h = 40)
    {
        strip.reset(createIndexChooserMarkersContainer(&data, &owner, FakeMarkersRecords::full(),
                                                       &container, &listener, &chooser));
        strip->setSize(w, h);
        return *strip;
    }

    ChooserListener chooser;
    // Declared after the chooser it was given, so it is destroyed first.
    std::unique_ptr<IndexChooserMarkersContainer> strip;
};

TEST_F(IndexChooserContainer, StartsOverTheWholeDataWithTheCurrentIndexSelected)
{
    chooser.current = 1;
    auto& c = build();
    // The fake's end of data without columns: the last buffer's start.
    EXPECT_EQ(c.getRangeMax(), 70.0);
    EXPECT_EQ(c.getDomainMin(), 0.0);
    EXPECT_EQ(c.getDomainMax(), 70.0);
    EXPECT_EQ(c.getZoom(), 1.0);
    EXPECT_EQ(c.getEditor()->getShape(), "solid");
    EXPECT_EQ(c.getEditor()->getSelectedIndexes(), juce::Array<int>({1}));
    // Taking over the current index must not come back to the chooser as a click.
    EXPECT_TRUE(chooser.clicked.isEmpty());
    EXPECT_EQ(c.getCurrentToolListener() != nullptr, true);
    EXPECT_EQ(c.createEditor(&data, &owner, FakeMarkersRecords::full()), nullptr);
}

TEST_F(IndexChooserContainer, PressPicksABufferOnce)
{
    auto& c = build(100, 50);
    auto* e = c.getEditor();
    // Time 60 falls in the buffer from 50 to 70, which is index 2.
    e->startDragging(e->editorGetX(60.0), 20, 0, 0, false, false);
    EXPECT_EQ(e->getSelectedIndexes(), juce::Array<int>({2}));
    EXPECT_EQ(chooser.clicked, juce::Array<int>({2}));
    e->endMovingSelection();

    // An alt press makes the tool deselect everything: the listener hears nothing.
    chooser.clicked.clear();
    e->editorDeselectAll();
    EXPECT_TRUE(e->getSelectedIndexes().isEmpty());
    EXPECT_TRUE(chooser.clicked.isEmpty());
    expectCleanRecordUse(data);
}

struct LayoutCase
{
    bool parentVertical;
    int position;
    juce::Rectangle<int> editor, ruler;
    bool vertical;
};

TEST_F(IndexChooserContainer, LayoutFollowsTheRulerSide)
{
    // The ruler is 10 pixels thick and the editor gets the rest of 110 by 40. Under a vertical
    // parent the ruler stays on the left whatever the position, while positions 0 and 1 report
    // vertical and 2 and 3 do not.
    const LayoutCase cases[] = {
        {false, 0, {0, 10, 110, 30}, {0, 0, 110, 10}, false},
        {false, 1, {0, 0, 110, 30}, {0, 30, 110, 10}, false},
        {false, 2, {10, 0, 100, 40}, {0, 0, 10, 40}, true},
        {false, 3, {0, 0, 100, 40}, {100, 0, 10, 40}, true},
        {true, 0, {10, 0, 100, 40}, {0, 0, 10, 40}, true},
        {true, 1, {10, 0, 100, 40}, {0, 0, 10, 40}, true},
        {true, 2, {10, 0, 100, 40}, {0, 0, 10, 40}, false},
        {true, 3, {10, 0, 100, 40}, {0, 0, 10, 40}, false},
    };
    for (const auto& lc : cases)
    {
        SCOPED_TRACE(juce::String(lc.position) + (lc.parentVertical ? " vertical" : ""));
        container.vertical = lc.parentVertical;
        chooser.rulerPosition = lc.position;
        auto& c = build();
        c.resized();
        EXPECT_EQ(c.getEditor()->getBounds(), lc.editor);
        EXPECT_EQ(c.getDomainRuler()->getBounds(), lc.ruler);
        EXPECT_EQ(c.isVertical(), lc.vertical);
    }
    // A side read again on layout.
    container.vertical = false;
    chooser.rulerPosition = 0;
    auto& c = build();
    chooser.rulerPosition = 3;
    c.resized();
    EXPECT_EQ(c.getRulerPosition(), 3);
    EXPECT_TRUE(c.isVertical());
}

TEST_F(IndexChooserContainer, ZoomStaysAboveItsFloorAndEmptyBoundsAreIgnored)
{
    auto& c = build();
    c.incrementXZoom(-100000);
    // The floor is 0.01 held as a float and widened to double, hence the digits in an exact
    // comparison.
    EXPECT_EQ(c.getZoom(), 0.009999999776482582);
    c.setZoom(0.0);
    EXPECT_EQ(c.getZoom(), 0.009999999776482582);

    c.setDomainBounds(20.0, 70.0);
    EXPECT_EQ(c.getDomainRange(), 50.0);
    EXPECT_EQ(c.getTransposition(), -20.0);
    // Zoom is the range over the visible span: 70 / 50 = 1.4.
    EXPECT_DOUBLE_EQ(c.getZoom(), 70.0 / 50.0);
    // An empty span would divide by zero, so the former bounds and zoom stay.
    c.setDomainBounds(30.0, 30.0);
    EXPECT_EQ(c.getDomainMin(), 20.0);
    EXPECT_DOUBLE_EQ(c.getZoom(), 70.0 / 50.0);
    EXPECT_TRUE(std::isfinite(c.getZoom()));

    c.setRangeMax(0.0);
    c.setDomainBounds(0.0, 10.0);
    // 0 / 10 gives a zoom of 0, which is raised to the floor.
    EXPECT_EQ(c.getZoom(), 0.009999999776482582);

    c.setDefaultZoom(false);
    EXPECT_EQ(c.getZoom(), 1.0);
    EXPECT_EQ(c.getDomainMin(), 0.0);
}

TEST_F(IndexChooserContainer, ScrollWithDefaultZoomKeepsTheDomain)
{
    auto& c = build();
    c.scrollBarMoved(10.0);
    EXPECT_EQ(c.getDomainMin(), 10.0);
    EXPECT_EQ(c.getTransposition(), -10.0);
    // The zoom is already 1 here, and the scrolled position survives the call.
    c.setDefaultZoom(false);
    EXPECT_EQ(c.getDomainMin(), 10.0);
}

TEST_F(IndexChooserContainer, PaintNoticesNewBuffersAndANewCurrentIndex)
{
    auto& c = build();
    c.setDomainBounds(10.0, 60.0);
    data.add(100.0, 50.0);
    juce::Image image(juce::Image::ARGB, 110, 40, true);
    juce::Graphics g(image);
    c.paint(g);
    // The last buffer now starts at 100: the range grows while the visible span stays at 10 to 60.
    EXPECT_EQ(c.getRangeMax(), 100.0);
    EXPECT_EQ(c.getDomainMin(), 10.0);
    EXPECT_EQ(c.getDomainMax(), 60.0);
    EXPECT_TRUE(c.getEditor()->isBackgroundImageDirty());

    chooser.current = 3;
    c.paint(g);
    EXPECT_EQ(c.getEditor()->getSelectedIndexes(), juce::Array<int>({3}));
    EXPECT_TRUE(chooser.clicked.isEmpty());
    expectCleanRecordUse(data);
}
} // namespace
