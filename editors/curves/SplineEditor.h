#pragma once

#include "editors/curves/CurveEditor.h"
#include "editors/framework/core/DralRouting.h"

// One curve of points joined by quadratic or cubic Bezier segments, each point with two
// absolute control points, reached through a spline record. Also samples its curve into
// evenly spaced values (the box's filter weights).
class SplineEditor : public CurveEditor, public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::view; }
    SplineEditor(void* dataObject, void* dataHandle, _dral_guiInterfaceSpline* record,
                 DralContainer* container, DralEditorListener* listener);
    ~SplineEditor() override;

    using DralEditor::getSamples;

    bool keyStateChanged(bool) override { return false; }
    _dral_guiInterface* getInterface() override { return guiInterface; }
    void replaceObject(void* dataObject, _dral_guiInterface* record) override;
    void foregroundColorChanged() override;
    void paintEditorForeground(juce::Graphics& g, void* dataObject) override;
    bool setShape(juce::String word) override;
    juce::String getShape() override;
    bool setMode(juce::String word) override;
    juce::String getMode() override;
    void editorDeselectAll() override;
    void deleteViewSelection() override;
    bool clickOnData(int x, int y) override;

    // Samples of the curve: n values at evenly spaced pixel columns of the view from `from`
    // to `to` (with invX, n (x, y) pairs), each the curve's own value at the column's time;
    // 0 where the curve does not reach. Reads the record unlocked (the caller holds the
    // data) and changes no state of the editor.
    juce::Array<float> getSamples(int n, bool invX) override;
    juce::Array<float> getSamples(int n, bool invX, double from, double to) override;

    int getPointAt(int x, int y, double* px, double* py) override
    {
        return splineGetPointAt(x, y, px, py);
    }
    int splineGetPointAt(int x, int y, double* px, double* py);
    int splineGetFirstControlPointAt(int x, int y, double* cx, double* cy);
    int splineGetSecondControlPointAt(int x, int y, double* cx, double* cy);
    void splineClipMovingControlDeltaXY(int dx, int dy);
    void splineMoveSelectedControlPoint(int dx, int dy);

    bool isCubic() const { return (mode | 2) == 3; }
    int getModeIndex() const { return mode; }
    int getSelectedControlPointIndex() const { return selectedControlPointIndex; }
    bool isMovingFirstControlPoint() const { return movingFirstControlPoint; }
    bool isMovingSecondControlPoint() const { return movingSecondControlPoint; }
    bool isControlPointGrabbed() const
    {
        return selectedControlPointIndex >= 0 && (movingFirstControlPoint || movingSecondControlPoint);
    }
    juce::Colour getHandleColour() const { return handleColour; }

protected:
    juce::String kindWord() const override { return "spline"; }
    juce::String shapeWord() const override;
    bool shapeIsDefault() const override { return shape < 1 || shape > 3; }
    bool hasDeletableSelection() override
    {
        return !selection.isEmpty() || selectedControlPointIndex >= 0;
    }
    bool grabHandle(int x, int y, bool shift) override;
    bool dragHandle(int dx, int dy) override;
    bool releaseHandle() override;
    void pointInserted(int index, double time, double value, int size) override;
    void pointMoved(int index, int dx, int dy, const CurvePixelMap& m) override;
    void afterValueInserted(int index, double time, double value) override;
    void paintGestureOverlay(juce::Graphics& g) override;

private:
    // A point with its two control points, as read from the record.
    struct Node
    {
        double x = 0.0, y = 0.0, c1x = 0.0, c1y = 0.0, c2x = 0.0, c2y = 0.0;
    };

    void readFirst(void* object, int index, double* x, double* y);
    void readSecond(void* object, int index, double* x, double* y);
    void writeFirst(int index, double x, double y);
    void writeSecond(int index, double x, double y);
    Node readNode(void* object, int index);
    void clearGrab();
    int controlPointAt(bool first, int x, int y, double* cx, double* cy);

    // Painting (SplinePainting.cpp).
    void drawCurve(juce::Graphics& g, void* object, bool envelope, bool circleHandles);
    void drawPointMarker(juce::Graphics& g, juce::Point<int> p, bool selected, float alpha);
    void drawHandle(juce::Graphics& g, juce::Point<int> point, juce::Point<int> handle,
                    bool circle, bool grabbed, bool filledOnly = false);
    void drawMovePreview(juce::Graphics& g, void* object, bool drawPoints, bool circleHandles);
    void drawSplineMovingControlPoint(juce::Graphics& g, void* object);

    _dral_guiInterfaceSpline* guiInterface;
    juce::Colour handleColour;
    int selectedControlPointIndex = -1;
    double squareHandleSize = 7.0;
    double circleHandleDiameter = 5.0;
    bool movingFirstControlPoint = false, movingSecondControlPoint = false;
    int mode = 0;
};

SplineEditor* createSplineEditor(void* dataObject, void* dataHandle,
                                 _dral_guiInterfaceSpline* record, DralContainer* container,
                                 DralEditorListener* listener);
