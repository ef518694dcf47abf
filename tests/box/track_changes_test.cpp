// Change records of the tracks, the container callback and the panel's calls
// into the box.
#include "tests/box/box_fixture.h"

#include <algorithm>
#include <utility>

namespace boxtest
{
namespace track_changes_test
{
namespace
{

// Each test starts from a box that already holds one spectrum and from cleared records on tracks 0
// to 4, so whatever a test reads from the records comes from its own steps.
class TrackChanges : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        // The switch has to come before make(), since last_panel() below must find a recording
        // panel for the new box.
        use_recording_panel(true);
        x = make();
        panel = last_panel();
        gui = x->vh.guiListener;
        ASSERT_TRUE(send(x, "list 1"));
        // Idle runs what the first list left waiting, before the records are cleared, so that none
        // of it turns up in a test.
        h->idle();
        for (int i = 0; i < 5; ++i)
            gui->resetTrackChange(i);
    }

    MorvaneSt* x = nullptr;
    RecordingPanel* panel = nullptr;
    SpectrumGUIListener* gui = nullptr;
};

// A new list rewrites the vector (track 0), recorded as an append of 36 elements from index 0, and
// adds one spectrum to the history (track 1), recorded as an insert, type 2.
TEST_F(TrackChanges, AListRecordsAnAppendAndAnInsert)
{
    ASSERT_TRUE(send(x, "list 0.5"));
    EXPECT_EQ(gui->getTrackChangeType(0), 1);
    EXPECT_EQ(gui->getTrackAppendIndex(0), 0);
    EXPECT_EQ(gui->getTrackAppendSize(0), 36);
    EXPECT_EQ(gui->getTrackChangeType(1), 2);
    EXPECT_EQ(x->vh.dirty.load(), 1);
    // A cleared record has index -1, because 0 is a valid place for an append to start.
    gui->resetTrackChange(0);
    EXPECT_EQ(gui->getTrackChangeType(0), 0);
    EXPECT_EQ(gui->getTrackAppendIndex(0), -1);
    EXPECT_EQ(gui->getTrackAppendSize(0), 0);
}

// Two appends that follow each other join into one record: elements 20 to 24, then 25 to 34, give
// start 20 and size 5 + 10 = 15.
TEST_F(TrackChanges, AppendsAccumulateUntilDrawn)
{
    VostTrackSt* weights = morvane_data(x)->weightsTrack().getTrack();
    ASSERT_NE(weights, nullptr);
    vectorhistory_update_track_change_append(&x->vh, 3, 20, 5);
    vectorhistory_update_track_change_append(&x->vh, 3, 25, 10);
    EXPECT_EQ(gui->getTrackChangeType(3), 1);
    EXPECT_EQ(gui->getTrackAppendIndex(3), 20);
    EXPECT_EQ(gui->getTrackAppendSize(3), 15);
    // Only tracks that have an editor are recorded.
    panel->editors = 2;
    vectorhistory_update_track_change_append(&x->vh, 2, 0, 1);
    EXPECT_EQ(gui->getTrackChangeType(2), 0);
    // With two editors, tracks 0 and 1 turn to type 5, while track 3 keeps the append recorded
    // before the number was lowered.
    vectorhistory_set_all_tracks_changed(&x->vh);
    EXPECT_EQ(gui->getTrackChangeType(0), 5);
    EXPECT_EQ(gui->getTrackChangeType(1), 5);
    EXPECT_EQ(gui->getTrackChangeType(3), 1);
}

TEST_F(TrackChanges, CallbackByChangeFlags)
{
    VostTrackSt* track = morvane_data(x)->weightsTrack().getTrack();
    struct Case
    {
        int flags;
        int type;
        bool dirty;
    };
    // A removal told with an insert records the insert. New sample properties are shown
    // at the next refresh too.
    const Case cases[] = {{4, 2, true},         {8, 3, true},        {0xC, 2, true},
                          {0x1000, 5, true},    {0x2000, 5, true},   {0x40, 5, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Both the flag and the record are cleared for each case, or a value left by the case
        // before could pass for this one's.
        x->vh.dirty.store(0);
        gui->resetTrackChange(3);
        morvane_track_callback(x, track, 0, 3, c.flags);
        EXPECT_EQ(gui->getTrackChangeType(3), c.type);
        EXPECT_EQ(x->vh.dirty.load() == 1, c.dirty);
    }
    // A silent clear still reaches the callback.
    gui->resetTrackChange(0);
    morvane_data(x)->vectorTrack().clear(false, false);
    EXPECT_EQ(gui->getTrackChangeType(0), 3);
}

// Flags each call of a track's listeners brings.
struct FlagsHeard
{
    std::vector<int> flags;
    // The track hands back the pointer given at registration, which is how a static function finds
    // its own FlagsHeard.
    static void callback(void* object, VostTrackSt*, int, int, int changeFlags)
    {
        static_cast<FlagsHeard*>(object)->flags.push_back(changeFlags);
    }
    // Taking also empties the list, so each check sees just the calls made since the last one.
    std::vector<int> take() { return std::exchange(flags, {}); }
};

TEST_F(TrackChanges, EachTrackHearsOfAListOnceAndTheRecordsStayTheSame)
{
    WaveletDataContainer* data = morvane_data(x);
    VostTrackSt* vectorTrack = data->vectorTrack().getTrack();
    VostTrackSt* historyTrack = data->historyTrack().getTrack();
    FlagsHeard vectorHeard, historyHeard;
    vostTrack_addListener(vectorTrack, &vectorHeard, FlagsHeard::callback);
    vostTrack_addListener(historyTrack, &historyHeard, FlagsHeard::callback);
    constexpr int Rewritten = VostTrackElementsRemoved | VostTrackElementsAppended;
    const int historySize = data->getHistorySize();
    // The history fills up (one spectrum is in), then drops its oldest.
    for (int n = 1; n < historySize + 3; ++n)
    {
        SCOPED_TRACE(n);
        // SetUp sent one list, so n spectra are in before this one arrives. With a size of 8, n =
        // 7 fills the last place with a plain insert, and n = 8 is the first to push one out.
        const bool full = n >= historySize;
        ASSERT_TRUE(send(x, list_text({0.01 * n})));
        EXPECT_EQ(vectorHeard.take(), std::vector<int>{Rewritten});
        EXPECT_EQ(historyHeard.take(),
                  std::vector<int>{full ? VostTrackElementsRemoved | VostTrackElementsInserted
                                        : VostTrackElementsInserted});
        EXPECT_EQ(gui->getTrackChangeType(0), 1);
        EXPECT_EQ(gui->getTrackAppendIndex(0), 0);
        EXPECT_EQ(gui->getTrackAppendSize(0), 36);
        EXPECT_EQ(gui->getTrackChangeType(1), 2);
        EXPECT_EQ(data->historyTrack().getSize(), std::min(n + 1, historySize));
        // Appends add up until their record is cleared, so each list gets a fresh one.
        gui->resetTrackChange(0);
        gui->resetTrackChange(1);
    }
    // The cursor's past spectrum is one rewrite of the vector, an append to the panel.
    gui->cursorPositionChanged(5.0);
    EXPECT_EQ(vectorHeard.take(), std::vector<int>{Rewritten});
    EXPECT_EQ(gui->getTrackChangeType(0), 1);
    EXPECT_EQ(gui->getTrackAppendSize(0), 36);
    EXPECT_TRUE(historyHeard.take().empty());
    // The tracks hold pointers to the two local listeners, which must be taken off before they go
    // out of scope.
    vostTrack_removeListener(vectorTrack, &vectorHeard);
    vostTrack_removeListener(historyTrack, &historyHeard);
}

TEST_F(TrackChanges, ContainerCallbackDefersToTheMainThread)
{
    // Drops the calls made during setup, so that the empty check below speaks for the three
    // notifications alone.
    panel->take();
    VostContainerSt* c = morvane_data(x)->getVostContainer();
    vostContainer_callListeners(c, VostContainerTrackRenamed, 0, 2, 0, nullptr);
    vostContainer_callListeners(c, VostContainerCleared, 0, -1, 0, nullptr);
    vostContainer_callListeners(c, VostContainerChanged, 0, -1, 0, nullptr);
    EXPECT_TRUE(panel->take().empty());
    h->idle();
    const auto calls = panel->take();
    for (const char* call : {"trackNameChanged 2", "clearTracks", "reinitEditors"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
}

TEST_F(TrackChanges, GuiListenerSlots)
{
    gui->forceRefresh();
    EXPECT_EQ(x->vh.geometryChanged.load(), 1);
    gui->editorContainerResized(0.4f);
    EXPECT_FLOAT_EQ(x->vh.display.split, 0.4f);
    gui->historyVisibilityChanged(false);
    EXPECT_EQ(attribute_number(x, "historyvisible"), 0.0);
    gui->postString("hello");
    gui->openHelpPatch();
    EXPECT_EQ(console(), (std::vector<std::string>{"hello", "pcontrol: help morvane"}));
    EXPECT_EQ(host::help_requests(), std::vector<std::string>{"morvane"});
    // Earlier slots may have left calls here, and the last check expects exactly one.
    panel->take();
    gui->setFilterActive(false);
    EXPECT_FALSE(x->vh.display.filter);
    EXPECT_FALSE(morvane_data(x)->isFilterActive());
    EXPECT_EQ(panel->take(), std::vector<std::string>{"setFilterActive 0"});
}

TEST_F(TrackChanges, CursorShowsAPastSpectrum)
{
    WaveletDataContainer* data = morvane_data(x);
    // Empties the outlets, so that out holds just what the four lists below send.
    h->outlets();
    for (int n = 0; n < 4; ++n)
        ASSERT_TRUE(send(x, list_text({0.3 * n})));
    const auto out = h->outlets();
    // New spectra go in at the front, so after four lists the one for n = 0 is element 3. At 200
    // frames per second a frame lasts 5 ms, which puts it at 15 ms.
    const std::vector<float> oldest = floats_of(out[1]);
    // Element 3 of the history (the oldest of these) at 200 frames per second.
    gui->cursorPositionChanged(3 * 5.0);
    ASSERT_EQ(data->vectorTrack().getSize(), 36);
    EXPECT_EQ(data->vectorTrack().getMxData(7)[0], oldest[7]);
    // Hiding the cursor brings the newest spectrum, element 0 of the history, back into the
    // vector.
    gui->cursorVisibilityChanged(false);
    EXPECT_EQ(data->vectorTrack().getMxData(7)[0], data->historyTrack().getMxData(0)[7]);
}

TEST_F(TrackChanges, SetCursorMapsToTheHostsTypes)
{
    object* view = host::box_view(reinterpret_cast<object*>(x));
    linklist_append(x->vh.views, view);
    gui->setCursor(0);
    EXPECT_EQ(host::view_cursor(view), 1);
    // The 9 between two cursors that both map to 1 makes sure that the last check sees a fresh 1
    // and not the first one left over.
    gui->setCursor(9);
    EXPECT_EQ(host::view_cursor(view), 8);
    gui->setCursor(25);
    EXPECT_EQ(host::view_cursor(view), 1);
    // Takes the view off the list without freeing it, so the box is not left holding the test's
    // view.
    linklist_chuckobject(x->vh.views, view);
}

} // namespace
} // namespace track_changes_test
} // namespace boxtest
