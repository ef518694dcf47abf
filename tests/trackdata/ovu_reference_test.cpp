/*
 * Exercises a container of named tracks and the references that bind to one track in it. A
 * reference finds its track by name or index, registers itself as a listener on it and passes
 * changes on to its own listeners. Elements are first written (writtenSize) and then committed
 * (size), and a listener may run between the two steps. The recording listeners therefore copy the
 * counts during the call, and the expected values depend on the order of calls within a test.
 */
#include "trackdata/owners/ovu_track_reference.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Replaces the change hook with a bare counter, so a test can tell exactly how many notifications
// reached the reference.
struct CountingReference : OvuContainerReference
{
    using OvuContainerReference::OvuContainerReference;
    void containerChanged(OvuContainer::WhatChanged) override { ++calls; }
    int calls = 0;
};

// Records the size and written size that each call sees.
struct SizeListener : OvuTrackReferenceListener
{
    // The counts must be read here, inside the call: once the setter has returned, size has caught
    // up with writtenSize and the difference is gone.
    void trackReferenceChanged(OvuTrackReference* changed) override
    {
        sizes.push_back(changed->getTrack()->size);
        written.push_back(changed->getTrack()->writtenSize);
    }
    std::vector<int> sizes, written;
};

struct ContainerEvent
{
    int buffer, track, subject;
};

// object is the address given to vostContainer_addListener. The cast holds only if that was a
// vector of ContainerEvent, and the vector must still be alive when the container reports a
// change.
void recordContainerEvent(void* object, VostContainerSt*, int buffer, int track,
                          VostContainerListenerSubjectE subject, int, VostValSt*)
{
    static_cast<std::vector<ContainerEvent>*>(object)->push_back({buffer, track, subject});
}
} // namespace

TEST(OvuContainer, FileErrorTexts)
{
    // Codes -7 to -1 have texts of their own; -8 and 0 check both edges of that range.
    const std::pair<int, const char*> cases[] = {
        {-1, "Generic file error"}, {-2, "File size out of memory"},
        {-3, "Invalid path"},       {-4, "Cannot open file"},
        {-5, "Invalid file"},       {-6, "No data"},
        {-7, "No audio track"},     {0, "Unknown error"},
        {-8, "Unknown error"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(OvuContainer::FileErrorStr(code), text) << code;
    EXPECT_STREQ(OvuContainer::FileErrorStr(OvuContainer::InvalidFile), "Invalid file");
}

TEST(OvuContainer, ReferencesFollowChangesUnlessMuted)
{
    OvuContainer c;
    CountingReference a(&c);
    {
        // Its destructor has to take it off the container's list, or the insertion below would
        // call a dead object.
        CountingReference gone(&c);
    }
    EXPECT_EQ(c.insertTrack("vector", 256, false, false, 1, 1, nullptr, false), 0);
    EXPECT_EQ(a.calls, 1);
    // An existing name is replaced, not added: the index is 0 again, there is still one track, and
    // its capacity is now 512.
    EXPECT_EQ(c.insertTrack("vector", 512, false, false, 1, 1, nullptr, false), 0);
    EXPECT_EQ(c.getNumTracks(), 1);
    EXPECT_EQ(c.getTrackCapacity(0, 0), 512);
    c.muteListeners(true);
    EXPECT_EQ(c.removeBuffer(7), 7);
    // The second insertion brought the count to 2; removing the buffer while muted added nothing.
    EXPECT_EQ(a.calls, 2);
    // Passing true gets the call through in spite of the mute.
    c.callListeners(0, true);
    EXPECT_EQ(a.calls, 3);
    c.muteListeners(false);
    EXPECT_EQ(c.moveTrack(0, 5), VostFailed);
    EXPECT_EQ(a.calls, 4);
    a.setContainer(nullptr);
    // Even a forced call no longer reaches a, since it has left the container.
    c.callListeners(0, true);
    EXPECT_EQ(a.calls, 4);
}

TEST(OvuContainer, TrackQueries)
{
    OvuContainer c;
    const char* names[] = {"x", "y"};
    ASSERT_EQ(c.insertTrack("t", 10, true, true, 2, 1, names, false), 0);
    EXPECT_STREQ(c.getTrackMxColName(0, 1), "y");
    EXPECT_EQ(c.getTrackMxSize(0, 0), 2);
    EXPECT_EQ(c.getTrackSize(1, 0), 0);
    EXPECT_EQ(c.getTrackName(3), nullptr);
    VostTrackSt* t = c.getTrack(0, "t");
    ASSERT_NE(t, nullptr);
    // The container holds one count and getTrack took another for the caller, who must release it.
    // After the release t stays usable below, because the container's count keeps it alive.
    EXPECT_EQ(t->refCount, 2);
    c.releaseTrack(t);
    VostValSt v{};
    v.type = VostValSymbol;
    v.value.s = vostSymId("1TRC");
    vostTrack_setInfo(t, vostSymId("SDIF.FrameSignature"), &v);
    v.type = VostValInt;
    v.value.i = 3;
    vostTrack_setInfo(t, vostSymId("SDIF.StreamId"), &v);
    // Stream -1 matches any stream, so the track is found although its id is 3, and a null
    // signature is not compared. Stream 4 fails against 3. The third argument is not matched
    // against the frame signature, so 1TRC finds nothing there.
    EXPECT_EQ(c.getTrackIndexBySdifSelection(-1, "1TRC", nullptr), 0);
    EXPECT_EQ(c.getTrackIndexBySdifSelection(3, "1TRC", nullptr), 0);
    EXPECT_EQ(c.getTrackIndexBySdifSelection(4, nullptr, nullptr), VostNotFound);
    EXPECT_EQ(c.getTrackIndexBySdifSelection(-1, nullptr, "1TRC"), VostNotFound);
}

namespace
{
struct FakeAudio : OvuAudioFileLoader
{
    // Announces 4 frames while readFrames claims 3 by default, so a test can tell which of the two
    // lengths the container uses.
    bool openFile(const char*, int* frames, int* channels, double* rate) override
    {
        *frames = 4;
        *channels = 2;
        *rate = 8000.0;
        return open;
    }
    const char* getFilePath() override { return "/data/take1.wav"; }
    // Fills all that was asked for, 4 * 2 = 8 values for the announced file, whatever count it
    // then reports. data must have room for frames * channels values.
    int readFrames(float* data, int frames, int channels) override
    {
        for (int i = 0; i < frames * channels; ++i)
            data[i] = static_cast<float>(i);
        return framesRead;
    }
    void closeFile() override { ++closed; }
    bool open = true;
    int framesRead = 3;
    int closed = 0;
};
} // namespace

TEST(OvuContainer, LoadAudioFile)
{
    OvuContainer c;
    std::vector<ContainerEvent> events;
    vostContainer_addListener(c.getVostContainer(), &events, recordContainerEvent);
    FakeAudio audio;
    // The result and the track size follow the 3 frames read, not the 4 announced. The buffer is
    // named after the loader's path, "/data/take1.wav" without folder and extension, and not after
    // the "x" passed in.
    EXPECT_EQ(c.loadAudioFile(&audio, "x", -1, "sound"), 3);
    EXPECT_EQ(audio.closed, 1);
    EXPECT_STREQ(c.getBufferName(0), "take1");
    EXPECT_EQ(c.getTrackSize(0, 0), 3);
    EXPECT_STREQ(c.getTrackFileName(0, 0), "/data/take1.wav");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].buffer, 0);
    EXPECT_EQ(events[0].track, 0);
    // A file that opens but yields no frames gives a different code from one that does not open.
    audio.framesRead = 0;
    EXPECT_EQ(c.loadAudioFile(&audio, "x", -1, "sound"), OvuContainer::NoData);
    audio.open = false;
    EXPECT_EQ(c.loadAudioFile(&audio, "x", -1, "sound"), OvuContainer::CannotOpenFile);
}

TEST(OvuTrackReference, BindsByNameAndReresolvesAfterShapeChange)
{
    OvuContainer c;
    // The track does not exist yet. The reference keeps the name and meanwhile answers with a null
    // track and size 0.
    OvuTrackReference r(&c, 0, "vector");
    EXPECT_EQ(r.getTrack(), nullptr);
    EXPECT_EQ(r.getSize(), 0);
    EXPECT_EQ(r.getCurrentIndex(0.0, VostNotFound), VostNotFound);
    ASSERT_EQ(c.insertTrack("other", 8, false, false, 1, 1, nullptr, false), 0);
    ASSERT_EQ(c.insertTrack("vector", 8, false, false, 1, 1, nullptr, false), 1);
    // Null and -1 leave the stored name and buffer in force, so "vector" is found at index 1,
    // behind "other".
    EXPECT_TRUE(r.refer(nullptr, -1, -1));
    EXPECT_EQ(r.getTrackIndex(), 1);

    VostTrackSt* old = r.getTrack();
    // New dimensions put another track object in the cell. Holding the old one keeps it valid for
    // the listener check below and keeps its address from being reused, which would defeat the
    // comparison of the two pointers.
    vostTrack_retain(old);
    std::vector<ContainerEvent> events;
    vostContainer_addListener(c.getVostContainer(), &events, recordContainerEvent);
    EXPECT_TRUE(r.setMxDimensions(2, 3, true));
    EXPECT_NE(r.getTrack(), old);
    EXPECT_EQ(r.getTrack(), vostContainer_getTrackByIndex(c.getVostContainer(), 0, 1));
    EXPECT_EQ(r.getMxRows(), 2);
    EXPECT_EQ(r.getMxCols(), 3);
    // The registration has to move with the binding: left on the old track, r would hear nothing
    // of changes to the new one.
    EXPECT_FALSE(vostTrack_containsListener(old, &r));
    EXPECT_TRUE(vostTrack_containsListener(r.getTrack(), &r));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subject, 0);
    EXPECT_EQ(events[0].track, 1);
    vostTrack_release(old);

    // Re-resolution follows the index once found, and a copy binds by name.
    OvuTrackReference copy(r);
    EXPECT_EQ(copy.getTrack(), r.getTrack());
    // Without a container there is nothing to search, so refer fails.
    OvuTrackReference unbound;
    EXPECT_FALSE(unbound.refer(nullptr, -1, -1));
}

TEST(OvuTrackReference, NotifyFlagDecidesWhatListenersSee)
{
    // Appending shows the two phases: with notify the listeners run before the
    // size catches up, without it once, afterwards.
    struct Case
    {
        bool notify;
        int size, written;
    };
    // Three elements are committed and two more only written. With notify the listener sees size 3
    // and written 5; without it the commit comes first and it sees 5 and 5. Both ways it is called
    // once.
    for (const Case& k : {Case{false, 5, 5}, Case{true, 3, 5}})
    {
        SCOPED_TRACE(k.notify);
        OvuContainer c;
        c.insertTrack("t", 8, false, false, 1, 1, nullptr, false);
        OvuTrackReference r(&c, 0, "t");
        const float values[5] = {1, 2, 3, 4, 5};
        r.appendSampledFrames(values, 1, 3);
        SizeListener listener;
        r.addListener(&listener);
        // Elements written but not yet committed; the setter's commit takes them.
        ASSERT_EQ(vostTrack_append(r.getTrack(), 2), 2);
        r.setSampleRate(500.0, k.notify);
        ASSERT_EQ(listener.sizes.size(), 1u);
        EXPECT_EQ(listener.sizes[0], k.size);
        EXPECT_EQ(listener.written[0], k.written);
        EXPECT_EQ(r.getSize(), 5);
        // Removing and sizing set both counts at once, so either way the
        // listeners see the new size.
        EXPECT_EQ(r.remove(0, 1, k.notify), 1);
        EXPECT_EQ(r.setSize(2, k.notify), 2);
        EXPECT_EQ(listener.sizes, (std::vector<int>{k.size, 4, 2}));
        EXPECT_EQ(listener.written, (std::vector<int>{5, 4, 2}));
    }
}

TEST(OvuTrackReference, FramesAreCutOrPadded)
{
    OvuContainer c;
    c.insertTrack("pair", 8, false, false, 2, 1, nullptr, false);
    c.insertTrack("four", 8, false, false, 4, 1, nullptr, false);
    c.insertTrack("tagged", 8, true, true, 1, 1, nullptr, false);
    OvuTrackReference pair(&c, 0, "pair");
    const float v[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(pair.appendSampledFrames(v, 3, 2), 2);
    EXPECT_EQ(pair.appendSampledFrames(v, 1, 2), 2);
    // Frames of 3 lose their last value in 2 columns: 0 1 2 and 3 4 5 become 0 1 and 3 4. Frames
    // of 1 are padded with zero, giving 0 0 and 1 0.
    const float expected[] = {0, 1, 3, 4, 0, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        for (int col = 0; col < 2; ++col)
            EXPECT_FLOAT_EQ(pair.getMxVal(i, col, 0), expected[i * 2 + col]) << i << col;

    OvuTrackReference four(&c, 0, "four");
    EXPECT_EQ(four.insertSampledFrames(0, v, 4, 3), 1);
    ASSERT_EQ(four.getSize(), 3);
    // Element 2, column 3 is v[2 * 4 + 3] = v[11]. Index 3 equals the size and already gives null.
    EXPECT_FLOAT_EQ(four.getMxData(2)[3], 11.0f);
    EXPECT_EQ(four.getMxData(3), nullptr);

    OvuTrackReference tagged(&c, 0, "tagged");
    EXPECT_EQ(tagged.append(8.0, v, 1, "a"), 1);
    // Appending keeps the time tags in order: 5.0 is earlier than the last tag, so the new element
    // gets 8.0 and stays at the end.
    EXPECT_EQ(tagged.append(5.0, v, 1, nullptr), 1);
    EXPECT_DOUBLE_EQ(*tagged.getTimeTags(1), 8.0);
    // Inserting goes by time instead: 6.0 comes before both tags of 8.0, so "mid" lands at index 0
    // and "a" moves to 1.
    EXPECT_EQ(tagged.insert(6.0, v, 1, "mid"), 1);
    EXPECT_STREQ(tagged.getLabel(0), "mid");
    EXPECT_STREQ(tagged.getLabel(1), "a");
    EXPECT_EQ(tagged.getSize(), 3);
}

TEST(OvuTrackReference, RewritesAndPushesTellTheListenersOnce)
{
    struct Call
    {
        int flags, size, written;
        // Needed by EXPECT_EQ to compare whole vectors of calls.
        bool operator==(const Call& o) const
        {
            return flags == o.flags && size == o.size && written == o.written;
        }
    };
    struct CallListener : OvuTrackReferenceListener
    {
        void trackReferenceChanged(OvuTrackReference* changed) override
        {
            const VostTrackSt* t = changed->getTrack();
            calls.push_back({t->changeFlags, t->size, t->writtenSize});
        }
        std::vector<Call> calls;
    };
    constexpr int Appended = VostTrackElementsAppended;
    constexpr int Inserted = VostTrackElementsInserted;
    constexpr int Removed = VostTrackElementsRemoved;
    const float v[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    OvuContainer c;
    c.insertTrack("pair", 128, false, false, 2, 1, nullptr, false);
    c.insertTrack("history", 128, false, false, 3, 1, nullptr, false);

    // The whole track rewritten, frames cut, padded or taken as they lie.
    OvuTrackReference pair(&c, 0, "pair");
    CallListener rewrites;
    pair.addListener(&rewrites);
    struct Rewrite
    {
        const float* values;
        unsigned frameSize, count;
        std::vector<float> expected;
    };
    // More frames than the track holds: the first 128 are written.
    std::vector<float> many(2 * 200);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<float>(i);
    // The last step keeps a pointer into many, so many must not be resized from here on.
    const Rewrite steps[] = {{v, 3, 2, {0, 1, 3, 4}},
                             {v + 6, 2, 3, {6, 7, 8, 9, 10, 11}},
                             {v, 1, 2, {0, 0, 1, 0}},
                             {many.data(), 2, 200, {many.begin(), many.begin() + 2 * 128}}};
    std::vector<Call> expectedCalls;
    for (const Rewrite& step : steps)
    {
        // expected is flat with two values to an element, so its length also gives the number of
        // elements that must be written.
        const int elements = static_cast<int>(step.expected.size() / 2);
        EXPECT_EQ(pair.rewriteSampledFrames(step.values, step.frameSize, step.count), elements);
        ASSERT_EQ(pair.getSize(), elements);
        for (int i = 0; i < elements; ++i)
            for (int col = 0; col < 2; ++col)
                EXPECT_EQ(pair.getMxVal(i, col, 0), step.expected[static_cast<std::size_t>(2 * i + col)])
                    << step.count << " " << i;
        // Removal and appending are reported in a single call, when the old elements are gone
        // (size 0) and the new ones are written but not yet committed.
        expectedCalls.push_back({Removed | Appended, 0, elements});
    }
    EXPECT_EQ(rewrites.calls, expectedCalls);

    // Newest first, the last element dropped at the limit; a short frame is padded.
    OvuTrackReference history(&c, 0, "history");
    CallListener pushes;
    history.addListener(&pushes);
    // Frame n starts at v + 2 * n, so n = 2 holds 4 5 6 and n = 3 holds 6 7 8, while n = 4 passes
    // only 8 9. The limit of 3 pushes out n = 0 and n = 1.
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(history.pushSampledFrame(v + 2 * n, n == 4 ? 2 : 3, 3), 1);
    ASSERT_EQ(history.getSize(), 3);
    const float newest[3][3] = {{8, 9, 0}, {6, 7, 8}, {4, 5, 6}};
    for (int i = 0; i < 3; ++i)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(history.getMxVal(i, col, 0), newest[i][col]) << i << col;
    // The first push meets an empty track and counts as an append, reported before the commit as 0
    // and 1. Later ones insert at the front with both counts already equal, and from the fourth on
    // the dropped element and the new one share a call.
    EXPECT_EQ(pushes.calls, (std::vector<Call>{{Appended, 0, 1},
                                               {Inserted, 2, 2},
                                               {Inserted, 3, 3},
                                               {Removed | Inserted, 3, 3},
                                               {Removed | Inserted, 3, 3}}));
    // Below the limit a full track takes nothing and tells no one.
    while (history.getSize() < history.getMaxSize())
        ASSERT_EQ(history.pushSampledFrame(v, 3, 1000), 1);
    const std::size_t told = pushes.calls.size();
    // With 3 columns and a limit of 1000 it is the track's own capacity that stops this push, not
    // the limit, so no older element is dropped to make room.
    EXPECT_EQ(history.pushSampledFrame(v, 3, 1000), 0);
    EXPECT_EQ(history.getSize(), history.getMaxSize());
    EXPECT_EQ(pushes.calls.size(), told);

    OvuTrackReference unbound;
    EXPECT_EQ(unbound.rewriteSampledFrames(v, 1, 3), 0);
    EXPECT_EQ(unbound.pushSampledFrame(v, 1, 3), 0);
}

TEST(OvuTrackReference, TrackInfoKeepsEachValueType)
{
    OvuContainer c;
    c.insertTrack("t", 8, false, false, 1, 1, nullptr, false);
    OvuTrackReference r(&c, 0, "t");
    // The argument's type picks the overload and with it the stored type: an int stays an int, a
    // double becomes a float and text becomes a symbol.
    r.setTrackInfo("count", 7, false);
    r.setTrackInfo("gain", 2.5, false);
    r.setTrackInfo("mode", "loud", false);
    VostValSt v{};
    ASSERT_EQ(vostTrack_getInfo(r.getTrack(), vostSymId("count"), &v), 1);
    EXPECT_EQ(v.type, VostValInt);
    EXPECT_EQ(v.value.i, 7);
    ASSERT_EQ(vostTrack_getInfo(r.getTrack(), vostSymId("gain"), &v), 1);
    EXPECT_EQ(v.type, VostValFloat);
    EXPECT_FLOAT_EQ(v.value.f, 2.5f);
    const char* text = nullptr;
    EXPECT_EQ(r.getTrackInfoString("mode", &text), 1);
    // Symbols are unique for their text, so the pointers themselves can be compared.
    EXPECT_EQ(text, vostSymId("loud"));
    double d = 0;
    EXPECT_EQ(r.getTrackInfoFloat("gain", &d), 1);
    // 2.5 is exact in a float, so the way through the stored type loses nothing.
    EXPECT_DOUBLE_EQ(d, 2.5);
    // No text removes the entry.
    r.setTrackInfo("mode", static_cast<const char*>(nullptr), false);
    EXPECT_EQ(r.getTrackInfoString("mode", &text), 0);
}

TEST(OvuTrackReference, ResultCodeTables)
{
    // Entry code + 9 holds the result for that code, so -9 comes first. The directions differ at
    // -6 and -5: reading gives -6 and -5, writing gives -1 for both.
    const int read[] = {-6, -2, -6, -6, -5, -5, -4, -3, -1};
    const int write[] = {-6, -2, -6, -1, -1, -5, -4, -3, -1, 0};
    for (int code = -9; code <= 0; ++code)
    {
        // read ends at code -1; code 0 would index past its last entry and is checked after the
        // loop.
        if (code < 0)
        {
            EXPECT_EQ(OvuTrackReference::mapReadResult(code), read[code + 9]) << code;
        }
        EXPECT_EQ(OvuTrackReference::mapWriteResult(code), write[code + 9]) << code;
    }
    // Results of zero and above pass through unchanged, and so does a code below the table, such
    // as -10.
    EXPECT_EQ(OvuTrackReference::mapReadResult(0), 0);
    EXPECT_EQ(OvuTrackReference::mapReadResult(7), 7);
    EXPECT_EQ(OvuTrackReference::mapWriteResult(-10), -10);
}

TEST(OvuTrackReference, TextFilesThroughTheReference)
{
    TempDir dir;
    OvuContainer c;
    c.insertTrack("env", 8, true, false, 1, 1, nullptr, false);
    OvuTrackReference r(&c, 0, "env");
    OvuTrackReference none;
    // Without a track, writing is an error while reading just reports 0 elements.
    EXPECT_EQ(none.writeTextFile(dir.file("a").c_str(), 1.0), OvuContainer::GenericFileError);
    EXPECT_EQ(none.readTextFile(dir.file("a").c_str(), 1.0, 0, true), 0);
    EXPECT_EQ(r.readTextFile(dir.file("missing").c_str(), 1000.0, 0, true),
              OvuContainer::CannotOpenFile);
    EXPECT_EQ(r.writeTextFile(dir.file("empty").c_str(), 0.001), OvuContainer::NoData);

    const float v[1] = {0.25f};
    r.append(500.0, v, 1, nullptr);
    r.append(1500.0, v, 1, nullptr);
    const std::string path = dir.file("env.txt");
    // The factor scales the times: 500 is written as 0.5, and reading with 1000 restores 500.
    // Numbers carry six significant digits, hence 0.500000 but 1.50000.
    ASSERT_EQ(r.writeTextFile(path.c_str(), 0.001), 2);
    EXPECT_EQ(readAll(path), "0.500000 0.250000\n1.50000 0.250000\n");

    SizeListener listener;
    r.addListener(&listener);
    r.clear(false, true);
    EXPECT_EQ(r.readTextFile(path.c_str(), 1000.0, 0, true), 2);
    EXPECT_EQ(r.getSize(), 2);
    EXPECT_DOUBLE_EQ(r.getTime(1), 1500.0);
    // Clearing and reading make two calls in all, so the two lines are not reported one by one.
    EXPECT_EQ(listener.sizes.size(), 2u);
}
