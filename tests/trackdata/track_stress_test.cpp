/*
 * Runs random appends, inserts and removals on a time-tagged track and on a vector of elements,
 * and compares both after each step. The expected count of each edit is worked out from the model
 * before the model follows the track. New elements are filled after the edit but before the
 * notification that settles the size, so values are written to slots not yet counted. The fixed
 * seed makes a failure repeatable.
 */
#include "trackdata/core/vost_track.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// Element model: each element is a row of three floats and a time tag.
struct Element
{
    float values[3];
    double tag;
};

void expectSame(const VostTrackSt* t, const std::vector<Element>& model)
{
    ASSERT_EQ(t->size, static_cast<int>(model.size()));
    for (int i = 0; i < t->size; ++i)
    {
        const Element& e = model[static_cast<size_t>(i)];
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(vostTrack_getMatrixElement(t, i, 0, c), e.values[c]) << i;
        ASSERT_EQ(t->timeTags[i], e.tag) << i;
    }
}

TEST(TrackStress, RandomEditsMatchAVectorModel)
{
    std::mt19937 random(1234);
    // Two of the three edits add elements, so the track tends to run full and meet its limit of
    // 300.
    VostTrackSt* t = vostTrack_createEmpty(300, 1, 3, 0, 1, 0);
    std::vector<Element> model;
    float next = 1.0f;
    // Writes the same new values to track and model; the model must already have been enlarged to
    // hold at + n elements.
    auto fill = [&](int at, int n)
    {
        for (int i = at; i < at + n; ++i)
        {
            Element e{{next, next + 0.5f, -next}, static_cast<double>(next)};
            next += 1.0f;
            for (int c = 0; c < 3; ++c)
                vostTrack_setMatrixElement(t, i, 0, c, e.values[c]);
            t->timeTags[i] = e.tag;
            model[static_cast<size_t>(i)] = e;
        }
    };
    for (int step = 0; step < 4000; ++step)
    {
        const int size = static_cast<int>(model.size());
        const int n = std::uniform_int_distribution<int>(0, 12)(random);
        switch (std::uniform_int_distribution<int>(0, 2)(random))
        {
        case 0:
        {
            const int added = vostTrack_append(t, n);
            ASSERT_EQ(added, std::min(n, t->maxSize - size));
            model.resize(static_cast<size_t>(size + added));
            fill(size, added);
            break;
        }
        case 1:
        {
            const int at = std::uniform_int_distribution<int>(-2, size + 2)(random);
            const int added = vostTrack_insert(t, at, n, 0.0);
            // An index outside the elements appends: with size 5, the indices -2, 5 and 7 lead to
            // position 5, and 3 stays 3.
            const int position = at >= 0 && at < size ? at : size;
            ASSERT_EQ(added, std::min(n, t->maxSize - size));
            model.insert(model.begin() + position, static_cast<size_t>(added), Element{});
            fill(position, added);
            break;
        }
        default:
        {
            const int at = std::uniform_int_distribution<int>(0, size)(random);
            const int removed = vostTrack_remove(t, at, n, 0.0);
            // With size 10, index 8 and n = 12, two are removed; at index 10 none are.
            const int expected = std::max(0, std::min(n, size - at));
            ASSERT_EQ(removed, expected);
            model.erase(model.begin() + at, model.begin() + at + removed);
            break;
        }
        }
        // Brings size up to what was written, which expectSame relies on.
        vostTrack_changed(t);
        expectSame(t, model);
    }
    vostTrack_delete(t);
}
} // namespace
