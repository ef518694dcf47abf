#pragma once

#include "editors/framework/core/DralGuiInterface.h"

// The point slots of the fake spline record. Frames hold five values, as the box's filter
// track does: the value (element `onset`), the first control point's time and value
// (elements 1, 2) and the second's (elements 3, 4). insert_point answers -1 once the data
// holds `FakeData::capacity` points (a negative capacity: no limit). Every slot counts
// unlocked calls and bad indexes in the data.
namespace FakeCurveRecords
{
void fillSplineSlots(_dral_guiInterfaceSpline& record);
} // namespace FakeCurveRecords
