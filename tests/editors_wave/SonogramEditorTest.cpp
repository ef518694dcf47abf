#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/framework/core/DirectCanvas.h"
#include "editors/wave/SonogramEditor.h"
#include "editors/wave/WaveEditors.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeSpectra.h"
#include "testing/editors/JuceAssertions.h"
#include "testing/editors/RecordingListener.h"
#include "testing/images/WrittenText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
class SonogramFixture : public ::testing::Test
{
protected:
    FakeContainer container;
    RecordingListener listener;
    FakeSpectra data;
    std::unique_ptr<SonogramEditor> editor;

    void SetUp() override
    {
        container.listener = &listener;
        container.layout = DralTypes::layout_juxtaposed;
    }

    // frames x bins with value v(frame, bin).
    template <typename F> void setFrames(int frames, int bins, F v)
    {
        data.rows = 1;
        data.columns = bins;
        data.fill(frames, [&](int f, int, int b) { return v(f, b); });
    }

    // The editor (w x h) with the domain [0, range] shown, step 1.
    SonogramEditor& make(int w, int h, double range, bool vertical = false)
    {
        container.vertical = vertical;
        container.domainMin = 0.0;
        container.domainMax = range;
        container.rangeMax = range;
        container.zoom = 1.0;
        editor = std::make_unique<SonogramEditor>(&data, nullptr, FakeSpectraRecords::sono(),
                                                  &container, &listener);
        container.views.clear();
        container.views.add(editor.get());
        container.viewVisible.add(true);
        editor->setStep(1.0);
        editor->setSize(w, h);
        return *editor;
    }

    // A 48 x 40 vertical view of 60 frames' time, over `frames` frames of 12 bins, with
    // opaque lines coloured over depth 0 to 10.
    template <typename F> void makeOpaqueLines(int frames, F v)
    {
        setFrames(frames, 12, v);
        make(48, 40, 60.0, true);
        editor->setDepth({0.0, 10.0});
        editor->setViewOpacity(1.0f);
    }

    juce::Image paintData(juce::Colour background = juce::Colours::transparentBlack)
    {
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        image.clear(image.getBounds(), background);
        juce::Graphics g(image);
        data.lockDepth++;
        editor->paintEditorForeground(g, &data);
        data.lockDepth--;
        return image;
    }
};

juce::uint32 argb(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

constexpr juce::uint32 rainbow[] = {0xffad00ff, 0xff00e0ff, 0xff70ff00, 0xffff0000};
} // namespace

// ---------------------------------------------------------------- drawing

TEST_F(SonogramFixture, BinsFillCrispRectanglesInRainbowColours)
{
    setFrames(4, 4, [](int f, int b) { return (f + b) % 4; });
    make(40, 64, 4.0);
    editor->setDepth({0.0, 3.0});
    const juce::Image image = paintData(juce::Colours::white);
    for (int f = 0; f < 4; ++f)
        for (int b = 0; b < 4; ++b)
        {
            const juce::uint32 want = rainbow[(f + b) % 4];
            for (int x : {10 * f, 10 * f + 9})
                for (int y : {48 - 16 * b, 63 - 16 * b})
                    ASSERT_EQ(argb(image, x, y), want) << "frame " << f << " bin " << b;
        }
}

TEST_F(SonogramFixture, VerticalContainerPutsBinZeroAtTheLeft)
{
    setFrames(4, 4, [](int f, int b) { return (f + b) % 4; });
    make(64, 40, 4.0, true);
    editor->setDepth({0.0, 3.0});
    const juce::Image image = paintData(juce::Colours::white);
    for (int f = 0; f < 4; ++f)
        for (int b = 0; b < 4; ++b)
            for (int x : {16 * b, 16 * b + 15})
                for (int y : {10 * f, 10 * f + 9})
                    ASSERT_EQ(argb(image, x, y), rainbow[(f + b) % 4]) << f << " " << b;
}

TEST_F(SonogramFixture, StackedViewIsTransparentAndBinsCarryTheViewOpacity)
{
    setFrames(4, 4, [](int, int) { return 3.0; });
    make(40, 64, 4.0);
    container.layout = DralTypes::layout_superposed;
    editor->setDepth({0.0, 3.0});
    editor->setViewOpacity(0.5f);
    juce::Image image(juce::Image::ARGB, 40, 64, true);
    {
        juce::Graphics g(image);
        editor->paintEditorBackground(g);
    }
    EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 0);
    const juce::Image bins = paintData();
    EXPECT_EQ(bins.getPixelAt(5, 5).getAlpha(), 128);
}

// More than one and a half frames a pixel line: each line shows one frame, the nearest to a
// position that starts at the frame before the first one in view and moves on by the
// frames per line (i1 - i0 + 1 over the length) before each line.
TEST_F(SonogramFixture, DenseFramesDrawOneFramePerPixel)
{
    struct Case
    {
        const char* name;
        int frames, length;
        double from, to; // the domain shown
        bool vertical;
        std::vector<int> shown; // by the first lines
    };
    const Case cases[] = {
        // 102 / 50 = 2.04 frames a line: 2.04, 4.08, 6.12.
        {"near whole", 100, 50, 0.0, 100.0, false, {2, 4, 6}},
        // 102 / 40 = 2.55: 2.55, 5.1, 7.65, 10.2, nearest, not the frame passed.
        {"halves", 100, 40, 0.0, 100.0, false, {3, 5, 8, 10}},
        {"halves down a vertical view", 100, 40, 0.0, 100.0, true, {3, 5, 8, 10}},
        // From frame 29, the one before frame 30 at the view's start: 31.55, 34.1, 36.65.
        {"scrolled", 200, 40, 30.0, 130.0, false, {32, 34, 37, 39}},
    };
    for (const bool cached : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(cached ? "cached lines" : "bin by bin");
            setFrames(c.frames, 1, [](int f, int) { return f; });
            if (c.vertical)
                make(10, c.length, c.frames, true);
            else
                make(c.length, 10, c.frames);
            container.domainMin = c.from;
            container.domainMax = c.to;
            container.zoom = c.frames / (c.to - c.from);
            editor->setRowCacheEnabled(cached);
            editor->setDepth({0.0, c.frames - 1.0});
            const juce::Image image = paintData(juce::Colours::white);
            for (int line = 0; line < static_cast<int>(c.shown.size()); ++line)
            {
                const int f = c.shown[static_cast<size_t>(line)];
                const juce::uint32 p = c.vertical ? argb(image, 5, line) : argb(image, line, 5);
                // Neighbouring frames differ, so the colour names the frame.
                ASSERT_NE(editor->sonogram_valuecolor(f - 1.0).getARGB(),
                          editor->sonogram_valuecolor(f).getARGB());
                ASSERT_NE(editor->sonogram_valuecolor(f + 1.0).getARGB(),
                          editor->sonogram_valuecolor(f).getARGB());
                EXPECT_EQ(p, editor->sonogram_valuecolor(f).getARGB()) << "line " << line;
            }
        }
}

// More frames than pixels: the stride passes the data's end before the view's last pixels,
// which then show the last frame instead of staying blank.
TEST_F(SonogramFixture, DenseFramesReachTheLastPixel)
{
    struct Case
    {
        int frames, pixels;
    };
    for (const Case c : {Case{100, 50}, Case{1200, 148}, Case{300, 97}})
    {
        setFrames(c.frames, 1, [](int f, int) { return f; });
        make(c.pixels, 10, c.frames);
        editor->setDepth({0.0, c.frames - 1.0});
        const juce::Image image = paintData(juce::Colours::white);
        for (int x = 0; x < c.pixels; ++x)
            ASSERT_NE(argb(image, x, 5), 0xffffffffu) << c.frames << " frames, x " << x;
        EXPECT_EQ(argb(image, c.pixels - 1, 5),
                  editor->sonogram_valuecolor(c.frames - 1.0).getARGB())
            << c.frames << " frames";
        EXPECT_EQ(data.badIndexes, 0);
    }
}

// More bins than pixels: each line averages its bins, never those of the next frame.
TEST_F(SonogramFixture, AveragedBinsStayInsideTheirFrame)
{
    // Frame 0: bins 0; frame 1: bins 3. Ten bins on 4 pixels: the top line holds bins 8
    // and 9, the last of their frame.
    setFrames(2, 10, [](int f, int) { return f == 0 ? 0.0 : 3.0; });
    make(20, 4, 2.0);
    editor->setDepth({0.0, 3.0});
    const juce::Image image = paintData(juce::Colours::white);
    EXPECT_EQ(argb(image, 5, 0), rainbow[0]);  // frame 0, bin 9 only
    EXPECT_EQ(argb(image, 15, 0), rainbow[3]); // frame 1's last group, never past the block
    EXPECT_EQ(argb(image, 5, 3), rainbow[0]);
}

// More bins than pixels: every pixel line shows the bins whose lower edge falls into it,
// so each bin reaches the screen on the line where its own rectangle would start (under
// the spectrum's column of that bin), and no line is left blank.
TEST_F(SonogramFixture, AveragedBinsFillEveryLineWhereTheirRectanglesWouldStart)
{
    struct Case
    {
        int bins, pixels;
        bool vertical;
    };
    // 48 and 128 bands per octave across a 308-pixel panel (fewer than two bins a line,
    // almost four), three bins over the pixel count, a whole number of bins a line.
    for (const Case c : {Case{430, 308, true}, Case{1148, 308, true}, Case{311, 308, false},
                         Case{1000, 250, false}})
        for (int peak : {0, c.bins / 3, c.bins / 2 + 1, c.bins - 1})
        {
            setFrames(2, c.bins, [&](int, int b) { return b == peak ? 1.0 : 0.0; });
            if (c.vertical)
                make(c.pixels, 6, 2.0, true);
            else
                make(6, c.pixels, 2.0);
            editor->setDepth({0.0, 1.0});
            const juce::Image image = paintData(juce::Colours::white);
            const juce::uint32 cold = editor->sonogram_valuecolor(0.0).getARGB();
            const int hot = static_cast<int>(
                std::floor(peak * static_cast<double>(c.pixels) / static_cast<double>(c.bins)));
            for (int line = 0; line < c.pixels; ++line)
            {
                // Bin 0 at the left in a vertical container, at the bottom otherwise.
                const int x = c.vertical ? line : 1;
                const int y = c.vertical ? 1 : c.pixels - 1 - line;
                const juce::uint32 p = argb(image, x, y);
                if (line == hot)
                    ASSERT_NE(p, cold) << c.bins << " bins, peak " << peak;
                else
                    ASSERT_EQ(p, cold) << c.bins << " bins, peak " << peak << ", line " << line;
            }
        }
}

TEST_F(SonogramFixture, TimeTaggedFramesAreWalkedFromFrameZero)
{
    setFrames(3, 1, [](int f, int) { return f; });
    data.times = {5.0, 10.0, 15.0};
    make(200, 10, 20.0);
    editor->setDepth({0.0, 2.0});
    const juce::Image image = paintData(juce::Colours::white);
    EXPECT_EQ(argb(image, 25, 5), 0xffffffffu); // before the first frame
    EXPECT_EQ(argb(image, 60, 5), editor->sonogram_valuecolor(0.0).getARGB());
    EXPECT_EQ(argb(image, 120, 5), editor->sonogram_valuecolor(1.0).getARGB());
    EXPECT_EQ(argb(image, 199, 5), editor->sonogram_valuecolor(2.0).getARGB()); // to the range end
    EXPECT_EQ(data.badIndexes, 0);
}

// ---------------------------------------------------------------- colours and depth

TEST_F(SonogramFixture, ColourOfAnEmptyDepthIsItsTop)
{
    setFrames(1, 1, [](int, int) { return 2.0; });
    make(10, 10, 1.0);
    editor->setBackgroundColor(juce::Colour(0xff102030));
    editor->setDepth({2.0, 2.0});
    EXPECT_EQ(editor->sonogram_valuecolor(2.0).getARGB(), 0xffff0000u);
    editor->setColorMode(juce::StringArray("fgcolor"));
    EXPECT_EQ(editor->sonogram_valuecolor(2.0).getARGB(), 0xff102030u);
    editor->DralEditor::setDepth({});
    EXPECT_EQ(editor->sonogram_valuecolor(7.0).getARGB(), 0xff102030u);
}

TEST_F(SonogramFixture, ForegroundModeRunsFromBackgroundToForeground)
{
    setFrames(1, 1, [](int, int) { return 0.0; });
    make(10, 10, 1.0);
    editor->setBackgroundColor(juce::Colour(0xff000000));
    editor->setForegroundColor(juce::Colour(0xffc86400));
    editor->setColorMode(juce::StringArray("fore_color"));
    editor->setDepth({0.0, 10.0});
    EXPECT_EQ(editor->sonogram_valuecolor(0.0).getARGB(), 0xff000000u);
    EXPECT_EQ(editor->sonogram_valuecolor(5.0).getARGB(), 0xff643200u);
    EXPECT_EQ(editor->sonogram_valuecolor(50.0).getARGB(), 0xffc86400u);
}

TEST_F(SonogramFixture, AutomaticDepthModes)
{
    struct Case
    {
        DralTypes::autobounds_mode mode;
        std::vector<float> values;
        double low, high;
        bool empty;
    };
    const Case cases[] = {
        {DralTypes::autobounds_minmax, {1, 2, 3, 100}, 1, 100, false},
        {DralTypes::autobounds_reminmax, {1, 2, 3, 100}, 1, 3, false},
        {DralTypes::autobounds_reminmax, {1, 1, 1, 1}, 1, 1, false},
        {DralTypes::autobounds_meanstddev, {4, 6, 4, 6}, 3, 7, false},
        {DralTypes::autobounds_off, {4, 6, 4, 6}, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        data.rows = 1;
        data.columns = 4;
        data.values = c.values;
        make(10, 10, 1.0);
        editor->setViewAutoBounds(DralTypes::autobounds_minmax);
        editor->setViewAutoBounds(c.mode);
        if (c.mode == DralTypes::autobounds_off)
            editor->setViewBoundsToContent();
        EXPECT_EQ(editor->getDepthMinima().isEmpty(), c.empty) << c.mode;
        EXPECT_EQ(editor->depthLow(), c.low) << c.mode;
        EXPECT_EQ(editor->depthHigh(), c.high) << c.mode;
        EXPECT_TRUE(editor->isDepthAutomatic());
    }
}

TEST_F(SonogramFixture, PartialChangeWidensTheDepthOnly)
{
    setFrames(2, 2, [](int, int b) { return 5.0 + b; });
    make(10, 10, 2.0);
    editor->setViewAutoBounds(DralTypes::autobounds_minmax);
    EXPECT_EQ(editor->depthLow(), 5.0);
    EXPECT_EQ(editor->depthHigh(), 6.0);
    data.values.insert(data.values.end(), {-1.0f, 9.0f});
    editor->objectChanged(DralTypes::change_appended, 2, 1);
    EXPECT_EQ(editor->depthLow(), -1.0);
    EXPECT_EQ(editor->depthHigh(), 9.0);
    data.values[4] = 5.5f;
    data.values[5] = 5.5f;
    editor->objectChanged(DralTypes::change_appended, 2, 1);
    EXPECT_EQ(editor->depthLow(), -1.0);
    EXPECT_EQ(editor->depthHigh(), 9.0);
    EXPECT_EQ(data.lockDepth, 0);
}

// An editor given another object learns all of it, as an editor made on it does: its
// record, its length, its bins and a depth measured over its own values alone (none of the
// old object's extremes kept), and the picture.
TEST_F(SonogramFixture, ReplacedObjectIsLearnedWhole)
{
    static _dral_guiInterfaceSono otherRecord = *FakeSpectraRecords::sono();
    for (const auto mode : {DralTypes::autobounds_minmax, DralTypes::autobounds_reminmax,
                            DralTypes::autobounds_meanstddev})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        // The old object: 20 frames of 8 bins reaching 0 and 100; the new one 12 frames of 5
        // bins within 10 to 20.
        setFrames(20, 8, [](int f, int b) { return (f * 37 + b * 11) % 101; });
        FakeSpectra other;
        other.columns = 5;
        other.fill(12, [](int f, int, int b) { return 10.0 + (f * 3 + b * 7) % 11; });
        make(40, 64, 20.0);
        container.foremost = 99; // no frame around the views
        editor->setViewAutoBounds(mode);
        auto picture = [](SonogramEditor& e)
        {
            juce::Image image(juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
            juce::Graphics g(image);
            e.paint(g);
            return image;
        };
        picture(*editor);

        editor->replaceObject(&other, static_cast<_dral_guiInterface*>(&otherRecord));
        SonogramEditor made(&other, nullptr, &otherRecord, &container, &listener);
        made.setStep(1.0);
        made.setSize(40, 64);
        made.setViewAutoBounds(mode);

        EXPECT_EQ(editor->getInterface(), static_cast<_dral_guiInterface*>(&otherRecord));
        EXPECT_EQ(editor->getDomainLength(), made.getDomainLength());
        EXPECT_EQ(editor->getViewMin(), made.getViewMin());
        EXPECT_EQ(editor->getViewMax(), made.getViewMax());
        EXPECT_EQ(editor->depthLow(), made.depthLow());
        EXPECT_EQ(editor->depthHigh(), made.depthHigh());
        const juce::Image replaced = picture(*editor), fresh = picture(made);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(argb(replaced, x, y), argb(fresh, x, y)) << "at " << x << "," << y;
        EXPECT_EQ(other.lockDepth, 0);
        EXPECT_EQ(other.badIndexes, 0);
        editor.reset();
    }
}

// The value ruler counts the bins in the measure it is given (bin i at i * step + offset),
// and as bins again for a measure that maps them to nothing.
TEST_F(SonogramFixture, RulerCountsTheBinsInTheirMeasure)
{
    setFrames(10, 36, [](int, int b) { return static_cast<double>(b); });
    make(360, 100, 10.0, true);
    editor->setViewBounds(0.0, 36.0);
    container.rangeRulerSize = 35;
    auto ruler = [&]
    {
        juce::Image image(juce::Image::ARGB, 360, 35, true);
        image.clear(image.getBounds(), editor->getBackgroundColor());
        juce::Graphics g(image);
        editor->drawInfoBackground(g);
        return image;
    };
    const juce::Font font(10.0f, juce::Font::italic);
    auto writes = [&](const char* text)
    {
        const juce::Image image = ruler();
        return findWritten(image, image.getBounds(), text, font).has_value();
    };
    EXPECT_TRUE(writes("36"));
    editor->setBinMeasure(5.0, 10.0);
    EXPECT_DOUBLE_EQ(editor->getBinStep(), 5.0);
    EXPECT_TRUE(writes("10"));
    EXPECT_TRUE(writes("190"));
    EXPECT_FALSE(writes("36"));
    for (double step : {0.0, -1.0, std::nan("")})
    {
        editor->setBinMeasure(step, 10.0);
        EXPECT_TRUE(writes("36")) << step;
        EXPECT_DOUBLE_EQ(editor->getBinOffset(), 0.0) << step;
    }
}

TEST_F(SonogramFixture, ConfigurationText)
{
    setFrames(2, 2, [](int, int) { return 0.0; });
    make(10, 10, 2.0);
    const juce::String basic = "interface sonogram, " + editor->getBasicConfigAsString();
    EXPECT_EQ(editor->getConfigAsString(), basic);
    editor->setColorMode(juce::StringArray("grayscale"));
    EXPECT_EQ(editor->getConfigAsString(), basic);
    editor->setParameterDisplayRange(-1, "color", 0.0, 10.0);
    EXPECT_FALSE(editor->isDepthAutomatic());
    EXPECT_EQ(editor->getConfigAsString(), basic + ", depth 0 10");
    editor->setColorMode(juce::StringArray("fgcolor"));
    EXPECT_EQ(editor->getConfigAsString(), basic + ", colormode fgcolor, depth 0 10");
    double lo = -5, hi = -5;
    editor->getParameterDisplayRange(0, "value", &lo, &hi);
    EXPECT_EQ(lo, -5.0);
    editor->getParameterDisplayRange(0, "color", &lo, &hi);
    EXPECT_EQ(hi, 10.0);
}

TEST_F(SonogramFixture, RegisteredUnderItsKind)
{
    registerWaveEditors();
    DralEditorFactory factory = EditorFactoryTable::find("sonogram");
    ASSERT_NE(factory, nullptr);
    setFrames(2, 2, [](int, int) { return 0.0; });
    std::unique_ptr<DralEditor> made(
        factory(&data, nullptr, FakeSpectraRecords::sono(), &container, &listener));
    EXPECT_NE(dynamic_cast<SonogramEditor*>(made.get()), nullptr);
    EXPECT_EQ(made->getViewName(), "sonogram");
}

// ---------------------------------------------------------------- selection

TEST_F(SonogramFixture, DragSelectsDomainValuesAndEndSnapsToFrames)
{
    for (bool vertical : {false, true})
    {
        setFrames(20, 2, [](int, int) { return 0.0; });
        make(vertical ? 20 : 200, vertical ? 200 : 20, 20.0, vertical);
        auto at = [vertical](int p) { return vertical ? std::pair{5, p} : std::pair{p, 5}; };
        editor->startDragging(at(34).first, at(34).second, 0, 0, false, false);
        EXPECT_EQ(editor->getSelectionDragMode(), WaveInteraction::dragEndCeiling);
        EXPECT_DOUBLE_EQ(editor->getCursorPosition(), 3.4);
        const int d = 38;
        editor->setSelectionRect(at(34).first, at(34).second, vertical ? 0 : d, vertical ? d : 0);
        EXPECT_DOUBLE_EQ(editor->getSelectionStart(), 3.4) << vertical;
        EXPECT_DOUBLE_EQ(editor->getSelectionEnd(), 7.2) << vertical;
        EXPECT_EQ(editor->getCursorPosition(), -1.0);
        editor->endSelecting();
        EXPECT_DOUBLE_EQ(editor->getSelectionStart(), 3.0) << vertical;
        EXPECT_DOUBLE_EQ(editor->getSelectionEnd(), 8.0) << vertical;
        EXPECT_EQ(editor->getSelection(), juce::Array<int>({3, 8}));
    }
}

TEST_F(SonogramFixture, SnappingIncludesTheOffset)
{
    setFrames(20, 1, [](int, int) { return 0.0; });
    make(200, 20, 20.0);
    editor->setOffset(0.5);
    editor->startDragging(34, 5, 0, 0, false, false);
    editor->setSelectionRect(34, 5, 38, 0);
    editor->endSelecting();
    EXPECT_DOUBLE_EQ(editor->getSelectionStart(), 2.5);
    EXPECT_DOUBLE_EQ(editor->getSelectionEnd(), 7.5);
    EXPECT_EQ(editor->getSelection(), juce::Array<int>({2, 7}));
}

TEST_F(SonogramFixture, DragBeyondTheLastFrameKeepsItsEnd)
{
    setFrames(10, 1, [](int, int) { return 0.0; });
    make(200, 20, 20.0);
    editor->startDragging(34, 5, 0, 0, false, false);
    editor->setSelectionRect(34, 5, 150, 0);
    editor->endSelecting();
    EXPECT_DOUBLE_EQ(editor->getSelectionStart(), 3.0);
    EXPECT_DOUBLE_EQ(editor->getSelectionEnd(), 18.4);
}

TEST_F(SonogramFixture, ShiftPressesExtendTheNearerEnd)
{
    setFrames(40, 1, [](int, int) { return 0.0; });
    make(400, 20, 40.0);
    struct Case
    {
        int pixel;
        double start, end;
        int mode;
    };
    for (const Case& c : {Case{120, 12.0, 30.0, 0}, Case{250, 10.0, 25.0, 2},
                          Case{50, 5.0, 30.0, 0}, Case{350, 10.0, 35.0, 2}})
    {
        editor->setSelectionBounds(10.0, 20.0);
        editor->startDragging(c.pixel, 5, 0, 0, true, false);
        EXPECT_DOUBLE_EQ(editor->getSelectionStart(), c.start) << c.pixel;
        EXPECT_DOUBLE_EQ(editor->getSelectionEnd(), c.end) << c.pixel;
        EXPECT_EQ(editor->getSelectionDragMode(), c.mode) << c.pixel;
        EXPECT_TRUE(editor->isExtendingSelection());
    }
    editor->editorDeselectAll();
    editor->startDragging(120, 5, 0, 0, true, false);
    EXPECT_EQ(editor->getSelectionDragMode(), 0);
    EXPECT_EQ(editor->getCursorPosition(), -1.0);
}

TEST_F(SonogramFixture, DragBackPastThePressPointMovesTheStart)
{
    setFrames(40, 1, [](int, int) { return 0.0; });
    make(400, 20, 40.0);
    editor->startDragging(200, 5, 0, 0, false, false);
    editor->setSelectionRect(200, 5, 30, 0);
    EXPECT_DOUBLE_EQ(editor->getSelectionEnd(), 23.0);
    editor->setSelectionRect(200, 5, -10, 0);
    EXPECT_DOUBLE_EQ(editor->getSelectionStart(), 20.0);
    EXPECT_DOUBLE_EQ(editor->getSelectionEnd(), 20.0);
    editor->setSelectionRect(200, 5, -40, 0);
    EXPECT_DOUBLE_EQ(editor->getSelectionStart(), 16.0);
    EXPECT_DOUBLE_EQ(editor->getSelectionEnd(), 20.0);
}

TEST_F(SonogramFixture, SelectionAccessorsConvertFrameIndexes)
{
    setFrames(20, 1, [](int, int) { return 0.0; });
    make(200, 20, 20.0);
    editor->setStep(2.0);
    editor->setSelectionBounds(10.0, 5.0);
    EXPECT_EQ(editor->getSelection(), juce::Array<int>({5, 8}));
    const juce::Rectangle<double> bounds = editor->getSelectionBounds();
    EXPECT_EQ(bounds.getX(), 10.0);
    EXPECT_EQ(bounds.getWidth(), 6.0);
    editor->setSelection({2, 4}, true);
    EXPECT_EQ(editor->getSelectionStart(), 4.0);
    EXPECT_EQ(editor->getSelection(), juce::Array<int>({2, 4}));
    editor->setSelection({7}, true); // too short: unchanged
    EXPECT_EQ(editor->getSelection(), juce::Array<int>({2, 4}));
    editor->doubleClick(0, 0, false, false);
    EXPECT_TRUE(editor->getSelection().isEmpty());
    EXPECT_EQ(editor->getCursorPosition(), -1.0);
}

TEST_F(SonogramFixture, TimeTaggedEndOnNoFrameKeepsTheDraggedValues)
{
    setFrames(3, 1, [](int, int) { return 0.0; });
    data.times = {5.0, 10.0, 15.0};
    make(200, 20, 20.0);
    // Start before the first frame: no frame under it, the start stays.
    editor->startDragging(20, 5, 0, 0, false, false);
    editor->setSelectionRect(20, 5, 100, 0);
    editor->endSelecting();
    EXPECT_DOUBLE_EQ(editor->getSelectionStart(), 2.0);
    EXPECT_DOUBLE_EQ(editor->getSelectionEnd(), 15.0);
    // A start inside frame 0 snaps to its time; an end inside the last frame to its own time.
    editor->startDragging(70, 5, 0, 0, false, false);
    editor->setSelectionRect(70, 5, 120, 0);
    editor->endSelecting();
    EXPECT_DOUBLE_EQ(editor->getSelectionStart(), 5.0);
    EXPECT_DOUBLE_EQ(editor->getSelectionEnd(), 15.0);
    EXPECT_EQ(data.badIndexes, 0);
}

TEST_F(SonogramFixture, SelectionBandAndCursorLine)
{
    setFrames(20, 1, [](int, int) { return 0.0; });
    make(200, 20, 20.0);
    editor->setBackgroundColor(juce::Colours::white);
    editor->startDragging(50, 5, 0, 0, false, false);
    juce::Image image(juce::Image::ARGB, 200, 20, true);
    {
        juce::Graphics g(image);
        editor->paint(g);
    }
    EXPECT_NE(argb(image, 50, 10), argb(image, 100, 10)); // the cursor line
    editor->setSelectionRect(50, 5, 50, 0);
    editor->endSelecting();
    image.clear(image.getBounds());
    {
        juce::Graphics g(image);
        editor->paint(g);
    }
    EXPECT_NE(argb(image, 70, 10), argb(image, 150, 10)); // inside the band, outside it
}

// ---------------------------------------------------------------- cached lines

// The cached lines and the bin-by-bin drawing give the same pixels, whatever happens to the
// history between two paints.
TEST_F(SonogramFixture, CachedLinesMatchBinByBinDrawing)
{
    struct View
    {
        int w, h;
        bool vertical;
        int bins;
        float opacity;
        bool opaqueLayer; // an opaque background at full opacity under the bins
    };
    // Decimated frames with wide bins, averaged bins, one band per frame; both orientations;
    // opaque and translucent bins, the translucent ones over a layer with alpha or without.
    for (const View& view :
         {View{60, 30, true, 36, 1.0f, true}, View{20, 30, true, 36, 1.0f, true},
          View{30, 200, false, 36, 1.0f, true}, View{40, 12, false, 36, 0.5f, false},
          View{36, 150, true, 7, 0.5f, false}, View{40, 12, false, 36, 0.5f, true},
          View{36, 150, true, 7, 0.5f, true}})
    {
        unsigned seed = 3;
        auto next = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
        };
        setFrames(100, view.bins, [&](int, int) { return next(); });
        // Zeros lie under a bottom near nothing: clamped to it, they keep their colour.
        for (size_t i = 0; i < data.values.size(); i += 13)
            data.values[i] = 0.0f;
        FakeSpectra plainData;
        std::unique_ptr<SonogramEditor> plain;
        make(view.w, view.h, 100.0, view.vertical);
        editor->setViewAutoBounds(DralTypes::autobounds_minmax);
        plain = std::make_unique<SonogramEditor>(&data, nullptr, FakeSpectraRecords::sono(),
                                                 &container, &listener);
        plain->setStep(1.0);
        plain->setSize(view.w, view.h);
        plain->setViewAutoBounds(DralTypes::autobounds_minmax);
        plain->setRowCacheEnabled(false);
        for (auto* e : {editor.get(), plain.get()})
        {
            e->setViewOpacity(view.opacity);
            // A full opacity layer of an opaque background: the view paints an opaque
            // layer under the bins.
            if (view.opaqueLayer)
            {
                e->setBackgroundColor(juce::Colour(0xff303438));
                e->setOpacity(1.0f);
            }
        }
        container.foremost = 99; // no frame around either view
        int coveringRounds = 0;
        for (int round = 0; round < 40; ++round)
        {
            const int what = round % 5;
            if (what == 1 || what == 2) // a new frame at the head, the oldest dropped
            {
                std::memmove(data.values.data() + view.bins, data.values.data(),
                             (data.values.size() - static_cast<size_t>(view.bins)) * sizeof(float));
                for (int b = 0; b < view.bins; ++b)
                    data.values[static_cast<size_t>(b)] = static_cast<float>(next());
            }
            else if (what == 3) // a new depth; every other time a bottom near nothing that moves
            {
                const double top = 0.5 + next();
                const juce::Array<double> depth{(round / 5) % 2 == 0 ? 0.2 * next() : 1e-17 * next(),
                                                (round / 5) % 2 == 0 ? top : 1.0};
                editor->setDepth(depth);
                plain->setDepth(depth);
            }
            else if (what == 4) // one value rewritten in place
                data.values[static_cast<size_t>(round * 7) % data.values.size()] = 0.5f;
            // The sonogram alone, and the whole component (lines written into its picture).
            const juce::Image cached = paintData();
            juce::Image direct(juce::Image::ARGB, view.w, view.h, true);
            {
                juce::Graphics g(direct);
                plain->paintEditorForeground(g, &data);
            }
            juce::Image whole(juce::Image::ARGB, view.w, view.h, true);
            juce::Image wholePlain(juce::Image::ARGB, view.w, view.h, true);
            for (auto [e, image] : {std::pair{editor.get(), &whole}, std::pair{plain.get(), &wholePlain}})
            {
                e->objectChanged(DralTypes::change_other);
                juce::Graphics g(*image);
                e->paint(g);
            }
            // On a target whose pixels it may write, a view whose opaque lines cover it
            // writes them there: the same pixels as through its picture.
            juce::Image onTarget(juce::Image::ARGB, view.w, view.h, true);
            {
                DirectCanvasRenderer renderer(onTarget);
                juce::Graphics g(renderer);
                editor->paint(g);
            }
            coveringRounds += editor->paintsEveryPixel() ? 1 : 0;
            // An opaque view keeps its picture without alpha; drawn, it gives
            // what its layers give painted straight over its background.
            const bool opaque = editor->paintsOpaqueLayer();
            ASSERT_EQ(opaque, view.opaqueLayer);
            ASSERT_EQ(editor->getBackgroundImage().getFormat(),
                      opaque ? juce::Image::RGB : juce::Image::ARGB);
            juce::Image layered(juce::Image::ARGB, view.w, view.h, true);
            if (opaque)
            {
                juce::Graphics g(layered);
                g.fillAll(plain->getBackgroundColor());
                data.lockDepth++;
                plain->paintEditor(g);
                data.lockDepth--;
            }
            for (int y = 0; y < view.h; ++y)
                for (int x = 0; x < view.w; ++x)
                {
                    if (opaque)
                    {
                        ASSERT_EQ(argb(whole, x, y), argb(layered, x, y))
                            << view.w << "x" << view.h << " round " << round << " at " << x
                            << "," << y;
                    }
                    ASSERT_EQ(argb(cached, x, y), argb(direct, x, y))
                        << view.w << "x" << view.h << " round " << round << " at " << x << ","
                        << y;
                    ASSERT_EQ(argb(whole, x, y), argb(wholePlain, x, y))
                        << view.w << "x" << view.h << " round " << round << " at " << x << ","
                        << y;
                    ASSERT_EQ(argb(onTarget, x, y), argb(whole, x, y))
                        << view.w << "x" << view.h << " round " << round << " at " << x << ","
                        << y;
                }
        }
        // Opaque bins over both axes take the straight road; translucent ones never.
        if (view.opacity >= 1.0f)
            EXPECT_GT(coveringRounds, 0) << view.w << "x" << view.h;
        else
            EXPECT_EQ(coveringRounds, 0) << view.w << "x" << view.h;
    }
}

// A paint that may not write the whole view (a clip cutting it, an offset
// target) takes the picture, which catches up on the lines written straight
// meanwhile; an offset target gets the lines at the view's place.
TEST_F(SonogramFixture, LinesWrittenStraightAndPicturesAgree)
{
    makeOpaqueLines(60, [](int f, int b) { return (f * 3 + b * 5) % 11; });
    ASSERT_TRUE(editor->paintsEveryPixel());
    auto plain = [&]
    {
        juce::Image image(juce::Image::ARGB, 48, 40, true);
        juce::Graphics g(image);
        editor->paint(g);
        return image;
    };
    auto onTarget = [&](juce::Point<int> at, juce::Rectangle<int> clip)
    {
        juce::Image image(juce::Image::ARGB, 64, 56, true);
        DirectCanvasRenderer renderer(image);
        juce::Graphics g(renderer);
        g.setOrigin(at);
        if (!clip.isEmpty())
            g.reduceClipRegion(clip);
        editor->paint(g);
        return image;
    };
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // A new frame at the head, then the straight road, then a cut one.
        std::memmove(data.values.data() + 12, data.values.data(), (data.values.size() - 12) * sizeof(float));
        for (int b = 0; b < 12; ++b)
            data.values[static_cast<size_t>(b)] = static_cast<float>((round * 7 + b) % 11);
        editor->objectChanged(DralTypes::change_other);
        const juce::Image straight = onTarget({5, 9}, {});
        const juce::Image cut = onTarget({5, 9}, {0, 0, 48, 17});
        const juce::Image want = plain();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x)
            {
                ASSERT_EQ(argb(straight, x + 5, y + 9), argb(want, x, y)) << x << "," << y;
                if (y < 17)
                {
                    ASSERT_EQ(argb(cut, x + 5, y + 9), argb(want, x, y)) << x << "," << y;
                }
            }
        EXPECT_EQ(argb(straight, 4, 8), 0u) << "nothing outside the view";
    }
}

// Under a clip that cuts the view, the lines reach the target through the picture, and no
// pixel of the target outside the clip is written: every one keeps what it had.
TEST_F(SonogramFixture, CutClipWritesNoPixelOutsideIt)
{
    makeOpaqueLines(60, [](int f, int b) { return (f * 3 + b * 5) % 11; });
    ASSERT_TRUE(editor->paintsEveryPixel());
    const juce::Colour sentinel(0xff123456);
    const juce::Point<int> at(5, 9);
    const juce::Rectangle<int> clips[] = {{0, 0, 48, 17}, {10, 0, 38, 40}, {-3, 30, 20, 30}};
    for (const juce::Rectangle<int>& clip : clips)
    {
        SCOPED_TRACE(clip.toString());
        editor->objectChanged(DralTypes::change_other);
        juce::Image target(juce::Image::ARGB, 64, 56, false);
        target.clear(target.getBounds(), sentinel);
        {
            DirectCanvasRenderer renderer(target);
            juce::Graphics g(renderer);
            g.setOrigin(at);
            g.reduceClipRegion(clip);
            editor->paint(g);
        }
        const juce::Rectangle<int> written = (clip + at).getIntersection(target.getBounds());
        int inside = 0;
        for (int y = 0; y < target.getHeight(); ++y)
            for (int x = 0; x < target.getWidth(); ++x)
            {
                if (written.contains(x, y))
                {
                    inside += argb(target, x, y) != sentinel.getARGB() ? 1 : 0;
                    continue;
                }
                ASSERT_EQ(argb(target, x, y), sentinel.getARGB()) << x << "," << y;
            }
        EXPECT_GT(inside, 0) << "the lines inside the clip";
    }
}

// Frames that end before the view's end leave its rest unpainted: the view is not taken for
// one that covers every pixel (a panel would then leave that rest as it was), and a paint
// writes nothing there.
TEST_F(SonogramFixture, FramesEndingBeforeTheViewsEndDoNotCoverIt)
{
    makeOpaqueLines(30, [](int f, int b) { return (f + b) % 11; });
    // Superposed, with no opacity layer under the lines and no frame around the view:
    // nothing but the lines is painted.
    container.layout = DralTypes::layout_superposed;
    editor->setOpacity(0.0f);
    container.foremost = 99;
    ASSERT_FALSE(editor->paintsOpaqueLayer());
    EXPECT_FALSE(editor->paintsEveryPixel());
    const juce::Colour sentinel(0xff123456);
    juce::Image target(juce::Image::ARGB, 48, 40, false);
    target.clear(target.getBounds(), sentinel);
    {
        DirectCanvasRenderer renderer(target);
        juce::Graphics g(renderer);
        editor->paint(g);
    }
    // Thirty frames of sixty: the first rows along the time axis, the rest untouched.
    EXPECT_NE(argb(target, 24, 2), sentinel.getARGB());
    for (int y = 22; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(argb(target, x, y), sentinel.getARGB()) << x << "," << y;
    // With every frame the view is covered.
    setFrames(60, 12, [](int f, int b) { return (f + b) % 11; });
    editor->objectChanged(DralTypes::change_other);
    EXPECT_TRUE(editor->paintsEveryPixel());
}

// View bounds that end inside a bin leave the last pixel rows across the view without one.
// A line with such rows is laid over the view's picture (which has alpha here: the layer
// under it is translucent), so they keep the background there, as drawn bin by bin. So is
// a line the cache colours without keeping it, its frame out of the paint's reach: a
// strided view that starts just past the data's end shows the last frame on its first line.
TEST_F(SonogramFixture, RowsWithoutABinKeepTheBackground)
{
    struct Case
    {
        const char* name;
        int frames;
        double from, to, extent; // the domain shown, the container's whole domain
        int length;              // pixel lines along the time axis
        bool kept;               // whether the cache keeps the lines shown
    };
    const Case cases[] = {
        {"a band a frame", 30, 0.0, 30.0, 30.0, 60, true},
        // Four frames a line from frame 101.5 on: the first line shows frame 99.
        {"strided, past the data's end", 100, 101.5, 501.5, 1000.0, 100, false},
    };
    const juce::Colour background(0xff203040), under(0xff123456);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setFrames(c.frames, 12, [](int f, int b) { return (f + b) % 11; });
        make(c.length, 34, c.extent);
        SonogramEditor plain(&data, nullptr, FakeSpectraRecords::sono(), &container, &listener);
        plain.setStep(1.0);
        plain.setSize(c.length, 34);
        plain.setRowCacheEnabled(false);
        container.domainMin = c.from;
        container.domainMax = c.to;
        container.zoom = c.extent / (c.to - c.from);
        container.foremost = 99; // no frame around the views
        for (SonogramEditor* e : {editor.get(), &plain})
        {
            e->setDepth({0.0, 10.0});
            e->setViewOpacity(1.0f);
            e->setBackgroundColor(background);
            // Eight and a half bins over 34 rows: bins 0 to 7 take rows 0 to 31.
            e->setViewBounds(0.0, 8.5);
        }
        ASSERT_FALSE(editor->paintsOpaqueLayer());
        ASSERT_FALSE(editor->paintsEveryPixel());
        std::vector<juce::Image> images;
        for (SonogramEditor* e : {editor.get(), &plain})
        {
            juce::Image image(juce::Image::ARGB, c.length, 34, true);
            image.clear(image.getBounds(), under);
            juce::Graphics g(image);
            e->paint(g);
            images.push_back(image);
        }
        EXPECT_GT(editor->getRenderedRowCount(), 0);
        EXPECT_EQ(editor->getKeptRowCount() > 0, c.kept);
        EXPECT_NE(argb(images[0], 0, 16), background.getARGB()) << "a line";
        for (int y = 0; y < 34; ++y)
            for (int x = 0; x < c.length; ++x)
            {
                if (y >= 32)
                {
                    ASSERT_EQ(argb(images[0], x, y), background.getARGB()) << x << "," << y;
                }
                ASSERT_EQ(argb(images[0], x, y), argb(images[1], x, y)) << x << "," << y;
            }
    }
}

// Texts and grid lines drawn over the lines keep the view to its picture: while any of
// them shows, a paint on a target it could write takes no straight region.
TEST_F(SonogramFixture, DrawingOverTheLinesKeepsThemOffTheTarget)
{
    struct Case
    {
        const char* name;
        void (*show)(SonogramEditor&, FakeContainer&);
        bool straight;
    };
    const Case cases[] = {
        {"nothing over the lines", [](SonogramEditor&, FakeContainer&) {}, true},
        {"domain bounds", [](SonogramEditor& e, FakeContainer&) { e.setDrawViewDomainBounds(true); },
         false},
        {"domain ruler grid", [](SonogramEditor&, FakeContainer& c) { c.domainGridVisible = true; },
         false},
        {"view name", [](SonogramEditor& e, FakeContainer&) { e.setDrawViewName(true); }, false},
        {"view bounds", [](SonogramEditor& e, FakeContainer&) { e.setDrawViewBounds(true); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        container.domainGridVisible = false;
        makeOpaqueLines(60, [](int f, int b) { return (f * 3 + b * 5) % 11; });
        c.show(*editor, container);
        juce::Image target(juce::Image::ARGB, 48, 40, true);
        const DirectCanvas::Roads before = DirectCanvas::roadsTaken();
        {
            DirectCanvasRenderer renderer(target);
            juce::Graphics g(renderer);
            editor->paint(g);
        }
        const DirectCanvas::Roads after = DirectCanvas::roadsTaken();
        EXPECT_EQ(after.straightRegions - before.straightRegions, c.straight ? 1u : 0u);
    }
}

TEST_F(SonogramFixture, InsertAtTheHeadColoursOneNewLine)
{
    setFrames(100, 8, [](int f, int b) { return (f * 7 + b) % 10; });
    make(16, 150, 100.0, true); // one band per frame: every frame is drawn
    editor->setDepth({0.0, 9.0});
    paintData();
    const int first = editor->getRenderedRowCount();
    EXPECT_EQ(first, 100);
    std::memmove(data.values.data() + 8, data.values.data(), (data.values.size() - 8) * sizeof(float));
    std::fill(data.values.begin(), data.values.begin() + 8, 3.0f);
    paintData();
    EXPECT_EQ(editor->getRenderedRowCount() - first, 1);
    editor->setDepth({0.0, 5.0}); // a new look colours everything again
    paintData();
    EXPECT_EQ(editor->getRenderedRowCount() - first, 101);
    // A bottom that moves within the rounding of the span changes no colour.
    editor->setDepth({1e-17, 5.0});
    paintData();
    EXPECT_EQ(editor->getRenderedRowCount() - first, 101);
    editor->setColorMode({"fgcolor"}); // which reads the bottom itself
    paintData();
    const int blended = editor->getRenderedRowCount();
    editor->setDepth({2e-17, 5.0});
    paintData();
    EXPECT_EQ(editor->getRenderedRowCount() - blended, 100);
}

// The cache keeps a few colours a frame (one a bin here), not a line of pixels, and only for
// the frames within the view's reach, however long the history; a new frame at the head
// colours one frame once the view has seen its frames, however many lines it has, even
// where the first frames are all alike; the pictures stay those drawn bin by bin.
TEST_F(SonogramFixture, KeptColoursFollowTheViewNotTheHistory)
{
    struct Case
    {
        const char* name;
        int frames;
        double from, to; // the domain shown
        int length;      // pixel lines along the time axis
        int silent;      // frames of silence at the head, where the new ones are silence too
    };
    const Case cases[] = {
        {"a band a frame", 120, 0.0, 120.0, 150, 0},
        {"window into a long history", 4000, 1000.0, 1100.0, 150, 0},
        // About four and six frames a line: after a new frame came in, the lines show
        // frames that lay between those shown before.
        {"one frame a line", 400, 0.0, 400.0, 100, 0},
        {"one frame a line from the middle on", 1000, 400.0, 1000.0, 100, 0},
        // The first frames look the same whether the history moved or not: only the
        // rest tells the shift.
        {"silence at the head", 120, 0.0, 120.0, 150, 40},
    };
    unsigned seed = 11;
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    constexpr int bins = 12, across = 300;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setFrames(c.frames, bins, [&](int f, int) { return f < c.silent ? 0.0f : next(); });
        make(across, c.length, c.frames, true);
        SonogramEditor plain(&data, nullptr, FakeSpectraRecords::sono(), &container, &listener);
        plain.setStep(1.0);
        plain.setSize(across, c.length);
        plain.setRowCacheEnabled(false);
        container.domainMin = c.from;
        container.domainMax = c.to;
        container.zoom = c.frames / (c.to - c.from);
        for (SonogramEditor* e : {editor.get(), &plain})
            e->setDepth({0.0, 1.0});
        // The frames of the view's domain, and the few the stride reaches past it.
        const double perLine = (c.to - c.from) / c.length;
        const double reach = (c.to - c.from) + 2.0 * std::ceil(perLine) + 3.0;
        for (int round = 0; round < 24; ++round)
        {
            SCOPED_TRACE(round);
            std::memmove(data.values.data() + bins, data.values.data(),
                         (data.values.size() - bins) * sizeof(float));
            for (int b = 0; b < bins; ++b)
                data.values[static_cast<size_t>(b)] = c.silent > 0 ? 0.0f : next();
            const int rendered = editor->getRenderedRowCount();
            const juce::Image cached = paintData();
            juce::Image binByBin(juce::Image::ARGB, across, c.length, true);
            {
                juce::Graphics g(binByBin);
                plain.paintEditorForeground(g, &data);
            }
            for (int y = 0; y < c.length; ++y)
                for (int x = 0; x < across; ++x)
                    ASSERT_EQ(argb(cached, x, y), argb(binByBin, x, y)) << x << "," << y;
            // Once the frames in view have passed under the lines (six frames a line at
            // most here).
            if (round > 10)
            {
                EXPECT_EQ(editor->getRenderedRowCount() - rendered, 1);
            }
            EXPECT_LE(editor->getKeptRowCount(), reach);
            EXPECT_LE(static_cast<double>(editor->getRowCacheBytes()),
                      reach * (2.0 * bins * sizeof(float) + 16.0));
        }
    }
}

// ---------------------------------------------------------------- far views

// Views far from the data (a frame step of 1e-27 ms, as a frame rate of 1e30
// gives; display windows from -1e308 to 1e308 or of 1e-300 wide) keep their
// pixel sums in range and hand JUCE only rectangles it takes.
TEST_F(SonogramFixture, FarViewsPaintWithinJuceCoordinates)
{
    struct Case
    {
        const char* name;
        double step, min, max;
    };
    const Case cases[] = {
        {"tiny step", 1e-27, 0.0, 4.0},
        {"huge window", 1.0, -1e308, 1e308},
        {"inverted window", 1.0, 5.0, 1.0},
        {"empty window", 1.0, 0.0, 0.0},
        {"narrow window", 1.0, 0.0, 0.01},
        {"tiny window", 1.0, 1e-300, 2e-300},
    };
    setFrames(8, 3, [](int f, int b) { return 0.1 * (f + b); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        make(40, 30, 8.0);
        editor->setStep(c.step);
        container.domainMin = c.min;
        container.domainMax = c.max;
        editor->setSelectionBounds(0.5, 3.0);
        JuceAssertionWatch watch;
        paintData();
        juce::Image whole(juce::Image::ARGB, 40, 30, true);
        {
            juce::Graphics g(whole);
            data.lockDepth++;
            editor->paint(g);
            data.lockDepth--;
        }
        for (double t : {0.5, 4.0, -1e300, 1e300})
        {
            EXPECT_LE(std::abs(editor->timePixel(t)), DralUtilities::pixelLimit) << t;
            EXPECT_LE(std::abs(editor->valuePixel(t)), DralUtilities::pixelLimit) << t;
        }
        const std::vector<std::string> failures = watch.failures();
        EXPECT_TRUE(failures.empty()) << failures.front();
    }
}
