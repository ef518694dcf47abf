#pragma once

#include "editors/framework/core/DralGuiInterface.h"

#include <optional>
#include <string>
#include <vector>

// One cell of a fake table, as get_value answers it.
struct FakeCell
{
    int kind = 0; // 0 number, 1 integer, 2 text, 3 caption, 4 none
    double number = 0.0;
    int integer = 0;
    std::string text;
    bool nullText = false; // kind 2: the record gives a null text
};

// The data object behind the fake matrix-layout records. Every slot call is logged; writes and
// reads made without the lock are counted, and so are bad indexes.
struct FakeTable
{
    std::vector<std::vector<FakeCell>> cells; // row -> cells
    int columns = 0;
    std::vector<std::optional<std::string>> columnNames; // missing or nullopt: null name
    std::string defaultConfig;
    int numericCells = 0;
    int rowNumberBase = 0;
    int toolbarAvailable = 1;
    int appendNewRows = 0;
    bool insertFails = false;

    // Synthetic cells (benchmarks): this many rows of 7-digit numbers computed per call.
    int syntheticRows = -1;

    // get_object answers.
    void* cellObject = nullptr;
    _dral_guiInterface* cellRecord = nullptr;
    std::string caption{"[vector 1 4] at index 0"};

    // What happened.
    std::vector<std::string> log; // "lock 1" (depth after), "unlock 0", "remove_row 5", ...
    bool logLocks = true;
    int lockDepth = 0;
    int maxLockDepth = 0;
    int unlockedWrites = 0;
    int unlockedReads = 0;
    int badIndexes = 0;
    long long getValueCalls = 0;
    int minRowRead = 1 << 30, maxRowRead = -1;
    std::vector<void*> released;

    int rows() const
    {
        return syntheticRows >= 0 ? syntheticRows : static_cast<int>(cells.size());
    }
    // Fills rows x columns with numbers r * 10 + c.
    void fillNumbers(int rowCount, int columnCount);
    FakeCell& at(int row, int column);
    bool has(const std::string& entry) const;
    int count(const std::string& prefix) const;
    void clearLog();
};

namespace FakeTableRecords
{
// A matrix-layout record with every slot filled, named name ("matrix", "info", "summary").
// Records live for the whole program; tests may copy one and null slots.
_dralGuiInterfaceMatrix* record(const char* name);
} // namespace FakeTableRecords
