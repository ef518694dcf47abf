#pragma once

#include "editors/framework/core/DralGuiInterface.h"
#include "testing/editors/FakeLockBook.h"

#include <string>
#include <vector>

// A rows x columns matrix of floats behind a pixels record. The values live in a block of
// exactly rows x columns floats, so a read beyond the matrix is an overrun the address
// sanitizer sees; get_value and set_value count cells out of range instead of touching them.
struct FakePixelsData : FakeLockBook
{
    int rows = 0;
    int columns = 0;
    std::vector<float> values; // row-major
    double minValue = 0.0;     // what get_min_value and get_max_value answer
    double maxValue = 1.0;

    // Buffers of the container, for all-buffers mode.
    std::vector<FakePixelsData*> buffers;

    int unlockedCalls = 0; // get_value, set_value or get_data_ptr outside a lock
    int badCells = 0;      // get_value or set_value given a cell outside the matrix
    int openPointers = 0;  // get_data_ptr minus release_data_ptr

    struct Write
    {
        int row, column;
        double value;
    };
    std::vector<Write> writes;

    RecordUseCounts recordMisuse() const
    {
        RecordUseCounts counts = lockMisuse();
        counts.insert(counts.end(), {{"unlockedCalls", unlockedCalls},
                                     {"badCells", badCells},
                                     {"openPointers", openPointers}});
        return counts;
    }

    // Sizes the matrix and fills it with `value`.
    void resize(int newRows, int newColumns, float value = 0.0f);
    float& at(int row, int column);
};

// A record named "pixels" over FakePixelsData objects (the data object is a FakePixelsData*).
_dral_guiInterfacePixels* fakePixelsRecord();
