/*
 * Checks the path of mouse and paint calls from a real container down to the table editor and its
 * bars. The setup registers the table kinds before it asks the container for a matrix editor, then
 * lays the editor out through resized(). Tests turn child positions into container positions, send
 * them to the container and look at the child's state and the fake table's log.
 */
#include "TableFixture.h"

#include "editors/framework/container/EditorContainer.h"
#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/table/TableEditors.h"

namespace
{
struct TableRouting : ::testing::Test
{
    void SetUp() override
    {
        registerTableEditors();
        table.fillNumbers(40, 3);
        container = std::make_unique<EditorContainer>(&listener);
        container->setBounds(0, 0, 400, 300);
        auto* view = container->createEditor(&table, &handle, FakeTableRecords::record("matrix"));
        editor = dynamic_cast<MatrixEditor*>(view);
        ASSERT_NE(editor, nullptr);
        container->createMultiEditor({editor});
        container->resized();
        ASSERT_GT(editor->getWidth(), 0);
    }
    void TearDown() override { container.reset(); }

    juce::Point<int> inContainer(juce::Component* c, juce::Point<int> p)
    {
        return container->getLocalPoint(c, p);
    }

    FakeTable table;
    int handle = 0;
    RecordingListener listener;
    std::unique_ptr<EditorContainer> container;
    MatrixEditor* editor = nullptr;
};
} // namespace

TEST(TableRegistration, TheThreeTableKindsAreRegistered)
{
    registerTableEditors();
    for (const char* kind : {"matrix", "summary", "info"})
        EXPECT_NE(EditorFactoryTable::find(kind), nullptr) << kind;
}

TEST_F(TableRouting, RowsToolbarGetsTheHostsMovesAndPresses)
{
    auto* bar = editor->getRowsToolbar();
    ASSERT_NE(bar, nullptr);
    const auto onBar = inContainer(bar, {2, 2});
    EXPECT_EQ(container->setMouseMove(onBar.x, onBar.y, {}), 1);
    EXPECT_EQ(bar->getHeight(), 14); // entered: expanded

    const int half = bar->getToolbarFont().getStringWidth(bar->getLabel()) / 2;
    // Taken after the move above, because entering the bar changes its height. half + 2 lies just
    // past the middle of the label, in the part that inserts. The rows run from 0 to 39, so the
    // appended one gets index 40.
    const auto insertHalf = inContainer(bar, {half + 2, 7});
    table.clearLog();
    EXPECT_EQ(container->setMouseDown(insertHalf.x, insertHalf.y, {}), 1);
    EXPECT_TRUE(table.has("insert_row 40"));
    EXPECT_EQ(editor->getSelection(), juce::Array<int>(40));
    container->setMouseUp(insertHalf.x, insertHalf.y, {});
    EXPECT_EQ(bar->getPressedPart(), 2);
}

TEST_F(TableRouting, ScrollBarButtonPressAnswersOneAndScrolls)
{
    auto* bar = editor->getVerticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    auto* down = bar->getDownButton();
    const auto p = inContainer(down, down->getLocalBounds().getCentre());
    // Confirms that the point hits the button itself, so that a failure below points at routing or
    // scrolling and not at the layout.
    ASSERT_EQ(container->getComponentAt(p.x, p.y), down);
    EXPECT_EQ(container->setMouseDown(p.x, p.y, {}), 1);
    EXPECT_EQ(bar->getCurrentRangeStart(), bar->getSingleStepSize());
    EXPECT_GT(editor->getFirstVisibleRow(), 0.0);
    container->setMouseUp(p.x, p.y, {});
    EXPECT_FALSE(down->isPressed());
}

TEST_F(TableRouting, TheDisplayPaintsInsideTheContainer)
{
    juce::Image image(juce::Image::ARGB, 400, 300, true);
    {
        juce::Graphics g(image);
        container->paintEntireComponent(g, false);
    }
    // A depth of 0 shows that the locks taken while painting were given back.
    EXPECT_EQ(table.lockDepth, 0);
    EXPECT_GT(table.getValueCalls, 0);
}
