#pragma once

#include "editors/framework/core/DralGuiInterface.h"

#include <string>
#include <vector>

// Frames of rows x columns floats, stored frame after frame and row after row, with optional
// time tags: the data behind the fake sonogram and traces records. Every slot checks its
// indexes (a bad one is counted, never read or written) and counts the lock balance.
struct FakeSpectra
{
    int rows = 1;
    int columns = 1;
    std::vector<float> values;
    std::vector<double> times;            // empty: frames are addressed by index
    std::vector<std::string> columnNames; // looked up by the traces record's get_column_indexes

    int lockDepth = 0;
    int lockCount = 0;
    int badIndexes = 0;
    int unlockedAccesses = 0;
    int writes = 0;
    int tablesAlive = 0; // trace tables handed out and not yet released
    int valueReads = 0;  // get_values / get_ptr calls

    int size() const { return rows * columns; }
    int frames() const { return size() > 0 ? static_cast<int>(values.size()) / size() : 0; }
    float& at(int frame, int row, int column)
    {
        return values[static_cast<size_t>(frame * size() + row * columns + column)];
    }
    // frames x rows x columns values v(frame, row, column).
    template <typename F> void fill(int frameCount, F v)
    {
        values.assign(static_cast<size_t>(frameCount * size()), 0.0f);
        for (int f = 0; f < frameCount; ++f)
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    at(f, r, c) = static_cast<float>(v(f, r, c));
    }
};

namespace FakeSpectraRecords
{
// Frame handles are frame indexes; get_null answers -1 (so frame 0 is a null pointer).
_dral_guiInterfaceSono* sono();
// get_trace follows traces through the column named "Index"; set_trace writes the row
// get_trace resolves. get_num_columns is filled unless withColumnCount is false.
_dral_guiInterfaceTraces* traces(bool withColumnCount = true);
} // namespace FakeSpectraRecords
