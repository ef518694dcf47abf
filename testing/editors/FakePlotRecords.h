#pragma once

#include "editors/framework/core/DralGuiInterface.h"
#include "testing/editors/FakeLockBook.h"

#include <map>
#include <string>
#include <vector>

// One connection of the fake linked view: its target row and one value per connection column.
struct FakePlotConnection
{
    int target = 0;
    std::vector<double> values;
};

// Rows of numbers with named columns, labels, connections and a linked view, behind a
// scatterplot record. Every slot checks rows and columns (a bad one is counted, never
// read), counts its calls and the lock balance.
struct FakePlotData : FakeLockBook
{
    std::vector<std::string> columnNames{"x", "y"};
    std::vector<std::vector<double>> rows; // rows[row][column]
    std::vector<std::string> labels;       // per row; missing rows answer a null text
    std::vector<std::vector<FakePlotConnection>> connections; // per row
    std::vector<std::string> connectionColumnNames;           // of the linked view
    int numLinks = 0;
    std::map<std::string, int> views; // view name -> index
    std::map<std::string, int> specialColumns; // column name -> special index (-2 .. -6)

    // Buffers of the container; the own object is buffers[bufferIndex] when listed.
    std::vector<FakePlotData*> buffers;
    int bufferIndex = 0;

    int unlockedReads = 0;
    int badRows = 0;
    int badWriteColumns = 0; // writes given an unmapped column index
    std::map<std::string, int> calls;

    // Data writes in call order: (slot, row, column, value).
    struct Write
    {
        std::string slot;
        int row, buffer, column;
        double value;
    };
    std::vector<Write> writes;
    std::vector<std::vector<int>> removedRows; // per remove_points call
    std::vector<int> removedBuffers;

    RecordUseCounts recordMisuse() const
    {
        RecordUseCounts counts = lockMisuse();
        counts.insert(counts.end(), {{"badRows", badRows}, {"badWriteColumns", badWriteColumns}});
        return counts;
    }

    int numPoints() const { return static_cast<int>(rows.size()); }
    int column(const std::string& name) const; // -1 when absent
    int callsOf(const std::string& slot) const;
    void clearCalls() { calls.clear(); }
    void addRow(std::vector<double> values, const std::string& label = {});
};

// A record over FakePlotData objects (the data object is a FakePlotData*).
_dral_guiInterfaceScatterplot* fakeScatterplotRecord();
