/*
 * Reads a score through the function slots of its record, fits the visible pitch range to the
 * notes and converts between time or pitch and pixels. Changed data arrives through replaceObject
 * or objectChanged, which drop selected notes that are gone and may refit viewMin and viewMax.
 * Those bounds and the shape then decide where editorGetX and editorGetY put a pitch. invPitch and
 * timeOfPixel undo that arithmetic, so a change to a margin or scale has to be made in both
 * directions. Time runs along the width, or along the height when the container is vertical.
 */
#include "editors/markers/ScoreEditor.h"

#include "editors/markers/DralEditorData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>

// ---------------------------------------------------------------- record access

ScoreEditor::RecordLock::RecordLock(ScoreEditor& e)
    : DralRecordLock(e.record, e.dataObject, e.dataHandle)
{
}

bool ScoreEditor::isVectorMode()
{
    return isVectorMode(dataObject);
}

bool ScoreEditor::isVectorMode(void* object)
{
    return dralRecordIsVector(record, object, dataHandle);
}

int ScoreEditor::sizeOf(void* object)
{
    return dralRecordSize(record, object, dataHandle);
}

double ScoreEditor::durationOf(void* object)
{
    if (record == nullptr || record->get_duration == nullptr)
        return 0.0;
    return record->get_duration(object, dataHandle);
}

ScoreNote ScoreEditor::noteAt(void* object, int index)
{
    ScoreNote n;
    if (record != nullptr && record->get_by_index != nullptr)
        record->get_by_index(object, dataHandle, index, &n.time, &n.pitch, &n.duration);
    return n;
}

void* ScoreEditor::firstEvent(void* object, ScoreNote& n)
{
    // Cleared first, because callers reuse one note for a whole walk: an event whose values are
    // not written reads as zeros, not as the event before it.
    n = ScoreNote();
    if (record == nullptr || record->get_first_event == nullptr)
        return nullptr;
    return record->get_first_event(object, dataHandle, &n.time, &n.pitch, &n.duration);
}

void* ScoreEditor::nextEvent(void* object, void* event, ScoreNote& n)
{
    n = ScoreNote();
    if (record == nullptr || record->get_next_event == nullptr || event == nullptr)
        return nullptr;
    return record->get_next_event(object, dataHandle, event, &n.time, &n.pitch, &n.duration);
}

void* ScoreEditor::prevEvent(void* object, void* event, ScoreNote& n)
{
    n = ScoreNote();
    if (record == nullptr || record->get_prev_event == nullptr || event == nullptr)
        return nullptr;
    return record->get_prev_event(object, dataHandle, event, &n.time, &n.pitch, &n.duration);
}

ScoreNote ScoreEditor::eventNote(void* object, void* event)
{
    ScoreNote n;
    if (record != nullptr && record->get_event_values != nullptr && event != nullptr)
        record->get_event_values(object, dataHandle, event, &n.time, &n.pitch, &n.duration);
    return n;
}

bool ScoreEditor::vertical()
{
    return container != nullptr && container->isVertical();
}

// ---------------------------------------------------------------- life cycle

ScoreEditor::ScoreEditor(void* object, void* handle, _dralGuiInterfaceScore* scoreRecord,
                         DralContainer* editorContainer, DralEditorListener* editorListener)
    : DralEditor(object, handle, editorListener, editorContainer), record(scoreRecord)
{
    lightStaveColour = staveColor.withAlpha(0.2f);
    if (container != nullptr)
        opacity = container->getOpacity();
    DralEditor::initOriginalLength(false);
    viewMin = 0.0;
    viewMax = 127.0;
    viewRange = 127.0;
    dragAxis = -1;
    // The base has added the container's current tool as mouse listener.
    interfaceName =
        record != nullptr && record->name != nullptr ? juce::String(record->name) : juce::String();
    viewName = interfaceName;
    loadScoreFont();
}

ScoreEditor::~ScoreEditor()
{
    stavesImage = juce::Image();
    pianorollImage = juce::Image();
    selectedEvents.clear();
    selectedIndexes.clear();
}

ScoreEditor* createScoreEditor(void* object, void* data, _dralGuiInterfaceScore* record,
                               DralContainer* container, DralEditorListener* listener)
{
    return new ScoreEditor(object, data, record, container, listener);
}

void ScoreEditor::loadScoreFont()
{
    juce::MemoryInputStream in(DralEditorData::notation_typeface_bin,
                               static_cast<size_t>(DralEditorData::notation_typeface_binSize),
                               false);
    juce::Typeface::Ptr face(new juce::CustomTypeface(in));
    notationFont = juce::Font(face);
    notationFont.setHeight(45.0f);
}

void ScoreEditor::initOriginalLength(bool lock, void* object, double* length, double* start)
{
    double d = 0.0;
    {
        const DralRecordLock guard(lock ? record : nullptr, object, dataHandle);
        d = durationOf(object);
    }
    // NaN counts as no length.
    *length = d > 0.0 ? d : 1.0;
    *start = 0.0;
}

// Swaps the data and, if a record is given, its access functions. Selected indexes are kept,
// because an index can still be valid in the new object; objectChanged then removes those beyond
// its note count. With 10 old notes and 4 new ones, a selection of 2 and 7 becomes 2.
void ScoreEditor::replaceObject(void* object, _dral_guiInterface* newRecord)
{
    dataObject = object;
    if (newRecord != nullptr)
        record = static_cast<_dralGuiInterfaceScore*>(newRecord);
    // Handles of the old data name nothing in the new one.
    selectedEvents.clear();
    DralEditor::initOriginalLength(true);
    objectChanged(DralTypes::change_other);
}

void ScoreEditor::objectChanged(DralTypes::change_type)
{
    double d = 0.0;
    {
        RecordLock lock(*this);
        d = std::trunc(durationOf(dataObject));
        // Indexes beyond the notes would be read and removed later.
        const int n = sizeOf(dataObject);
        selectedIndexes.removeIf([n](int i) { return i < 0 || i >= n; });
        if (!selectedEvents.isEmpty())
        {
            juce::Array<void*> live;
            ScoreNote note;
            // The walk ends after n + 1 events even if the list does not return null, so a cyclic
            // list cannot hang the editor.
            for (void* e = firstEvent(dataObject, note); e != nullptr && live.size() <= n;
                 e = nextEvent(dataObject, e, note))
                live.add(e);
            selectedEvents.removeIf([&live](void* e) { return !live.contains(e); });
        }
    }
    // The domain grows with the data but is not shortened here, and a NaN duration fails the
    // comparison. The lock has ended by now; the refit below takes its own.
    if (d > domainLength)
    {
        domainLength = d;
        if (container != nullptr)
            container->updateContainer(false, false);
    }
    backgroundImageDirty = true;
    if (autoboundsMode != DralTypes::autobounds_off)
        setViewBoundsToContent();
    repaint();
}

void ScoreEditor::resized()
{
    if (markImagesForNewSize())
        setPlaceholder(visible);
}

// ---------------------------------------------------------------- shape and pitch range

bool ScoreEditor::setShape(juce::String word)
{
    int next = -1;
    if (word == "staves")
        next = 1;
    else if (word == "pianoroll")
        next = 0;
    if (next < 0 || next == shape)
        return false;
    shape = next;
    if (boundsFollowContent)
    {
        RecordLock lock(*this);
        viewMax = getMaximumPitchInScore();
        viewMin = getMinimumPitchInScore();
    }
    else
    {
        viewMin = 0.0;
        viewMax = 127.0;
    }
    // The absolute value matters for an empty score fitted to content, where the bounds come out
    // inverted: the piano roll gets a maximum of 11 and a minimum of 120, a range of 109.
    viewRange = std::abs(viewMax - viewMin);
    refreshWalk();
    return true;
}

void ScoreEditor::setViewBoundsToContent()
{
    boundsFollowContent = true;
    {
        RecordLock lock(*this);
        viewMax = getMaximumPitchInScore();
        viewMin = getMinimumPitchInScore();
    }
    viewRange = std::abs(viewMax - viewMin);
    refreshWalk();
}

void ScoreEditor::setViewBoundsDefault()
{
    boundsFollowContent = false;
    setViewBounds(0.0, 127.0);
    refreshWalk();
}

void ScoreEditor::setViewAutoBounds(DralTypes::autobounds_mode mode)
{
    autoboundsMode = mode;
    if (mode == DralTypes::autobounds_off)
        setViewBoundsDefault();
    else
        setViewBoundsToContent();
}

namespace
{
// Calls fn(pitch) for every note of the object.
template <typename Fn>
void forEachPitch(_dralGuiInterfaceScore* r, void* object, void* handle, bool vector, Fn&& fn)
{
    if (r == nullptr)
        return;
    if (vector)
    {
        const int n = r->get_size != nullptr ? r->get_size(object, handle) : 0;
        for (int i = 0; i < n && r->get_by_index != nullptr; ++i)
        {
            ScoreNote note;
            r->get_by_index(object, handle, i, &note.time, &note.pitch, &note.duration);
            fn(note.pitch);
        }
        return;
    }
    if (r->get_first_event == nullptr)
        return;
    ScoreNote note;
    void* ev = r->get_first_event(object, handle, &note.time, &note.pitch, &note.duration);
    while (ev != nullptr)
    {
        fn(note.pitch);
        if (r->get_next_event == nullptr)
            break;
        ev = r->get_next_event(object, handle, ev, &note.time, &note.pitch, &note.duration);
    }
}

// Region tops of the staves: a pitch below the first bound rises to the second.
constexpr int stavesTops[][2] = {{10, 9},  {19, 18}, {34, 33}, {43, 42},   {58, 57},
                                 {63, 62}, {79, 78}, {87, 86}, {103, 102}, {111, 110}};
// Region bottoms of the staves: a pitch above the first bound falls to the second.
constexpr int stavesBottoms[][2] = {{110, 111}, {102, 103}, {86, 87}, {78, 79}, {62, 63},
                                    {57, 58},   {42, 43},   {33, 34}, {18, 19}};
} // namespace

int ScoreEditor::getMaximumPitchInScore()
{
    int top = 0;
    forEachPitch(record, dataObject, dataHandle, isVectorMode(),
                 [&top](double p) { top = std::max(top, DralUtilities::saturateToInt(p)); });
    if (shape == 1)
    {
        // The table rises, so the first match is the nearest region top at or above the note: a
        // highest note of 60 passes 58, is below 63 and gives 62. From 111 up the view reaches
        // 127.
        for (const auto& region : stavesTops)
            if (top < region[0])
                return region[1];
        return 127;
    }
    // Rounds up to the last semitone of the octave, so 60 gives 60 / 12 * 12 + 11 = 71; from 120
    // up that sum would pass 127.
    if (top < 120)
        return std::max(top, 0) / 12 * 12 + 11;
    return 127;
}

int ScoreEditor::getMinimumPitchInScore()
{
    int bottom = 127;
    forEachPitch(record, dataObject, dataHandle, isVectorMode(),
                 [&bottom](double p)
                 { bottom = std::min(bottom, DralUtilities::saturateToInt(p)); });
    if (shape == 1)
    {
        // This table falls, so the first match is the highest region bottom not above the note: 60
        // exceeds 57 and gives 58.
        for (const auto& region : stavesBottoms)
            if (bottom > region[0])
                return region[1];
        return bottom < 10 ? 0 : 10;
    }
    if (bottom < 12)
        return 0;
    // Rounds down to the first semitone of the octave, so 71 gives 60.
    return std::min(bottom, 120) / 12 * 12;
}

// ---------------------------------------------------------------- configuration, colours

juce::String ScoreEditor::getConfigAsString()
{
    juce::String s = "interface score, " + getBasicConfigAsString();
    if (shape == 1)
        s << ", shape staves";
    return s;
}

void ScoreEditor::backgroundColorChanged()
{
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
}

void ScoreEditor::foregroundColorChanged()
{
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
}

void ScoreEditor::setStaveColor(juce::Colour c)
{
    lightStaveColour = c.withAlpha(0.2f);
    DralEditor::setStaveColor(c);
}

// ---------------------------------------------------------------- mapping

namespace
{
struct PitchClass
{
    int step;
    int accidental; // -1 flat, 1 sharp
};
// Indexed by semitone within the octave. Semitones 1, 6 and 8 are drawn as the sharp of the step
// below, 3 and 10 as the flat of the step above, so 63 shares step 2 with 64.
constexpr PitchClass pitchClasses[12] = {{0, 0}, {0, 1}, {1, 0}, {2, -1}, {2, 0},  {3, 0},
                                         {3, 1}, {4, 0}, {4, 1}, {5, 0},  {6, -1}, {6, 0}};

int pitchClassOf(double pitch, int64_t* octave)
{
    const int64_t o = DralUtilities::saturateToInt64(pitch / 12.0);
    if (octave != nullptr)
        *octave = o;
    // The remainder is taken in double against the octave just found, so a pitch too large for
    // int64_t, or not finite, leaves a remainder outside the range and returns -1 in place of a
    // bad index.
    const double rest = pitch - 12.0 * static_cast<double>(o);
    return rest > -1.0 && rest < 12.0 ? static_cast<int>(rest) : -1;
}
} // namespace

int ScoreEditor::staffOffset(double pitch)
{
    int64_t octave = 0;
    const int c = pitchClassOf(pitch, &octave);
    const int step = c >= 0 && c < 12 ? pitchClasses[c].step : 0;
    // Far-off pitches saturate instead of overflowing.
    const int64_t o = std::clamp<int64_t>(octave, -(int64_t{1} << 40), int64_t{1} << 40);
    // For 64 the octave is 5 and the step 2, so the offset is 4 * (7 * 5 + 2) = 148; 63 gives the
    // same offset and differs by its accidental.
    return DralUtilities::clampToInt(4 * (7 * o + step));
}

int ScoreEditor::accidentalOf(double pitch)
{
    // A negative pitch can leave a remainder below zero, which the test keeps away from the table;
    // it then counts as having no accidental.
    const int c = DralUtilities::saturateToInt(pitch) % 12;
    return c >= 0 ? pitchClasses[c].accidental : 0;
}

int ScoreEditor::topAdjustment()
{
    // Shifts the staves so that a view maximum below 127 lies 16 pixels from the edge where high
    // pitches are drawn: with s as its staff offset, 308 - s - (292 - s) = 16.
    return viewMax < 127.0 ? DralUtilities::clampToInt(292 - int64_t{staffOffset(viewMax)}) : 0;
}

namespace
{
// Pixels per time unit in single precision; 0 when there is no scale.
float pixelsPerUnit(int extent, double range)
{
    if (range == 0.0 || !std::isfinite(range))
        return 0.0f;
    const double r = extent / range;
    return std::isfinite(r) && std::abs(r) <= static_cast<double>(FLT_MAX) ? static_cast<float>(r)
                                                                           : 0.0f;
}

// Pixel of time t along an axis of `extent` pixels; without a scale every time is at 0.
int timePixel(DralContainer* c, double t, int extent)
{
    if (c == nullptr)
        return 0;
    const float r = pixelsPerUnit(extent, c->getRange());
    if (r == 0.0f)
        return 0;
    // With 500 pixels for a range of 1000, zoom 2 and transposition 0, time 100 lands on 2 * 0.5 *
    // 100 = pixel 100.
    return DralUtilities::roundPixel(c->getZoom() * static_cast<double>(r) *
                                     (c->getTransposition() + t));
}

// Time of a pixel; without a scale every pixel is the domain start.
double timeOfPixel(DralContainer* c, float q, int extent)
{
    if (c == nullptr)
        return 0.0;
    const float r = pixelsPerUnit(extent, c->getRange());
    const double zoom = c->getZoom();
    if (r == 0.0f || zoom == 0.0 || !std::isfinite(zoom))
        return c->getDomainMin();
    return static_cast<double>(q / r) / zoom - c->getTransposition();
}

int pianorollOffset(double vm, double p)
{
    return DralUtilities::saturateToInt((vm - p) * 3.0);
}
} // namespace

// In a vertical container x carries the pitch, and both shapes return the width minus the y that
// the horizontal layout would give. High pitches therefore lie to the right, and a margin changed
// here has to change in editorGetY too.
int ScoreEditor::editorGetX(double v)
{
    const int w = getWidth();
    if (!vertical())
        return timePixel(container, v, w);
    if (shape == 1)
        return DralUtilities::clampToInt(int64_t{w} + staffOffset(v) - 308 + topAdjustment());
    return DralUtilities::clampToInt(int64_t{w} - 18 - pianorollOffset(viewMax, v));
}

int ScoreEditor::editorGetY(double v)
{
    if (vertical())
        return timePixel(container, v, getHeight());
    if (shape == 1)
        return DralUtilities::clampToInt(int64_t{308} - staffOffset(v) - topAdjustment());
    // With a view maximum of 71, pitch 60 lies 11 * 3 + 18 = 51 pixels down.
    return DralUtilities::clampToInt(int64_t{pianorollOffset(viewMax, v)} + 18);
}

double ScoreEditor::invTime(int64_t pixel)
{
    return timeOfPixel(container, static_cast<float>(pixel), timeExtent());
}

double ScoreEditor::invPitch(int64_t pixel)
{
    const float w = static_cast<float>(getWidth());
    const float vm = static_cast<float>(viewMax);
    const float q = static_cast<float>(pixel);
    double p = 0.0;
    if (shape == 1)
    {
        const float adjust = static_cast<float>(topAdjustment());
        // 311 is the 308 of the forward mapping plus 3, so the exact pixel of a natural note falls
        // at the upper end of its four-pixel step and reads back as that note.
        const float d = vertical() ? q - w + 311.0f - adjust : (311.0f - q) - adjust;
        const int f = static_cast<int>(d * 0.25f);
        const int octave = f / 7;
        const int r = f - 7 * octave;
        // The place within the step, 0 to 3 from pitch 0 up. With no adjustment in the horizontal
        // layout, y 160 gives d 151, f 37, octave 5, r 2 and u 3, hence pitch 64; y 162 gives u 1
        // and pitch 63.
        const int u = static_cast<int>(d - 4.0f * static_cast<float>(f));
        // Natural note of each step; the semitone below it when the point is near the line.
        static constexpr int naturals[7] = {0, 2, 4, 5, 7, 9, 11};
        // Steps 0 and 3 repeat the natural, because the semitone below them is itself the natural
        // of another step.
        static constexpr int lower[7] = {0, 1, 3, 5, 6, 8, 10};
        int k = 0;
        // r can be negative for a point below pitch 0; the test keeps it away from the tables, and
        // k stays 0.
        if (r > 0)
            k = u > 1 ? naturals[r] : lower[r];
        p = 12.0 * octave + k;
    }
    else if (vertical())
    {
        p = DralUtilities::saturateToInt(vm - ((w - 18.0f) - q) / 3.0f);
    }
    else
    {
        p = DralUtilities::saturateToInt(vm - (q - 18.0f) / 3.0f);
    }
    // The horizontal layout returns pitches beyond the view as they are; addToLocation,
    // scoreSelectInRect and scoreMoveSelection truncate and clamp them afterwards.
    if (vertical())
        p = clampToView(p);
    return p;
}

double ScoreEditor::editorGetInvX(float x)
{
    const int px = DralUtilities::saturateToInt(static_cast<double>(x));
    return vertical() ? invPitch(px) : timeOfPixel(container, x, getWidth());
}

double ScoreEditor::getInvY(float y)
{
    const int py = DralUtilities::saturateToInt(static_cast<double>(y));
    return vertical() ? timeOfPixel(container, y, getHeight()) : invPitch(py);
}
