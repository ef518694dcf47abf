#pragma once

#include "editors/framework/core/DralGuiInterface.h"
#include "testing/editors/RecordUse.h"

#include <string>
#include <vector>

// Data behind the fake records: frames of values, optional times and labels. Every slot
// checks its indexes (a bad one is counted, never read) and counts the lock balance.
struct FakeData
{
    std::vector<std::vector<double>> frames; // frame -> column values
    std::vector<double> times;               // empty: frame index is the time
    std::vector<std::string> labels;

    int lockCount = 0;        // lock_data calls
    int writeLockCount = 0;   // lock_data(…, 1) calls
    int unlockCount = 0;      // unlock_data calls
    int lockDepth = 0;        // current balance
    int badUnlocks = 0;       // unlock without lock
    int badIndexes = 0;       // slot calls with an index out of range
    int unlockedAccesses = 0; // data slots called while not locked
    int writes = 0;
    int capacity = -1;        // spline insert_point answers -1 at this size (< 0: none)

    // The curve editors never lock for writing.
    RecordUseCounts recordMisuse() const
    {
        return {{"unlockedAccesses", unlockedAccesses},
                {"lockDepth", lockDepth},
                {"badUnlocks", badUnlocks},
                {"badIndexes", badIndexes},
                {"writeLockCount", writeLockCount}};
    }

    int columns() const { return frames.empty() ? 0 : static_cast<int>(frames[0].size()); }
    int size() const { return static_cast<int>(frames.size()); }
    double timeOf(int frame) const
    {
        return times.empty() ? frame : times[static_cast<size_t>(frame)];
    }
};

// The data handle: the data owner's buffers (one data object per buffer).
struct FakeOwner
{
    std::vector<FakeData*> buffers;
    std::string defaultConfig;
    int bufferCountQueries = 0;
};

namespace FakeRecords
{
// Every record below shares the head slots; names are the kind names.
_dral_guiInterface* head(const char* name);
_dral_guiInterfaceBpf* bpf();
_dral_guiInterfaceMultibpf* multibpf();
_dralGuiInterfaceWave* wave();
_dralGuiInterfaceMultiwave* multiwave();
_dral_guiInterfaceSono* sono();
_dral_guiInterfaceSpline* spline();
_dralGuiInterfaceMatrix* matrix();
_dralGuiInterfaceMarkers* markers();
_dral_guiInterfacePixels* pixels();
_dralGuiInterfaceScore* score();

// The head slots without the buffer slots (a data owner that gives no buffers).
_dral_guiInterface* headWithoutBuffers(const char* name);

// Lists the kinds get_possible_interfaces reports.
extern std::vector<const char*> possibleInterfaces;
} // namespace FakeRecords
