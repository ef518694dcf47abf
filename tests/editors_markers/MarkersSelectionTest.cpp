/*
 * Checks how a markers view selects, deselects, hit-tests and finds its visible range, both with
 * markers addressed by index and with markers addressed as events. A test fills the shared data,
 * builds a view with make, drives it directly or through the mode-neutral helpers, and reads back
 * the selection and the notifications the listener recorded. Where notifications are counted, the
 * log is cleared after make so that the tested step alone is seen. The range searches and the
 * index hit test are also compared with slow linear walks over random markers, which define the
 * expected result even for ties and markers reaching backwards.
 */
#include "tests/editors_markers/MarkersFixture.h"

#include <algorithm>
#include <functional>
#include <random>

namespace
{
class MarkersSelection : public MarkersFixture
{
public:
    // Six markers; the extents of 1 .. 5 meet [10, 15] (5 through its negative offset).
    void sixMarkers(Mode mode)
    {
        // The same data object serves both modes in turn, so the markers of the previous round
        // have to go before six new ones are added.
        data.clear();
        data.vector = mode == Mode::index;
        data.add(0.0);
        // Runs from 5 to 11: it starts before an interval beginning at 10 and still meets it.
        data.add(5.0, 6.0);
        data.add(10.0);
        data.add(12.0);
        data.add(14.0);
        data.add(30.0, 0.0, -16.0);
    }

    // Position means the place in the data in both modes; list mode turns it into a handle first,
    // so one table of positions can serve both.
    void select(MarkersEditor& e, Mode mode, int position)
    {
        if (mode == Mode::index)
            e.markerIndexSelect(position);
        else
            e.markersSelect(data.handleAt(position));
    }

    void deselect(MarkersEditor& e, Mode mode, int position)
    {
        if (mode == Mode::index)
            e.markerIndexDeselect(position);
        else
            e.markersDeselect(data.handleAt(position));
    }

    // A notification as the recording listener writes it.
    static juce::String note(Mode mode, juce::Array<int> list)
    {
        // Selecting 3 and then 1 gives "selectionByIndexChanged 2 3 1" by index and
        // "selectionByEventChanged 2 2" as events.
        juce::String s =
            mode == Mode::index ? "selectionByIndexChanged " : "selectionByEventChanged ";
        s << list.size();
        // Events are checked by number alone: the count is written twice and the entries do not
        // appear, so a wrong event in a notification must be caught through getSelection.
        if (mode == Mode::list)
            return s + " " + juce::String(list.size());
        for (int i : list)
            s << " " << i;
        return s;
    }

    // Keeps the order of the log, so comparing with an expected list checks the sequence of
    // notifications as well as their number.
    juce::StringArray notes() const
    {
        juce::StringArray n;
        for (const auto& line : listener.log)
            if (line.startsWith("selectionBy"))
                n.add(line);
        return n;
    }
};

// The visible-range searches and the index hit test as plain walks over all markers.
struct LinearReference
{
    // Must hold the markers in the order of the data, by ascending time, since each walk stops at
    // its first match.
    std::vector<MarkerValues> m;

    // Gives the marker before the first one at or after x0. Times 4, 8, 8, 20 with x0 = 8 stop at
    // index 1 and give 0, so among equal times the earliest counts. The last marker is not tested;
    // if the others all lie before x0 the result is 0, as it is with fewer than two markers.
    int first(double x0) const
    {
        const int n = static_cast<int>(m.size());
        for (int i = 0; i + 2 <= n; ++i)
            if (m[static_cast<size_t>(i)].time >= x0)
                return i > 0 ? i - 1 : 0;
        return 0;
    }
    // Gives one past the first marker starting after x1, or the last marker if none is found; no
    // markers give -1. Starts need not ascend, as a negative offset can pull a later marker in
    // front of an earlier one, so the first match decides even when a later marker starts inside
    // the view.
    int last(double x1) const
    {
        const int n = static_cast<int>(m.size());
        for (int i = 0; i + 2 <= n; ++i)
            if (m[static_cast<size_t>(i)].start() > x1)
                return i + 1;
        return n - 1;
    }
    // Differs from the time at first(x0) when no tested marker reaches x0: the index falls back to
    // 0, but the time is that of the last marker but one. With 0, 10, 20, 100 and x0 = 40 that is
    // index 0 and time 20. Fewer than two markers give x0 itself.
    double firstTime(double x0) const
    {
        const int n = static_cast<int>(m.size());
        if (n < 2)
            return x0;
        for (int i = 0; i + 2 <= n; ++i)
            if (m[static_cast<size_t>(i)].time >= x0)
                return m[static_cast<size_t>(i > 0 ? i - 1 : 0)].time;
        return m[static_cast<size_t>(n - 2)].time;
    }
    int indexAt(double x0, double x1, double tp, double tol) const
    {
        const int n = static_cast<int>(m.size());
        if (n == 0)
            return -1;
        const int lo = first(x0), hi = last(x1);
        int c = -1;
        // Walks back from the right to the nearest marker strictly before the press. Index 0 ends
        // the walk whatever its time.
        for (int i = hi; i >= lo; --i)
            if (i == 0 || m[static_cast<size_t>(i)].time < tp)
            {
                c = i;
                break;
            }
        // Reached only with lo above 0, because a walk down to index 0 has already set c; c is
        // therefore a valid index below.
        if (c < 0)
            c = lo - 1;
        const MarkerValues& cv = m[static_cast<size_t>(c)];
        MarkerValues fv;
        // At the right end of the visible range the next marker is not read. The time from
        // firstTime takes its place, with a duration and offset of -1, and the tests below run on
        // these values.
        if (c == hi)
        {
            fv.time = firstTime(x0);
            fv.duration = fv.offset = -1.0;
        }
        else
        {
            fv = m[static_cast<size_t>(c + 1)];
        }
        // Both bounds are strict here and inclusive for the following marker. With a tolerance of
        // 3, a marker at 50 is missed from 53 when it lies before the press, but found from 47
        // when it lies after it.
        if (cv.time < tp + tol && cv.time + std::max(cv.duration, cv.offset) > tp - tol)
            return c;
        if (c + 1 >= n)
            return -1;
        if (fv.time <= tp + tol && fv.time + fv.duration >= tp - tol)
            return c + 1;
        // A press between the start and the time of a marker reaching backwards hits it without
        // any tolerance.
        if (fv.offset < 0.0 && fv.time > tp && tp > fv.time + fv.offset)
            return c + 1;
        return -1;
    }
};
} // namespace

TEST_F(MarkersSelection, SelectionOperationsInBothModes)
{
    struct Case
    {
        const char* name;
        std::function<void(MarkersSelection&, MarkersEditor&, Mode)> act;
        juce::Array<int> selection;
        std::vector<juce::Array<int>> notified; // one list per notification
    };
    // Each case starts from a new view with nothing selected. Notified lists are in the order of
    // selection, so 3 followed by 1 is announced as {3, 1}, while the selection column is
    // ascending.
    const Case cases[] = {
        {"select twice notifies once",
         [](MarkersSelection& t, MarkersEditor& e, Mode m)
         {
             t.select(e, m, 3);
             t.select(e, m, 3);
         },
         {3},
         {{3}}},
        {"deselect notifies the rest, an unselected one nothing",
         [](MarkersSelection& t, MarkersEditor& e, Mode m)
         {
             t.select(e, m, 3);
             t.select(e, m, 1);
             t.deselect(e, m, 3);
             t.deselect(e, m, 3);
         },
         {1},
         {{3}, {3, 1}, {1}}},
        {"deselect all notifies (0, [])",
         [](MarkersSelection& t, MarkersEditor& e, Mode m)
         {
             t.select(e, m, 2);
             e.editorDeselectAll();
         },
         {},
         {{2}, {}}},
        {"a list from outside: no notification",
         [](MarkersSelection&, MarkersEditor& e, Mode) {
             // The repeated 4 counts once, and 9 is dropped because the indexes end at 5.
             e.setSelection({4, 1, 4, 9}, false);
         },
         {1, 4},
         {}},
        {"ranges",
         [](MarkersSelection&, MarkersEditor& e, Mode) {
             // Pairs are first and last, both included; the 7 has no partner and is ignored.
             e.setSelection({2, 4, 7}, true);
         },
         {2, 3, 4},
         {}},
        {"ranges clamped, reversed pair empty",
         [](MarkersSelection&, MarkersEditor& e, Mode) {
             // The pairs become 0 .. 0, nothing, and 4 .. 5. The last one ends at the largest int,
             // so a loop that did not clamp first would run far past the six markers.
             e.setSelection({-5, 0, 5, 2, 4, 2147483647}, true);
         },
         {0, 4, 5},
         {}},
        {"an empty interval only moves the paste cursor",
         [](MarkersSelection&, MarkersEditor& e, Mode) { e.setSelectionBounds(10.0, 0.0); },
         {},
         {}},
        {"an interval adds the markers whose extent meets it",
         [](MarkersSelection&, MarkersEditor& e, Mode) { e.setSelectionBounds(10.0, 5.0); },
         {1, 2, 3, 4, 5},
         {}},
    };
    for (const Mode mode : {Mode::index, Mode::list})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(modeName(mode)) + ": " + c.name);
            sixMarkers(mode);
            auto& e = make();
            listener.log.clear();
            c.act(*this, e, mode);
            auto selection = e.getSelection();
            // Index mode may return the order of selection, so it is sorted here; list mode has to
            // deliver ascending positions itself.
            if (mode == Mode::index)
                selection.sort();
            EXPECT_EQ(selection, c.selection);
            juce::StringArray expected;
            for (const auto& list : c.notified)
                expected.add(note(mode, list));
            EXPECT_EQ(notes(), expected);
            expectCleanRecordUse(data);
        }
}

TEST_F(MarkersSelection, BoundsAndPasteCursor)
{
    sixMarkers(Mode::index);
    auto& e = make();
    e.setSelectionBounds(10.0, 0.0);
    // The paste cursor is an interval of width 0, told from no bounds at all by its x alone. A
    // cursor at 0 would make this check and the one after hiding it look the same.
    EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>(10.0, 0.0, 0.0, 0.0));
    e.hidePasteCursor();
    EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>());
    e.setSelectionBounds(10.0, 5.0);
    // The bounds are the interval asked for, although the markers it selects reach from 5 to 30.
    EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>(10.0, 0.0, 5.0, 0.0));
    e.editorDeselectAll();
    EXPECT_EQ(e.getSelectionStart(), 0.0);
    EXPECT_EQ(e.getSelectionEnd(), 0.0);
    // Select all adds over the whole extent (0 .. 30).
    e.editorSelectAll();
    EXPECT_EQ(e.getSelection().size(), 6);
    expectCleanRecordUse(data);
}

TEST_F(MarkersSelection, IntervalFollowsTheSelection)
{
    for (const Mode mode : {Mode::index, Mode::list})
    {
        SCOPED_TRACE(modeName(mode));
        sixMarkers(mode);
        auto& e = make();
        // One marker: an empty interval at its start (30 - 16) by index; as an event, the
        // interval runs on to the marker's time.
        select(e, mode, 5);
        EXPECT_EQ(e.getSelectionStart(), 14.0);
        EXPECT_EQ(e.getSelectionEnd(), mode == Mode::index ? 14.0 : 30.0);
        // Without this, marker 5 would stay selected and stretch the next interval to its end.
        e.editorDeselectAll();
        // From the start of the first to the end of the last: 5 + 6.
        select(e, mode, 0);
        select(e, mode, 1);
        EXPECT_EQ(e.getSelectionStart(), 0.0);
        EXPECT_EQ(e.getSelectionEnd(), 11.0);
        expectCleanRecordUse(data);
    }
}

TEST_F(MarkersSelection, TableSelectionIsTakenWithoutEcho)
{
    sixMarkers(Mode::index);
    auto& e = make();
    listener.log.clear();
    // The first argument is the number of entries in the list. The selection comes back ascending,
    // and nothing is announced, as an answer would send the sender its own selection again.
    e.selectionByIndexChanged(2, {5, 2});
    EXPECT_EQ(e.getSelection(), juce::Array<int>({2, 5}));
    EXPECT_TRUE(notes().isEmpty());
}

TEST_F(MarkersSelection, HitTestsFindAMarkerNearThePress)
{
    struct Case
    {
        int pixel;
        int index; // index mode: 3 pixels around the press pixel less one
        int event; // list mode: 2 pixels; -1 for none
    };
    // Pixel 48 tests 47, and 47 + 3 just reaches the marker at 50; pixel 54 tests 53, and 53 - 3 =
    // 50 no longer counts. That leaves 48 .. 53 by index and the narrower 50 .. 52 as events.
    const Case cases[] = {{0, -1, -1}, {47, -1, -1}, {48, 1, -1}, {49, 1, -1},  {50, 1, 1},
                          {51, 1, 1},  {52, 1, 1},   {53, 1, -1}, {54, -1, -1}, {91, 2, 2}};
    for (const Mode mode : {Mode::index, Mode::list})
    {
        data.clear();
        data.vector = mode == Mode::index;
        for (double t : {10.0, 50.0, 90.0})
            data.add(t);
        auto& e = make();
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(modeName(mode)) + " pixel " + juce::String(c.pixel));
            if (mode == Mode::index)
                EXPECT_EQ(e.markersGetIndexAt(&data, c.pixel), c.index);
            else
                EXPECT_EQ(e.markersGetEventAt(&data, c.pixel),
                          c.event < 0 ? nullptr : data.handleAt(c.event));
            // The yes-or-no test has to agree with the search of the same mode at every pixel,
            // including its different tolerance.
            EXPECT_EQ(e.isOnMarker(&data, c.pixel, 0),
                      mode == Mode::index ? c.index >= 0 : c.event >= 0);
        }
        expectCleanRecordUse(data);
    }
    // A vertical container tests y.
    container.vertical = true;
    data.vector = true;
    auto& v = make(nullptr, 50, 100);
    // The markers at 10, 50 and 90 are still there. The first point has its y on a marker; the
    // second has only its x on one and must miss.
    EXPECT_TRUE(v.isOnMarker(&data, 0, 50));
    EXPECT_FALSE(v.isOnMarker(&data, 50, 30));
}

TEST_F(MarkersSelection, VisibleRangeAroundTheView)
{
    data.add(0.0);
    data.add(100.0);
    setDomain(40.0, 60.0);
    auto& e = make();
    double time = -1.0;
    EXPECT_EQ(e.getFirstVisibleIndex(&data, &time), 0);
    EXPECT_EQ(e.getLastVisibleIndex(&data), 1);
    // Every marker but the last before the view: the walk starts at 0.
    data.add(10.0);
    // Added after make, so the searches have to take in markers that were not there when the view
    // was built. The times are now 0, 10, 20, 100.
    data.add(20.0);
    EXPECT_EQ(e.getFirstVisibleIndex(&data, &time), 0);
    EXPECT_EQ(time, 20.0);
    EXPECT_EQ(e.markersGetIndexByTime(&data, 20.0), 2);
    EXPECT_EQ(e.markersGetIndexByTime(&data, 21.0), -1);
    expectCleanRecordUse(data);
}

TEST_F(MarkersSelection, BisectionGivesTheLinearWalksResults)
{
    // A fixed seed repeats the same markers on each run, so a failing round can be found again by
    // its number.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> count(0, 40), grid(0, 60), chance(0, 3);
    std::uniform_real_distribution<double> length(0.0, 30.0);
    int compared = 0;
    for (int round = 0; round < 300; ++round)
    {
        data.clear();
        LinearReference ref;
        const int n = count(random);
        for (int i = 0; i < n; ++i)
        {
            // Whole times on a coarse grid give ties; some offsets reach back.
            const double t = grid(random) * 2.0;
            const double offset = chance(random) == 0 ? -length(random) : 0.0;
            data.add(t, chance(random) == 0 ? length(random) : 0.0, offset);
        }
        // Copied back from the data instead of kept while adding, because the times are drawn in
        // no order and the reference needs the order the view sees.
        for (int i = 0; i < data.size(); ++i)
        {
            MarkerValues v;
            v.time = data.at(i)->time;
            v.duration = data.at(i)->values[0];
            v.offset = data.at(i)->values[1];
            ref.m.push_back(v);
        }
        // The view starts between -10 and 110 and is 1 to 61 long, against times of 0 .. 120, so
        // it can begin before the first marker or after the last.
        const double from = grid(random) * 2.0 - 10.0;
        setDomain(from, from + 1.0 + grid(random));
        auto& e = make();
        // Taken from the view's own conversion, so both sides compare the very same doubles and
        // exact equality can be asked for.
        const double x0 = e.editorGetInvX(0.0), x1 = e.editorGetInvX(100.0);
        double time = 0.0;
        ASSERT_EQ(e.getFirstVisibleIndex(&data, &time), ref.first(x0)) << round;
        ASSERT_EQ(time, ref.firstTime(x0)) << round;
        ASSERT_EQ(e.getLastVisibleIndex(&data), ref.last(x1)) << round;
        const double tol = e.editorGetInvX(3.0) - e.editorGetInvX(0.0);
        for (int pixel = -3; pixel <= 103; pixel += 2)
        {
            // Above 0 the hit test uses the pixel before the press: 1 gives 0, while -1 stays -1.
            const double tp = e.editorGetInvX(pixel > 0 ? pixel - 1 : pixel);
            ASSERT_EQ(e.markersGetIndexAt(&data, pixel), ref.indexAt(x0, x1, tp, tol))
                << round << " pixel " << pixel;
            ++compared;
        }
    }
    // Guards against a run that compares nothing: 54 pixels in each of 300 rounds make 16200
    // comparisons.
    EXPECT_GT(compared, 1000);
    expectCleanRecordUse(data);
}
