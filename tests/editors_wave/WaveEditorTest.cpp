/*
 * Tests the wave editor from its configuration text and value range through painting, selection
 * and zoom to its registration, and last inside a real container. Most tests load samples, build
 * the editor at a given size and range, then compare its state or the painted pixels with numbers
 * worked out from that mapping. A change to the samples reaches the editor only when the test
 * reports it, either with objectChanged or with the call that follows a paste. The fake data
 * counts locks and bad indexes, which several tests check at the end.
 */
#include "WaveFixture.h"

#include "editors/framework/container/EditorContainer.h"
#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/wave/WaveEditors.h"

#include <limits>

namespace wave_editor_test
{
namespace
{
using Editor = WaveFixture;

TEST_F(Editor, EmptyTrackOnWhiteWritesTheBaseText)
{
    // With no samples the editor still reports bounds of -1 to 1 and a length of 1, so neither
    // axis has a zero span. The bounds are marked provisional, which lets the first real values
    // replace them.
    setSamples({});
    make(200, 100, 100.0);
    EXPECT_EQ(editor->getConfigAsString(),
              "interface wave, , visible 1, autobounds 0, hidenotforemost 0, "
              "allbuffersvisible 0, domainalign time");
    EXPECT_EQ(editor->getViewName(), "wave");
    EXPECT_DOUBLE_EQ(editor->getViewMin(), -1.0);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 1.0);
    EXPECT_TRUE(editor->areBoundsProvisional());
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 1.0);
    EXPECT_TRUE(editor->selectionAsRange());
}

TEST_F(Editor, ConfigTextAddsOnlyWhatDiffersInOrder)
{
    setSamples({0.0, 0.5});
    make(200, 100, 100.0);
    // Settings left at their defaults stay out of the text; each appears once it has been changed.
    EXPECT_FALSE(editor->getConfigAsString().contains("shape"));
    EXPECT_FALSE(editor->getConfigAsString().contains("thickness"));
    EXPECT_FALSE(editor->getConfigAsString().contains("showmean"));
    editor->setShape("points");
    editor->setLineThickness(2);
    editor->setDrawMean(false);
    EXPECT_TRUE(editor->getConfigAsString().endsWith(", shape points, thickness 2, showmean 0"))
        << editor->getConfigAsString();
}

TEST_F(Editor, ShapesByWordAndTheirDomainEnd)
{
    setSamples(std::vector<double>(11, 0.0));
    make(200, 100, 100.0);
    EXPECT_EQ(editor->getShape(), "lines");
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 10.0);
    // A refused word returns false, just like an unchanged one, and leaves the shape alone, as the
    // check after these three calls confirms.
    EXPECT_FALSE(editor->setShape("step"));  // another editor's word
    EXPECT_FALSE(editor->setShape("Peaks")); // case-sensitive
    EXPECT_FALSE(editor->setShape("lines")); // unchanged
    EXPECT_EQ(editor->getShape(), "lines");
    EXPECT_TRUE(editor->setShape("peaks"));
    // The peak shapes give the last sample a width of its own, so 11 samples are 11 long. Lines
    // and envelope end at the last sample, at 10.
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 11.0);
    EXPECT_TRUE(editor->setShape("zeropeaks"));
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 11.0);
    EXPECT_TRUE(editor->setShape("envelope"));
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 10.0);
    EXPECT_EQ(editor->getShapeValue(), 4);
}

// One row of the range table: the samples and mode to apply, and the bounds and provisional flag
// they must give. The text in what names the row when a check fails.
struct RangeCase
{
    const char* what;
    std::vector<double> samples;
    DralTypes::autobounds_mode mode;
    double low, high;
    bool provisional;
};

// Joins the editor fixture to the table, so each row runs with a new editor and new data.
class ValueRange : public WaveFixture, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P(ValueRange, FullComputation)
{
    const RangeCase& c = GetParam();
    setSamples(c.samples);
    make(200, 100, 100.0);
    // Choosing a mode computes the range from all the samples at once, with no change report
    // needed.
    editor->setViewAutoBounds(c.mode);
    EXPECT_DOUBLE_EQ(editor->getViewMin(), c.low) << c.what;
    EXPECT_DOUBLE_EQ(editor->getViewMax(), c.high) << c.what;
    EXPECT_EQ(editor->areBoundsProvisional(), c.provisional) << c.what;
    EXPECT_EQ(data.badIndexes, 0);
}

// Stands for a sample that has no usable value; the partial update test needs it.
const double nan = std::numeric_limits<double>::quiet_NaN();

// Equal samples are widened by 1 on both sides, so 3 and 3 give 2 to 4, and the result is
// provisional. So is a genuine -1 to 1, which matches the placeholder of an empty track. The
// reminmax rows check that a single far value is dropped at either end, while evenly spread values
// keep their full range. The sample values are mostly binary fractions, so the bounds compare
// without rounding trouble.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueRange,
    ::testing::Values(
        RangeCase{"minmax", {0.25, -0.5, 2.0}, DralTypes::autobounds_minmax, -0.5, 2.0, false},
        RangeCase{"reminmax drops an outlier",
                  {0.0, 0.25, 0.5, 0.75, 100.0},
                  DralTypes::autobounds_reminmax,
                  0.0,
                  0.75,
                  false},
        RangeCase{"reminmax drops a low outlier",
                  {-50.0, 0.25, 0.5, 0.75, 1.0},
                  DralTypes::autobounds_reminmax,
                  0.25,
                  1.0,
                  false},
        RangeCase{"reminmax keeps a spread",
                  {0.0, 0.25, 0.5, 0.75},
                  DralTypes::autobounds_reminmax,
                  0.0,
                  0.75,
                  false},
        RangeCase{"low = high", {3.0, 3.0}, DralTypes::autobounds_minmax, 2.0, 4.0, true},
        RangeCase{"exactly -1 .. 1", {-1.0, 1.0}, DralTypes::autobounds_minmax, -1.0, 1.0, true},
        RangeCase{"empty", {}, DralTypes::autobounds_minmax, -1.0, 1.0, true},
        RangeCase{"meanstddev uses min and max",
                  {0.5, 0.75},
                  DralTypes::autobounds_meanstddev,
                  0.5,
                  0.75,
                  false}));

TEST_F(Editor, PartialUpdatesWidenKeepOnNaNAndReplaceProvisionalBounds)
{
    // Equal samples give the provisional bounds 2 to 4, the starting point the first two updates
    // need.
    setSamples({3.0, 3.0, 3.0, 3.0});
    make(200, 100, 100.0);
    editor->setViewAutoBounds(DralTypes::autobounds_minmax);
    editor->addAutoBoundsListener(&listener);
    ASSERT_TRUE(editor->areBoundsProvisional());

    data.frames[1][0] = nan;
    // The arguments after the kind of change are the first frame and the number of frames. Frame 1
    // holds just a NaN, so there is nothing to take a range from and the bounds stay both
    // unchanged and provisional.
    editor->objectChanged(DralTypes::change_other, 1, 1);
    EXPECT_DOUBLE_EQ(editor->getViewMin(), 2.0);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 4.0);
    EXPECT_TRUE(editor->areBoundsProvisional());

    // The first finite update replaces the placeholder.
    data.frames[1][0] = 0.5;
    data.frames[2][0] = 0.75;
    // Only the reported frames 1 and 2 are read. The bounds become 0.5 to 0.75 although frames 0
    // and 3 still hold 3.0, which now lies outside them. Replacing a placeholder does not call the
    // listeners.
    editor->objectChanged(DralTypes::change_other, 1, 2);
    EXPECT_DOUBLE_EQ(editor->getViewMin(), 0.5);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 0.75);
    EXPECT_DOUBLE_EQ(editor->getViewRange(), 0.25);
    EXPECT_FALSE(editor->areBoundsProvisional());
    EXPECT_EQ(listener.count("autoboundsChanged"), 0);

    // Later updates only widen, and tell the listeners.
    data.frames[3][0] = 0.6;
    // 0.6 lies within 0.5 to 0.75, so nothing widens and nobody is told.
    editor->objectChanged(DralTypes::change_other, 3, 1);
    EXPECT_EQ(listener.count("autoboundsChanged"), 0);
    data.frames[3][0] = 5.0;
    editor->objectChanged(DralTypes::change_other, 3, 1);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 5.0);
    EXPECT_DOUBLE_EQ(editor->getDataMax(), 5.0);
    EXPECT_EQ(listener.count("autoboundsChanged"), 1);

    data.frames[3][0] = std::numeric_limits<double>::infinity();
    // Infinity is passed over like NaN; taking it in would leave a range that no pixel mapping
    // could use.
    editor->objectChanged(DralTypes::change_other, 3, 1);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 5.0);
}

TEST_F(Editor, FullChangeRecomputesLengthCacheAndRange)
{
    setSamples(std::vector<double>(10, 0.0));
    make(200, 100, 100.0);
    editor->setViewAutoBounds(DralTypes::autobounds_minmax);
    setSamples(noise(30000));
    // Without a frame range the whole track is read again. The count has grown from 10 to 30000,
    // so an old length or an old cache size would show up in the checks below.
    editor->objectChanged(DralTypes::change_other);
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 29999.0);
    EXPECT_EQ(editor->getZoomCache().cachedSampleCount, 30000);
    EXPECT_LT(editor->getViewMin(), -0.9);
    EXPECT_EQ(data.lockDepth, 0);
    EXPECT_EQ(data.badIndexes, 0);
}

// ---------------------------------------------------------------- pixels

TEST_F(Editor, ColoursOnWhite)
{
    // With no samples there is no wave to paint over the zero line, so its blended colour can be
    // compared exactly and row 20 must be plain background.
    setSamples({});
    make(200, 100, 100.0);
    EXPECT_EQ(editor->getRulerEdgeColour().getARGB(), 0xFFD4D4D4u);
    EXPECT_EQ(editor->getZeroLineColour().getARGB(), 0x4CB6B6B6u);
    const juce::Image image = paintAll();
    // The zero line (alpha 76 over white) across the whole width.
    const juce::Colour zero = juce::Colours::white.overlaidWith(editor->getZeroLineColour());
    for (int x : {0, 100, 199})
        EXPECT_EQ(image.getPixelAt(x, editor->editorGetY(0.0)).getARGB(), zero.getARGB());
    EXPECT_EQ(image.getPixelAt(100, 20).getARGB(), 0xFFFFFFFFu);
}

TEST_F(Editor, ZeroLineOnBlackIsBrighter)
{
    // Set before the editor is built, so the colours checked below belong to a dark view from the
    // start.
    container.background = juce::Colours::black;
    setSamples({});
    make(200, 100, 100.0);
    EXPECT_GT(editor->getZeroLineColour().getBrightness(), 0.2f);
    EXPECT_NEAR(editor->getZeroLineColour().getFloatAlpha(), 0.3f, 0.01f);
    editor->setForegroundColor(juce::Colours::white);
    const juce::Image image = paintAll();
    EXPECT_EQ(image.getPixelAt(100, 20).getARGB(), 0xFF000000u);
    // The limit follows from the checks above: a brightness over 0.2 at an alpha of about 0.3
    // leaves roughly 0.06 over black, just above 0.05.
    EXPECT_GT(image.getPixelAt(100, editor->editorGetY(0.0)).getBrightness(), 0.05f);
}

TEST_F(Editor, SelectionBandCoversItsFramesInclusive)
{
    // Samples at -0.9 keep the wave away from row 20, where the band is read.
    setSamples(std::vector<double>(100, -0.9));
    make(200, 100, 100.0); // 2 pixels per frame
    editor->setSelection({10, 20}, true);
    const juce::Image image = paintAll();
    // The right edge is the position of frame 21, because the band includes the whole width of
    // frame 20. At 2 pixels per frame that makes columns 20 to 41, and the loop looks two pixels
    // further on both sides.
    const int x0 = editor->editorGetXFromIndex(10), x1 = editor->editorGetXFromIndex(21);
    for (int x = x0 - 2; x < x1 + 2; ++x)
    {
        const bool inside = x >= x0 && x < x1;
        EXPECT_EQ(image.getPixelAt(x, 20).getARGB(), inside ? 0xFFD9D9D9u : 0xFFFFFFFFu) << x;
    }
}

// A selection drag's frames are written as the view's corner readout: a gap past the
// corner (no label written here), whole on a ground of the view's colour, or not at all
// where the whole does not fit (never cut to "123...").
TEST_F(Editor, SelectionReadoutWholeOrNotAtAll)
{
    const struct
    {
        int width;
        juce::Array<int> frames;
        // The same two long numbers are used at widths 200 and 60, so the last two cases differ in
        // the room available and not in the text.
        bool shown;
    } cases[] = {{200, {150, 160}, true}, {200, {12345, 67890}, true}, {60, {12345, 67890}, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        // A wave through the readout's rows (bounds -1 to 1): its ground covers it under
        // the text.
        std::vector<double> samples(100, 0.7);
        // These two samples span the full bounds, while the rest stay at 0.7 and draw a level line
        // through the readout.
        samples[0] = -1.0;
        samples[1] = 1.0;
        setSamples(samples);
        make(c.width, 40, 100.0);
        const juce::Image without = paintAll();
        // The press puts the editor into a selection drag, during which the readout is written.
        // The picture must therefore be taken before endSelecting().
        editor->startDragging(0, 20, 0, 0, false, false);
        editor->setSelection(c.frames, true);
        const juce::Image with = paintAll();
        // Comparing the pictures pixel by pixel gives the smallest rectangle around the readout
        // without knowing its font or text width.
        editor->endSelecting();
        // Where the picture changed (the frames' band lies past the view).
        juce::Rectangle<int> changed;
        for (int y = 0; y < with.getHeight(); ++y)
            for (int x = 0; x < c.width; ++x)
                if (with.getPixelAt(x, y) != without.getPixelAt(x, y))
                    changed = changed.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                                : changed.getUnion({x, y, 1, 1});
        EXPECT_EQ(!changed.isEmpty(), c.shown) << changed.toString();
        // The narrow case ends here, as the checks below need a rectangle to measure.
        if (changed.isEmpty())
            continue;
        EXPECT_GE(changed.getX(), 5) << changed.toString();
        EXPECT_LT(changed.getRight(), c.width) << changed.toString();
        // The wave's row under the text is covered from the ground's first column.
        const int waveRow = editor->editorGetY(0.7);
        ASSERT_GE(waveRow, changed.getY());
        ASSERT_LT(waveRow, changed.getBottom());
        EXPECT_EQ(with.getPixelAt(changed.getX(), waveRow), with.getPixelAt(c.width - 1, 30))
            << "no ground under the readout";
    }
}

TEST_F(Editor, PasteCursorIsALineWhenNothingIsSelected)
{
    setSamples(std::vector<double>(100, -0.9));
    make(200, 100, 100.0);
    // A width of zero selects no frames and places the paste cursor at 30 instead, which is pixel
    // 60 at 2 pixels per frame. The blank pixel at 62 shows that it is a thin line and not a band.
    editor->setSelectionBounds(30.0, 0.0);
    EXPECT_EQ(editor->getPasteCursor(), 30);
    const juce::Image image = paintAll();
    EXPECT_TRUE(isInk(image.getPixelAt(60, 20)));
    EXPECT_FALSE(isInk(image.getPixelAt(62, 20)));
    editor->hidePasteCursor();
    EXPECT_FALSE(isInk(paintAll().getPixelAt(60, 20)));
}

TEST_F(Editor, AResizeOfMoreThanTwoPixelsLeavesTheImageDirty)
{
    setSamples(noise(1000));
    make(200, 100, 1000.0);
    // Cleared after the setup, so that the final check counts accesses made while painting and
    // resizing.
    data.unlockedAccesses = 0;
    paintAll();
    EXPECT_FALSE(editor->isBackgroundImageDirty());
    editor->setSize(210, 100);
    // The first paint after the resize leaves the image marked dirty; it takes a second one at the
    // same size to clear the mark and give an image of the new width.
    paintAll();
    EXPECT_TRUE(editor->isBackgroundImageDirty());
    paintAll();
    EXPECT_FALSE(editor->isBackgroundImageDirty());
    EXPECT_EQ(editor->getBackgroundImage().getWidth(), 210);
    EXPECT_EQ(data.lockDepth, 0);
    EXPECT_EQ(data.unlockedAccesses, 0);
}

TEST_F(Editor, PaintingAtAFixedSizeReusesImagesAndCache)
{
    setSamples(noise(100000));
    make(300, 100, 100000.0);
    paintAll();
    // Comparing JUCE images asks whether they share the same pixel data, not whether they look
    // alike. Holding this copy also keeps that data alive, so a new image cannot turn up at the
    // same address.
    const juce::Image before = editor->getBackgroundImage();
    const auto* cells = editor->getZoomCache().store.cells(0);
    editor->objectChanged(DralTypes::change_other);
    paintAll();
    EXPECT_EQ(editor->getBackgroundImage(), before);
    // The same address means that the cache was refilled in place for an unchanged number of
    // samples.
    EXPECT_EQ(editor->getZoomCache().store.cells(0), cells);
}

TEST_F(Editor, SelectionBoundsInTime)
{
    setSamples(std::vector<double>(100, 0.0));
    make(200, 100, 100.0);
    editor->setStep(2.0);
    editor->setOffset(10.0);
    // Frame i lies at time 10 + 2i, so the range 15 to 25 is frames 2.5 to 7.5. The start goes
    // down to 2 and the end up to 8, so the asked range is covered. Read back, that is 14 with a
    // width of 12, wider than what was set.
    editor->setSelectionBounds(15.0, 10.0);
    EXPECT_EQ(editor->getSelectionStart(), 2);
    EXPECT_EQ(editor->getSelectionEnd(), 8);
    const auto r = editor->getSelectionBounds();
    EXPECT_DOUBLE_EQ(r.getX(), 14.0);
    EXPECT_DOUBLE_EQ(r.getWidth(), 12.0);
    EXPECT_EQ(editor->getSelection(), juce::Array<int>({2, 8}));
    // A double click drops the selection and leaves no paste cursor behind either.
    editor->doubleClick(0, 0, false, false);
    EXPECT_TRUE(editor->getSelection().isEmpty());
    EXPECT_EQ(editor->getPasteCursor(), -1);
}

// ---------------------------------------------------------------- length after a paste

TEST_F(Editor, KeepingTheDomainAfterAPasteKeepsTheZoomForOneFrameAtZero)
{
    // A single frame ends at time 0, which gives no length to scale by. Zoom and range must stay
    // as they were, yet the container is still told to update.
    setSamples({0.5});
    make(200, 100, 100.0);
    container.zoom = 2.0;
    editor->updateLengthAndZoomToKeepDomain();
    EXPECT_DOUBLE_EQ(container.zoom, 2.0);
    EXPECT_DOUBLE_EQ(container.rangeMax, 100.0);
    EXPECT_TRUE(container.has("updateContainer 0 0"));
}

TEST_F(Editor, KeepingTheDomainAfterAPasteRescalesTheZoom)
{
    setSamples(std::vector<double>(101, 0.0));
    make(200, 100, 100.0);
    // Painted with the old samples first: 100 frames across 200 pixels, so 2 pixels per frame.
    paintAll();
    setSamples(std::vector<double>(201, 0.0)); // a paste doubled the frames
    editor->updateLengthAndZoomToKeepDomain();
    EXPECT_DOUBLE_EQ(container.rangeMax, 200.0);
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 200.0);
    // px of frame 200 under the old mapping: 400; zoom = 200 * 400 / (200 * 200).
    EXPECT_DOUBLE_EQ(container.zoom, 2.0);
}

// ---------------------------------------------------------------- registration

TEST(WaveRegistration, WaveAndFvecCreateWaveEditors)
{
    registerWaveEditors();
    // The record name "fvec" leads to the same kind as "wave", so both end at the one factory
    // looked up next.
    EXPECT_EQ(EditorFactoryTable::kindOfRecordName("fvec"), "wave");
    DralEditorFactory f = EditorFactoryTable::find("wave");
    ASSERT_NE(f, nullptr);
    // Declared before the editor, these outlive it; the editor is given their addresses.
    WaveTestContainer container;
    RecordingListener listener;
    FakeData data;
    std::unique_ptr<DralEditor> editor(
        f(&data, nullptr, FakeRecords::wave(), &container, &listener));
    EXPECT_NE(dynamic_cast<WaveEditor*>(editor.get()), nullptr);
}
} // namespace

// ---------------------------------------------------------------- in a real container

namespace
{
// The host's road: the container makes the editor by kind, routes the press, the drags and
// the keys to it, and paints it.
TEST(WaveInContainer, HostEventsSelectAndMoveFrames)
{
    registerWaveEditors();
    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
    for (double v : noise(300))
        data.frames.push_back({v});
    auto container = std::make_unique<EditorContainer>(&listener);
    // Toolbar and scrollbar are turned off before the size is set, which leaves the 300 by 200
    // area to the view.
    container->setToolbarVisible(DralTypes::toolbar_invisible);
    container->setDomainScrollbarVisible(false);
    container->setSize(300, 200);
    DralEditor* editor = container->createEditor(&data, &owner, FakeRecords::wave());
    ASSERT_NE(editor, nullptr);
    auto* wave = dynamic_cast<WaveEditor*>(editor);
    ASSERT_NE(wave, nullptr);
    wave->setStep(1.0);
    container->createMultiEditor({editor});
    container->alignEditors(false);
    container->setTool(DralTypes::tool_edit);

    // Mouse events are given in the container's coordinates, while the editor maps pixels from its
    // own left edge. The view's origin is added here and taken off again where the expected start
    // frame is worked out.
    const juce::Point<int> origin = wave->getBounds().getPosition();
    const int x0 = origin.x + wave->getWidth() / 4;
    const int y = origin.y + wave->getHeight() / 2;
    const juce::ModifierKeys none;
    container->setMouseDown(x0, y, none);
    container->setMouseDragDelta(10, 0, none);
    container->setMouseDragDelta(20, 0, none);
    // The release ends the selecting state, so the selection read next is the finished one.
    container->setMouseUp(x0 + 30, y, none);
    const int start = wave->getSelectionStart(), end = wave->getSelectionEnd();
    EXPECT_LT(start, end);
    EXPECT_EQ(start, static_cast<int>(wave->editorGetInvXIndex(x0 - origin.x)));
    EXPECT_FALSE(wave->isSelecting());

    // Alt moves the selection by 5 pixels with shift (less than a frame per pixel here).
    EXPECT_TRUE(container->setKeyPressed(
        juce::KeyPress::rightKey, 0,
        juce::ModifierKeys(juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier)));
    EXPECT_GT(wave->getSelectionStart(), start);
    // Both ends must move by the same number of frames, so the key press shifts the selection
    // without stretching it.
    EXPECT_EQ(wave->getSelectionEnd() - wave->getSelectionStart(), end - start);
    EXPECT_TRUE(wave->isMovingByKeys());
    // Called by hand so the test need not wait for a timer. It closes the move by keys and sends a
    // single refresh; the total of 1 also shows that the mouse selection sent none.
    wave->arrowKeysTimerCallback();
    EXPECT_EQ(listener.count("doAction refresh"), 1);

    juce::Image image(juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g(image);
        container->paintEntireComponent(g, true);
    }
    EXPECT_EQ(data.lockDepth, 0);
    EXPECT_EQ(data.badIndexes, 0);
    // Destroys the container while the listener, data and owner it was given still exist. The
    // plain pointers editor and wave must not be used after this.
    container.reset();
}
} // namespace
} // namespace wave_editor_test
