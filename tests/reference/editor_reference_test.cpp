// Every editor kind, made by its kind name through the factory table over fixed data,
// painted headless and compared with its reference picture.
#include "editors/curves/CurveEditors.h"
#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/markers/MarkersEditors.h"
#include "editors/plots/PlotEditors.h"
#include "editors/table/TableEditors.h"
#include "editors/wave/WaveEditors.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeMarkersRecords.h"
#include "testing/editors/FakeMultiwaveRecord.h"
#include "testing/editors/FakePixelsRecord.h"
#include "testing/editors/FakePlotRecords.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/FakeScoreRecords.h"
#include "testing/editors/FakeSpectra.h"
#include "testing/editors/FakeTableRecords.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"
#include "testing/images/ReferenceImages.h"
#include "testing/paths/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

static ::testing::Environment* const juceEnvironment =
    ::testing::AddGlobalTestEnvironment(new JuceTestEnvironment);

namespace
{
constexpr double pi = 3.14159265358979323846;

// The data behind one editor: every kind of fake data, only one of which a case fills.
struct Scene
{
    FakeData points;
    FakeOwner pointsOwner;
    FakeSpectra spectra;
    FakeTable table;
    FakeMarkersData markers;
    FakeMarkersOwner markersOwner;
    FakeScoreData score;
    FakePixelsData pixels;
    FakePlotData plot;

    // What the factory is given, and the domain the container shows.
    void* object = nullptr;
    void* handle = nullptr;
    _dral_guiInterface* record = nullptr;
    double domainMin = 0.0;
    double domainMax = 100.0;

    // The points as the one buffer of their owner, read through the record.
    void showPoints(_dral_guiInterface* r)
    {
        pointsOwner.buffers = {&points};
        object = &points;
        handle = &pointsOwner;
        record = r;
    }
    void showSpectra(_dral_guiInterface* r)
    {
        object = &spectra;
        record = r;
    }
};

struct EditorCase
{
    const char* kind;
    void (*fill)(Scene&, const char* kind);
    // What the view shows of the data (value bounds, a selection), once made.
    void (*view)(DralEditor&);
};

void PrintTo(const EditorCase& c, std::ostream* out)
{
    *out << c.kind;
}

// A wave of 400 samples: two sines under a decaying envelope.
void fillWave(Scene& s, const char*)
{
    for (int i = 0; i < 400; ++i)
        s.points.frames.push_back({std::exp(-i / 250.0) * (0.7 * std::sin(2.0 * pi * i / 50.0) +
                                                           0.25 * std::sin(2.0 * pi * i / 7.0))});
    s.showPoints(FakeRecords::wave());
    s.domainMax = 400.0;
}

// Three waves of 200 samples at different rates.
void fillMultiwave(Scene& s, const char*)
{
    for (int i = 0; i < 200; ++i)
        s.points.frames.push_back({std::sin(2.0 * pi * i / 40.0),
                                   0.5 * std::sin(2.0 * pi * i / 13.0),
                                   std::fmod(i / 25.0, 2.0) - 1.0});
    s.showPoints(FakeMultiwaveRecord::record());
    s.domainMax = 200.0;
}

// 96 spectra of 48 bins: a peak wandering across the bins over a faint slope.
void fillSonogram(Scene& s, const char*)
{
    s.spectra.rows = 1;
    s.spectra.columns = 48;
    s.spectra.fill(96,
                   [](int f, int, int b)
                   {
                       const double peak = 24.0 + 14.0 * std::sin(2.0 * pi * f / 64.0);
                       return std::exp(-(b - peak) * (b - peak) / 12.0) + b / 200.0;
                   });
    s.showSpectra(FakeSpectraRecords::sono());
    s.domainMax = 96.0;
}

// Three partials over 60 frames, each with its value and thickness.
void fillTraces(Scene& s, const char*)
{
    s.spectra.rows = 3;
    s.spectra.columns = 2;
    s.spectra.columnNames = {"value", "thickness"};
    s.spectra.fill(60,
                   [](int f, int trace, int column)
                   {
                       if (column == 1)
                           return 1.0 + trace;
                       return 20.0 + 25.0 * trace +
                              8.0 * std::sin(2.0 * pi * f / (20.0 + 10.0 * trace));
                   });
    s.showSpectra(FakeSpectraRecords::traces());
    s.domainMax = 60.0;
}

void fillBpf(Scene& s, const char*)
{
    const double xy[][2] = {{0, 10},  {12, 70}, {25, 40}, {40, 90},
                            {55, 20}, {70, 60}, {82, 55}, {100, 5}};
    for (const auto& p : xy)
    {
        s.points.times.push_back(p[0]);
        s.points.frames.push_back({p[1]});
    }
    s.showPoints(FakeRecords::bpf());
}

// Three curves on shared times.
void fillMultibpf(Scene& s, const char*)
{
    const double times[] = {0, 15, 30, 50, 65, 80, 100};
    for (int i = 0; i < 7; ++i)
    {
        s.points.times.push_back(times[i]);
        s.points.frames.push_back(
            {20.0 + 10.0 * i, 80.0 - 9.0 * i, 50.0 + (i % 2 == 0 ? 25.0 : -25.0)});
    }
    s.showPoints(FakeRecords::multibpf());
}

// Four points, each with its two control points (value, outgoing, incoming).
void fillSpline(Scene& s, const char*)
{
    const double p[][6] = {{5, 20, 20, 60, -5, 20},
                           {35, 80, 50, 95, 25, 60},
                           {65, 30, 80, 10, 55, 45},
                           {95, 70, 105, 70, 85, 95}};
    for (const auto& q : p)
    {
        s.points.times.push_back(q[0]);
        s.points.frames.push_back({q[1], q[2], q[3], q[4], q[5]});
    }
    s.showPoints(FakeRecords::spline());
}

// A table of numbers for the matrix; the info view's names and values; the summary's
// figures per column.
void fillTable(Scene& s, const char* kind)
{
    const std::string k = kind;
    if (k == "matrix")
    {
        s.table.fillNumbers(9, 4);
        s.table.columnNames = {std::string("time"), std::string("freq"), std::string("amp"),
                               std::string("phase")};
    }
    else if (k == "info")
    {
        const char* rows[][2] = {{"name", "vector"},
                                 {"frames", "1200"},
                                 {"columns", "36"},
                                 {"sample rate", "200"},
                                 {"gui", "interface wave"}};
        s.table.columns = 2;
        for (const auto& r : rows)
            s.table.cells.push_back(
                {FakeCell{2, 0.0, 0, r[0], false}, FakeCell{2, 0.0, 0, r[1], false}});
        s.table.columnNames = {std::string("key"), std::string("value")};
    }
    else
    {
        const double rows[][4] = {
            {0.0, 0.25, 1.0, 0.31}, {-1.0, 0.0, 1.0, 0.70}, {3.0, 12.5, 40.0, 9.8}};
        const char* names[] = {"min", "mean", "max", "deviation"};
        s.table.columns = 4;
        for (const auto& r : rows)
        {
            s.table.cells.emplace_back();
            for (double v : r)
                s.table.cells.back().push_back(FakeCell{0, v, 0, "", false});
        }
        for (const char* n : names)
            s.table.columnNames.emplace_back(std::string(n));
    }
    s.object = &s.table;
    s.handle = &s.table;
    s.record = FakeTableRecords::record(kind);
}

// Markers with durations, offsets, cues and labels.
void fillMarkers(Scene& s, const char*)
{
    s.markers.add(8.0, 0.0, 0.0, -1.0, -1.0, "intro");
    s.markers.add(25.0, 15.0, 4.0, -1.0, -1.0, "theme");
    s.markers.add(48.0, 0.0, 0.0, 6.0, -1.0, "cue");
    s.markers.add(62.0, 20.0, -5.0, 3.0, 12.0, "bridge");
    s.markers.add(90.0);
    s.markersOwner.buffers = {&s.markers};
    s.object = &s.markers;
    s.handle = &s.markersOwner;
    s.record = FakeMarkersRecords::full();
}

// Four buffers laid end to end.
void fillBufferChooser(Scene& s, const char*)
{
    s.markers.add(0.0, 20.0);
    s.markers.add(20.0, 30.0);
    s.markers.add(50.0, 20.0);
    s.markers.add(70.0, 30.0);
    s.markersOwner.buffers = {&s.markers};
    s.object = &s.markers;
    s.handle = &s.markersOwner;
    s.record = FakeMarkersRecords::full();
}

// A phrase of notes across two octaves.
void fillScore(Scene& s, const char*)
{
    const double notes[][3] = {{0, 60, 200},    {200, 64, 200},  {400, 67, 200},  {600, 72, 400},
                               {1000, 71, 100}, {1100, 69, 100}, {1200, 67, 300}, {1500, 55, 500}};
    for (const auto& n : notes)
        s.score.add(n[0], n[1], n[2]);
    s.score.duration = 2000.0;
    s.object = &s.score;
    s.record = FakeScoreRecords::full();
    s.domainMax = 2000.0;
}

// 12 rows by 32 columns of a smooth field.
void fillPixels(Scene& s, const char*)
{
    s.pixels.resize(12, 32);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 32; ++c)
            s.pixels.at(r, c) =
                static_cast<float>(0.5 + 0.5 * std::sin(c / 5.0) * std::cos(r / 3.0));
    s.pixels.minValue = 0.0;
    s.pixels.maxValue = 1.0;
    s.pixels.buffers = {&s.pixels};
    s.object = &s.pixels;
    s.record = fakePixelsRecord();
    s.domainMax = 32.0;
}

// Points on a spiral with sizes, some labelled, a few linked.
void fillScatterplot(Scene& s, const char*)
{
    s.plot.columnNames = {"x", "y", "w", "h", "a"};
    for (int i = 0; i < 16; ++i)
    {
        const double angle = i * 0.7;
        const double radius = 8.0 + 2.5 * i;
        s.plot.addRow({50.0 + radius * std::cos(angle), 50.0 + radius * std::sin(angle) * 0.8,
                       2.0 + i % 4, 2.0 + i % 3, 0.5},
                      i % 5 == 0 ? "p" + std::to_string(i) : std::string());
    }
    s.plot.connections[0] = {{1, {}}, {5, {}}};
    s.plot.connections[5] = {{10, {}}};
    s.plot.numLinks = 3;
    s.plot.buffers = {&s.plot};
    s.object = &s.plot;
    s.record = fakeScatterplotRecord();
}

void valuesFromMinusOneToOne(DralEditor& e)
{
    e.setViewBounds(-1.0, 1.0);
}
void valuesFromZeroToHundred(DralEditor& e)
{
    e.setViewBounds(0.0, 100.0);
}
void valuesOfContent(DralEditor& e)
{
    e.setViewBoundsToContent();
}
void coloursFromZeroToPeak(DralEditor& e)
{
    e.setDepth({0.0, 1.2});
}
void asIs(DralEditor&) {}

const EditorCase editorCases[] = {
    {"wave", fillWave, valuesFromMinusOneToOne},
    {"multiwave", fillMultiwave, valuesFromMinusOneToOne},
    {"sonogram", fillSonogram, coloursFromZeroToPeak},
    {"traces", fillTraces, valuesFromZeroToHundred},
    {"bpf", fillBpf, valuesFromZeroToHundred},
    {"multibpf", fillMultibpf, valuesFromZeroToHundred},
    {"spline", fillSpline, valuesFromZeroToHundred},
    {"matrix", fillTable, asIs},
    {"info", fillTable, asIs},
    {"summary", fillTable, asIs},
    {"markers", fillMarkers, [](DralEditor& e) { e.setSelection({1}, false); }},
    {"bufferchooser_markers", fillBufferChooser, [](DralEditor& e) { e.setSelection({2}, false); }},
    {"score", fillScore, valuesOfContent},
    {"pixels", fillPixels, asIs},
    // The linked view draws the connections.
    {"scatterplot", fillScatterplot,
     [](DralEditor& e)
     {
         valuesFromZeroToHundred(e);
         e.setLinkedViewIndex(0);
     }},
};

// Exact pictures in every build so far; a little room for rounding in JUCE's
// anti-aliasing if a compiler change moves an edge by a shade.
constexpr ImageTolerance editorTolerance{2, 8};

class EditorPicture : public ::testing::TestWithParam<EditorCase>
{
protected:
    static void SetUpTestSuite()
    {
        registerWaveEditors();
        registerCurveEditors();
        registerTableEditors();
        registerMarkersEditors();
        registerPlotEditors();
    }

    // The editor made by its kind name over the case's data, at 320 x 180 in a juxtaposed
    // container (each view paints its own background); false when there is none.
    bool make(const EditorCase& c)
    {
        c.fill(scene, c.kind);
        container.listener = &listener;
        container.layout = DralTypes::layout_juxtaposed;
        container.domainMin = scene.domainMin;
        container.domainMax = scene.domainMax;
        container.rangeMax = scene.domainMax - scene.domainMin;
        container.zoom = 1.0;
        DralEditorFactory factory = EditorFactoryTable::find(c.kind);
        if (factory == nullptr)
            return false;
        editor.reset(factory(scene.object, scene.handle, scene.record, &container, &listener));
        if (editor == nullptr)
            return false;
        container.views.add(editor.get());
        container.viewVisible.add(true);
        editor->setStep(1.0);
        editor->setBounds(0, 0, 320, 180);
        editor->objectChanged(DralTypes::change_type(5));
        c.view(*editor);
        return true;
    }

    // The editor and its children painted over the container's white.
    juce::Image picture()
    {
        juce::Image image(juce::Image::RGB, editor->getWidth(), editor->getHeight(), false);
        juce::Graphics g(image);
        g.fillAll(container.background);
        editor->paintEntireComponent(g, false);
        return image;
    }

    void TearDown() override
    {
        container.views.clear();
        editor.reset();
    }

    Scene scene;
    FakeContainer container;
    RecordingListener listener;
    std::unique_ptr<DralEditor> editor;
};

const ReferenceImages& references()
{
    static const ReferenceImages images(MORVANE_REFERENCE_IMAGES, MORVANE_REFERENCE_OUTPUT);
    return images;
}

TEST_P(EditorPicture, MatchesItsReference)
{
    const EditorCase& c = GetParam();
    ASSERT_TRUE(make(c)) << "no editor of kind " << c.kind;
    EXPECT_TRUE(references().matches(picture(), std::string("editor-") + c.kind, editorTolerance));
}

// A second paint of the same editor gives the same pixels: nothing in a picture depends
// on time or on what was painted before.
TEST_P(EditorPicture, PaintsTheSameTwice)
{
    const EditorCase& c = GetParam();
    ASSERT_TRUE(make(c)) << "no editor of kind " << c.kind;
    const juce::Image first = picture();
    EXPECT_EQ(compareImages(picture(), first, 0).pixels, 0) << c.kind;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, EditorPicture, ::testing::ValuesIn(editorCases),
                         [](const ::testing::TestParamInfo<EditorCase>& param)
                         { return std::string(param.param.kind); });
} // namespace
