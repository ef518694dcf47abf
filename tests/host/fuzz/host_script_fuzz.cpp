// Fuzz target: the host program's script runner on a deterministic host with the
// test classes ("hosttest" and the test bundle's "echo"). Any script runs without
// harm, and each outlet line (the first 512 of a run) reads back as the message
// that left the outlet.
#include "host/program/script.h"
#include "host/testing.h"
#include "testing/paths/TestPaths.h"
#include "tests/host/fuzz/atoms_read_back.h"
#include "tests/host/fuzz/script_lines.h"
#include "tests/host/test_box.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Limits that keep one run small for the fuzzer, not limits of the host (the
// view size is in script_lines.h): this many patch cords (a loop of cords runs
// up to the host's depth limit for every message that enters it) ...
constexpr int kMostCords = 2;
// ... and this many outlet messages of one run read back: a loop sends hundreds
// of alike ones.
constexpr std::size_t kMostChecked = 512;

// The line as the fuzzer runs it: empty when it would leave those limits; a
// snapshot is written to nowhere.
std::string confine(const std::string& line, int* cords)
{
    std::string plain;
    for (char c : line)
    {
        if (c != '\\' && c != '"')
        {
            plain += c;
        }
    }
    // The rectangle attributes size the canvas too.
    if (plain.find("rect") != std::string::npos)
    {
        return {};
    }
    const std::vector<std::string> w = fuzz::words_of(line);
    if (w.empty())
    {
        return line;
    }
    if (w[0] == ":box" && !fuzz::small_view(w, 3))
    {
        return {};
    }
    if (w[0] == ":resize" && !fuzz::small_view(w, 1))
    {
        return {};
    }
    if (w[0] == ":connect" && ++*cords > kMostCords)
    {
        return {};
    }
    if (w[0] == ":snapshot")
    {
        return ":snapshot /dev/null";
    }
    return line;
}

void check_reads_back(const host::OutletMessage& m)
{
    const std::string line = m.format();
    std::vector<atom> read;
    if (!fuzz::one_line(line) || !fuzz::parse(line.c_str(), &read) || read.size() < 3 ||
        read[0].type != ARG_SYM || m.box != read[0].value.s->name || read[1].type != ARG_LONG ||
        read[1].value.l != m.outlet || read[2].type != ARG_SYM ||
        m.selector != read[2].value.s->name ||
        !fuzz::same_atoms(m.atoms, std::vector<atom>(read.begin() + 3, read.end())))
    {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool classes_ready = []
    {
        test_box_setup();
        std::string error;
        return host::load_bundle(TEST_BUNDLE, &error);
    }();
    if (!classes_ready)
    {
        std::abort();
    }
    host::testing::TestHost h;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::string script;
    std::string line;
    int cords = 0;
    while (std::getline(input, line))
    {
        script += confine(line, &cords) + '\n';
    }
    std::ostringstream out;
    std::ostringstream err;
    std::vector<host::OutletMessage> sent;
    {
        host::ScriptRunner runner(out, err);
        // What the runner would print is heard here instead, with the atoms sent.
        host::set_outlet_listener(
            [&sent](const host::OutletMessage& m)
            {
                if (sent.size() < kMostChecked)
                {
                    sent.push_back(m);
                }
            });
        std::istringstream in(script);
        runner.run(in);
    }
    for (const host::OutletMessage& m : sent)
    {
        check_reads_back(m);
    }
    return 0;
}
