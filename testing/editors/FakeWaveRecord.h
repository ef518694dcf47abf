#pragma once

#include "editors/framework/core/DralGuiInterface.h"

// The editing slots of the fake wave record (values kept as single-precision floats, as a
// track keeps them). Every slot checks its indexes: a bad one is counted in the data's
// badIndexes and nothing is read or written.
namespace FakeWaveRecord
{
void fillEditSlots(_dralGuiInterfaceWave& record);
} // namespace FakeWaveRecord
