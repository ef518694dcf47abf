/*
 * Checks the helpers that call through the function slots of a _dralGuiInterfaceScore record: the
 * scoped lock DralRecordLock and the queries dralRecordIsVector and dralRecordSize. A test builds
 * a record with chosen slots filled, hands over a FakeLockBook as the object or an Answers as the
 * handle, and then reads the book's counters or the returned values. The slots cast their void
 * pointers straight back to those two types, so each argument must point to the matching one.
 */
#include "editors/framework/core/DralRecordCalls.h"
#include "testing/editors/FakeLockBook.h"

#include <gtest/gtest.h>

namespace
{
// The data object is a FakeLockBook; the handle carries the answer of is_vector and get_size.
struct Answers
{
    int vector = 1;
    int size = 0;
};

FakeLockBook& book(void* object)
{
    return *static_cast<FakeLockBook*>(object);
}

_dralGuiInterfaceScore scoreRecord(bool lockSlots, bool countSlots)
{
    // Value initialisation leaves the slots null, so a slot not filled below counts as missing.
    _dralGuiInterfaceScore r{};
    if (lockSlots)
    {
        r.lock_data = [](void* o, void*, int exclusive) { book(o).lock(exclusive); };
        r.unlock_data = [](void* o, void*) { book(o).unlock(); };
    }
    if (countSlots)
    {
        r.is_vector = [](void*, void* h) { return static_cast<Answers*>(h)->vector; };
        r.get_size = [](void*, void* h) { return static_cast<Answers*>(h)->size; };
    }
    return r;
}
} // namespace

TEST(RecordCalls, LockReleasesTheObjectItLocked)
{
    _dralGuiInterfaceScore record = scoreRecord(true, false);
    FakeLockBook first, second;
    {
        // Without a fourth argument the lock is shared, which the zero exclusiveLocks of this
        // object shows at the end.
        const DralRecordLock shared(&record, &first, nullptr);
        EXPECT_EQ(first.lockDepth, 1);
        {
            const DralRecordLock exclusive(&record, &second, nullptr, 1);
            EXPECT_EQ(second.lockDepth, 1);
            EXPECT_EQ(second.exclusiveLocks, 1);
        }
        EXPECT_EQ(second.lockDepth, 0);
        EXPECT_EQ(first.lockDepth, 1);
    }
    for (const FakeLockBook* b : {&first, &second})
    {
        EXPECT_EQ(b->lockCount, 1);
        EXPECT_EQ(b->lockDepth, 0);
        EXPECT_EQ(b->badUnlocks, 0);
    }
    EXPECT_EQ(first.exclusiveLocks, 0);
}

TEST(RecordCalls, MissingRecordOrSlotsLockNothing)
{
    _dralGuiInterfaceScore bare = scoreRecord(false, false);
    FakeLockBook object;
    {
        const DralRecordLock none(nullptr, &object, nullptr);
        const DralRecordLock noSlots(&bare, &object, nullptr);
    }
    EXPECT_EQ(object.lockCount, 0);
    EXPECT_EQ(object.badUnlocks, 0);
}

TEST(RecordCalls, AddressingAndSizeReadSafelyWhateverTheRecordOffers)
{
    struct Case
    {
        const char* name;
        bool record, slots;
        Answers answers;
        bool vector;
        int size;
    };
    // The first two cases hold {0, 5}, a list of 5, yet expect a vector of size 0: without slots
    // the answers must not be read and the defaults apply.
    const Case cases[] = {
        {"no record", false, false, {0, 5}, true, 0},
        {"no slots", true, false, {0, 5}, true, 0},
        {"list of 5", true, true, {0, 5}, false, 5},
        {"vector of 7", true, true, {1, 7}, true, 7},
        {"any non-zero is a vector", true, true, {-2, 7}, true, 7},
        {"negative size reads empty", true, true, {1, -3}, true, 0},
    };
    for (const Case& c : cases)
    {
        _dralGuiInterfaceScore record = scoreRecord(false, c.slots);
        Answers answers = c.answers;
        const _dralGuiInterfaceScore* r = c.record ? &record : nullptr;
        EXPECT_EQ(dralRecordIsVector(r, nullptr, &answers), c.vector) << c.name;
        EXPECT_EQ(dralRecordSize(r, nullptr, &answers), c.size) << c.name;
    }
}
