// The line language of the headless host program (see host/README.md).
#pragma once

#include "host/runtime.h"

#include <istream>
#include <ostream>
#include <string>

namespace host
{

class ScriptRunner
{
public:
    // Outlet lines go to out, errors about lines to err.
    ScriptRunner(std::ostream& out, std::ostream& err);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs every line; answers the number of bad lines. The run goes on after one.
    int run(std::istream& in);
    // Runs one line; answers false (and reports it) when the line is bad.
    bool run_line(const std::string& line, int number);

private:
    bool command(const std::string& line, std::string* error);
    void settle();

    std::ostream& out_;
    std::ostream& err_;
    object* current_ = nullptr;
};

} // namespace host
