// The play cursor over every editor kind, in a real container: one that was never
// placed draws nothing; a placed one draws.
#include "editors/framework/container/EditorContainer.h"
#include "editors/curves/CurveEditors.h"
#include "editors/markers/MarkersEditors.h"
#include "editors/plots/PlotEditors.h"
#include "editors/table/TableEditors.h"
#include "editors/wave/WaveEditors.h"
#include "testing/editors/FakeMarkersRecords.h"
#include "testing/editors/FakeMultiwaveRecord.h"
#include "testing/editors/FakePixelsRecord.h"
#include "testing/editors/FakePlotRecords.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/FakeScoreRecords.h"
#include "testing/editors/FakeSpectra.h"
#include "testing/editors/FakeTableRecords.h"
#include "testing/editors/RecordingListener.h"
#include "tests/box/box_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
// Data for one view of each kind.
struct Data
{
    FakeData samples, points, splinePoints;
    FakeOwner owner, splineOwner;
    FakeSpectra spectra;
    FakeTable table;
    // Only its address is used here, as the matrix view's handle.
    int tableHandle = 0;
    FakeMarkersData markers;
    FakeMarkersOwner markersOwner;
    FakeScoreData score;
    FakePlotData plot;
    FakePixelsData pixels;

    // The buffer lists hold the addresses of this object's own members, so a Data must stay where
    // it was built: a copy's lists would still point into the first object.
    Data()
    {
        for (int i = 0; i < 100; ++i)
            samples.frames.push_back({std::sin(i * 0.2), std::cos(i * 0.2)});
        owner.buffers = {&samples};
        // Five points at times 0 to 100. The first value swings between 20 and 80 for the bpf
        // kinds and climbs from 0 to 80 for the spline, whose frames carry five values.
        for (int i = 0; i < 5; ++i)
        {
            points.times.push_back(i * 25.0);
            points.frames.push_back({i % 2 == 0 ? 20.0 : 80.0, 50.0});
            splinePoints.times.push_back(i * 25.0);
            splinePoints.frames.push_back({i * 20.0, 0.0, 0.0, 0.0, 0.0});
        }
        splineOwner.buffers = {&splinePoints};
        spectra.columns = 8;
        // The value depends on the sum of two indices, so it runs through 0 to 7 in diagonal
        // steps: f = 6, c = 3 gives 9 % 8 = 1.
        spectra.fill(50, [](int f, int, int c) { return (f + c) % 8; });
        table.fillNumbers(20, 3);
        for (double t : {10.0, 40.0, 70.0})
            markers.add(t, 5.0);
        markersOwner.buffers = {&markers};
        for (int i = 0; i < 4; ++i)
            score.add(i * 1000.0, 60.0 + i, 500.0);
        for (int i = 0; i < 10; ++i)
            plot.addRow({i * 10.0, i * 5.0});
        // The plot lists itself as its only buffer, and the pixels below do the same; their rows
        // in the test pass no handle.
        plot.buffers = {&plot};
        pixels.resize(8, 8, 0.5f);
        pixels.buffers = {&pixels};
    }
};

// The arguments of one createEditor call. Object and handle are untyped, so the compiler cannot
// tell when a row pairs a record with the wrong data.
struct Kind
{
    const char* name;
    void* object;
    void* handle;
    _dral_guiInterface* record;
};

// The box's class set-up starts JUCE.
class EditorCursor : public boxtest::BoxTest
{
protected:
    // GoogleTest runs this once before the suite's first test, so the kinds are registered before
    // any view is created.
    static void SetUpTestSuite()
    {
        registerWaveEditors();
        registerCurveEditors();
        registerTableEditors();
        registerMarkersEditors();
        registerPlotEditors();
    }

    // The views as the box paints them: the whole container into one picture.
    juce::Image render()
    {
        // The last argument clears the image to transparent, so pixels that nothing paints compare
        // equal from one picture to the next.
        juce::Image image(juce::Image::ARGB, container->getWidth(), container->getHeight(), true);
        juce::Graphics g(image);
        container->paintEntireComponent(g, false);
        return image;
    }

    // Counts the pixels that are not exactly equal, with no tolerance. It walks the size of a, so
    // both pictures must have the same size, as two renders of one container do.
    static int differences(const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order: the container and its views go first, while the data
    // and the listener they were given still exist.
    Data data;
    RecordingListener listener;
    std::unique_ptr<EditorContainer> container;
};

// Each of the 24 cases (12 kinds, two orientations) takes three pictures: cursor on but unplaced,
// cursor off, cursor placed. The one with the cursor off is the reference for both others.
TEST_F(EditorCursor, UnplacedCursorDrawsNothingInAnyKind)
{
    const Kind kinds[] = {
        {"wave", &data.samples, &data.owner, FakeRecords::wave()},
        {"multiwave", &data.samples, &data.owner, FakeMultiwaveRecord::record()},
        {"sonogram", &data.spectra, nullptr, FakeSpectraRecords::sono()},
        {"traces", &data.spectra, nullptr, FakeSpectraRecords::traces()},
        {"bpf", &data.points, &data.owner, FakeRecords::bpf()},
        {"multibpf", &data.points, &data.owner, FakeRecords::multibpf()},
        {"spline", &data.splinePoints, &data.splineOwner, FakeRecords::spline()},
        {"matrix", &data.table, &data.tableHandle, FakeTableRecords::record("matrix")},
        {"markers", &data.markers, &data.markersOwner, FakeMarkersRecords::full()},
        {"score", &data.score, nullptr, FakeScoreRecords::full()},
        {"scatterplot", &data.plot, nullptr, fakeScatterplotRecord()},
        {"pixels", &data.pixels, nullptr, fakePixelsRecord()},
    };
    for (const Kind& kind : kinds)
        for (auto orientation :
             {DralTypes::orientation_horizontal, DralTypes::orientation_vertical})
        {
            SCOPED_TRACE(std::string(kind.name) +
                         (orientation == DralTypes::orientation_vertical ? " vertical" : ""));
            // A new container for each case, since the cursor placed at the end of one case would
            // otherwise still be placed in the next.
            container = std::make_unique<EditorContainer>(&listener);
            container->setToolbarVisible(DralTypes::toolbar_invisible);
            container->setDomainScrollbarVisible(false);
            container->setOrientation(orientation);
            container->setBounds(0, 0, 200, 100);
            DralEditor* view = container->createEditor(kind.object, kind.handle, kind.record);
            ASSERT_NE(view, nullptr);
            container->createMultiEditor({view});
            // The bounds were set before the view existed, so the layout is run again by hand.
            container->resized();
            // A view without width would draw no cursor either, and the comparison of the first
            // two pictures would pass without testing anything.
            ASSERT_GT(view->getWidth(), 0);
            // Many time units a pixel, as in a long history: the time -1 rounds onto pixel 0.
            container->setDomainBounds(0.0, 1000.0);
            // With at most 200 pixels for 1000 units, a pixel covers at least 5 units, so -1 lies
            // no more than 0.2 pixel before the edge. A cursor drawn from the rounded position
            // alone would show there.
            container->setCursorVisible(1);
            ASSERT_EQ(container->getCursorTime(), EditorContainer::unplacedCursorTime);

            const juce::Image unplaced = render();
            container->setCursorVisible(0);
            const juce::Image hidden = render();
            EXPECT_EQ(differences(unplaced, hidden), 0);
            // Switched on again so that the hit test below meets an unplaced cursor, not a hidden
            // one; the last picture needs it on as well.
            container->setCursorVisible(1);
            EXPECT_FALSE(container->isMouseOnCursor(view->getX() + 1, view->getY() + 1, view));

            // Placed inside the domain, the same cursor is drawn.
            container->moveCursor(500.0);
            // Time 500 is the middle of the domain. This check gives the zero above its meaning:
            // the same view does draw a cursor once it has a place.
            EXPECT_GT(differences(render(), hidden), 0);
            container.reset();
        }
}
} // namespace
