/*
 * Checks how an OvuContainer loads and saves files as buffers: where a load puts its buffer, which
 * codes failures return, how often a listener hears of it, and whether import and export can run
 * at once. Files go to a temporary directory and come back through the container or a frame
 * listing for comparison. A listener is attached only once the starting content exists, so its
 * count covers the loads alone.
 */
#include "container_test_support.h"

#include "trackdata/owners/ovu_container.h"

#include <atomic>
#include <thread>

namespace
{
// Attaches to the container through its base class and counts each message, whatever kind of
// change it names.
struct CountingReference : OvuContainerReference
{
    explicit CountingReference(OvuContainer* c) : OvuContainerReference(c) {}
    void containerChanged(OvuContainer::WhatChanged) override { ++calls; }
    int calls = 0;
};

// Two frames at 0.0 and 0.5 with one 1 by 1 matrix each, so a track loaded from them has two
// elements.
std::vector<FrameIn> frames()
{
    return {{"1FQ0", 1, 0.0, {{"1FQ0", 1, 1, {1.f}, ""}}}, {"1FQ0", 1, 0.5, {{"1FQ0", 1, 1, {2.f}, ""}}}};
}
} // namespace

TEST(OvuContainerSdif, LoadNamesBufferAfterFileAndTellsListenersOnce)
{
    TempDir dir;
    const std::string path = dir.path("take1.sdif");
    ASSERT_TRUE(writeSdif(path, frames()));
    OvuContainer owner;
    owner.insertTrack("existing", 4, true, false, 1, 1, nullptr, false);
    CountingReference listener(&owner);
    // Index -1 appends: the existing buffer stays 0 and the file becomes buffer 1, named after it
    // without directory and extension.
    ASSERT_EQ(owner.loadSdifFile(path.c_str(), -1, nullptr, nullptr), 0);
    EXPECT_EQ(listener.calls, 1);
    ASSERT_EQ(owner.getNumBuffers(), 2);
    EXPECT_STREQ(owner.getBufferName(1), "take1");
    EXPECT_EQ(owner.getTrackSize(1, owner.getTrackIndexByName("SDIF")), 2);
}

TEST(OvuContainerSdif, FailuresGiveCodesAndRemoveTheAppendedBuffer)
{
    TempDir dir;
    writeBytes(dir.path("bad.sdif"), "not an sdif file at all");
    OvuContainer owner;
    owner.insertTrack("existing", 4, true, false, 1, 1, nullptr, false);
    CountingReference listener(&owner);
    EXPECT_EQ(owner.loadSdifFile(nullptr, -1, nullptr, nullptr), OvuContainer::GenericFileError);
    EXPECT_EQ(owner.loadSdifFile(dir.path("bad.sdif").c_str(), -1, nullptr, nullptr), OvuContainer::InvalidFile);
    EXPECT_EQ(owner.loadVostFile(dir.path("bad.sdif").c_str(), 5, nullptr, false), OvuContainer::InvalidFile);
    EXPECT_EQ(owner.loadVostFile(nullptr, 0, nullptr, false), OvuContainer::GenericFileError);
    // None of the four failures leaves a trace: one buffer remains and the listener was not
    // called.
    EXPECT_EQ(owner.getNumBuffers(), 1);
    EXPECT_EQ(listener.calls, 0);
}

TEST(OvuContainerSdif, ContainerFileSaveAndLoad)
{
    TempDir dir;
    OvuContainer owner;
    const char* cols[] = {"a", "b"};
    owner.insertTrack("t", 4, true, false, 2, 1, cols, false);
    appendElement(owner.getTrack(0, 0), 3.0, {1.f, 2.f});
    // The track taken with getTrack is given back before the export goes through the container.
    owner.releaseTrack(0, 0);
    const std::string path = dir.path("saved.vost");
    ASSERT_EQ(owner.exportFile(path.c_str(), -1, -1), 0);
    OvuContainer other;
    CountingReference listener(&other);
    ASSERT_EQ(other.loadVostFile(path.c_str(), -1, nullptr, false), 0);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(describe(other.getVostContainer(), false), describe(owner.getVostContainer(), false));
    EXPECT_EQ(owner.exportSDIFile(dir.path("none.sdif").c_str(), -1, -1), -7);
}

TEST(OvuContainerSdif, ImportAndExportOnTwoThreads)
{
    TempDir dir;
    const std::string in = dir.path("in.sdif");
    ASSERT_TRUE(writeSdif(in, frames()));
    OvuContainer source;
    // Into a new buffer 1 (buffer 0 holds an empty track of the kind).
    ASSERT_EQ(source.loadSdifFile(in.c_str(), -1, nullptr, nullptr), 0);
    // Both threads add to this count, and it is asserted only after the joins.
    std::atomic<int> failures{0};
    std::thread importer(
        [&]
        {
            for (int k = 0; k < 20; ++k)
            {
                OvuContainer c;
                if (c.loadSdifFile(in.c_str(), -1, nullptr, nullptr) != 0)
                    ++failures;
            }
        });
    // Both exports read the shared source while the importer fills containers of its own. Two SDIF
    // names alternate, so each is written ten times.
    std::thread exporter(
        [&]
        {
            for (int k = 0; k < 20; ++k)
                if (source.exportSDIFile(dir.path("out" + std::to_string(k % 2) + ".sdif").c_str(), 1, -1) != 0 ||
                    source.exportFile(dir.path("c.vost").c_str(), -1, -1) != 0)
                    ++failures;
        });
    importer.join();
    exporter.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(listFrames(dir.path("out0.sdif")), listFrames(in));
}
