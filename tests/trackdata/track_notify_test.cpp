/*
 * Checks how edits to a track are recorded and reported, and how its info entries, label lookup
 * and user-defined item types behave. Edits gather in the track's change flags and range until a
 * notification passes them to the listeners, settles the size and clears the record. The recorder
 * copies those fields during the call, since they differ afterwards. Tracks that are to notify
 * must first look as if they sat in a container. The registry of item types is shared by the whole
 * process, and the last test fills it up.
 */
#include "trackdata/core/vost_track.h"

#include "test_values.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// A snapshot of the track as a listener sees it. During the call, size can still be the old one
// while writtenSize already counts the new elements.
struct Call
{
    int flags, size, writtenSize, changeStart, changeCount;
};

struct Recorder
{
    std::vector<Call> calls;
    static void callback(void* object, VostTrackSt* track, int, int, int flags)
    {
        static_cast<Recorder*>(object)->calls.push_back(
            {flags, track->size, track->writtenSize, track->changeStart, track->changeCount});
    }
};

// A track that looks as if it sat in a container cell.
VostTrackSt* placedTrack()
{
    VostTrackSt* t = vostTrack_createEmpty(0, 1, 36, 0, 0, 0);
    // A new track has bufferIndex -1, and vostTrack_changed then calls no listener. Setting both
    // indices is enough to get calls.
    t->bufferIndex = 0;
    t->trackIndex = 0;
    return t;
}

TEST(TrackNotify, AppendThenChangedShowsTheAppendedRange)
{
    VostTrackSt* t = placedTrack();
    vostTrack_append(t, 4);
    // Settles the first four elements before the recorder is registered, so the one recorded call
    // belongs to the second append.
    vostTrack_changed(t);
    Recorder r;
    vostTrack_addListener(t, &r, Recorder::callback);
    vostTrack_append(t, 3);
    // Returns the size the listeners saw, 4. The three new elements are counted in size only after
    // the calls, which is how a listener can tell old elements from new.
    EXPECT_EQ(vostTrack_changed(t), 4);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].flags, VostTrackElementsAppended);
    EXPECT_EQ(r.calls[0].size, 4);
    EXPECT_EQ(r.calls[0].writtenSize, 7);
    EXPECT_EQ(r.calls[0].changeStart, 4);
    EXPECT_EQ(r.calls[0].changeCount, 3);
    EXPECT_EQ(t->size, 7);
    EXPECT_EQ(t->changeFlags, 0);
    vostTrack_delete(t);
}

TEST(TrackNotify, SilentSequenceGivesExactlyOneCall)
{
    VostTrackSt* t = placedTrack();
    Recorder r;
    vostTrack_addListener(t, &r, Recorder::callback);
    vostTrack_setSilent(t, 1);
    vostTrack_append(t, 2);
    // While the track is silent, this settles the size but keeps the flags for later.
    vostTrack_changed(t);
    EXPECT_TRUE(r.calls.empty());
    // Ending the silence delivers the kept change at once. Unlike a direct notification, it shows
    // size 2 and not 0, because the size was settled during the silence.
    vostTrack_setSilent(t, 0);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].flags, VostTrackElementsAppended);
    EXPECT_EQ(r.calls[0].size, 2);
    EXPECT_EQ(r.calls[0].writtenSize, 2);
    EXPECT_EQ(t->changeFlags, 0);
    // Nothing is pending any more, so ending the silence again makes no call.
    vostTrack_setSilent(t, 0);
    EXPECT_EQ(r.calls.size(), 1u);
    vostTrack_delete(t);
}

// Without a container vostTrack_changed still settles the size but neither calls listeners nor
// clears flags, so the append and the removal end up in one record. 2 + 5 - 1 elements leave 6;
// only the silent variant clears the flags.
TEST(TrackNotify, OutsideAContainerFlagsAccumulate)
{
    VostTrackSt* t = vostTrack_createEmpty(0, 1, 1, 0, 0, 0);
    Recorder r;
    vostTrack_addListener(t, &r, Recorder::callback);
    vostTrack_append(t, 2);
    vostTrack_changed(t);
    vostTrack_append(t, 5);
    vostTrack_remove(t, 0, 1, 0.0);
    vostTrack_changed(t);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(t->changeFlags, VostTrackElementsAppended | VostTrackElementsRemoved);
    EXPECT_EQ(t->size, 6);
    EXPECT_EQ(vostTrack_changedSilently(t), 6);
    EXPECT_EQ(t->changeFlags, 0);
    vostTrack_delete(t);
}

TEST(TrackNotify, ChangedElementsRanges)
{
    struct Case
    {
        int start, count, expectStart, expectCount;
    };
    // On 10 elements, a range running past the end is cut (8 and 10 give 8 and 2), a negative
    // start becomes 0 with its count kept, and a start beyond the end moves to the last element. A
    // start equal to the size stays 10 with count 0.
    for (const Case& c :
         {Case{8, 10, 8, 2}, Case{12, 10, 9, 1}, Case{-3, 2, 0, 2}, Case{10, 5, 10, 0}})
    {
        VostTrackSt* t = vostTrack_createEmpty(0, 1, 1, 0, 0, 0);
        vostTrack_append(t, 10);
        // Drops the appended flag, so that the flags can be compared for equality below.
        vostTrack_changedSilently(t);
        vostTrack_changedElements(t, c.start, c.count);
        EXPECT_EQ(t->changeStart, c.expectStart) << c.start;
        EXPECT_EQ(t->changeCount, c.expectCount) << c.start;
        EXPECT_EQ(t->changeFlags, VostTrackElementsChanged);
        vostTrack_delete(t);
    }
}

TEST(TrackNotify, RewriteTellsTheRemovalAndTheAppendAtOnce)
{
    // Elements past the old written size hold stale values (a clear keeps
    // them); a rewrite blanks those it takes and keeps the others in place
    // for the writer, unless the track has tags, row counts or items.
    struct Case
    {
        const char* what;
        // before is the size when the rewrite begins, n the size asked for, written the size it
        // gives, and count the expected changeCount.
        int timeTagged, before, n, flags, written, count;
    };
    constexpr int Removed = VostTrackElementsRemoved;
    constexpr int RemovedAppended = VostTrackElementsRemoved | VostTrackElementsAppended;
    // The range covers the newly written elements, except when nothing is written: then it covers
    // the 4 removed ones and only the removal is flagged. The removal is flagged even when the
    // track was empty before.
    const Case cases[] = {
        {"from empty", 0, 0, 3, RemovedAppended, 3, 3},
        {"same size", 0, 3, 3, RemovedAppended, 3, 3},
        {"shrinking", 0, 5, 2, RemovedAppended, 2, 2},
        {"growing", 0, 2, 5, RemovedAppended, 5, 5},
        {"to nothing", 0, 4, 0, Removed, 0, 4},
        {"past the capacity", 0, 2, 1000, RemovedAppended, 128, 128},
        {"time-tagged", 1, 3, 2, RemovedAppended, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VostTrackSt* t = vostTrack_createEmpty(128, 1, 2, 0, c.timeTagged, 0);
        t->bufferIndex = 0;
        t->trackIndex = 0;
        // Fills the whole capacity with known numbers, which the clear and the new size leave in
        // place. That way a value that was blanked can be told from one that was kept.
        vostTrack_append(t, t->maxSize);
        for (int i = 0; i < 2 * t->maxSize; ++i)
            t->mxData[i] = static_cast<float>(i + 1);
        vostTrack_clear(t);
        vostTrack_setSize(t, c.before);
        vostTrack_changedSilently(t);
        Recorder r;
        vostTrack_addListener(t, &r, Recorder::callback);
        EXPECT_EQ(vostTrack_rewrite(t, c.n), c.written);
        // The rewrite has already set size to 0, so listeners see an empty track with writtenSize
        // elements waiting.
        EXPECT_EQ(vostTrack_changed(t), 0);
        ASSERT_EQ(r.calls.size(), 1u);
        EXPECT_EQ(r.calls[0].flags, c.flags);
        EXPECT_EQ(r.calls[0].size, 0);
        EXPECT_EQ(r.calls[0].writtenSize, c.written);
        EXPECT_EQ(r.calls[0].changeStart, 0);
        EXPECT_EQ(r.calls[0].changeCount, c.count);
        EXPECT_EQ(t->size, c.written);
        for (int i = 0; i < 2 * c.written; ++i)
        {
            // In the growing case, before is 2 and there are two columns: floats 0 to 3 keep 1 to
            // 4, and floats 4 to 9 are blank. A time-tagged track keeps none.
            const bool kept = c.timeTagged == 0 && i < 2 * c.before;
            EXPECT_EQ(t->mxData[i], kept ? static_cast<float>(i + 1) : 0.0f) << i;
        }
        vostTrack_delete(t);
    }
}

// The listener registered last is called first. Listener 1 removes itself inside its call, and
// listener 2 must still be reached in the same round, hence 1, 2 and then 2 alone.
TEST(TrackListeners, OrderRemovalAndSelfRemoval)
{
    VostTrackSt* t = placedTrack();
    std::vector<int> order;
    struct Listener
    {
        std::vector<int>* order;
        int id;
        bool removeSelf;
    };
    Listener a{&order, 1, true}, b{&order, 2, false};
    // Captures nothing, so that it converts to a plain function pointer; its state comes in
    // through object.
    auto callback = [](void* object, VostTrackSt* track, int, int, int)
    {
        auto* l = static_cast<Listener*>(object);
        l->order->push_back(l->id);
        if (l->removeSelf)
            vostTrack_removeListener(track, l);
    };
    vostTrack_addListener(t, &b, callback);
    vostTrack_addListener(t, &a, callback);
    // Listeners are called although nothing was edited.
    vostTrack_changed(t);
    vostTrack_changed(t);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));

    Recorder r;
    vostTrack_addListener(t, &r, Recorder::callback);
    // Registers the same object a second time; the single removal below has to take out both
    // entries.
    vostTrack_addListener(t, &r, Recorder::callback);
    EXPECT_EQ(vostTrack_containsListener(t, &r), 1);
    vostTrack_removeListener(t, &r);
    EXPECT_EQ(vostTrack_containsListener(t, &r), 0);
    EXPECT_EQ(vostTrack_containsListener(t, &b), 1);
    vostTrack_delete(t);
}

// Each thread has its own track, so whatever the threads share lies inside the library. Every
// thread makes 4000 registrations and as many removals, eight at a time.
TEST(TrackListeners, ConcurrentRegistrationKeepsTheFreeListIntact)
{
    std::vector<std::thread> threads;
    for (int th = 0; th < 4; ++th)
        threads.emplace_back(
            []
            {
                VostTrackSt* t = vostTrack_createEmpty(0, 1, 1, 0, 0, 0);
                int objects[8];
                for (int round = 0; round < 500; ++round)
                {
                    for (int& o : objects)
                        ASSERT_NE(vostTrack_addListener(t, &o, nullptr), nullptr);
                    for (int& o : objects)
                        vostTrack_removeListener(t, &o);
                }
                EXPECT_EQ(t->listeners, nullptr);
                vostTrack_delete(t);
            });
    // A thread must be joined before its object is destroyed, or the program is terminated.
    for (auto& thread : threads)
        thread.join();
}

TEST(TrackInfo, SettersGettersAndConversions)
{
    VostTrackSt* t = vostTrack_createEmpty(0, 1, 1, 0, 0, 0);
    const char* key = vostSymId("gain");
    // Setting a null value for a key that does not exist returns 0, yet the change is flagged and
    // the key remembered.
    EXPECT_EQ(vostTrack_setInfo(t, key, nullptr), 0);
    EXPECT_EQ(t->changeFlags, VostTrackInfoChanged);
    EXPECT_EQ(vostTrack_getChangedInfo(t), key);

    struct Case
    {
        VostValSt value;
        int intResult, intValue;
        int floatResult;
        double floatValue;
    };
    // Conversion to int cuts toward zero (2.9 to 2, -2.9 to -2) and stops at INT_MAX for 1e20. A
    // symbol converts to neither number. The expected doubles go through float because that is how
    // the value is held.
    const Case cases[] = {
        {floatVal(2.9f), 1, 2, 1, static_cast<double>(2.9f)},
        {floatVal(-2.9f), 1, -2, 1, static_cast<double>(-2.9f)},
        {floatVal(1e20f), 1, INT_MAX, 1, static_cast<double>(1e20f)},
        {intVal(7), 1, 7, 1, 7.0},
        {symVal("loud"), 0, 0, 0, 0.0},
    };
    for (const Case& c : cases)
    {
        vostTrack_setInfo(t, key, &c.value);
        int i = 0;
        double d = 0;
        EXPECT_EQ(vostTrack_getInfoInt(t, key, &i), c.intResult);
        EXPECT_EQ(i, c.intValue);
        EXPECT_EQ(vostTrack_getInfoFloat(t, key, &d), c.floatResult);
        EXPECT_DOUBLE_EQ(d, c.floatValue);
    }
    const char* symbol = nullptr;
    // Relies on the loop having ended with the symbol case, which is still stored under key.
    EXPECT_EQ(vostTrack_getInfoSymbol(t, key, &symbol), 1);
    EXPECT_EQ(symbol, vostSymId("loud"));

    const VostValSt one = intVal(1);
    vostTrack_setInfo(t, vostSymId("gui"), &one);
    // The track has two entries here, so index 5 does not exist and nothing is set.
    EXPECT_EQ(vostTrack_setInfoAtIndex(t, 5, nullptr, &one), 0);
    EXPECT_EQ(vostTrack_setInfoAtIndex(t, 0, vostSymId("renamed"), &one), 1);
    const char* keyOut = nullptr;
    EXPECT_EQ(vostTrack_getInfoAtIndex(t, 0, &keyOut, nullptr), 1);
    EXPECT_EQ(keyOut, vostSymId("renamed"));
    // No key and no value together remove the entry, which leaves one.
    EXPECT_EQ(vostTrack_setInfoAtIndex(t, 1, nullptr, nullptr), 1);
    // A single set was reported by its key above; after edits to several entries without a
    // notification between them, no key is given.
    EXPECT_EQ(vostTrack_getChangedInfo(t), nullptr);
    EXPECT_EQ(t->info.count, 1);

    VostTrackSt* copy = vostTrack_createEmpty(0, 1, 1, 0, 0, 0);
    vostTrack_copyInfo(copy, t);
    EXPECT_EQ(copy->info.count, 1);
    vostTrack_clearInfo(copy);
    EXPECT_EQ(copy->info.count, 0);
    vostTrack_delete(copy);
    vostTrack_delete(t);
}

TEST(TrackLabels, TableStaysExactThroughEdits)
{
    VostTrackSt* t = vostTrack_createEmpty(0, 0, 0, VostNonNumLabel, 0, 0);
    vostTrack_append(t, 3);
    vostTrack_changedSilently(t);
    const char* a = vostSymId("a");
    const char* b = vostSymId("b");
    vostTrack_setLabel(t, 0, a);
    vostTrack_setLabel(t, 1, b);
    vostTrack_setLabel(t, 2, a);
    EXPECT_EQ(vostTrack_getIndexByLabel(t, b, nullptr), VostNotFound) << "table not enabled";
    EXPECT_EQ(vostTrack_enableLabelTable(t, 1), 1);
    int unique = -1;
    EXPECT_EQ(vostTrack_getIndexByLabel(t, b, &unique), 1);
    EXPECT_EQ(unique, 1);
    // Label a sits at 0 and 2, and either answer is right, so the test checks the item at the
    // returned index instead of a fixed number.
    const int index = vostTrack_getIndexByLabel(t, a, &unique);
    EXPECT_EQ(unique, 0);
    EXPECT_EQ(t->nonNumItems[index], a);

    // The table follows the shift: b moves to 0 and the remaining a to 1, which makes a unique.
    vostTrack_remove(t, 0, 1, 0.0);
    EXPECT_EQ(vostTrack_getIndexByLabel(t, b, &unique), 0);
    EXPECT_EQ(vostTrack_getIndexByLabel(t, a, &unique), 1);
    EXPECT_EQ(unique, 1);
    vostTrack_setLabel(t, 1, b);
    EXPECT_EQ(vostTrack_getIndexByLabel(t, a, nullptr), VostNotFound);
    // An index past the end still gives b, the label both elements now hold.
    EXPECT_EQ(vostTrack_getNonNumericSymbol(t, 99), b);
    vostTrack_clear(t);
    EXPECT_EQ(vostTrack_getIndexByLabel(t, b, nullptr), VostNotFound);
    EXPECT_EQ(vostTrack_getIndexByLabel(t, vostSymId(""), nullptr), VostNotFound);
    EXPECT_EQ(vostTrack_hasNonNumericSymbol(t), 1);
    vostTrack_delete(t);
}

// Hooks for an item type whose items are no pointers to anything: a small number is kept in the
// pointer itself, namely the length of the text it was made from.
struct UserItems
{
    static int messages;
    static void itemToText(void*, void* item, char* buffer, int size)
    {
        snprintf(buffer, static_cast<size_t>(size), "item%d",
                 static_cast<int>(reinterpret_cast<intptr_t>(item)));
    }
    static void itemFromText(void*, void** item, const char* text)
    {
        *item = reinterpret_cast<void*>(static_cast<intptr_t>(strlen(text)));
    }
    static void message(void*, void*, int n, void*) { messages += n; }
};
int UserItems::messages = 0;

// The registry is process-wide and only grows: the type is registered once,
// by whichever test needs it first, so that repeats and any order of tests
// see the same id.
int countedType()
{
    // Initialised on the first call only. The hooks start zeroed, so those not assigned are null.
    static const int id = []
    {
        VostNonNumUserTypeHooksSt hooks{};
        hooks.itemToText = UserItems::itemToText;
        hooks.itemFromText = UserItems::itemFromText;
        hooks.message = UserItems::message;
        return vostNonNumUserType_register("counted", &hooks, sizeof hooks);
    }();
    return id;
}

TEST(TrackUserTypes, RegistryAndHooks)
{
    EXPECT_EQ(vostNonNumUserType_getName(256), nullptr);
    EXPECT_EQ(vostNonNumUserType_getName(-1), nullptr);
    EXPECT_EQ(vostNonNumUserType_getName(1), vostSymId("label"));
    EXPECT_EQ(vostNonNumUserType_getId(vostSymId("none")), 0);
    const int id = countedType();
    // Registered types get numbers above 256; the built-in none and label are 0 and 1.
    ASSERT_GE(id, 257);
    EXPECT_EQ(vostNonNumUserType_getName(id), vostSymId("counted"));
    EXPECT_EQ(vostNonNumUserType_getId(vostSymId("counted")), id);
    EXPECT_EQ(vostNonNumUserType_getId(vostSymId("unknown type")), VostNotFound);

    // The counter is static and would otherwise keep what an earlier run added.
    UserItems::messages = 0;
    VostTrackSt* t = vostTrack_createEmpty(0, 0, 0, id, 0, 0);
    vostTrack_append(t, 2);
    vostTrack_changedSilently(t);
    EXPECT_EQ(vostTrack_hasNonNumericSymbol(t), 1);
    // The text goes through itemFromText, which stores its length 4; reading goes through
    // itemToText and gives item4.
    vostTrack_setNonNumericSymbol(t, 1, "four");
    EXPECT_EQ(vostTrack_getNonNumericSymbol(t, 1), vostSymId("item4"));
    vostTrack_sendNonNumericMessage(t, nullptr, nullptr, 3, nullptr);
    EXPECT_EQ(UserItems::messages, 3);
    vostTrack_delete(t);
}

// Fills the registry for the rest of the process. A result of 256 means full, and the last number
// given out is 511. The same name may be registered again and again.
TEST(TrackUserTypes, FullRegistryRegistersNothing)
{
    // Must come before the filling, or there would be no number left for this type.
    const int counted = countedType();
    int last = 0;
    while (last != 256)
        last = vostNonNumUserType_register("filler", nullptr, 0);
    EXPECT_EQ(vostNonNumUserType_getName(511), vostSymId("filler"));
    EXPECT_EQ(vostNonNumUserType_register("one too many", nullptr, 0), 256);
    EXPECT_EQ(vostNonNumUserType_getId(vostSymId("one too many")), VostNotFound);
    EXPECT_EQ(vostNonNumUserType_getName(counted), vostSymId("counted")) << "earlier types stay";
}
} // namespace
