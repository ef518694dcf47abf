#pragma once

// Negative results of the track-data functions that answer an index, a count
// or 0. The values are part of the interface: callers compare against them.
// (The plain-text files and OvuContainer's files have codes of their own.)
enum VostResultE
{
    VostFailed = -1,       // refused: a bad index, a name in use, memory ran out
    VostNotFound = -1,     // a lookup by name, label, kind or time found nothing
    VostBadArguments = -2, // a missing container or track, or an index out of range
    VostCannotCreate = -2, // OvuContainer::insertTrack: the track cannot be made or added
    VostKindsDiffer = -4   // tracks or containers that do not fit each other
};

// Properties of a track description (VostTrackDescriptionSt), as numbered by
// its getters.
enum VostTrackPropertyE
{
    VostPropMaxSize = 1,
    VostPropSize = 2,
    VostPropMxRows = 3,
    VostPropMxCols = 4,
    VostPropMxVarRows = 5,
    VostPropTimeTagged = 6,
    VostPropSampleRate = 7,
    VostPropSampleOffset = 8,
    VostPropEndTime = 9,
    VostPropNonNumType = 10,
    VostPropInfo = 11,
    VostPropInt12 = 12, // set by no part of the system
    VostPropInt13 = 13, // set by no part of the system
    VostPropTrackName = 14,
    VostPropMxColNames = 15
};
