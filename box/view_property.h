// One item of a view text (a key and its typed values) applied to one view of
// the box's panel.
#pragma once

#include "editors/framework/core/DralTypes.h"

#include <juce_core/juce_core.h>

class SpectrumPanel;

// view is the box's view number (its track's index); a negative number
// reaches every view, for "config" only.
// Answers 1 when the key was handled (also when its form changes nothing), -1
// when its values do not fit, 0 for an unknown key. Without a panel, or with
// no view in either container, nothing happens and the answer is 1.
int setViewProperty(SpectrumPanel* panel, int view, const juce::String& key, int n,
                    const EditorAtom* values);
