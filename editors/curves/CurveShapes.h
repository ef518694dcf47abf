#pragma once

#include "editors/curves/CurveEditor.h"

#include <vector>

// The words of the break-point shapes, at their numbers: bpf, lines, peaks, steps, envelope,
// envelopebpf.
extern const char* const bpfShapeWords[6];

// The region of a point that a click hits, by shape: along the domain axis (md the mouse,
// d the point's pixel, dNext the next point's or the far edge) and across (mv the mouse,
// v the value pixel, zero the pixel of 0). Markers shrink to 1 pixel when crowded.
bool hitsAlongDomain(int shape, bool crowded, int md, int d, int dNext);
bool hitsAcrossValues(int shape, bool crowded, bool vertical, int mv, int v, int zero, double y);

// The points one painter pass draws: a curve read by index through the record, or the
// points of the visible span walked through the record's point iteration.
struct CurvePoints
{
    const CurvePointSlots* slots = nullptr;
    void* object = nullptr;
    void* handle = nullptr;
    int curve = 0;
    // Walked points (null: by index), the data index of the first, and whether the last
    // is the data's last point.
    const std::vector<juce::Point<double>>* listed = nullptr;
    int listedFirst = 0;
    bool listedReachesEnd = false;

    int size() const;
    void read(int i, double* x, double* y) const;
    int dataIndex(int i) const { return listed != nullptr ? listedFirst + i : i; }
    bool endsData() const { return listed == nullptr || listedReachesEnd; }
};

// The points of one curve of an editor's data: by index, or, given a store, the points of
// the visible span walked through the point iteration.
CurvePoints curvePointsOf(CurveEditor& editor, void* object, int curve,
                          std::vector<juce::Point<double>>* listedStore = nullptr);

// Walks the points of a record that lists them (is_vector 0) into `out`: from the point
// before the first one at or past `start` (finite) to the first one at or past `end`. At
// most get_size points are visited, so that a list that never ends cannot hold the editor.
void collectListedPoints(const CurvePointSlots& slots, void* object, void* handle, int curve,
                         double start, double end, std::vector<juce::Point<double>>& out,
                         CurvePoints& points);

// What differs between a single curve over the whole view and a lane of the multi-curve
// editor (the value mapping and middle line come with the pixel map).
struct CurveShapeStyle
{
    bool lane = false;
    int thickness = 1;
    double markerSize = 5.0;
    juce::Colour colour;     // the curve's colour
    juce::Colour markColour; // selection marks of sticks and steps
    // The view's selection; null when the painted data is another buffer's.
    const juce::Array<int>* selection = nullptr;
};

// The six break-point shapes, written once for a single curve and for a lane: bpf and lines
// (segments, point markers, run bars), peaks (sticks), steps (bars, dense columns) and
// envelope (filled segments), their point-list forms, and the previews of a moved selection.
class CurveShapePainter
{
public:
    CurveShapePainter(CurveEditor& editor, juce::Graphics& g, const CurvePixelMap& map,
                      const CurvePoints& points, const CurveShapeStyle& style);

    void drawBpf(bool withPoints);
    void drawPeaks();
    void drawSteps();
    void drawEnvelope(bool withPoints);

    // Previews of the selection moved by (dx, dy) screen pixels; the value part of the move
    // applies only when valueMoves (the multi-curve editor's foremost curve).
    void drawBpfPreview(bool withPoints, int dx, int dy, bool valueMoves);
    void drawPeaksPreview(int dx, int dy, bool valueMoves);
    void drawStepsPreview(int dx, int dy, bool valueMoves);

private:
    using P = juce::Point<int>;
    P screen(int domain, int value) const
    {
        return map.vertical ? P(value, domain) : P(domain, value);
    }
    bool selected(int i) const;
    void span(int n, int& first, int& last);
    void setCrowded(int first, int last);
    void valueText(double value, int domain, int shift);
    void marker(P at, double diameter, bool ring);
    void disc(P at, int diameter);
    void lineAlongValues(int domain, int a, int b);
    juce::Rectangle<float> bar(float d0, float d1, int v0, int v1) const;

    void drawBpfPoint(bool withPoints, bool isSelected, double x0, double y0, double x1, double y1);
    void runExtremes(int start, int count, double* lo, double* hi);
    void drawRunBar(int start, int count, int pixel);
    void drawColumn(int start, int count, int pixel);
    void drawStick(int i, int domain, double y);
    void drawStep(bool isSelected, double x0, double y0, double x1);
    void fillSegment(double x0, double y0, double x1, double y1);

    CurveEditor& editor;
    juce::Graphics& g;
    CurvePixelMap map;
    CurvePoints points;
    CurveShapeStyle style;
    bool mergeRuns;
    bool crowded;
};
