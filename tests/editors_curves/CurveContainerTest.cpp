/*
 * Drives the curve editors through a real EditorContainer, with mouse events given in container
 * coordinates as a host would send them. Each test registers the editor kinds, builds a container
 * over fake data and asks it for editors by record. The two mouse tests hand the created view over
 * with createMultiEditor, fetch it back with getEditor(0), and shift view pixels by the view's
 * origin before pressing. Results are read from the editors and the fake data, whose counters also
 * show accesses without the lock and bad indexes.
 */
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
    // The container can only create kinds that are registered, so each test does this itself and
    // can run alone.
    registerCurveEditors();
    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
    EditorContainer container(&listener);
    // createEditor returns a raw pointer. These two editors are never handed to createMultiEditor,
    // so the test owns them; declared after the container, they are destroyed before it.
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
    // Each frame is y, c1x, c1y, c2x, c2y; here both handles lie on their own point.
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
    // The gestures below reach column width / 2 + 10 and row 35, which must lie inside the view.
    ASSERT_GT(spline->getWidth(), 60);
    ASSERT_GT(spline->getHeight(), 60);

    // The view's top left corner in container coordinates, which the mouse calls take.
    const juce::Point<int> origin = container->getLocalPoint(spline, juce::Point<int>());
    const juce::Point<int> down = origin + juce::Point<int>(spline->getWidth() / 2, 30);
    const double time = spline->editorGetInvX(spline->getWidth() / 2);
    const double value = spline->editorGetInvY(30);
    container->setMouseDown(down.x, down.y, command);
    // The new time falls between 0 and 1000, so the point goes in at index 1. This is an ASSERT
    // because the next lines index that point.
    ASSERT_EQ(data.size(), 3);
    EXPECT_DOUBLE_EQ(data.times[1], time);
    EXPECT_DOUBLE_EQ(data.frames[1][0], value);
    EXPECT_TRUE(spline->isMovingSelection());

    container->setMouseDrag(down.x + 10, down.y + 5, command);
    container->setMouseUp(down.x + 10, down.y + 5, command);
    EXPECT_FALSE(spline->isMovingSelection());
    // The pointer went from row 30 to row 35 and 10 columns right, so the point must sit exactly
    // at that pixel's time and value.
    EXPECT_DOUBLE_EQ(data.times[1], spline->editorGetInvX(spline->getWidth() / 2 + 10));
    EXPECT_DOUBLE_EQ(data.frames[1][0], spline->editorGetInvY(35));
    EXPECT_EQ(spline->getSelection(), juce::Array<int>({1}));
    EXPECT_EQ(data.unlockedAccesses, 0);
    EXPECT_EQ(data.lockDepth, 0);
    EXPECT_EQ(data.badIndexes, 0);
    container.reset();
}

// The host's command-double-click on a juxtaposed multi-curve view opens a break-point
// editor on the lane's curve; a press on its bar's close box closes it.
TEST(CurveContainer, HostDoubleClickOpensTheInnerEditorAndItsCloseBoxClosesIt)
{
    registerCurveEditors();
    RecordingListener listener;
    FakeData data;
    data.times = {0.0, 500.0, 1000.0};
    // Two values a frame make two curves: curve 0 rises 0.1, 0.5, 0.9 and curve 1 falls 0.9, 0.5,
    // 0.1.
    data.frames = {{0.1, 0.9}, {0.5, 0.5}, {0.9, 0.1}};
    FakeOwner owner;
    auto container = std::make_unique<EditorContainer>(&listener);
    container->setToolbarVisible(DralTypes::toolbar_invisible);
    container->setDomainScrollbarVisible(false);
    container->setSize(300, 200);
    auto* view = container->createEditor(&data, &owner, FakeRecords::multibpf());
    ASSERT_NE(view, nullptr);
    container->createMultiEditor({view});
    auto* multi = dynamic_cast<MultibpfEditor*>(container->getEditor(0));
    ASSERT_NE(multi, nullptr);
    ASSERT_GT(multi->getHeight(), 60);

    const juce::Point<int> origin = container->getLocalPoint(multi, juce::Point<int>());
    // The lower lane holds curve 1.
    const juce::Point<int> at = origin + juce::Point<int>(40, multi->getHeight() * 3 / 4);
    container->setMouseDblClick(at.x, at.y, command);
    auto* inner = dynamic_cast<BpfEditor*>(multi->getInnerEditor());
    ASSERT_NE(inner, nullptr);
    // The onset is the index of the edited value within each frame, here 1 for the second curve.
    EXPECT_EQ(inner->getDataOnset(), 1);
    EXPECT_EQ(inner->getViewName(), "bpf 1");
    ASSERT_NE(multi->getInnerBar(), nullptr);
    EXPECT_EQ(multi->getInnerBar()->getHeight(), 15);

    // The close box sits at the bar's right end.
    const juce::Point<int> close = origin + juce::Point<int>(multi->getWidth() - 8, 7);
    // The bar is 15 pixels high, so row 7 is its middle. From here on the state is read through
    // multi, since inner may no longer exist.
    container->setMouseDown(close.x, close.y, none);
    container->setMouseUp(close.x, close.y, none);
    EXPECT_EQ(multi->getInnerEditor(), nullptr);
    EXPECT_EQ(multi->getInnerBar(), nullptr);
    EXPECT_EQ(data.unlockedAccesses, 0);
    EXPECT_EQ(data.badIndexes, 0);
    container.reset();
}
