#pragma once

#include "editors/framework/core/DralGuiInterface.h"

#include <juce_core/juce_core.h>

// A complete fake multiwave record over FakeData (each column one wave). Ranges of
// get_min_max_values and get_two_min_max_values run from first to bound inclusive, clamped
// to the samples that exist; the editing slots check their indexes (a bad one is counted in
// the data's badIndexes and nothing is written). get_wave answers the same data object with
// the fake "wave" record and the caption "wave %d"; get_wave_name answers "w%d".
namespace FakeMultiwaveRecord
{
_dralGuiInterfaceMultiwave* record();
// The editing calls, one line each: "interpolate 1 10 20 0.5 -0.5", "increment 0 3 7 0.25",
// "delete_interval 0 10", "get_wave 2".
juce::StringArray& calls();
} // namespace FakeMultiwaveRecord
