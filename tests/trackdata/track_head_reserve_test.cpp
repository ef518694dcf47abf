// Tracks growing at the front (inserts at index 0, as the box's history):
// whatever way the track makes room, contents and notifications are those of
// a plain insert.
#include "trackdata/core/vost_track.h"

#include "test_values.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace track_head_reserve_test
{
namespace
{
constexpr int cols = 4;
// The smallest capacity a track with vectors gets: ShapesFromArguments asks for 10 and receives
// 128. A lower number here would break the expectations computed from capacity - size.
constexpr int capacity = 128;

struct Element
{
    // Row by row: index v is row v / cols, column v % cols, so index 6 is row 1, column 2.
    float values[2 * cols];
    int rows;
    double tag;
    // Null or a pointer from vostSymId. The comparison is by address, so equal text at another
    // address would not match.
    const char* label;
};

struct Change
{
    int flags, start, count;
    bool operator==(const Change& o) const
    {
        return flags == o.flags && start == o.start && count == o.count;
    }
};

struct Recorder
{
    std::vector<Change> changes;
    // The changed range is read from the track during the call, because the arguments bring only
    // the flags. The object is the pointer given at registration, so the recorder has to outlive
    // the track's notifications.
    static void callback(void* object, VostTrackSt* track, int, int, int flags)
    {
        static_cast<Recorder*>(object)->changes.push_back(
            {flags, track->changeStart, track->changeCount});
    }
};

// A time-tagged label track of up to 2 x 4 values per element, variable rows.
VostTrackSt* makeTrack()
{
    return vostTrack_createEmpty(capacity, 2, cols, VostNonNumLabel, 1, 1);
}

// Makes an element that can be told from its neighbours by its serial. Serial 5 gives values 50 to
// 57, 2 rows, tag -5 and label e5; serial 8 gives values 80 to 87, 2 rows, tag -8 and no label.
Element makeElement(int serial)
{
    Element e{};
    for (int v = 0; v < 2 * cols; ++v)
        e.values[v] = static_cast<float>(serial * 10 + v);
    e.rows = serial % 3;
    e.tag = -static_cast<double>(serial);
    e.label = serial % 4 == 0 ? nullptr : vostSymId(("e" + std::to_string(serial)).c_str());
    return e;
}

// Writes tags and row counts straight into the vectors, so the track must have been created with
// both, as makeTrack does. Only values and the label go through functions.
void store(VostTrackSt* t, int i, const Element& e)
{
    for (int v = 0; v < 2 * cols; ++v)
        vostTrack_setMatrixElement(t, i, v / cols, v % cols, e.values[v]);
    t->mxVarRows[i] = e.rows;
    t->timeTags[i] = e.tag;
    vostTrack_setLabel(t, i, e.label);
}

// Compares the eight values whatever the row count says, so an element with 0 rows must keep its
// values too. A failed ASSERT leaves this helper only; the calling test runs on.
void expectSame(const VostTrackSt* t, const std::deque<Element>& model)
{
    ASSERT_EQ(t->size, static_cast<int>(model.size()));
    for (int i = 0; i < t->size; ++i)
    {
        const Element& e = model[static_cast<std::size_t>(i)];
        for (int v = 0; v < 2 * cols; ++v)
            ASSERT_EQ(vostTrack_getMatrixElement(t, i, v / cols, v % cols), e.values[v])
                << i << "," << v;
        ASSERT_EQ(t->mxVarRows[i], e.rows) << i;
        ASSERT_EQ(t->timeTags[i], e.tag) << i;
        ASSERT_EQ(vostTrack_getNonNumericSymbol(t, i), e.label) << i;
    }
}
} // namespace

// Runs 640 rounds on a full track, serials 128 to 767, and compares the whole content with the
// deque after each one.
TEST(TrackHeadReserve, FullHistoryTakesNewElementsAtTheFront)
{
    VostTrackSt* t = makeTrack();
    // Listeners hear a track that sits in a cell.
    t->bufferIndex = 0;
    t->trackIndex = 0;
    Recorder recorder;
    vostTrack_addListener(t, &recorder, Recorder::callback);
    std::deque<Element> model;
    vostTrack_append(t, capacity);
    for (int i = 0; i < capacity; ++i)
    {
        model.push_back(makeElement(i));
        store(t, i, model.back());
    }
    // Settles the size without calling the recorder, so its list is still empty when the rounds
    // begin.
    vostTrack_changedSilently(t);
    // Several times around the reserve, so that the block moves more than once.
    for (int serial = capacity; serial < 6 * capacity; ++serial)
    {
        SCOPED_TRACE(serial);
        // The box's way: the oldest goes silently, the newest comes in at 0.
        ASSERT_EQ(vostTrack_remove(t, t->writtenSize - 1, 1, 0.0), 1);
        // Clears the record of the removal. Otherwise the notification at the end of the round
        // would carry the removed flag beside the inserted one.
        vostTrack_changedSilently(t);
        model.pop_back();
        // The removal left 127 of 128 elements, which is why one fits; a full track would insert
        // none.
        ASSERT_EQ(vostTrack_insert(t, 0, 1, 0.0), 1);
        // The new element is blank, tagged 0, unlabelled.
        for (int v = 0; v < 2 * cols; ++v)
            ASSERT_EQ(vostTrack_getMatrixElement(t, 0, v / cols, v % cols), 0.0f);
        ASSERT_EQ(t->mxVarRows[0], 0);
        ASSERT_EQ(t->timeTags[0], 0.0);
        ASSERT_EQ(vostTrack_getNonNumericSymbol(t, 0), nullptr);
        model.push_front(makeElement(serial));
        store(t, 0, model.front());
        vostTrack_changed(t);
        expectSame(t, model);
        // One call per round, from the insert: 1 after serial 128, 640 after serial 767.
        ASSERT_EQ(recorder.changes.size(), static_cast<std::size_t>(serial - capacity + 1));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // argument.
        ASSERT_TRUE(recorder.changes.back() == (Change{VostTrackElementsInserted, 0, 1}));
    }
    // The content checks would also pass with a plain insert, so this is what proves that the
    // reserve was in use.
    EXPECT_GT(t->headReserve, 0) << "the front inserts went through the reserve";
    vostTrack_delete(t);
}

TEST(TrackHeadReserve, FrontInsertsOfAnySizeMatchAPlainInsert)
{
    // Inserts at 0 of 1 to 40 elements (more than the reserve of 32), with and
    // without a time offset, mixed with removals anywhere and appends.
    std::mt19937 random(99);
    VostTrackSt* t = makeTrack();
    std::deque<Element> model;
    int serial = 0;
    for (int step = 0; step < 3000; ++step)
    {
        SCOPED_TRACE(step);
        const int size = static_cast<int>(model.size());
        const int n = std::uniform_int_distribution<int>(1, 40)(random);
        // 0 and 1 insert at the front, 2 appends, 3 removes. On an empty track only an append does
        // something; the other kinds just repeat the comparison.
        const int kind = std::uniform_int_distribution<int>(0, 3)(random);
        if (kind <= 1 && size > 0)
        {
            const double offset = kind == 1 ? 0.5 : 0.0;
            const int added = vostTrack_insert(t, 0, n, offset);
            // With 120 elements present and n = 40, only 8 go in.
            ASSERT_EQ(added, std::min(n, capacity - size));
            ASSERT_EQ(t->changeStart, 0);
            ASSERT_EQ(t->changeCount, added);
            if (added > 0) // a full track inserts nothing and moves nothing
                for (Element& e : model)
                    e.tag += offset;
            // Goes backwards because each push lands in front of the previous one. For three new
            // elements, slots 2, 1 and 0 are filled in that order, and model.front() is the
            // partner of slot i each time.
            for (int i = added - 1; i >= 0; --i)
            {
                model.push_front(makeElement(serial++));
                store(t, i, model.front());
            }
        }
        else if (kind == 2)
        {
            // The track's size does not grow until the record is settled, so the new slots are
            // counted from the model's size.
            const int added = vostTrack_append(t, n);
            for (int i = size; i < size + added; ++i)
            {
                model.push_back(makeElement(serial++));
                store(t, i, model.back());
            }
        }
        else if (size > 0)
        {
            const int at = std::uniform_int_distribution<int>(0, size - 1)(random);
            // The count is cut to what lies behind the index: 10 elements, index 7 and n = 40
            // remove 3.
            const int removed = vostTrack_remove(t, at, std::min(n, size - at), 0.0);
            model.erase(model.begin() + at, model.begin() + at + removed);
        }
        vostTrack_changedSilently(t);
        expectSame(t, model);
    }
    vostTrack_delete(t);
}

TEST(TrackHeadReserve, TrackWithAReserveClonesCopiesAndFreesLikeAnyOther)
{
    // Created without row counts, so that they can be added once the front inserts have been made.
    VostTrackSt* t = vostTrack_createEmpty(capacity, 1, cols, VostNonNumLabel, 1, 0);
    vostTrack_append(t, 10);
    for (int k = 0; k < 50; ++k)
        vostTrack_insert(t, 0, 1, 0.0);
    // 10 appended and 50 inserted make 60 elements, numbered 0 to 59. The 40 later inserts push
    // the last of them to index 99, still holding 59.
    for (int i = 0; i < t->size; ++i)
    {
        vostTrack_setMatrixElement(t, i, 0, 0, static_cast<float>(i));
        t->timeTags[i] = i;
    }
    vostTrack_changedSilently(t);
    // Row counts made after the reserve cover it too.
    _vostTrack_allocMatrixVarRows(t);
    ASSERT_NE(t->mxVarRows, nullptr);
    for (int k = 0; k < 40; ++k)
        vostTrack_insert(t, 0, 1, 0.0);
    vostTrack_changedSilently(t);
    ASSERT_EQ(t->size, 100);
    EXPECT_EQ(t->mxVarRows[0], 0);
    // Row counts made later start at the track's fixed number of rows, here 1, while an element
    // inserted afterwards starts at 0.
    EXPECT_EQ(t->mxVarRows[99], 1);
    EXPECT_EQ(vostTrack_getMatrixElement(t, 99, 0, 0), 59.0f);

    VostTrackSt* clone = vostTrack_clone(t);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->size, 100);
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ(vostTrack_getMatrixElement(clone, i, 0, 0),
                  vostTrack_getMatrixElement(t, i, 0, 0));
        ASSERT_EQ(clone->timeTags[i], t->timeTags[i]);
    }
    // A conversion rather than a plain copy: four times the capacity, two rows instead of one, no
    // labels, and row counts.
    VostTrackSt* bigger = vostTrack_cloneModified(t, 4 * capacity, 2, cols, 0, 1, 1);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(vostTrack_getMatrixElement(bigger, 99, 0, 0), 59.0f);
    vostTrack_setSize(t, 3);
    vostTrack_clear(t);
    vostTrack_changedSilently(t);
    vostTrack_delete(bigger);
    vostTrack_delete(clone);
    vostTrack_delete(t);
}

// The failure object lives in the inner block only, so creation, append and labels work normally
// and just the insert runs short of memory. Its result must be the same for each of the four
// settings.
TEST(TrackHeadReserve, NoMemoryForTheReserveStillInserts)
{
    for (long failAfter = 0; failAfter < 4; ++failAfter)
    {
        SCOPED_TRACE(failAfter);
        VostTrackSt* t = makeTrack();
        vostTrack_append(t, 3);
        store(t, 0, makeElement(1));
        store(t, 1, makeElement(2));
        store(t, 2, makeElement(3));
        vostTrack_changedSilently(t);
        {
            AllocationFailure failure(failAfter);
            ASSERT_EQ(vostTrack_insert(t, 0, 2, 0.0), 2);
        }
        vostTrack_changedSilently(t);
        // A zeroed Element equals a blank inserted one: values 0, no rows, tag 0, no label.
        std::deque<Element> model = {Element{}, Element{}, makeElement(1), makeElement(2),
                                     makeElement(3)};
        expectSame(t, model);
        vostTrack_delete(t);
    }
}

// The view covers floats 4 to 11 of outer, two rows of four. Removing its second row and inserting
// at the front leaves a blank row followed by 4 to 7, while float 12 behind the view stays 12.
TEST(TrackHeadReserve, BorrowedVectorsAreNeverReallocated)
{
    // A view over two elements of another track's matrix, as an editor of one
    // element's rows makes it.
    VostTrackSt* outer = vostTrack_createEmpty(capacity, 1, cols, 0, 0, 0);
    vostTrack_append(outer, 4);
    for (int v = 0; v < 4 * cols; ++v)
        outer->mxData[v] = static_cast<float>(v);
    vostTrack_changedSilently(outer);
    VostTrackSt* view = vostTrack_create();
    view->mxRows = 1;
    view->mxCols = cols;
    view->mxData = outer->mxData + cols;
    // Capacity equals size, so there is no spare element: the insert has room only because of the
    // removal before it.
    view->maxSize = view->size = view->writtenSize = 2;

    ASSERT_EQ(vostTrack_remove(view, 1, 1, 0.0), 1);
    ASSERT_EQ(vostTrack_insert(view, 0, 1, 0.0), 1);
    EXPECT_EQ(view->mxData, outer->mxData + cols) << "still the borrowed storage";
    EXPECT_EQ(outer->mxData[cols], 0.0f) << "the new row is blank";
    EXPECT_EQ(outer->mxData[2 * cols], static_cast<float>(cols)) << "the old row moved down";
    EXPECT_EQ(outer->mxData[3 * cols], static_cast<float>(3 * cols)) << "outside the view";

    // The storage belongs to outer, so the pointer is taken out of the view before the view is
    // deleted.
    view->mxData = nullptr;
    vostTrack_delete(view);
    vostTrack_delete(outer);
}

} // namespace track_head_reserve_test
