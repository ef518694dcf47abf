#pragma once

#include "editors/framework/core/DralInterfaces.h"

// Sends a header and its entries (atomsPerEntry atoms each) to the container's listener as
// the view's changed values. The host reads lists of at most 1024 atoms: longer edits go
// out as several lists, each complete with its header. With headerAlone an edit without
// entries still sends its header.
void sendChangedValues(DralContainer* container, juce::Component* view,
                       const juce::StringArray& header, const juce::Array<EditorAtom>& entries,
                       int atomsPerEntry, bool headerAlone);
