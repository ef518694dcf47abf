// The panel's side of the filter envelope: the curve of the envelope's view
// sampled for the weights.
#include "box/panel_gui.h"

bool SpectrumGUI::sampleEnvelope(int count, double end, std::vector<float>& samples)
{
    // The envelope is the view of the filter track, found as every view is.
    DralEditor* editor = getEditor(SpectrumDataOwner::FilterTrack);
    if (editor == nullptr)
        return false;
    const juce::Array<float> got = editor->getSamples(count, false, 0.0, end);
    samples.assign(got.begin(), got.end());
    return true;
}
