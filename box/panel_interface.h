// The panel operations the box calls. The spectrum panel implements them; a
// box runs without a panel (every call is then skipped). The box calls them on
// the host's main thread, except the three getters below, which the list road
// and attribute setters may call from any thread, and publishFrame, which whoever
// writes the tracks calls with the data lock held.
#pragma once

#include "editors/framework/core/FieldRows.h"
#include "editors/framework/core/WindowAsk.h"

#include <cstdint>
#include <vector>

// A colour with components in 0 ... 1.
struct SpectrumColour
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
};

// The pixels of the panel's off-screen image.
struct SpectrumPixels
{
    unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

struct VostTrackSt;
class TrackSnapshot;
struct FrameChanges;
struct SpectrumDisplay;

// One typed value of a view-text item, numbered as the editors number them.
struct SpectrumViewValue
{
    enum Type
    {
        typeFloat = 0,
        typeInteger = 1,
        typeWord = 2,
        typeObject = 3,
        typeNone = 4
    };
    int type = typeNone;
    double number = 0.0;
    std::int32_t integer = 0;
    // An interned word; null unless typeWord.
    const char* word = nullptr;
};

// The host's mouse messages, as the panel routes them.
enum class SpectrumMouse
{
    down,
    drag,
    up,
    enter,
    exit,
    move,
    wheel,
    doubleClick,
    dragDelta
};

// The box's hover flags that live across messages (the panel holds a press itself).
struct SpectrumMouseFlags
{
    char* resizerHovered = nullptr;
    std::int32_t* regionHovered = nullptr;
};

class SpectrumPanel
{
public:
    virtual ~SpectrumPanel() = default;

    virtual void setBounds(int x, int y, int width, int height) = 0;
    // Its bounds as last set (main thread).
    virtual void getPanelBounds(int* x, int* y, int* width, int* height) const = 0;
    // Editors of both containers together; change records exist below it.
    // Any thread.
    virtual int getNumEditors() const = 0;
    // The track drawn behind the region scroll bar. Any thread.
    virtual int getRegionTrackIndex() const = 0;

    // Shows what the box asks (main thread). The parts of the panel and of its containers
    // that differ from what they show are shown. What the views keep of their own (the
    // spectrum's shape, the history's colours, the value axes' automatic bounds, filtering)
    // is given to them for the rows in `given`: those the box changed, or, after the views
    // are set to their defaults, those that differ from a new box's. A window asked before
    // the views have data waits for the data.
    virtual void show(const SpectrumDisplay& asked, const FieldRows::RowSet& given) = 0;
    // Any thread.
    virtual SpectrumColour getDefaultBackgroundColor() const = 0;
    virtual SpectrumColour getDefaultVectorColor() const = 0;

    // Every editor redraws everything (forceredraw).
    virtual void forceRedraw() = 0;
    // Whether the system gives the panel's next paint at its size the room JUCE may take
    // there (main thread): probed where the size, the layout or a view's interface changed,
    // or a paint or a layout was refused, since the room was last found; else known.
    virtual bool roomToDraw() { return true; }
    // A paint, a layout or an event the system gave no memory for: the room is probed again.
    virtual void roomShort() {}
    // A window of the band axis asked (displaywindow): shown on the spectrum's views, or,
    // before they have data, when it comes, as if asked then.
    virtual void askWindow(const WindowAsk& ask) = 0;
    // Every view draws its pictures again from what it holds, at its size: it learns nothing
    // of its data again (the full redraw after a change of size).
    virtual void redrawViews() = 0;

    // Editors, built from the box's scan of its tracks (main thread, data
    // lock held). The panel holds one reference to the track of each of its
    // views; takeAllTracks hands those references to the caller, at most
    // capacity of them, and answers their count.
    virtual int takeAllTracks(VostTrackSt** tracks, int capacity) = 0;
    virtual bool alreadyInited() = 0;
    // Points the views at the container's current tracks.
    virtual void replaceEditors() = 0;
    virtual void updateContainer(bool relayout) = 0;
    virtual void clear() = 0;
    // kinds[i]: the interface kind chosen for track i.
    virtual void createMultiEditors(int count, const char* const* kinds) = 0;
    virtual void setDefaultConfig() = 0;
    virtual void updateGuiConfig() = 0;
    // A track's name changed.
    virtual void trackNameChanged(int track) = 0;

    // Frames. Whoever writes the tracks (data lock held, any thread: the list road, the
    // main thread's rebuilds, resets, file reads and edits) brings the panel's spare frame
    // up to date after its writes, with the changes they told (publishFrame): copies of
    // the tracks, so that the panel reads them without the lock while lists go on. The
    // refresh, on the main thread, takes the newest frame (takeFrame) and its changes
    // (takeFrameChanges), holding nothing the list road waits for. Then, from that frame's
    // copies, the editors learn the changes taken (true when a domain extent moved), the
    // window follows (a region marked in the strip on a new extent, windows asked before
    // the data once it comes), and the region scroll bar redraws its background on request.
    virtual void publishFrame(const FrameChanges&) {}
    virtual bool takeFrame() { return false; }
    // The writes logged since the frame taken, taken into its copies, and the changes of
    // both: the types are kept for objectChanged, the marks (geometry, region) added to
    // `marks`. `midway(context)` runs in the middle, while writes taken are not let go of.
    // True when the frame could not take the writes logged next: the writer's next frame
    // is then whole (the next hold of the data lock hands it over).
    virtual bool takeFrameChanges(FrameChanges*, void (*)(void*) = nullptr, void* = nullptr)
    {
        return false;
    }
    // The change records the listener holds (getTrackChangeType), taken and cleared: the
    // panel made without a box (a box tells its changes with its frames).
    virtual void takeTrackChanges() {}
    virtual bool objectChanged() = 0;
    virtual void showWindowAfterChanges(bool extentChanged) = 0;
    virtual void refreshRegionScrollbar() = 0;
    // With the data lock held: a frame of the tracks as they stand, taken now.
    virtual void prepareFrame() {}
    // The copies of the frame taken: what the panel's work on the main thread
    // reads in place of the tracks (null: the panel reads no track).
    virtual const TrackSnapshot* frameCopies() const { return nullptr; }
    // Paints the panel off screen into premultiplied 0xAARRGGBB pixels that
    // stay put until the next render that changes the panel's size, or the
    // panel's end; only what changed since the last render is painted again.
    // Runs without the data lock, from the copies of the frame taken. False
    // when nothing was painted (no size).
    virtual bool render(SpectrumPixels* pixels) = 0;

    // Mouse and keys from the host, in panel pixels and host modifier bits
    // (main thread). True when something took the event and the picture needs
    // a refresh. For a wheel, (dx, dy) are the increments; for a drag by a
    // delta, (x, y) are the two values.
    virtual bool routeMouse(SpectrumMouse, double, double, long, double, double,
                            const SpectrumMouseFlags&)
    {
        return false;
    }
    virtual bool routeKey(long, long, long) { return false; }
    // Where the pointer rests over the panel (its last enter, move or release, in panel
    // pixels, with its modifiers and no button) when what lies under it moved since it was
    // routed there: a message laid the panel out anew under it. False when it does not rest
    // or nothing moved under it.
    virtual bool pointerRestsOnMovedParts(double*, double*, long*) { return false; }
    // count samples of the drawn filter envelope between times 0 and end (0
    // where the curve does not reach); false when there is no envelope view.
    virtual bool sampleEnvelope(int, double, std::vector<float>&) { return false; }

    // View texts (main thread). The interface kind of the view's editor, an
    // interned text; null when the view has no editor.
    virtual const char* getViewInterface(int) { return nullptr; }
    // Gives the view's editor another interface kind the track can show.
    virtual void changeViewInterface(int, const char*, const char*) {}
    // One item of a view text other than "interface": 1 handled, -1 values
    // that do not fit, 0 a key no view knows.
    virtual int applyViewProperty(int, const char*, int, const SpectrumViewValue*) { return 0; }
};
