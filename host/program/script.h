// The line language of the headless host program (see host/README.md).
#pragma once

#include "host/runtime.h"

#include <atomic>
#include <istream>
#include <ostream>
#include <string>
#include <thread>

namespace host
{

// Views the program makes are at most this many pixels a side.
constexpr double kLargestViewSide = 16384;
// The longest :wait, in milliseconds (an hour).
constexpr double kLongestWait = 3.6e6;

class ScriptRunner
{
public:
    // Outlet lines go to out, errors about lines to err. The console's errors
    // posted on this thread while a line runs (the boxes' answers to it, and
    // the main loop's work during it) are that line's: they go to err after
    // "line N: " and make it bad. Those of other threads (clocks in real time)
    // go to the console as they come.
    ScriptRunner(std::ostream& out, std::ostream& err);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs every line (a UTF-8 byte-order mark before the first is skipped);
    // answers the number of bad lines. The run goes on after one.
    int run(std::istream& in);
    // Runs one line; answers false (and reports it) when the line is bad.
    bool run_line(const std::string& line, int number);

private:
    bool command(const std::string& line, std::string* error);
    void settle();
    // The next line of `in` without its line end; false at the end or on a read error (the
    // stream's state says which). A line the system gives no memory to hold is read to its
    // end, left empty, and `*whole` false.
    static bool read_line(std::istream& in, std::string& line, bool* whole);
    void say_bad(int number, const std::string& error);

    std::ostream& out_;
    std::ostream& err_;
    object* current_ = nullptr;
    // The line running (0 between lines), and whether the console said it was bad.
    std::atomic<int> running_{0};
    std::atomic<bool> refused_{false};
    const std::thread::id thread_ = std::this_thread::get_id();
};

} // namespace host
