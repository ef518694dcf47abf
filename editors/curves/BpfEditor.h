#pragma once

#include "editors/curves/CurveEditor.h"

// One break-point function: points (domain position, value) of one element of every frame,
// reached through a bpf record.
class BpfEditor : public CurveEditor
{
public:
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

protected:
    juce::String kindWord() const override { return "bpf"; }
    juce::String shapeWord() const override;
    bool shapeIsDefault() const override { return shape == 0; }
    bool selectsCoveringSteps() const override { return shape == 3; }

private:
    _dral_guiInterfaceBpf* guiInterface;
    double pointMarkerSize = 5.0;
};

BpfEditor* createBpfEditor(void* dataObject, void* dataHandle, _dral_guiInterfaceBpf* record,
                           DralContainer* container, DralEditorListener* listener);
