/*
 * Keeps the table that maps interned kind names to gui-interface records, decides which kinds suit
 * a given track, and carries container change notices to their listeners. The install function
 * runs the per-kind steps that fill the table; lookups then scan it without a lock, so
 * registration must be over before other threads read it. The list of kinds offered for a track is
 * built by putting candidates through the same per-track test that callers can use directly.
 * Notices take a separate path: a post stores or merges one under a mutex and sets a queue
 * element, whose function takes the whole list and calls the listeners.
 */
#include "box/gui_interfaces.h"

#include "box/box_symbols.h"
#include "box/data_snapshot.h"

#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_track.h"

#include <mutex>
#include <utility>
#include <vector>

namespace
{
// Few kinds, looked up by pointer: a flat list beats a map here.
std::vector<std::pair<symbol*, void*>>& interfacesTable()
{
    static std::vector<std::pair<symbol*, void*>> table;
    return table;
}

bool isTagged(const VostTrackSt* t) { return t->timeTags != nullptr; }
// A numeric track whose storage comes with its first frames counts as data.
bool hasData(const VostTrackSt* t)
{
    return t->mxData != nullptr || (t->mxRows > 0 && t->mxCols > 0 && t->nonNumType == 0);
}
long long valuesPerElement(const VostTrackSt* t)
{
    // The cast comes before the multiplication, so 65536 rows by 65536 columns give 4294967296,
    // which a 32-bit int could not hold.
    return static_cast<long long>(t->mxRows) * t->mxCols;
}

// Holds a bare pointer, so a container must be withdrawn with spectrum_forget_container_notices
// before it is freed.
struct ContainerNotice
{
    VostContainerSt* container;
    int bufferIndex;
    int trackIndex;
    int subject;
};

// Guards both the pending list and the creation of the queue element.
std::mutex noticeMutex;
std::vector<ContainerNotice> pendingNotices;
queue_element* noticeQelem = nullptr;
} // namespace

void spectrum_set_gui_interface(symbol* kind, void* record)
{
    // The lookup compares pointers, not text, so a kind must come from gensym to be found again.
    if (!kind || !record || spectrum_get_gui_interface(kind))
        return;
    interfacesTable().emplace_back(kind, record);
}

void* spectrum_get_gui_interface(symbol* kind)
{
    for (const auto& [k, record] : interfacesTable())
        if (k == kind)
            return record;
    return nullptr;
}

int spectrum_is_interface_possible_for_track(const VostTrackSt* track, symbol* kind)
{
    if (!track || !kind)
        return 0;
    const bool tagged = isTagged(track);
    const bool data = hasData(track);
    const long long values = valuesPerElement(track);
    if (kind == gensym("bpf"))
        return tagged && data;
    // A track can count as having data by its pointer alone, so the element size is tested
    // separately.
    if (kind == gensym("multibpf"))
        return tagged && data && values > 0;
    if (kind == gensym("markers"))
        return tagged;
    // One nonzero dimension is enough here: an untagged 3 by 0 track with a data pointer passes,
    // yet fails multiwave because 3 * 0 is 0.
    if (kind == gensym("matrix"))
        return tagged || (data && (track->mxRows > 0 || track->mxCols > 0)) ||
               track->nonNumType != 0;
    if (kind == gensym("wave"))
        return !tagged && data;
    if (kind == gensym("multiwave"))
        return !tagged && data && values > 0;
    if (kind == gensym("traces") || kind == gensym("sonogram"))
        return data;
    if (kind == gensym("spline"))
        return tagged && data && values > 2;
    if (kind == gensym("summary") || kind == gensym("info"))
        return 1;
    // The table is not consulted, so a kind not named above gets 0 even if a record is registered
    // for it.
    return 0;
}

void spectrum_get_possible_interfaces(void* object, void*, int* count, const char** names,
                                      const char** secondNames)
{
    // The frame's copy while one is read: the list road moves the live vectors.
    const VostTrackSt* track = spectrum_painted_track(static_cast<VostTrackSt*>(object));
    if (!track || !count || !names || !secondNames)
        return;
    // Entries go in from the caller's *count onwards, so it must be set beforehand, and both
    // arrays need room for up to nine more, the number a tagged track can get.
    auto append = [&](const char* kind) {
        symbol* s = gensym(kind);
        if (!spectrum_is_interface_possible_for_track(track, s))
            return false;
        names[*count] = s->name;
        secondNames[*count] = s->name;
        ++*count;
        return true;
    };
    if (isTagged(track))
    {
        append("bpf");
        append("multibpf");
    }
    else
    {
        append("wave");
        append("multiwave");
    }
    // Every tagged track passes the matrix test, so it is offered markers too.
    if (append("matrix") && isTagged(track))
        append("markers");
    append("traces");
    append("sonogram");
    append("spline");
    append("info");
    append("summary");
}

void spectrum_lock_data(void*, void* handle, int exclusive)
{
    // A null handle means no locking; unlocking skips it likewise, so the same handle must be
    // given to both calls.
    if (!handle)
        return;
    auto* container = static_cast<VostContainerSt*>(handle);
    if (exclusive)
        vostContainer_lockExclusive(container);
    else
        vostContainer_lockShared(container);
}

void spectrum_unlock_data(void*, void* handle)
{
    if (handle)
        vostContainer_unlock(static_cast<VostContainerSt*>(handle));
}

const char* spectrum_empty_default_config(void*, void*) { return gensym("")->name; }

void spectrum_post_container_notice(VostContainerSt* container, int bufferIndex, int trackIndex,
                                    int subject)
{
    if (!container)
        return;
    std::lock_guard<std::mutex> lock(noticeMutex);
    if (!noticeQelem)
        noticeQelem = qelem_new(nullptr, reinterpret_cast<method>(callContainerListeners));
    bool merged = false;
    for (auto& notice : pendingNotices)
    {
        if (notice.container != container)
            continue;
        // A pending structure change already covers anything smaller.
        if (notice.subject != VostContainerChanged)
            notice = {container, bufferIndex, trackIndex, subject};
        // Set even when the stored notice is kept, so a container never has two entries. Lesser
        // changes to tracks 1 and then 2 leave one notice, for track 2: listeners cannot count on
        // a call per edit.
        merged = true;
        break;
    }
    if (!merged)
        pendingNotices.push_back({container, bufferIndex, trackIndex, subject});
    if (noticeQelem)
        qelem_set(noticeQelem);
}

void spectrum_forget_container_notices(VostContainerSt* container)
{
    std::lock_guard<std::mutex> lock(noticeMutex);
    for (auto it = pendingNotices.begin(); it != pendingNotices.end();)
        it = it->container == container ? pendingNotices.erase(it) : it + 1;
}

void callContainerListeners()
{
    std::vector<ContainerNotice> notices;
    {
        std::lock_guard<std::mutex> lock(noticeMutex);
        // The swap leaves an empty list, so a notice posted by a listener waits for the next run,
        // which its post requests.
        notices.swap(pendingNotices);
    }
    // Listeners run unlocked: one that posts again must not deadlock.
    for (const auto& n : notices)
        vostContainer_callListeners(n.container, static_cast<VostContainerListenerSubjectE>(n.subject),
                                    n.bufferIndex, n.trackIndex, 0, nullptr);
}

void spectrum_install_interfaces()
{
    spectrum_init_symbols();
    spectrum_gui_bpf_install();
    spectrum_gui_matrix_install();
    spectrum_gui_markers_install();
    spectrum_gui_multibpf_install();
    spectrum_gui_multiwave_install();
    spectrum_gui_wave_install();
    spectrum_gui_sonogram_install();
    spectrum_gui_traces_install();
    spectrum_gui_bufferchooser_markers_install();
    spectrum_gui_info_install();
    spectrum_gui_summary_install();
    spectrum_gui_spline_install();
}
