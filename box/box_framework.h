// The vector-history framework: a UI box that owns a data model, a panel
// painted off screen, clocks, queue elements and outlets, and adds its
// messages and attributes to the class it is given.
#pragma once

#include "box/data_model.h"
#include "box/data_snapshot.h"
#include "box/panel_display.h"
#include "box/panel_interface.h"
#include "host/host_api.h"
#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_track.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>

constexpr int VECTORHISTORY_MAX_TRACKS = FrameViews;

class SpectrumGUIListener;

// The input frame: one value per list element, guarded by the data lock.
struct VectorHistoryInput
{
    float* values;
    long size;
    long capacity;
};

// Host memory of a zeroed record: every field starts at 0. Atomics are
// written by the list road's thread and read on the main thread.
struct vectorhistorySt
{
    jbox box;
    SpectrumDataOwner* data;
    SpectrumDataListener* dataListener;
    SpectrumGUIListener* guiListener;
    SpectrumPanel* panel;
    atom_long vectorsize;
    double frameperiod;
    atom_long historysize;
    VectorHistoryInput input;
    critical_region* datalock;
    char attachedToItself;
    linklist* views;
    std::int32_t minWidth;
    std::int32_t minHeight;
    std::atomic<std::int32_t> rectGuard;
    // The last rectangle whose sides were within their limits: a refused one
    // gives way to it.
    rect keptRect;
    // The width and the height of the last patching_rect message as sent, which
    // its refusal names (a whole number past the host's integers in every digit).
    atom rectSidesGiven[2];
    std::int32_t trackCount;
    symbol* interfaces[VECTORHISTORY_MAX_TRACKS];
    symbol* viewTexts[VECTORHISTORY_MAX_TRACKS];
    // What the box asks its panel to show; its attributes lie over the fields. Written by
    // the setters on any thread, read by vectorhistory_show on the main thread, under the
    // display lock.
    SpectrumDisplay display;
    critical_region* displaylock;
    hostclock* pollingClock;
    float displayupdate;
    hostclock* reboundClock;
    std::atomic<std::int32_t> dirty;
    std::atomic<std::int32_t> geometryChanged;
    std::atomic<std::int32_t> regionRefresh;
    // The views draw again at their size from what they hold (the full redraw that follows
    // a change of size).
    std::atomic<std::int32_t> viewsAnew;
    // The views are to be made again for new tracks (the re-initialisation's queue element is
    // set): work waiting, not yet done.
    std::atomic<std::int32_t> reinitPending;
    std::atomic<std::int32_t> trackChangeType[VECTORHISTORY_MAX_TRACKS];
    std::atomic<std::int32_t> trackAppendIndex[VECTORHISTORY_MAX_TRACKS];
    std::atomic<std::int32_t> trackAppendSize[VECTORHISTORY_MAX_TRACKS];
    // What the tracks told since the last frame was handed to the panel, and how deep the
    // thread that holds the data lock holds it: both written under the lock. The last
    // release hands a frame over.
    FrameChanges frameChanges;
    std::int32_t dataDepth;
    // The thread that holds the data lock (a mark of its own), else null.
    std::atomic<const void*> dataHolder;
    // The refresh reads a frame (main thread): the panel's work meanwhile reads that frame.
    char inFrame;
    queue_element* qelemMouseRepaint;
    queue_element* qelemRegionRefresh;
    queue_element* qelemRepaint;
    queue_element* qelemRefresh;
    queue_element* qelemReinit;
    // A refresh's ask for a whole frame, answered by a hold of the data lock of its own,
    // never inside the paint.
    queue_element* qelemWholeFrame;
    jsurface* surface;
    void* image;
    critical_region* imagelock;
    symbol* name;
    void* proxy;
    long inletnum;
    void* outlets[3];
    atom* outputAtoms;
    std::int32_t outputAtomCount;
    char reboundPending;
    // The refresh is letting the editors learn a frame's changes (main thread):
    // the panel's own requests for a refresh are that refresh's.
    char learning;
    char resizerHovered;
    std::int32_t regionHovered;
    VostTrackListenerCallback trackCallback;
    // A frame, a layout or an event of the panel the system gave no memory for (main
    // thread): the next refresh draws the panel again whole, and the next placing lays it
    // out whole; a picture not drawn is said once, until one is drawn at the box's size.
    char drawShort;
    char layoutShort;
    char shortSaid;
};

// The outlets in creation order: rightmost (never sends), filtered value, vector.
enum
{
    VECTORHISTORY_OUTLET_UNUSED = 0,
    VECTORHISTORY_OUTLET_FILTERED = 1,
    VECTORHISTORY_OUTLET_VECTOR = 2
};

// The kind of a track's last change in its change record, numbered as the
// editors' change types, which the panel hands them.
enum VectorHistoryChange
{
    VECTORHISTORY_CHANGE_NONE = 0,
    VECTORHISTORY_CHANGE_APPENDED = 1,
    VECTORHISTORY_CHANGE_INSERTED = 2,
    VECTORHISTORY_CHANGE_REMOVED = 3,
    VECTORHISTORY_CHANGE_ALL = 5
};

// The panel's way back into the box.
class SpectrumGUIListener
{
public:
    virtual void forceRefresh() = 0;
    virtual int getTrackChangeType(int view) = 0;
    virtual int getTrackAppendIndex(int view) = 0;
    virtual int getTrackAppendSize(int view) = 0;
    virtual void refresh() = 0;
    virtual void addListenerToTrack(VostTrackSt* track) = 0;
    // Applies a whole view text to a view (main thread).
    virtual void setViewConfigFromString(int view, const char* text) = 0;
    virtual void resetTrackChange(int view) = 0;
    virtual void postString(const char* text) = 0;
    // A change the panel refused, said as the box's error (main thread).
    virtual void postRefusal(const char*) {}
    virtual void openHelpPatch() = 0;
    // A cursor type as the panel's toolkit numbers it (0 parent, 1 none, 2 normal, ...).
    virtual void setCursor(int standardCursorType) = 0;
    virtual void cursorPositionChanged(double time) = 0;
    virtual void cursorVisibilityChanged(bool visible) = 0;
    virtual void setFftMode(const char* mode) = 0;
    virtual void editorContainerResized(float split) = 0;
    virtual void setFilterActive(bool active) = 0;
    virtual void historyVisibilityChanged(bool visible) = 0;
    // The registered gui-interface record of a kind, or null.
    virtual void* getGuiInterface(const char* kind) = 0;
    virtual ~SpectrumGUIListener() = default;
};

class VectorHistoryGuiListener : public SpectrumGUIListener
{
public:
    explicit VectorHistoryGuiListener(vectorhistorySt* owner) : box(owner) {}
    VectorHistoryGuiListener(const VectorHistoryGuiListener&) = delete;
    VectorHistoryGuiListener& operator=(const VectorHistoryGuiListener&) = delete;

    void forceRefresh() override;
    int getTrackChangeType(int view) override;
    int getTrackAppendIndex(int view) override;
    int getTrackAppendSize(int view) override;
    void refresh() override;
    void addListenerToTrack(VostTrackSt* track) override;
    void setViewConfigFromString(int view, const char* text) override;
    void resetTrackChange(int view) override;
    void postString(const char* text) override;
    void postRefusal(const char* text) override;
    void openHelpPatch() override;
    void setCursor(int standardCursorType) override;
    void cursorPositionChanged(double time) override;
    void cursorVisibilityChanged(bool visible) override;
    void setFftMode(const char* mode) override;
    void editorContainerResized(float split) override;
    void setFilterActive(bool active) override;
    void historyVisibilityChanged(bool visible) override;
    void* getGuiInterface(const char* kind) override;

protected:
    vectorhistorySt* box;
};

class VectorHistoryDataListener : public SpectrumDataListener
{
public:
    explicit VectorHistoryDataListener(vectorhistorySt* owner) : box(owner) {}
    VectorHistoryDataListener(const VectorHistoryDataListener&) = delete;
    VectorHistoryDataListener& operator=(const VectorHistoryDataListener&) = delete;

    void sendData(float* values, int count, SpectrumDataOwner::DataOutletIds id) override;
    void setOutputData(float* values, int count, SpectrumDataOwner::DataOutletIds id) override;
    void clearInputVector() override;
    void reallocInputVector(unsigned size) override;

protected:
    vectorhistorySt* box;
};

// Class set-up and life cycle.
void vectorhistory_class_init(hostclass* c);
// The mouse and key messages, which the panel routes (main thread).
void vectorhistory_mouse_class_init(hostclass* c);
// A pointer resting over parts a message laid out anew moves there again, as the host would
// have it (main thread): what it is now over lights, what it left goes out.
void vectorhistory_follow_pointer(vectorhistorySt* x);
void vectorhistory_init(vectorhistorySt* x, symbol* name, dictionary* d, SpectrumPanel* panel,
                        SpectrumGUIListener* guiListener, SpectrumDataOwner* data,
                        SpectrumDataListener* dataListener, VostTrackListenerCallback callback);
// Sets the saved attributes of a creation dictionary (none: nothing); a refused rectangle
// gives way to the one kept, there too.
void vectorhistory_process_saved(vectorhistorySt* x, dictionary* d);
void vectorhistory_delete(vectorhistorySt* x);
void vectorhistory_quit(void* unused);
// Whether the calling thread is the host's main thread (set by the class set-up).
bool vectorhistory_on_main_thread();

// Data outlets and the input vector.
void vectorhistory_outputData(vectorhistorySt* x, float* values, int count, int id);
void vectorhistory_set_outputData(vectorhistorySt* x, float* values, int count, int id);
void vectorhistory_assureOutputListSize(vectorhistorySt* x, int count);
void vectorhistory_clearInputVector(vectorhistorySt* x);
void vectorhistory_reallocInputVector(vectorhistorySt* x, unsigned size);

// Redraw flags and queue elements.
void vectorhistory_set_dirty(vectorhistorySt* x);
void vectorhistory_qelemrefresh(vectorhistorySt* x);
void vectorhistory_refresh(vectorhistorySt* x);
// The views learn the data the list road left since the last refresh, without painting
// (main thread): a gesture then acts on the views as they are with every list that came
// before it, whether the refresh ran in between or not.
void vectorhistory_learn(vectorhistorySt* x);
// A message of the host's the system gave no memory for, cut short wherever it was: said
// ("mousedown cut short: out of memory"), and the next refresh draws the panel again whole.
void vectorhistory_cut_short(vectorhistorySt* x, const char* message);
// Lays the panel out in the box's patching rectangle, as a paint there would.
void vectorhistory_place_panel(vectorhistorySt* x);

// Editors from the track scan (main thread).
bool vectorhistory_symbol_is_interface_name(symbol* word);
void vectorhistory_init_interfaces(vectorhistorySt* x);
void vectorhistory_reinit_editors(vectorhistorySt* x);

// Off-screen painting and the host's view (main thread).
void vectorhistory_update_offscreen(vectorhistorySt* x);
// Keeps the box's patching rectangle when its sides are within their limits
// (box_admit_sides); else posts the refusal, sets the one kept last back (the
// rectangle guard set) and answers false.
bool vectorhistory_keep_rect(vectorhistorySt* x);
void vectorhistory_rebounds_container(vectorhistorySt* x, object* view);
bool vectorhistory_isattachedto(vectorhistorySt* x, object* view);
void vectorhistory_attachto(vectorhistorySt* x, object* view);
void vectorhistory_detach_from_view(vectorhistorySt* x, object* view);
void vectorhistory_attachto_itself(vectorhistorySt* x);
// Draws the panel's surface at (1, 1) with a grey border; a box of at most
// 100 x 20 shows only its name when smallShowsName is set.
void vectorhistory_paint_view(vectorhistorySt* x, object* view, bool smallShowsName);
void vectorhistory_paint(vectorhistorySt* x, object* view);
void* vectorhistory_notify(vectorhistorySt* x, symbol* s, symbol* msg, void* sender, void* data);

// Track changes.
void vectorhistory_track_callback(void* object, VostTrackSt* track, int buffer, int trackIndex,
                                  int flags);
void vectorhistory_update_track_change_append(vectorhistorySt* x, int view, int start, int count);
void vectorhistory_container_callback(void* object, VostContainerSt* container, int buffer,
                                      int trackIndex, VostContainerListenerSubjectE subject, int i,
                                      VostValSt* value);
int vectorhistory_getTrackChangeType(vectorhistorySt* x, int view);
int vectorhistory_getTrackAppendIndex(vectorhistorySt* x, int view);
int vectorhistory_getTrackAppendSize(vectorhistorySt* x, int view);
void vectorhistory_reset_track_change(vectorhistorySt* x, int view);
void vectorhistory_set_all_tracks_changed(vectorhistorySt* x);
int vectorhistory_num_editors(vectorhistorySt* x);

// Messages.
void vectorhistory_forceredraw(vectorhistorySt* x, symbol* s, long argc, atom* argv);
void vectorhistory_displaywindow(vectorhistorySt* x, symbol* s, long argc, atom* argv);
void vectorhistory_domainruler(vectorhistorySt* x, symbol* s, long argc, atom* argv);
void vectorhistory_clear(vectorhistorySt* x, symbol* s, long argc, atom* argv);
void vectorhistory_clear_tracks(vectorhistorySt* x);
long vectorhistory_stdargs(dictionary* d, symbol* s, long argc, atom* argv);

// A message that takes no value, given some: it acts, and posts "invalid arguments
// for <message>: " with what it left out.
void vectorhistory_no_values(void* x, const char* message, long argc, atom* argv);
// False, with the refusal posted, for a value outside the attribute's fixed
// limit (box_limits.h); the refusal names the value as it was given.
bool vectorhistory_within_limit(vectorhistorySt* x, const char* name, double value,
                                const std::string& given);

// Adds a saved attribute with a custom setter over a field of the record.
long vectorhistory_register_attribute(hostclass* c, const char* name, const char* type, long offset,
                                      method setter, const char* label, const char* style,
                                      const char* enumvals, const char* order, bool invisible);

// Shows what the box asks (x->display) on its panel: now on the main thread, else later
// on it, reading the value then.
// Shows what the box asks, giving the views the rows in `given` (main thread, or deferred to
// it).
void vectorhistory_show(vectorhistorySt* x, const SpectrumDisplay::Rows& given);
// Shows it after the views were set to their defaults: they are given every row that differs
// from a new box's.
void vectorhistory_show_anew(vectorhistorySt* x);

// The value's lock, for a setter's write or a copy of it.
struct VectorHistoryDisplayLock
{
    explicit VectorHistoryDisplayLock(vectorhistorySt* x) : region(x->displaylock)
    {
        critical_enter(region);
    }
    ~VectorHistoryDisplayLock() { critical_exit(region); }
    VectorHistoryDisplayLock(const VectorHistoryDisplayLock&) = delete;
    VectorHistoryDisplayLock& operator=(const VectorHistoryDisplayLock&) = delete;
    critical_region* region;
};
// Writes what the box asks: `change` runs on the value under its lock; then the panel
// shows it, given the rows that changed, and a refresh follows a part shown (it may move
// the views' extent). True when the value changed; nothing else happens when it did not.
template <typename Change> bool vectorhistory_ask(vectorhistorySt* x, Change change)
{
    SpectrumDisplay::Rows changed;
    {
        const VectorHistoryDisplayLock lock(x);
        const SpectrumDisplay before = x->display;
        change(x->display);
        changed = SpectrumDisplay::difference(before, x->display);
    }
    // A value set again unchanged is shown already: the panel's copies of the tracks stay
    // those its views learned.
    if (changed.none())
        return false;
    vectorhistory_show(x, changed);
    vectorhistory_set_dirty(x);
    return true;
}

// The data lock. Its last release on a thread hands the panel a frame of the tracks as
// that hold's writes left them, with the changes they told.
void vectorhistory_enter_data(vectorhistorySt* x);
void vectorhistory_leave_data(vectorhistorySt* x);
struct VectorHistoryDataLock
{
    explicit VectorHistoryDataLock(vectorhistorySt* x) : box(x)
    {
        critical_enter(x->datalock);
        vectorhistory_enter_data(x);
    }
    ~VectorHistoryDataLock() { vectorhistory_leave_data(box); }
    VectorHistoryDataLock(const VectorHistoryDataLock&) = delete;
    VectorHistoryDataLock& operator=(const VectorHistoryDataLock&) = delete;
    vectorhistorySt* box;
};

// Tests only, null in the box: where set, runs on the painting thread in the middle of
// its take of a frame (after the frame, before its changes), where the system may stop
// the thread for any time.
extern void (*vectorhistory_taking_frame)(vectorhistorySt* box);

// Panel work on the main thread outside a refresh that reads tracks (attribute
// and view-text changes, the configuration after a rebuild): the newest frame
// is taken, and the panel reads its copies while it lives, not the tracks the
// list road writes. Inside a frame already read (a refresh, a paint, such work
// itself) the frame stays as it is.
class VectorHistoryFrameReads
{
public:
    explicit VectorHistoryFrameReads(vectorhistorySt* x);
    VectorHistoryFrameReads(const VectorHistoryFrameReads&) = delete;
    VectorHistoryFrameReads& operator=(const VectorHistoryFrameReads&) = delete;

private:
    TrackSnapshotScope scope;
};

// The list road's way into the data lock. Painting never holds it; a list finds
// it taken only by a rebuild, a reset, a file read or an edit (or another
// thread's list), so it spins for it a while before sleeping on it: a thread
// put to sleep may be woken milliseconds late on a busy machine, and the
// scheduler thread must not wait that long.
void vectorhistory_enter_for_list(critical_region* region);
// How long a list spins for the data lock before it sleeps on it: well past
// what a short hold takes, short of the delay of a late wake-up.
constexpr std::chrono::milliseconds VECTORHISTORY_LIST_SPIN_LIMIT{2};
// Processor pauses between two tries of the lock: each try writes the lock's
// line, which the holder then has to fetch back.
constexpr int VECTORHISTORY_LIST_SPIN_PAUSES = 32;

struct VectorHistoryListLock
{
    explicit VectorHistoryListLock(vectorhistorySt* x) : box(x)
    {
        vectorhistory_enter_for_list(x->datalock);
        vectorhistory_enter_data(x);
    }
    ~VectorHistoryListLock() { vectorhistory_leave_data(box); }
    VectorHistoryListLock(const VectorHistoryListLock&) = delete;
    VectorHistoryListLock& operator=(const VectorHistoryListLock&) = delete;
    vectorhistorySt* box;
};
