#include "editors/curves/CurveEditors.h"
#include "editors/framework/container/EditorContainer.h"
#include "tests/editors_curves/CurveFixture.h"

namespace
{
const juce::ModifierKeys command(DralModifiers::commandBit);
const juce::ModifierKeys none;
} // namespace

TEST(CurveContainer, RegisteredKindsAreCreatedByTheContainer)
{
    registerCurveEditors();
    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
    EditorContainer container(&listener);
    std::unique_ptr<DralEditor> bpf(container.createEditor(&data, &owner, FakeRecords::bpf()));
    std::unique_ptr<DralEditor> spline(
        container.createEditor(&data, &owner, FakeRecords::spline()));
    EXPECT_NE(dynamic_cast<BpfEditor*>(bpf.get()), nullptr);
    EXPECT_NE(dynamic_cast<SplineEditor*>(spline.get()), nullptr);
}

// The host's command-press, drag and release on a spline view of a real container add a
// point and move it.
TEST(CurveContainer, HostPressDragAndReleaseAddAndMoveASplinePoint)
{
    registerCurveEditors();
    RecordingListener listener;
    FakeData data;
    data.times = {0.0, 1000.0};
    data.frames = {{0.0, 0.0, 0.0, 0.0, 0.0}, {1.0, 1000.0, 1.0, 1000.0, 1.0}};
    FakeOwner owner;
    auto container = std::make_unique<EditorContainer>(&listener);
    container->setToolbarVisible(DralTypes::toolbar_invisible);
    container->setDomainScrollbarVisible(false);
    container->setSize(300, 200);
    auto* view = container->createEditor(&data, &owner, FakeRecords::spline());
    ASSERT_NE(view, nullptr);
    container->createMultiEditor({view});
    auto* spline = dynamic_cast<SplineEditor*>(container->getEditor(0));
    ASSERT_NE(spline, nullptr);
    ASSERT_GT(spline->getWidth(), 60);
    ASSERT_GT(spline->getHeight(), 60);

    const juce::Point<int> origin = container->getLocalPoint(spline, juce::Point<int>());
    const juce::Point<int> down = origin + juce::Point<int>(spline->getWidth() / 2, 30);
    const double time = spline->editorGetInvX(spline->getWidth() / 2);
    const double value = spline->editorGetInvY(30);
    container->setMouseDown(down.x, down.y, command);
    ASSERT_EQ(data.size(), 3);
    EXPECT_DOUBLE_EQ(data.times[1], time);
    EXPECT_DOUBLE_EQ(data.frames[1][0], value);
    EXPECT_TRUE(spline->isMovingSelection());

    container->setMouseDrag(down.x + 10, down.y + 5, command);
    container->setMouseUp(down.x + 10, down.y + 5, command);
    EXPECT_FALSE(spline->isMovingSelection());
    EXPECT_DOUBLE_EQ(data.times[1], spline->editorGetInvX(spline->getWidth() / 2 + 10));
    EXPECT_DOUBLE_EQ(data.frames[1][0], spline->editorGetInvY(35));
    EXPECT_EQ(spline->getSelection(), juce::Array<int>({1}));
    EXPECT_EQ(data.unlockedAccesses, 0);
    EXPECT_EQ(data.lockDepth, 0);
    EXPECT_EQ(data.badIndexes, 0);
    container.reset();
}
