/*
 * Checks a score editor in two ways: by asking it for numbers such as view bounds, pixel positions
 * and configuration text, and by painting it to an image and probing single pixels. A test sets up
 * the shared fake container and fake notes, calls make() for an editor bound to them, then queries
 * or paints it. Each make() destroys the editor before it, so references to the old one end there,
 * while the container settings and notes carry over into the next pass of a loop. Loops therefore
 * clear or restore the notes themselves. The expected pixels rest on the default 500 by 420 size
 * and the 0 to 1000 domain.
 */
#include "editors/markers/DralEditorData.h"
#include "editors/markers/ScoreArtwork.h"
#include "tests/editors_markers/EditorTestHelpers.h"
#include "tests/editors_markers/ScoreFixture.h"

#include <cmath>

namespace
{
class ScoreModel : public ScoreFixture
{
};

// White background, black staves and notes, views not superposed (opaque backgrounds).
class ScorePaint : public ScoreFixture
{
protected:
    void SetUp() override
    {
        // The base setup comes first because it gives the container its listener and the 0 to 1000
        // domain from which the expected pixel columns are worked out.
        ScoreFixture::SetUp();
        container.layout = DralTypes::layout_juxtaposed;
    }

    // 'w' white, 'l' light (stave colour at alpha 0.2 over white), 'd' dark, '?' other.
    static char tone(juce::Colour c)
    {
        // Red alone is enough for the greys these tests probe. Black at alpha 0.2 over white gives
        // 255 x 0.8 = 204, inside the 'l' band. A saturated colour without red, such as pure blue,
        // would also read as 'd'.
        const int v = c.getRed();
        if (v >= 250)
            return 'w';
        if (v >= 190 && v <= 215)
            return 'l';
        if (v <= 40)
            return 'd';
        // The gaps between the bands are deliberate in effect: a half-blended pixel matches none
        // of the expected letters and fails the comparison instead of passing as its nearest
        // neighbour.
        return '?';
    }
};

// Adds one note per semitone, 10 time units apart and 5 long, so 60 to 64 ends at time 45, or x 22
// at the default scale. It appends to what is there, and from > to adds nothing, which the range
// test uses for an empty score.
void addNotes(FakeScoreData& data, int from, int to)
{
    for (int p = from; p <= to; ++p)
        data.add(10.0 * (p - from), p, 5.0);
}
} // namespace

TEST_F(ScoreModel, DomainLengthFromTheRecord)
{
    // Zero and negative durations become a length of 1, but 0.25 is kept, so the rule replaces
    // non-positive values and is not a lower limit of 1.
    const struct
    {
        double duration;
        double length;
    } cases[] = {{0.0, 1.0}, {-5.0, 1.0}, {4000.0, 4000.0}, {0.25, 0.25}};
    for (const auto& c : cases)
    {
        // The duration has to be in place before make(), since the editor reads it during
        // construction.
        data.duration = c.duration;
        auto& e = make();
        EXPECT_EQ(e.getDomainLength(), c.length) << c.duration;
        EXPECT_EQ(e.getDomainStart(), 0.0);
    }
    // A later change that lengthens the score widens the domain and tells the container.
    data.duration = 4000.0;
    // A new editor is needed so that the change starts from a known length of 4000. The log is
    // then cleared so that the container message can only come from objectChanged().
    auto& e = make();
    container.clearLog();
    data.duration = 4500.7;
    e.objectChanged(DralTypes::change_other);
    // On this path the fraction is dropped, 4500.7 giving 4500, whereas the 0.25 above was kept at
    // construction.
    EXPECT_EQ(e.getDomainLength(), 4500.0);
    EXPECT_TRUE(container.has("updateContainer 0 0"))
        << container.log.joinIntoString("|").toStdString();
    expectCleanRecordUse(data);
}

TEST_F(ScoreModel, ConstructionState)
{
    auto& e = make();
    EXPECT_EQ(e.getViewMin(), 0.0);
    EXPECT_EQ(e.getViewMax(), 127.0);
    EXPECT_EQ(e.getViewRange(), 127.0);
    EXPECT_EQ(e.getShape(), "pianoroll");
    EXPECT_EQ(e.getInterfaceName(), "score");
    EXPECT_EQ(e.getViewName(), "score");
    EXPECT_EQ(e.getOpacityValue(), 0.5f);
    EXPECT_EQ(e.getDragAxis(), -1);
    EXPECT_TRUE(e.isOpaque());
    EXPECT_EQ(e.getLightStaveColour(), e.getStaveColor().withAlpha(0.2f));
    // The notation typeface comes from the stored bytes and draws its glyphs.
    EXPECT_EQ(e.getNotationFont().getHeight(), 45.0f);
    // Checking the name as well as the height tells the embedded typeface from a fallback font
    // that the system might supply.
    EXPECT_EQ(e.getNotationFont().getTypefacePtr()->getName(), "Morvane Notation");
    EXPECT_GT(e.getNotationFont().getStringWidthFloat("&?b#q"), 0.0f);
    // The light colour has to follow the stave colour when that changes, not keep the value worked
    // out at construction.
    e.setStaveColor(juce::Colours::red);
    EXPECT_EQ(e.getLightStaveColour(), juce::Colours::red.withAlpha(0.2f));
}

TEST_F(ScoreModel, PitchRangeFittedToTheNotes)
{
    // The piano roll widens to whole octaves: 40 to 65 becomes 36 to 71, and 12 to 23 already fits
    // exactly. The staves widen to the staff groups needed, so 60 to 64 reaches up to 78. With no
    // notes the bounds come out inverted, min above max; on the piano roll 120 and 11 are what 127
    // and 0 round to as lowest and highest pitch.
    const struct
    {
        const char* shape;
        int from, to; // notes; from > to: none
        double min, max;
    } cases[] = {
        {"staves", 40, 65, 34.0, 78.0},    {"pianoroll", 40, 65, 36.0, 71.0},
        {"staves", 1, 0, 111.0, 9.0},      {"pianoroll", 1, 0, 120.0, 11.0},
        {"staves", 60, 64, 58.0, 78.0},    {"staves", 5, 120, 0.0, 127.0},
        {"pianoroll", 12, 23, 12.0, 23.0}, {"staves", 12, 18, 10.0, 18.0},
    };
    for (const auto& c : cases)
    {
        // addNotes() only appends, so without this the notes of earlier rows would widen the range
        // of later ones.
        data.notes.clear();
        addNotes(data, c.from, c.to);
        for (ScoreMode mode : {ScoreMode::index, ScoreMode::list})
        {
            auto& e = make(mode);
            e.setShape(c.shape);
            // Turning automatic bounds on fits the view at once, with no paint or change message
            // in between. Turning them off below goes back to the full 0 to 127.
            e.setViewAutoBounds(DralTypes::autobounds_minmax);
            EXPECT_TRUE(e.doBoundsFollowContent());
            EXPECT_EQ(e.getViewMin(), c.min) << c.shape << " " << c.from << " " << modeName(mode);
            EXPECT_EQ(e.getViewMax(), c.max) << c.shape << " " << c.from << " " << modeName(mode);
            e.setViewAutoBounds(DralTypes::autobounds_off);
            EXPECT_FALSE(e.doBoundsFollowContent());
            EXPECT_EQ(e.getViewMin(), 0.0);
            EXPECT_EQ(e.getViewMax(), 127.0);
        }
    }
    expectCleanRecordUse(data);
}

TEST_F(ScoreModel, ShapeChangesOnceAndRefitsTheRange)
{
    addNotes(data, 40, 65);
    auto& e = make();
    e.setViewBoundsToContent();
    EXPECT_EQ(e.getViewMax(), 71.0);
    container.clearLog();
    // The view was fitted for the piano roll, 36 to 71. Changing the shape must fit it again by
    // the rules of the staves, 34 to 78, and ask for a single refresh.
    EXPECT_TRUE(e.setShape("staves"));
    EXPECT_EQ(container.refreshCount, 1);
    EXPECT_EQ(e.getShape(), "staves");
    EXPECT_EQ(e.getViewMin(), 34.0);
    EXPECT_EQ(e.getViewMax(), 78.0);
    // The current shape, an unknown name and an empty name are all refused: the call returns
    // false, the shape stays, and the refresh count checked below does not move.
    EXPECT_FALSE(e.setShape("staves"));
    EXPECT_FALSE(e.setShape("solid"));
    EXPECT_FALSE(e.setShape(""));
    EXPECT_EQ(e.getShape(), "staves");
    EXPECT_EQ(container.refreshCount, 1);
    EXPECT_TRUE(e.setShape("pianoroll"));
    EXPECT_EQ(e.getViewMax(), 71.0);
    expectCleanRecordUse(data);
}

TEST_F(ScoreModel, ConfigurationText)
{
    auto& e = make();
    EXPECT_EQ(e.getConfigAsString(), "interface score, " + e.getBasicConfigAsString());
    // The shape is written only when it differs from the default piano roll, so text without a
    // shape entry stands for "pianoroll".
    EXPECT_FALSE(e.getConfigAsString().contains("shape"));
    e.setShape("staves");
    EXPECT_EQ(e.getConfigAsString(),
              "interface score, " + e.getBasicConfigAsString() + ", shape staves");
}

TEST_F(ScoreModel, PitchToPixelAndBack)
{
    // y = 308 - K(p) - A on the staves, middle C at 168 - A; (int)((vm - p) x 3) + 18 on
    // the piano roll; mirrored along x (width 500) when the container is vertical.
    const struct
    {
        bool staves;
        bool vertical;
        double viewMax;
        double pitch;
        int pixel;
        // This differs from the pitch where several pitches share a line or space. 61 is drawn as
        // a sharp at the place of 60 and reads back as 60, while 63 is drawn as a flat at the
        // place of 64 and reads back as 64.
        double back; // inverse pitch of that pixel
    } cases[] = {
        {true, false, 127.0, 60.0, 168, 60.0},   {true, false, 127.0, 61.0, 168, 60.0},
        {true, false, 127.0, 62.0, 164, 62.0},   {true, false, 127.0, 63.0, 160, 64.0},
        {true, false, 127.0, 64.0, 160, 64.0},   {true, false, 127.0, 72.0, 140, 72.0},
        {true, false, 127.0, 48.0, 196, 48.0},   {true, false, 78.0, 60.0, 56, 60.0},
        {true, false, 78.0, 78.0, 16, 77.0},     {true, false, 78.0, 77.0, 16, 77.0},
        {true, true, 127.0, 60.0, 332, 60.0},    {true, true, 127.0, 65.0, 344, 65.0},
        {true, true, 78.0, 60.0, 444, 60.0},     {false, false, 127.0, 60.0, 219, 60.0},
        {false, false, 127.0, 127.0, 18, 127.0}, {false, false, 71.0, 36.0, 123, 36.0},
        {false, false, 127.0, 0.0, 399, 0.0},    {false, true, 127.0, 60.0, 281, 60.0},
        {false, true, 71.0, 36.0, 377, 36.0},    {false, true, 127.0, 127.0, 482, 127.0},
    };
    // Two rows traced: pitch 60 on the piano roll with view maximum 127 gives (127 - 60) x 3 + 18
    // = 219, and 500 - 219 = 281 when vertical. On the staves with view maximum 78, A is 112, so
    // middle C moves from 168 to 56.
    for (const auto& c : cases)
    {
        container.vertical = c.vertical;
        auto& e = make();
        e.setShape(c.staves ? "staves" : "pianoroll");
        // The lower bound of 34 goes with the fitted maximum of 78. Neither formula above uses the
        // lower bound, so the expected pixels depend on the maximum alone.
        e.setViewBounds(c.staves && c.viewMax < 127.0 ? 34.0 : 0.0, c.viewMax);
        const std::string what = std::string(c.staves ? "staves" : "pianoroll") +
                                 (c.vertical ? " vertical " : " horizontal ") +
                                 std::to_string(c.pitch) + " vm " + std::to_string(c.viewMax);
        // The axes swap with the orientation: pitch runs along y in a horizontal container and
        // along x in a vertical one. The inverse calls below swap in the same way.
        const int pixel = c.vertical ? e.editorGetX(c.pitch) : e.editorGetY(c.pitch);
        EXPECT_EQ(pixel, c.pixel) << what;
        // The inverse starts from the expected pixel, not the computed one, so an error in the
        // forward mapping cannot hide one in the inverse.
        const float q = static_cast<float>(c.pixel);
        EXPECT_EQ(c.vertical ? e.editorGetInvX(q) : e.getInvY(q), c.back) << what;
    }
}

TEST_F(ScoreModel, TimeToPixelAndBack)
{
    // The scale is extent x zoom / range. Time 250 gives 250 x 500 / 1000 = 125, a domain start of
    // 100 gives 150 x 0.5 = 75, and the vertical case uses the height, 250 x 420 / 1000 = 105.
    // Time 3 lies at 1.5 and is expected at 2, so the result is rounded, not cut off.
    const struct
    {
        bool vertical;
        double zoom;
        double domainMin;
        double time;
        int pixel;
    } cases[] = {
        {false, 1.0, 0.0, 250.0, 125},  {false, 2.0, 0.0, 250.0, 250},
        {false, 1.0, 100.0, 250.0, 75}, {true, 1.0, 0.0, 250.0, 105},
        {true, 1.0, 0.0, 1000.0, 420},  {false, 1.0, 0.0, 3.0, 2},
    };
    for (const auto& c : cases)
    {
        container.vertical = c.vertical;
        container.zoom = c.zoom;
        container.domainMin = c.domainMin;
        auto& e = make();
        const int pixel = c.vertical ? e.editorGetY(c.time) : e.editorGetX(c.time);
        EXPECT_EQ(pixel, c.pixel) << c.time << " zoom " << c.zoom;
        const float q = static_cast<float>(pixel);
        const double back = c.vertical ? e.getInvY(q) : e.editorGetInvX(q);
        // A pixel covers 1000 / 500 = 2 time units across and 1000 / 420, about 2.4, down, divided
        // by the zoom. The round trip may be off by no more than that.
        EXPECT_NEAR(back, c.time, 1.0 / c.zoom * (c.vertical ? 2.4 : 2.0)) << c.time;
    }
}

TEST_F(ScoreModel, ZeroScaleMapsToTheDomainStart)
{
    // No range, no zoom or no extent: every time at pixel 0, every pixel at the domain start.
    const struct
    {
        double rangeMax;
        double zoom;
        int width;
    } cases[] = {{0.0, 1.0, 500}, {1000.0, 0.0, 500}, {1000.0, 1.0, 0}};
    for (const auto& c : cases)
    {
        container.rangeMax = c.rangeMax;
        container.zoom = c.zoom;
        // A start other than zero makes the result telling: an inverse that merely returned 0 when
        // the scale is zero would fail.
        container.domainMin = 40.0;
        auto& e = make(ScoreMode::index, c.width);
        EXPECT_EQ(e.editorGetX(700.0), 0) << c.rangeMax;
        EXPECT_EQ(e.editorGetInvX(250.0f), 40.0) << c.rangeMax << " " << c.zoom;
        EXPECT_TRUE(std::isfinite(e.editorGetInvX(0.0f)));
    }
}

TEST_F(ScorePaint, StavesFittedToMiddleCAndTheFirstTrebleStaff)
{
    addNotes(data, 60, 64);
    auto& e = make();
    e.setShape("staves");
    e.setViewBoundsToContent();
    ASSERT_EQ(e.getViewMax(), 78.0);
    // Column 450 is clear of the notes, which end near x 22, so what it shows comes from the
    // staves alone.
    const juce::Image image = paintOf(e);
    // A = 292 - K(78) = 112: treble staff (a = 20) at y 48 .. 16, middle C at 56.
    std::string column;
    for (int y = 0; y < 120; ++y)
        column += tone(image.getPixelAt(450, y));
    std::string expected(120, 'w');
    for (int y : {16, 24, 32, 40, 48})
        expected[static_cast<size_t>(y)] = 'd';
    // Middle C has a line of its own in the light colour, one line spacing of 8 pixels below the
    // bottom line of the treble staff at 48.
    expected[56] = 'l';
    EXPECT_EQ(column, expected);
    for (int y = 120; y < 420; ++y)
        ASSERT_EQ(tone(image.getPixelAt(450, y)), 'w') << y;
}

TEST_F(ScorePaint, StavesWithDefaultBoundsDrawEveryRow)
{
    auto& e = make();
    e.setShape("staves");
    // Worked for a = 5: rows 280 and 272 are light and fill the gap between the top line of staff
    // 0 at 320 - 32 = 288 and the bottom line of staff 7 at 320 - 56 = 264.
    const juce::Image image = paintOf(e);
    // A = 0: bass staves a = 0, 7, 14 and treble a = 20, 27, 34 (bottom line 320 - 8a).
    for (int a : {0, 7, 14, 20, 27})
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(tone(image.getPixelAt(450, 320 - 8 * a - 8 * k)), 'd') << a << " " << k;
    // Grey staves a = 5, 12, 25, 32: from 8 below the bottom line up (their outer lines are
    // those of the black staves beside them), and middle C.
    for (int a : {5, 12, 25, 32})
        for (int k = 1; k < 3; ++k)
            EXPECT_EQ(tone(image.getPixelAt(450, 328 - 8 * a - 8 * k)), 'l') << a << " " << k;
    EXPECT_EQ(tone(image.getPixelAt(450, 168)), 'l');
    EXPECT_EQ(tone(image.getPixelAt(450, 172)), 'w');
}

TEST_F(ScorePaint, VerticalStavesRunAlongTheTimeAxis)
{
    container.vertical = true;
    auto& e = make();
    e.setShape("staves");
    const juce::Image image = paintOf(e);
    // Columns x = w + 8a - 320 + 8k (w = 500) down the whole height; middle C at w - 168.
    for (int y : {0, 200, 419})
    {
        for (int a : {14, 20})
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(tone(image.getPixelAt(500 + 8 * a - 320 + 8 * k, y)), 'd')
                    << a << " " << y;
        EXPECT_EQ(tone(image.getPixelAt(332, y)), 'l') << y;
        EXPECT_EQ(tone(image.getPixelAt(336, y)), 'w') << y;
    }
}

TEST_F(ScorePaint, PianorollGrid)
{
    auto& e = make();
    const juce::Image image = paintOf(e);
    // Light lines at 3, 6, ... 126; stave-colour lines at every C from 12 to 120, just
    // below pitch 0 and just above pitch 127.
    for (int p = 0; p <= 127; ++p)
    {
        const int y = e.editorGetY(p);
        char expected = 'w';
        // The test for C must come before the test for multiples of 3, since each multiple of 12
        // is also one of 3. Pitch 0 meets neither condition and stays white; its line lies one
        // pixel lower and is checked after the loop.
        if (p % 12 == 0 && p >= 12 && p <= 120)
            expected = 'd';
        else if (p % 3 == 0 && p >= 3)
            expected = 'l';
        EXPECT_EQ(tone(image.getPixelAt(450, y)), expected) << p;
    }
    EXPECT_EQ(tone(image.getPixelAt(450, e.editorGetY(0) + 1)), 'd');
    EXPECT_EQ(tone(image.getPixelAt(450, e.editorGetY(127) - 3)), 'd');
    EXPECT_EQ(tone(image.getPixelAt(450, e.editorGetY(127) - 2)), 'w');
}

TEST_F(ScorePaint, NotesAndAccidentals)
{
    // One note at time 200 (x 100) lasting 100 (to x 150) on the staves with default bounds.
    const struct
    {
        double pitch;
        int sign; // -1 flat, 1 sharp, 0 none
        // The natural pitch whose line or space the note takes. A sharp sits on the note below, 61
        // on 60, and a flat on the note above, 70 on 71.
        double placedAs;
    } cases[] = {{60.0, 0, 60.0}, {61.0, 1, 60.0}, {63.0, -1, 64.0}, {70.0, -1, 71.0},
                 {71.0, 0, 71.0}, {66.0, 1, 65.0}, {68.0, 1, 67.0}};
    for (const auto& c : cases)
    {
        data.notes.clear();
        data.add(200.0, c.pitch, 100.0);
        auto& e = make();
        e.setShape("staves");
        EXPECT_EQ(ScoreEditor::accidentalOf(c.pitch), c.sign) << c.pitch;
        const int y = e.editorGetY(c.pitch);
        EXPECT_EQ(y, e.editorGetY(c.placedAs)) << c.pitch;
        const juce::Image image = paintOf(e);
        // x 125 is the middle of the note, and the three rows checked here are its whole
        // thickness, centred on y.
        EXPECT_EQ(tone(image.getPixelAt(125, y)), 'd') << c.pitch;
        EXPECT_EQ(tone(image.getPixelAt(125, y - 1)), 'd') << c.pitch;
        EXPECT_EQ(tone(image.getPixelAt(125, y + 1)), 'd') << c.pitch;
        // The sign lies in the 8 columns before the note: a flat from 9 above its line to 3
        // below, a sharp from 6 above to 6 below. Staff-line rows are left out.
        int ink = 0;
        int lowInk = 0;
        for (int r = y - 12; r <= y + 9; ++r)
        {
            // Column 450 holds no note, so any tint there belongs to a staff line, and the row is
            // skipped to keep that line from counting as ink of the sign.
            if (tone(image.getPixelAt(450, r)) != 'w')
                continue;
            // The scan starts at 88, four columns left of where a sign may begin, so that a sign
            // drawn too wide or too far left is caught.
            for (int x = 88; x < 100; ++x)
                if (tone(image.getPixelAt(x, r)) != 'w')
                {
                    ++ink;
                    EXPECT_TRUE(x >= 92 && r >= y - (c.sign < 0 ? 9 : 6) &&
                                r <= y + (c.sign < 0 ? 3 : 6))
                        << c.pitch << " at " << x << "," << r;
                    // Only a sharp reaches more than 3 rows below the note's line, so this count
                    // tells it from a flat.
                    lowInk += r > y + 3 ? 1 : 0;
                }
        }
        if (c.sign == 0)
        {
            EXPECT_EQ(ink, 0) << c.pitch;
        }
        else
        {
            EXPECT_GT(ink, 6) << c.pitch;
        }
        if (c.sign > 0)
        {
            EXPECT_GT(lowInk, 0) << c.pitch;
        }
    }
    expectCleanRecordUse(data);
}

TEST_F(ScorePaint, OneNoteDrawsAndAnEmptyScoreDrawsNone)
{
    for (ScoreMode mode : {ScoreMode::index, ScoreMode::list})
    {
        data.notes.clear();
        auto& empty = make(mode);
        // The blank picture must be taken before the next make(), which destroys this editor. It
        // is the reference for finding the pixels that the note alone changes.
        const juce::Image blank = paintOf(empty);
        data.add(200.0, 61.0, 100.0);
        auto& e = make(mode);
        const juce::Image image = paintOf(e);
        const int y = e.editorGetY(61.0);
        int changed = 0;
        for (int yy = 0; yy < 420; ++yy)
            for (int x = 0; x < 500; ++x)
                if (image.getPixelAt(x, yy) != blank.getPixelAt(x, yy))
                {
                    ++changed;
                    EXPECT_TRUE(x >= 100 && x < 150 && yy >= y - 1 && yy <= y + 1)
                        << modeName(mode) << " " << x << "," << yy;
                }
        // The note covers 50 columns, x 100 to 149, by 3 rows, which makes 150 pixels. The count
        // catches gaps, and the bounds check above catches stray ink; the piano roll draws no
        // accidental for pitch 61.
        EXPECT_EQ(changed, 150) << modeName(mode);
    }
    expectCleanRecordUse(data);
}

TEST_F(ScorePaint, SelectedNotesInTheContrastColour)
{
    data.add(200.0, 60.0, 100.0);
    data.add(600.0, 62.0, 100.0);
    for (ScoreMode mode : {ScoreMode::index, ScoreMode::list})
    {
        auto& e = make(mode);
        e.setForegroundColor(juce::Colours::blue);
        // Position 1 is the note at time 600, drawn from x 300 to 350. Probing 325 and 125
        // therefore compares a selected note with an unselected one, in both modes.
        e.setSelection({1}, false);
        const juce::Image image = paintOf(e);
        EXPECT_EQ(image.getPixelAt(125, e.editorGetY(60.0)), juce::Colours::blue) << modeName(mode);
        EXPECT_EQ(image.getPixelAt(325, e.editorGetY(62.0)), e.getContrastColour())
            << modeName(mode);
    }
}

TEST(ScoreArtwork, EmbeddedPicturesAreTheGeneratorsAtTheirSizes)
{
    const struct
    {
        const unsigned char* data;
        int size;
        const char* file;
    } embedded[] = {
        {DralEditorData::violin_v_png, DralEditorData::violin_v_pngSize, "violin_v.png"},
        {DralEditorData::bass_v_png, DralEditorData::bass_v_pngSize, "bass_v.png"},
        {DralEditorData::violin_h_png, DralEditorData::violin_h_pngSize, "violin_h.png"},
        {DralEditorData::bass_h_png, DralEditorData::bass_h_pngSize, "bass_h.png"},
        {DralEditorData::bemol_v_png, DralEditorData::bemol_v_pngSize, "bemol_v.png"},
        {DralEditorData::diesis_v_png, DralEditorData::diesis_v_pngSize, "diesis_v.png"},
        {DralEditorData::bemol_h_png, DralEditorData::bemol_h_pngSize, "bemol_h.png"},
        {DralEditorData::diesis_h_png, DralEditorData::diesis_h_pngSize, "diesis_h.png"},
    };
    const struct
    {
        const char* file;
        int w, h;
    } sizes[] = {{"violin_v.png", 21, 56}, {"bass_v.png", 19, 27}, {"violin_h.png", 56, 21},
                 {"bass_h.png", 27, 19},   {"bemol_v.png", 8, 13}, {"diesis_v.png", 8, 13},
                 {"bemol_h.png", 13, 8},   {"diesis_h.png", 13, 8}};
    // The loop below indexes three lists by the same k, so their order has to agree. The size is
    // asserted first to keep the index in range, and the file names are compared for each entry.
    ASSERT_EQ(ScoreArtwork::pictures().size(), 8u);
    for (size_t k = 0; k < 8; ++k)
    {
        const juce::Image image =
            juce::ImageCache::getFromMemory(embedded[k].data, embedded[k].size);
        ASSERT_TRUE(image.isValid()) << embedded[k].file;
        EXPECT_EQ(image.getWidth(), sizes[k].w) << embedded[k].file;
        EXPECT_EQ(image.getHeight(), sizes[k].h) << embedded[k].file;
        EXPECT_TRUE(image.hasAlphaChannel()) << embedded[k].file;
        const auto& picture = ScoreArtwork::pictures()[k];
        ASSERT_STREQ(picture.file, embedded[k].file);
        // The stored file is what the generator draws today.
        const juce::Image drawn = ScoreArtwork::draw(picture);
        int inked = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const int a = image.getPixelAt(x, y).getAlpha();
                // Only alpha is compared, with a difference of 1 allowed for rounding in the
                // stored picture.
                EXPECT_NEAR(a, drawn.getPixelAt(x, y).getAlpha(), 1) << picture.file;
                inked += a > 128 ? 1 : 0;
            }
        EXPECT_GT(inked, 8) << picture.file;
    }
    // So is the typeface.
    auto face = ScoreArtwork::makeNotationTypeface();
    const juce::MemoryBlock bytes = ScoreArtwork::serialiseTypeface(*face);
    // The typeface is compared byte for byte. A change to the generator's glyphs or to the
    // serialised form fails here until the embedded data is renewed.
    EXPECT_EQ(bytes,
              juce::MemoryBlock(DralEditorData::notation_typeface_bin,
                                static_cast<size_t>(DralEditorData::notation_typeface_binSize)));
}

TEST_F(ScorePaint, KeyboardInTheRangeRuler)
{
    container.rangeRulerVisible = true;
    auto& e = make();
    e.setViewBounds(48.0, 71.0);
    e.createAndDrawRangeRulerBackground();
    const juce::Image& ruler = e.getRangeRulerImage();
    ASSERT_EQ(ruler.getWidth(), 35);
    ASSERT_EQ(ruler.getHeight(), 420);
    for (int p = 48; p <= 71; ++p)
    {
        // Remainders 1, 3, 6, 8 and 10 are C sharp, D sharp, F sharp, G sharp and A sharp, the
        // black keys of an octave.
        const bool black = p % 12 == 1 || p % 12 == 3 || p % 12 == 6 || p % 12 == 8 || p % 12 == 10;
        const int y = e.editorGetY(p);
        // Column 20 crosses the black keys, while column 30 lies beyond their ends and is white
        // for every pitch. Columns 10 and 34 are dark all the way along.
        EXPECT_EQ(tone(ruler.getPixelAt(20, y)), black ? 'd' : 'w') << p;
        EXPECT_EQ(tone(ruler.getPixelAt(30, y)), 'w') << p;
        EXPECT_EQ(tone(ruler.getPixelAt(34, y)), 'd') << p; // frame
        EXPECT_EQ(tone(ruler.getPixelAt(10, y)), 'd') << p;
    }
    // With a view maximum of 71, pitch 71 is at y 18 and pitch 48 at 23 x 3 + 18 = 87. The
    // keyboard's edge lines are thus at 15 and 88, and row 93 is already outside it.
    EXPECT_EQ(tone(ruler.getPixelAt(20, e.editorGetY(71) - 3)), 'd');
    EXPECT_EQ(tone(ruler.getPixelAt(20, e.editorGetY(48) + 1)), 'd');
    EXPECT_EQ(tone(ruler.getPixelAt(20, e.editorGetY(48) + 6)), 'w');
}

TEST_F(ScorePaint, ClefsAndBarsInTheRangeRuler)
{
    container.rangeRulerVisible = true;
    for (bool isVertical : {false, true})
    {
        container.vertical = isVertical;
        addNotes(data, 60, 64);
        auto& e = make();
        e.setShape("staves");
        e.setViewBoundsToContent(); // middle C and the first treble staff, A = 112
        e.createAndDrawRangeRulerBackground();
        const juce::Image& ruler = e.getRangeRulerImage();
        // Treble staff a = 20: lines 48 .. 16 (horizontal) or x 452 .. 484 (vertical);
        // bars at 7 (stave colour) and 34 (light) across them; the clef beside.
        auto at = [&](int along, int across)
        { return isVertical ? ruler.getPixelAt(across, along) : ruler.getPixelAt(along, across); };
        const int first = isVertical ? 452 : 48;
        const int up = isVertical ? 8 : -8;
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(tone(at(33, first + up * k)), 'd') << k;
        // The extra 3 pixels move the probe off the middle staff line into the space beside it, so
        // the tone read is that of the bar and not of the line.
        EXPECT_EQ(tone(at(7, first + up * 2 + (isVertical ? 3 : -3))), 'd') << isVertical;
        EXPECT_EQ(tone(at(34, first + up * 2 + (isVertical ? 3 : -3))), 'l') << isVertical;
        // The clef: ink between the bars, off the staff lines, from 10 (vertical: y 10) on.
        int ink = 0;
        for (int along = 8; along < 34; ++along)
            for (int across = std::min(first, first + 4 * up) - 12;
                 across <= std::max(first, first + 4 * up) + 12; ++across)
                if ((across - first) % 8 != 0 && tone(at(along, across)) != 'w')
                {
                    ++ink;
                    EXPECT_GE(along, isVertical ? 10 : 11) << isVertical;
                }
        EXPECT_GT(ink, 40) << isVertical;
        // Middle C (light) with its two bars of 16 pixels.
        // (Probed past the clef and on the side away from the staff.)
        const int c = isVertical ? 500 + 112 - 168 : 168 - 112;
        const int away = isVertical ? -1 : 1;
        EXPECT_EQ(tone(at(33, c)), 'l') << isVertical;
        // A bar of 16 pixels centred on middle C reaches about 8 to either side, so 7 away is
        // still inked and 10 away is not.
        EXPECT_EQ(tone(at(7, c + 7 * away)), 'd') << isVertical;
        EXPECT_EQ(tone(at(7, c + 10 * away)), 'w') << isVertical;
        // The second pass adds the same notes again, so they are cleared here to keep them from
        // doubling.
        data.notes.clear();
    }
}

TEST_F(ScorePaint, PicturesWhileDraggingAndSelecting)
{
    data.add(200.0, 61.0, 100.0); // x 100 .. 150, y 216
    for (ScoreMode mode : {ScoreMode::index, ScoreMode::list})
    {
        auto& e = make(mode);
        paintOf(e);
        e.startDragging(110, 216, 0, 0, false, false);
        ASSERT_TRUE(e.isMovingSelection());
        // Moving by 100 pixels is 200 time units at this scale. Only the outline moves during the
        // drag; the note's time goes from 200 to 400 when endMovingSelection() is called.
        e.dragSelection(110, 216, 100, 0, false, false);
        juce::Image image = paintOf(e);
        // The outline 5 pixels high moved 100 to the right; the note stays where it was.
        EXPECT_NE(tone(image.getPixelAt(225, 214)), 'w') << modeName(mode);
        EXPECT_NE(tone(image.getPixelAt(225, 218)), 'w') << modeName(mode);
        // The outline spans rows 214 to 218 and is hollow, so its middle row still shows the
        // background.
        EXPECT_EQ(tone(image.getPixelAt(225, 216)), 'w') << modeName(mode);
        EXPECT_EQ(tone(image.getPixelAt(125, 216)), 'd') << modeName(mode);
        e.endMovingSelection();
        EXPECT_EQ(data.at(0)->time, 400.0);

        // A rubber band in the contrast colour at 0.3.
        e.startDragging(300, 100, 0, 0, false, false);
        e.setSelectionRect(300, 100, 50, 40);
        image = paintOf(e);
        const juce::Colour band =
            juce::Colours::white.overlaidWith(e.getContrastColour().withMultipliedAlpha(0.3f));
        // Row 110 holds no grid line, so the band is blended over plain white there. The probe at
        // x 360 lies outside the band, which ends at 350.
        const juce::Colour got = image.getPixelAt(320, 110);
        EXPECT_NEAR(got.getRed(), band.getRed(), 2) << modeName(mode);
        EXPECT_NEAR(got.getGreen(), band.getGreen(), 2) << modeName(mode);
        EXPECT_EQ(tone(image.getPixelAt(360, 110)), 'w');
        e.endSelecting();
        // The note is shared by both modes and was really moved, so its time is put back for the
        // next pass.
        data.at(0)->time = 200.0;
    }
    expectCleanRecordUse(data);
}

TEST_F(ScorePaint, FarOffValuesDrawAndEditWithoutFault)
{
    const double nan = std::nan("");
    // Between them the notes put huge, negative and NaN values in time, pitch and duration, with
    // one ordinary note last. They are not reset between passes, so later combinations work on
    // values that earlier edits have already changed.
    data.add(0.0, 1e300, 100.0);
    data.add(10.0, -1e300, 1e300);
    data.add(20.0, nan, nan);
    data.add(1e300, 60.0, -1e300);
    data.add(30.0, 60.0, 100.0);
    for (bool isVertical : {false, true})
        for (const char* shape : {"staves", "pianoroll"})
            for (ScoreMode mode : {ScoreMode::index, ScoreMode::list})
            {
                container.vertical = isVertical;
                container.rangeRulerVisible = true;
                auto& e = make(mode);
                e.setShape(shape);
                e.setViewBounds(-1e12, 1e12);
                paintOf(e);
                e.setViewBoundsToContent();
                paintOf(e);
                e.editorSelectAll();
                e.startDragging(5, 5, 0, 0, false, false);
                e.dragSelection(5, 5, 3, 1, false, false);
                // Painting in the middle of the drag also runs the drawing of the moving picture
                // on these values.
                paintOf(e);
                e.endMovingSelection();
                e.keyPressed(key(juce::KeyPress::upKey, true));
                e.keyPressed(key(juce::KeyPress::rightKey, true, false, true));
                // 2e9 is close to the largest 32-bit integer. As pitch and time swap axes with the
                // orientation, these two calls cover both inverse mappings over the loop.
                EXPECT_TRUE(std::isfinite(e.editorGetInvX(2e9f)));
                EXPECT_TRUE(std::isfinite(e.getInvY(-2e9f)));
            }
    EXPECT_EQ(data.badAddresses, 0);
}
