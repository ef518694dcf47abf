#pragma once

#include "editors/framework/core/DralGuiInterface.h"

// The point slots of the fake spline record. Frames hold five values, as the box's filter
// track does: the value (element `onset`), the first control point's time and value
// (elements 1, 2) and the second's (elements 3, 4). insert_point answers -1 once the data
// holds `FakeData::capacity` points (a negative capacity: no limit). Every slot counts
// unlocked calls and bad indexes in the data.
//
// The multi-curve record's get_bpf answers the same data, the fake bpf record and the title
// "bpf %d". The listed variants answer 0 from is_vector; their point iteration walks the
// points in order (a handle is the point's index plus one) and counts every step.
namespace FakeCurveRecords
{
void fillSplineSlots(_dral_guiInterfaceSpline& record);
void fillMultibpfSlots(_dral_guiInterfaceMultibpf& record);
_dral_guiInterfaceBpf* listedBpf();
_dral_guiInterfaceMultibpf* listedMultibpf();
// Steps taken by the point iterations of the listed records.
extern int listSteps;
} // namespace FakeCurveRecords
