#pragma once

// Seams of the sweep of the asides killed writes left, for tests and
// benches: each zero or null in the program, where the writer's own bounds
// and no hook stand.

#include <cstddef>

struct FileWriterSweepSeams
{
    // Entries of a folder, and names of an aside's form among them, one
    // write looks at at most (0: the writer's own bounds).
    std::size_t entries;
    std::size_t names;
    // Called once a name of an aside's form is looked at, before what it
    // names is opened: a test puts another node at the name there.
    void (*looked)(int folder, const char* name);
    // Called once a left aside is judged the writer's and no writer's at
    // work, before its name is removed: a test swaps names there.
    void (*judged)(int folder, const char* name);
};
extern FileWriterSweepSeams fileWriter_sweepSeams;
