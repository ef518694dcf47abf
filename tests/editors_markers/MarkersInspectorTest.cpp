/*
 * Checks the inspector pane of a markers editor: how it is made, laid out, resized, painted, shown
 * and hidden, and how selections pass between it and the editor. SetUp gives the data an inspector
 * record and the container a maker; the editor uses both to build a TableStub, which the tests
 * reach through getMarkersInspector. The stub keeps what it is told, and the tests compare that
 * with the editor's own state. A test that needs another record or maker sets it before make().
 */
#include "tests/editors_markers/MarkersFixture.h"
#include "testing/editors/StubEditor.h"

#include <vector>

namespace
{
// The table the container makes for the inspector record: records what it is told.
class TableStub : public StubEditor
{
public:
    using StubEditor::setSelection;
    using StubEditor::StubEditor;
    void setToolbarVisible(DralTypes::toolbar_visibility v) override { toolbar = v; }
    // Each call is kept as a list of its own, so a test can count the calls as well as read the
    // last selection.
    void setSelection(juce::Array<int> list, bool) override { selectionSet.add(list); }
    DralTypes::toolbar_visibility toolbar = DralTypes::toolbar_visible;
    juce::Array<juce::Array<int>> selectionSet;
};

class MarkersInspectorTest : public MarkersFixture
{
protected:
    void SetUp() override
    {
        MarkersFixture::SetUp();
        inspectorRecord.name = "matrix";
        data.inspectorRecord = &inspectorRecord;
        container.editorMaker = [this](void* o, void* h, _dral_guiInterface* r) -> DralEditor*
        {
            ++made;
            return new TableStub(o, h, r, &listener, &container);
        };
        // Marker i stands at time 10 * i, which is also its pixel at a width of 100: a double
        // click at x 40 meets marker 4.
        for (int i = 0; i < 6; ++i)
            data.add(10.0 * i);
    }

    // Asking for the table may itself build the inspector. The answer is null without an
    // inspector, or when its table is not a TableStub.
    TableStub* table(MarkersEditor& e)
    {
        auto* i = e.getMarkersInspector();
        return i != nullptr ? dynamic_cast<TableStub*>(i->getTableEditor()) : nullptr;
    }

    juce::KeyPress space() const { return juce::KeyPress(juce::KeyPress::spaceKey); }

    _dral_guiInterface inspectorRecord{};
    int made = 0;
};

TEST_F(MarkersInspectorTest, FirstRequestMakesTheTableOnce)
{
    auto& e = make();
    auto* i = e.getMarkersInspector();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(e.getMarkersInspector(), i);
    // made counts the maker's runs, so a second table would show here even if the inspector
    // pointer stayed the same.
    EXPECT_EQ(made, 1);
    auto* t = table(e);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getInterface(), &inspectorRecord);
    EXPECT_EQ(t->getViewName(), "inspector");
    EXPECT_EQ(t->getParentEditor(), &e);
    EXPECT_EQ(t->toolbar, DralTypes::toolbar_invisible);
    EXPECT_EQ(t->getBackgroundColor(), juce::Colour(240, 240, 240));
    EXPECT_EQ(t->headerStyleSet, juce::Font::bold);
    EXPECT_EQ(t->gridColourSet, juce::Colour(228, 228, 228));
    EXPECT_EQ(juce::String(typeid(*i->getToolbar()).name()).contains("InspectorToolbar"), true);
    expectCleanRecordUse(data);
}

TEST_F(MarkersInspectorTest, NoInspectorWithoutRecordOrTable)
{
    {
        data.inspectorRecord = nullptr;
        auto& e = make();
        e.markerIndexSelect(2);
        // The key counts as handled though there is nothing to show.
        EXPECT_TRUE(e.keyPressed(space()));
        EXPECT_EQ(e.getMarkersInspector(), nullptr);
        EXPECT_FALSE(e.isInspectorShown());
    }
    {
        data.inspectorRecord = &inspectorRecord;
        container.editorMaker = nullptr;
        auto& e = make();
        e.doubleClick(20, 5, false, false);
        EXPECT_EQ(e.getMarkersInspector(), nullptr);
        // A failed opening must not leave a half-built inspector behind as a child.
        EXPECT_EQ(e.getNumChildComponents(), 0);
    }
}

TEST_F(MarkersInspectorTest, LayoutAndDragBar)
{
    auto& e = make(nullptr, 100, 200);
    e.setInspectorVisible(true);
    e.resized();
    auto* i = e.getMarkersInspector();
    ASSERT_NE(i, nullptr);
    // The inspector takes the lower half, 100 of 200 pixels; its bar takes 8 of these and the
    // table the other 92.
    EXPECT_EQ(i->getBounds(), juce::Rectangle<int>(0, 100, 100, 100));
    EXPECT_EQ(i->getToolbar()->getBounds(), juce::Rectangle<int>(0, 0, 100, 8));
    EXPECT_EQ(i->getTableEditor()->getBounds(), juce::Rectangle<int>(0, 8, 100, 92));

    auto* bar = i->getToolbar();
    const juce::ModifierKeys none;
    // y is relative to the bar. The press position stays at y 4 in each event, so a drag's
    // distance is y - 4.
    auto event = [&](int y)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(),
                                juce::Point<float>(10.0f, static_cast<float>(y)), none, 0.0f, 0.0f,
                                0.0f, 0.0f, 0.0f, bar, bar, juce::Time(),
                                juce::Point<float>(10.0f, 4.0f), juce::Time(), 1, false);
    };
    bar->mouseDown(event(4));
    // From 4 to -46 is 50 pixels up: the height grows from 100 to 150, and 150 / 200 = 0.75.
    bar->mouseDrag(event(-46));
    EXPECT_DOUBLE_EQ(e.getInspectorRelativeSize(), 0.75);
    EXPECT_EQ(i->getBounds(), juce::Rectangle<int>(0, 50, 100, 150));
    bar->mouseDrag(event(1000));
    // 0.04 of 200 is 8 pixels, the bar's own height, so a drag far below the view still leaves the
    // bar to take hold of.
    EXPECT_DOUBLE_EQ(e.getInspectorRelativeSize(), 0.04);
    bar->mouseUp(event(1000));

    bar->mouseDoubleClick(event(4));
    EXPECT_FALSE(e.isInspectorShown());
    EXPECT_FALSE(i->isVisible());
    EXPECT_EQ(i->getParentComponent(), nullptr);
    // A new size for a hidden inspector is stored without attaching the pane again.
    e.setInspectorRelativeSize(0.3);
    EXPECT_DOUBLE_EQ(e.getInspectorRelativeSize(), 0.3);
    EXPECT_EQ(i->getParentComponent(), nullptr);
}

TEST_F(MarkersInspectorTest, BarPaintsItsBevel)
{
    auto& e = make();
    auto* bar = e.getMarkersInspector()->getToolbar();
    bar->setBounds(0, 0, 40, 8);
    juce::Image img(juce::Image::ARGB, 40, 8, true);
    juce::Graphics g(img);
    bar->paint(g);
    auto near = [](juce::Colour a, juce::Colour b)
    {
        return std::abs(a.getRed() - b.getRed()) <= 2 &&
               std::abs(a.getGreen() - b.getGreen()) <= 2 &&
               std::abs(a.getBlue() - b.getBlue()) <= 2;
    };
    EXPECT_TRUE(near(img.getPixelAt(0, 0), juce::Colours::lightgrey));
    EXPECT_TRUE(near(img.getPixelAt(38, 4), juce::Colours::darkgrey));
    EXPECT_TRUE(near(img.getPixelAt(20, 7), juce::Colours::lightgrey));
    // The bevel lightens the top and darkens the bottom.
    const float grey = juce::Colours::lightgrey.getBrightness();
    EXPECT_GT(img.getPixelAt(20, 2).getBrightness(), grey + 0.01f);
    EXPECT_LT(img.getPixelAt(20, 5).getBrightness(), grey - 0.01f);
    // Each bevel line is one whole pixel row or column, between the outline and the face.
    const juce::Colour lit = juce::Colours::lightgrey.brighter(0.3f);
    const juce::Colour shaded = juce::Colours::lightgrey.darker(0.3f);
    struct Pixel
    {
        int x, y;
        juce::Colour colour;
    };
    // Down column 20, rows 1 and 6 are dark, 2 is lit, 3 and 4 are face and 5 is shaded. Across
    // row 4, columns 1 to 3 run dark, lit, face, and 36 to 37 face, shaded. The colours are
    // compared exactly, as a line drawn between two pixels would blend into both.
    for (const Pixel p :
         {Pixel{20, 1, juce::Colours::darkgrey}, Pixel{20, 2, lit},
          Pixel{20, 3, juce::Colours::lightgrey}, Pixel{1, 4, juce::Colours::darkgrey},
          Pixel{2, 4, lit}, Pixel{3, 4, juce::Colours::lightgrey},
          Pixel{20, 4, juce::Colours::lightgrey}, Pixel{20, 5, shaded},
          Pixel{20, 6, juce::Colours::darkgrey}, Pixel{36, 4, juce::Colours::lightgrey},
          Pixel{37, 4, shaded}, Pixel{38, 3, juce::Colours::darkgrey}})
        EXPECT_EQ(img.getPixelAt(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(MarkersInspectorTest, SpaceAndDoubleClickShowSpaceHides)
{
    auto& e = make(nullptr, 100, 200);
    e.markerIndexSelect(2);
    e.markerIndexSelect(3);
    EXPECT_TRUE(e.keyPressed(space()));
    // Two markers are selected, and the inspector opens for a single one; the key is still taken.
    EXPECT_FALSE(e.isInspectorShown());

    e.markerIndexDeselect(3);
    EXPECT_TRUE(e.keyPressed(space()));
    EXPECT_TRUE(e.isInspectorShown());
    auto* i = e.getMarkersInspector();
    EXPECT_TRUE(i->isVisible());
    EXPECT_EQ(i->getParentComponent(), &e);
    EXPECT_EQ(i->getBounds(), juce::Rectangle<int>(0, 100, 100, 100));
    ASSERT_FALSE(table(e)->selectionSet.isEmpty());
    EXPECT_EQ(table(e)->selectionSet.getLast(), juce::Array<int>({2}));

    // While it shows, keys go to the frame and are not handled; space hides it.
    EXPECT_FALSE(e.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_EQ(e.getSelectedIndexes(), juce::Array<int>({2}));
    // The answer differs by direction: true when space opens the inspector, false when it closes
    // it.
    EXPECT_FALSE(e.keyPressed(space()));
    EXPECT_FALSE(e.isInspectorShown());
    EXPECT_EQ(i->getParentComponent(), nullptr);

    e.doubleClick(40, 5, false, false);
    EXPECT_TRUE(e.isInspectorShown());
    EXPECT_EQ(e.getSelectedIndexes(), juce::Array<int>({4}));
    EXPECT_EQ(table(e)->selectionSet.getLast(), juce::Array<int>({4}));
    e.reset();
    EXPECT_FALSE(e.isInspectorShown());
    expectCleanRecordUse(data);
}

TEST_F(MarkersInspectorTest, SelectionsAreMirroredBothWays)
{
    auto& e = make();
    auto* t = table(e);
    ASSERT_NE(t, nullptr);
    // Drops what the table may have been told while being set up, so the count below belongs to
    // one selection.
    t->selectionSet.clear();
    e.markerIndexSelect(4);
    ASSERT_EQ(t->selectionSet.size(), 1);
    EXPECT_EQ(t->selectionSet[0], juce::Array<int>({4}));

    // Rows picked in the table select the markers; the table is told once more at most.
    t->selectionSet.clear();
    listener.log.clear();
    t->notifySelectionListenersByIndex(2, {1, 2});
    EXPECT_EQ(e.getSelectedIndexes(), juce::Array<int>({1, 2}));
    // Editor and table each report selections to the other; the limits of one here and on the
    // notes below would catch an echo running back and forth.
    EXPECT_LE(t->selectionSet.size(), 1);
    int notes = 0;
    for (const auto& line : listener.log)
        notes += line.startsWith("selectionByIndexChanged") ? 1 : 0;
    EXPECT_LE(notes, 1);
}

TEST_F(MarkersInspectorTest, ReplacedAndChangedDataReachTheTable)
{
    auto& e = make();
    auto* t = table(e);
    ASSERT_NE(t, nullptr);
    // Emptied so that a call found below must come from objectChanged; which call it is stays
    // open.
    t->calls.clear();
    e.objectChanged(DralTypes::change_other);
    EXPECT_FALSE(t->calls.isEmpty());
}
} // namespace
