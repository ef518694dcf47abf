/*
 * Tests how processing modules pass frames along a graph, how chains of them are copied, how a run
 * pushes a container's track through them on its own thread, and how a text loader reads frames.
 * The fake modules forward calls to their receivers and note the arguments, so a test can compare
 * what arrived with what the track held. Those notes have no lock of their own: tests of a run
 * first join it with waitForLufa, or by destroying the container, and only then read them.
 */
#include "trackdata/processing/lufa.h"
#include "trackdata/processing/ovu_lufa_proc.h"
#include "trackdata/processing/ovu_text_file_loader.h"

#include "test_files.h"
#include "testing/threads/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct ValueAttribute : Lufa::Attribute
{
    // The cast is unchecked, so both attribute lists must hold ValueAttribute objects. That is
    // true here because the chains get their modules from PassFactory.
    void copyValue(const Lufa::Attribute& other) override
    {
        value = static_cast<const ValueAttribute&>(other).value;
    }
    int value = 0;
};

// Passes everything on to its receivers and records what it was sent.
struct PassModule : Lufa
{
    // Sized once and not resized afterwards: addAttribute is given the addresses of the elements,
    // and growing the vector would move them.
    explicit PassModule(int attributeCount = 0) : owned(static_cast<std::size_t>(attributeCount))
    {
        for (ValueAttribute& a : owned)
            addAttribute(&a);
    }
    int streamAttributes(bool tags, double rate, double offset, unsigned width, unsigned height,
                         const char** labels, bool varSize, double domain,
                         unsigned maxFrames) override
    {
        int result = 0;
        // Each receiver is called even if an earlier one failed, and the last result wins. Without
        // receivers the result is 0, so a lone module can end a graph.
        for (Lufa* r : receivers)
            result = r->streamAttributes(tags, rate, offset, width, height, labels, varSize, domain,
                                         maxFrames);
        return result;
    }
    int frames(double time, double weight, float* values, unsigned size, unsigned num) override
    {
        // Recorded before the delay and the forwarding, so a call counts whatever the receivers
        // return.
        nums.push_back(num);
        times.push_back(time);
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
        int result = 0;
        for (Lufa* r : receivers)
            result = r->frames(time, weight, values, size, num);
        return result;
    }
    int reset() override
    {
        ++resets;
        // The base reset fails when there are no receivers, so a module at the end of a graph
        // answers with resetResult instead.
        return receivers.empty() ? resetResult : Lufa::reset();
    }
    int finalize(double inputEnd) override
    {
        ends.push_back(inputEnd);
        // The base result is dropped: the module reports 0 whatever comes back from further down.
        Lufa::finalize(inputEnd);
        return 0;
    }
    std::vector<ValueAttribute> owned;
    std::vector<unsigned> nums;
    std::vector<double> times, ends;
    std::chrono::milliseconds delay{0};
    int resets = 0;
    int resetResult = 0;
};

struct PassFactory : LufaModuleFactory
{
    Lufa* createModule(unsigned, const char* name, const char*, LufaModuleHandle** handle) override
    {
        *handle = new LufaModuleHandle;
        // Counts requests rather than modules: a call for "none" also sets the handle and raises
        // the count, but returns null.
        ++made;
        return std::string(name) == "none" ? nullptr : new PassModule(attributes);
    }
    // Read at each createModule call, so a test can change it between building a chain and copying
    // it to get modules with different attribute counts.
    int attributes = 2;
    int made = 0;
};

// Holds every frames call until released.
struct GateModule : PassModule
{
    // Sets entered before it waits, so the test thread can tell that the run is inside this call.
    // The lock is given up during the wait, which lets release() take it, and is held again while
    // the call is recorded.
    int frames(double time, double weight, float* values, unsigned size, unsigned num) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        morvane::testing::waitUntil(changed, lock, [this] { return open; });
        return PassModule::frames(time, weight, values, size, num);
    }
    bool waitUntilEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate checks the flag first, so this also works when the frames call came before
        // the wait.
        return morvane::testing::waitUntil(changed, lock, [this] { return entered; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Stays true, so one release also lets the later blocks of the same run through.
        open = true;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, open = false;
};

struct Progress : OvuContainer::ProgressListener
{
    struct Report
    {
        int buffer;
        bool finished;
        double fraction;
    };
    void progress(int buffer, bool finished, double fraction) override
    {
        reports.push_back({buffer, finished, fraction});
    }
    std::vector<Report> reports;
};

void countCall(void* object, VostTrackSt*, int, int, int)
{
    // The object is the pointer that was given to vostTrack_addListener. The counter is atomic
    // because commits reach it from both the test thread and the run's thread.
    ++*static_cast<std::atomic<int>*>(object);
}

// Fills a track of `size` elements with values 0, 1, ...
void fill(OvuContainer& c, const char* name, int size, bool timeTagged)
{
    // One value per element, so element i is mxData[i]. At a rate of 100 samples are 10 ms apart,
    // while time tags are 5 ms apart, so expected times show which of the two was used.
    c.insertTrack(name, size, timeTagged, false, 1, 1, nullptr, false);
    VostTrackSt* t = c.getTrack(0, name);
    vostTrack_setSampleRate(t, 100.0);
    // The elements must exist before the loop writes their values and time tags.
    vostTrack_append(t, size);
    for (int i = 0; i < size; ++i)
    {
        t->mxData[i] = static_cast<float>(i);
        if (timeTagged)
            t->timeTags[i] = 5.0 * i;
    }
    vostTrack_changedSilently(t);
    c.releaseTrack(t);
}
} // namespace

TEST(Lufa, EmptySequenceAndReceiverResults)
{
    LufaSequence empty;
    float v = 0.0f;
    EXPECT_EQ(empty.reset(), VostFailed);
    EXPECT_EQ(empty.frames(0.0, 1.0, &v, 1, 1), VostFailed);
    EXPECT_EQ(empty.streamAttributes(false, 1.0, 0.0, 1, 1, nullptr, false, 0.0, 1), VostFailed);
    EXPECT_EQ(empty.finalize(0.0), VostFailed);
    EXPECT_EQ(empty.segment(0.0, true), VostFailed);

    PassModule lone;
    // The qualified call skips the override in PassModule, which would have returned 0 here.
    EXPECT_EQ(lone.Lufa::reset(), VostFailed);

    // The base reset stops at the first failing receiver and returns its result.
    PassModule head, ok, failing, after;
    failing.resetResult = -3;
    ok.resetResult = 4;
    // With false the receiver replaces the whole list, with true it is added to it. That is why
    // one receiver is left at the end of this test.
    head.setReceiver(&ok, false);
    head.setReceiver(&failing, true);
    head.setReceiver(&after, true);
    // The positive 4 from ok does not count as a failure, so the loop goes on to failing and stops
    // there with -3.
    EXPECT_EQ(head.Lufa::reset(), -3);
    EXPECT_EQ(after.resets, 0);
    head.setReceiver(&ok, false);
    EXPECT_EQ(head.Lufa::reset(), 4);
    EXPECT_EQ(head.getReceivers().size(), 1u);
}

TEST(Lufa, ChainAssignmentMakesConnectedModules)
{
    PassFactory factory;
    LufaChain original(&factory);
    // Gives each module a value of its own, the letter of its name, so that the copy can be
    // checked for the right attribute in the right module.
    for (const char* name : {"a", "b", "c"})
        static_cast<PassModule*>(original.addOp(name, name))->owned[1].value = name[0];
    ASSERT_EQ(original.getModules().size(), 3u);

    // The copy's modules are made by the factory of the source chain, but the copy does not keep
    // that factory.
    LufaChain copy(original);
    // Assigning again must not leave the deleted modules of the first round.
    copy = original;
    EXPECT_EQ(copy.getModuleFactory(), nullptr);
    ASSERT_EQ(copy.getNumOps(), 3u);
    const std::vector<Lufa*>& m = copy.getModules();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0]->getReceivers(), std::vector<Lufa*>{m[1]});
    EXPECT_EQ(m[1]->getReceivers(), std::vector<Lufa*>{m[2]});
    EXPECT_TRUE(m[2]->getReceivers().empty());
    EXPECT_EQ(static_cast<PassModule*>(m[2])->owned[1].value, 'c');
    EXPECT_EQ(copy.getOp(1).moduleName, "b");

    // A chain's output goes to the receiver of its last module.
    PassModule sink;
    copy.setReceiver(&sink, false);
    float v = 1.0f;
    // The frame passes a, b and c before it reaches the sink, and the sink's 0 comes back the same
    // way.
    EXPECT_EQ(copy.frames(2.0, 1.0, &v, 1, 1), 0);
    EXPECT_EQ(sink.times, std::vector<double>{2.0});

    // A copy of a copy has no factory to make modules with.
    LufaChain second(copy);
    EXPECT_EQ(second.getNumOps(), 3u);
    // The three ops are still listed, each with a null module, so calls such as reset have nothing
    // to run on and fail.
    EXPECT_EQ(second.getModules(), (std::vector<Lufa*>{nullptr, nullptr, nullptr}));
    EXPECT_EQ(second.reset(), VostFailed);
}

// Copies one attribute into a module with three, then three into a module with one. Neither
// direction may step past the end of the shorter list.
TEST(Lufa, AttributeCopyStopsAtTheShorterList)
{
    PassFactory factory;
    factory.attributes = 1;
    LufaChain few(&factory);
    few.addOp("a", "x");
    factory.attributes = 3;
    LufaChain copy(few);
    ASSERT_NE(copy.getModules()[0], nullptr);
    factory.attributes = 1;
    LufaChain many(&factory);
    factory.attributes = 3;
    many.addOp("a", "x");
    factory.attributes = 1;
    LufaChain back(many);
    EXPECT_EQ(back.getModules()[0]->getNumAttributes(), 1u);
}

TEST(OvuLufaProc, FramesAreCutToTheOutputShape)
{
    // The run holds the only references: both tracks go with it.
    VostTrackSt* source = vostTrack_createEmpty(4, 1, 3, 0, 0, 0);
    VostTrackSt* output = vostTrack_createEmpty(4, 1, 2, 0, 1, 0);
    PassModule module;
    OvuLufaProc run(&module, 16, source, nullptr);
    float none = 0.0f;
    // Without an output track there is nowhere to store the frame.
    EXPECT_EQ(run.frames(0.0, 1.0, &none, 1, 1), VostFailed);
    run.setOutput(output);
    EXPECT_EQ(output->refCount, 1);
    float values[6] = {0, 1, 2, 3, 4, 5};
    // Two frames of three values go into an output that takes two per frame: {0, 1, 2} becomes {0,
    // 1} and {3, 4, 5} becomes {3, 4}.
    EXPECT_EQ(run.frames(7.0, 1.0, values, 3, 2), 0);
    ASSERT_EQ(output->size, 2);
    EXPECT_EQ(std::vector<float>(output->mxData, output->mxData + 4),
              (std::vector<float>{0, 1, 3, 4}));
    EXPECT_DOUBLE_EQ(output->timeTags[1], 7.0);
    // Empties the output track but keeps it attached.
    EXPECT_EQ(run.reset(), 0);
    EXPECT_EQ(output->size, 0);
}

// 1000 elements in blocks of 256 give three full blocks and a rest of 1000 - 768 = 232. Each
// block's time is its first element's index times 10 ms, as in 256 * 10 = 2560, and the end passed
// to finalize is the time of the last element, 999 * 10 = 9990.
TEST(OvuLufaProc, RunOverSampledTrackInBlocks)
{
    OvuContainer c;
    fill(c, "in", 1000, false);
    PassModule module;
    Progress progress;
    EXPECT_FALSE(c.waitForLufa());
    // The input is track 0, so the new output gets index 1.
    const int out = c.applyLufa(&module, 256, 0, 0, "out", &progress, 0.0);
    ASSERT_EQ(out, 1);
    VostTrackSt* output = vostContainer_getTrackByIndex(c.getVostContainer(), 0, out);
    // Returns true once per run. The second call finds nothing left to join, though the finished
    // run can still be asked for its state.
    EXPECT_TRUE(c.waitForLufa());
    EXPECT_FALSE(c.waitForLufa());
    EXPECT_EQ(c.getLufaThread()->getState(), OvuThread::Idle);

    EXPECT_EQ(module.nums, (std::vector<unsigned>{256, 256, 256, 232}));
    EXPECT_EQ(module.times, (std::vector<double>{0.0, 2560.0, 5120.0, 7680.0}));
    EXPECT_EQ(module.ends, std::vector<double>{9990.0});
    // Each fraction is a block's first element divided by 1000. The last report, 1.0, is the only
    // one marked finished.
    const double expected[] = {0.0, 0.256, 0.512, 0.768, 1.0};
    ASSERT_EQ(progress.reports.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(progress.reports[i].buffer, 0);
        EXPECT_EQ(progress.reports[i].finished, i == 4) << i;
        EXPECT_DOUBLE_EQ(progress.reports[i].fraction, expected[i]) << i;
    }
    ASSERT_EQ(output, vostContainer_getTrackByIndex(c.getVostContainer(), 0, out));
    ASSERT_EQ(output->size, 1000);
    EXPECT_FLOAT_EQ(output->mxData[999], 999.0f);
    EXPECT_DOUBLE_EQ(output->sampleRate, 100.0);
}

TEST(OvuLufaProc, ChainRunReusesTheOutputTrack)
{
    OvuContainer c;
    fill(c, "in", 1000, false);
    PassFactory factory;
    LufaChain built(&factory);
    built.addOp("a", "1");
    built.addOp("b", "2");
    ASSERT_EQ(c.applyLufa(&built, 256, 0, 0, "out", nullptr, 0.0), 1);
    ASSERT_TRUE(c.waitForLufa());
    // The run works on its own copy of the chain.
    EXPECT_TRUE(static_cast<PassModule*>(built.getModules()[0])->nums.empty());

    // The listener of the output track hears the reset commit on this thread,
    // then every block from the run's thread.
    std::atomic<int> calls{0};
    VostTrackSt* output = vostContainer_getTrackByIndex(c.getVostContainer(), 0, 1);
    // Added after the first run, so only the second is counted: one reset commit and four blocks
    // make 5.
    vostTrack_addListener(output, &calls, &countCall);
    ASSERT_EQ(c.applyLufa(&built, 256, 0, 0, "out", nullptr, 0.0), 1);
    ASSERT_TRUE(c.waitForLufa());
    EXPECT_EQ(calls.load(), 5);
    EXPECT_EQ(vostContainer_getTrackByIndex(c.getVostContainer(), 0, 1), output);
    // Still 1000 and not 2000, because the reset empties the reused track before the second run
    // appends to it.
    EXPECT_EQ(output->size, 1000);
    EXPECT_FLOAT_EQ(output->mxData[500], 500.0f);
}

// The block size of 2 does not group time-tagged elements: each goes out alone with its own tag,
// which gives five calls with num 1.
TEST(OvuLufaProc, RunOverTimeTaggedTrackSendsOneFrameEach)
{
    OvuContainer c;
    fill(c, "in", 5, true);
    PassModule module;
    ASSERT_EQ(c.applyLufa(&module, 2, 0, 0, "out", nullptr, 0.0), 1);
    ASSERT_TRUE(c.waitForLufa());
    EXPECT_EQ(module.nums, (std::vector<unsigned>(5, 1u)));
    EXPECT_EQ(module.times, (std::vector<double>{0, 5, 10, 15, 20}));
    EXPECT_EQ(c.getTrackSize(0, 1), 5);
}

TEST(OvuLufaProc, ApplyRefusals)
{
    OvuContainer c;
    fill(c, "in", 8, false);
    PassModule module;
    // The cast picks the overload, since a bare nullptr would fit both pointer types.
    EXPECT_EQ(c.applyLufa(static_cast<Lufa*>(nullptr), 4, 0, 0, "out", nullptr, 0.0), VostFailed);
    EXPECT_EQ(c.applyLufa(static_cast<LufaChain*>(nullptr), 4, 0, 0, "out", nullptr, 0.0),
              VostFailed);
    // Only track 0 exists, so index 3 is refused. The next call is refused because the output
    // would be its own input.
    EXPECT_EQ(c.applyLufa(&module, 4, 0, 3, "out", nullptr, 0.0), VostFailed);
    EXPECT_EQ(c.applyLufa(&module, 4, 0, 0, "in", nullptr, 0.0), VostFailed);
    EXPECT_FALSE(c.waitForLufa());
    EXPECT_TRUE(module.nums.empty());
}

TEST(OvuLufaProc, RunIsRefusedWhileWorkingAndJoinedAfter)
{
    OvuContainer c;
    fill(c, "in", 8, false);
    GateModule gate;
    ASSERT_EQ(c.applyLufa(&gate, 4, 0, 0, "out", nullptr, 0.0), 1);
    // Makes sure the run is held inside frames, so it cannot finish before the two refusals below
    // are checked.
    ASSERT_TRUE(gate.waitUntilEntered()) << "the run never started";
    OvuLufaProc* first = c.getLufaThread();
    PassModule other;
    EXPECT_EQ(c.applyLufa(&other, 4, 0, 0, "out", nullptr, 0.0), VostFailed);
    EXPECT_EQ(c.runProc(c.getVostContainer(), first->getSource(), 0, 0, "out", 0.0), VostFailed);
    EXPECT_EQ(c.getLufaThread(), first);
    gate.release();
    // Finished but not waited for: the next run joins and replaces it.
    ASSERT_TRUE(morvane::testing::waitUntil([first] { return !first->isWorking(); }))
        << "the run never finished";
    ASSERT_EQ(c.applyLufa(&other, 4, 0, 0, "out", nullptr, 0.0), 1);
    EXPECT_TRUE(c.waitForLufa());
    EXPECT_EQ(gate.nums, (std::vector<unsigned>{4, 4}));
    EXPECT_EQ(other.nums, (std::vector<unsigned>{4, 4}));
}

TEST(OvuLufaProc, DestructorWaitsForTheRun)
{
    PassModule module;
    // Ten elements at 2 ms each keep the run busy for at least 20 ms, so the container is normally
    // destroyed in the middle of it. The module lives outside the inner scope because the run uses
    // it until that destructor has joined.
    module.delay = std::chrono::milliseconds(2);
    {
        OvuContainer c;
        fill(c, "in", 10, true);
        ASSERT_EQ(c.applyLufa(&module, 3, 0, 0, "out", nullptr, 0.0), 1);
    }
    EXPECT_EQ(module.nums.size(), 10u);
    EXPECT_EQ(module.ends.size(), 1u);
}

TEST(OvuLufaProc, BlockSizeZeroEndsTheRun)
{
    OvuContainer c;
    fill(c, "in", 4, true);
    PassModule module;
    Progress progress;
    // A block size of zero is accepted when the run is started. The run then sends no frames, yet
    // still finalizes the module and reports that it finished.
    ASSERT_EQ(c.applyLufa(&module, 0, 0, 0, "out", &progress, 0.0), 1);
    ASSERT_TRUE(c.waitForLufa());
    EXPECT_TRUE(module.nums.empty());
    EXPECT_EQ(module.ends.size(), 1u);
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_TRUE(progress.reports.back().finished);
}

TEST(OvuTextFileLoader, ReadsFramesAndFindsTheTimeColumn)
{
    TempDir dir;
    OvuTextFileLoader loader;
    // Start values that differ from the expected ones, so the checks show that the loader wrote
    // them.
    unsigned lines = 9, columns = 9;
    double period = 1.0, offset = 1.0;
    bool flag = true;
    double time = 0.0;
    float values[4] = {};
    unsigned count = 4;
    const char* label = "x";
    EXPECT_EQ(loader.getTextFrame(time, values, count, label), 0);
    EXPECT_EQ(label, nullptr);
    EXPECT_FALSE(loader.openTextFile(dir.file("missing").c_str(), 1.0, 0, lines, columns, period,
                                     offset, flag));

    // The first column rises evenly, 5, 15, 25, so it is taken as time: offset 5, period 10, and
    // two value columns remain of three.
    const std::string timed = dir.write("timed.txt", "5 1.5 2\n15 2.5 3\n25 3.5 4\n");
    ASSERT_TRUE(loader.openTextFile(timed.c_str(), 1.0, 0, lines, columns, period, offset, flag));
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(columns, 2u);
    EXPECT_DOUBLE_EQ(period, 10.0);
    EXPECT_DOUBLE_EQ(offset, 5.0);
    // The count goes in as the room in values, 4, and comes back as the number of values read, 2.
    EXPECT_GT(loader.getTextFrame(time, values, count, label), 0);
    EXPECT_DOUBLE_EQ(time, 5.0);
    EXPECT_EQ(count, 2u);
    EXPECT_FLOAT_EQ(values[1], 2.0f);

    // The first column rises by 8 and then by 0.5, so it is not taken as time. Both columns hold
    // values and the period is 0.
    const std::string plain = dir.write("plain.txt", "1.5 2\n9.5 3\n10 4\n");
    ASSERT_TRUE(loader.openTextFile(plain.c_str(), 1.0, 0, lines, columns, period, offset, flag));
    EXPECT_EQ(columns, 2u);
    EXPECT_DOUBLE_EQ(period, 0.0);
    EXPECT_TRUE(flag);
    loader.closeTextFile();
    // The earlier read left 2 in count, so the room is set again before this call.
    count = 4;
    EXPECT_EQ(loader.getTextFrame(time, values, count, label), 0);
}
