#pragma once

#include "editors/curves/CurveShapes.h"
#include "editors/framework/core/DralRouting.h"

// One break-point function: points (domain position, value) of one element of every frame,
// reached through a bpf record.
class BpfEditor : public CurveEditor, public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::view; }
    BpfEditor(void* dataObject, void* dataHandle, _dral_guiInterfaceBpf* record,
              DralContainer* container, DralEditorListener* listener);
    ~BpfEditor() override;

    bool keyStateChanged(bool isKeyDown) override;
    _dral_guiInterface* getInterface() override { return guiInterface; }
    void replaceObject(void* dataObject, _dral_guiInterface* record) override;
    void paintEditorForeground(juce::Graphics& g, void* dataObject) override;
    bool setShape(juce::String word) override;
    juce::String getShape() override;

    int getPointAt(int x, int y, double* pointX, double* pointY) override
    {
        return bpfGetPointAt(x, y, pointX, pointY);
    }
    int bpfGetPointAt(int x, int y, double* pointX, double* pointY);

    double getPointMarkerSize() const { return pointMarkerSize; }

    // The shapes: by index, or through the record's point iteration (is_vector 0).
    void drawBpfViewAsVector(juce::Graphics& g, void* object, bool withPoints);
    void drawBpfViewAsPointList(juce::Graphics& g, void* object, bool withPoints);
    void drawPeeksViewAsVector(juce::Graphics& g, void* object);
    void drawPeeksViewAsPointList(juce::Graphics& g, void* object);
    void drawStepsViewAsVector(juce::Graphics& g, void* object);
    void drawStepsViewAsPointList(juce::Graphics& g, void* object);
    void drawEnvelopeViewAsVector(juce::Graphics& g, void* object, bool withPoints);
    void drawEnvelopeViewAsPointList(juce::Graphics& g, void* object, bool withPoints);
    // Previews of the selection being moved.
    void drawBpfViewSelection(juce::Graphics& g, void* object, bool withPoints);
    void drawPeeksViewSelection(juce::Graphics& g);
    void drawStepsViewSelection(juce::Graphics& g);

protected:
    void drawSelectionOverlay(juce::Graphics& g) override;
    juce::String kindWord() const override { return "bpf"; }
    juce::String shapeWord() const override;
    bool shapeIsDefault() const override { return shape == 0; }
    bool selectsCoveringSteps() const override { return shape == 3; }

private:
    // A painter of this view's curve in `object`, by index or over the walked points.
    CurveShapePainter painter(juce::Graphics& g, void* object, bool listed,
                              juce::Colour markColour);

    _dral_guiInterfaceBpf* guiInterface;
    double pointMarkerSize = 5.0;
    std::vector<juce::Point<double>> listedPoints; // reused by the point-list painters
};

BpfEditor* createBpfEditor(void* dataObject, void* dataHandle, _dral_guiInterfaceBpf* record,
                           DralContainer* container, DralEditorListener* listener);
