#pragma once

#include <vector>

// A count that a clean use of a fake's record leaves at zero (an unbalanced lock, an unlock
// without a lock, an index out of range, ...), named for the failure message.
struct RecordUseCount
{
    const char* name;
    int count;
};
using RecordUseCounts = std::vector<RecordUseCount>;
