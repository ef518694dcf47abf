// Fuzz target: a script of box messages, as the headless host program reads
// them, run by its script runner against one morvane box without a panel.
// Any script runs without harm; every outlet message has the shape its outlet
// sends (a spectrum as many floats as the analysis has bands, none when it
// has none), and afterwards the model holds one filterbank per input stream,
// all of one band count, within the box's bound on filterbank history.
#include "box/box_morvane.h"
#include "host/program/script.h"
#include "host/testing.h"
#include "tests/host/fuzz/script_lines.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Limits that keep one run small for the fuzzer, not limits of the box (the
// view size is in script_lines.h): this many words on a line (a list of this
// many streams) ...
constexpr std::size_t kMostWords = 24;
// ... this many outlet messages checked: a long script sends alike ones ...
constexpr std::size_t kMostChecked = 512;
// ... this much filterbank history in a box: refusals come as they do at the
// box's own bound, and a run that rebuilds stays quick ...
constexpr double kMostHistoryBytes = 2e6;
// ... and analysis values within these. Past them the kernels of an analysis
// take seconds to build in this build, and the box builds them once more to
// measure an analysis before it takes it. The unit tests meet those values.
struct Range
{
    const char* selector;
    double lowest, highest;
};
constexpr double kNone = std::numeric_limits<double>::infinity();
constexpr Range kAnalysisRanges[] = {{"minfreq", 5.0, kNone},       {"delay", -kNone, 2.0},
                                     {"framerate", -kNone, 48000.0}, {"bandsperoctave", -kNone, 8.0},
                                     {"omega0", -kNone, 8.0}};

// Whether every number among the words is within the selector's range.
bool moderate(const std::vector<std::string>& words)
{
    for (const Range& r : kAnalysisRanges)
    {
        if (words[0] != r.selector)
            continue;
        for (std::size_t i = 1; i < words.size(); ++i)
        {
            char* end = nullptr;
            const double v = std::strtod(words[i].c_str(), &end);
            if (end != words[i].c_str() && !(v >= r.lowest && v <= r.highest))
                return false;
        }
    }
    return true;
}

void check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "box script fuzz: %s\n", what);
        std::abort();
    }
}

// The line as the fuzzer runs it, or empty. Files are left alone: the box's
// file messages would write wherever a script points (reading an envelope file
// has its own tests), and so would snapshots. Only the one box is made.
std::string confine(const std::string& line)
{
    const std::vector<std::string> w = fuzz::words_of(line);
    if (w.empty())
        return line;
    if (w.size() > kMostWords || line.find("rect") != std::string::npos ||
        line.find("file") != std::string::npos || line.find("weights") != std::string::npos)
        return {};
    const std::string& first = w[0];
    if (first == ":box" || first == ":free" || first == ":to" || first == ":connect" ||
        first == ":open" || first == ":save" || first == ":search")
        return {};
    if ((first == ":resize" && !fuzz::small_view(w, 1)) || !moderate(w))
        return {};
    if (first == ":snapshot")
        return ":snapshot /dev/null";
    return line;
}

// What the box sent since the last look: lists of floats, one float out of
// the filtered outlet, a spectrum of as many floats as there are bands.
void checkSent(std::vector<host::OutletMessage>& sent, std::size_t bands, std::size_t& checked)
{
    std::vector<host::OutletMessage> taken;
    taken.swap(sent);
    for (const host::OutletMessage& m : taken)
    {
        if (checked++ >= kMostChecked)
            continue;
        check(m.box == "a" && m.selector == "list", "an outlet message that is no list");
        check(m.outlet != 1 || m.atoms.size() == 1, "a filtered value of other than one float");
        check(m.outlet != 0 || m.atoms.size() == bands, "a spectrum of another length than the bands");
        for (const atom& a : m.atoms)
            check(a.type == ARG_FLOAT, "an outlet atom that is no float");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = []
    {
        // The box runs without a panel, as it does in a build without the editors.
        morvane_set_panel_factory([](MorvaneSt*, SpectrumGUIListener*, SpectrumDataOwner*)
                                  { return static_cast<SpectrumPanel*>(nullptr); });
        host::run_setup_once(morvane_class_setup);
        WaveletDataContainer::setHistoryBound(kMostHistoryBytes);
        return true;
    }();
    check(ready, "no class");
    host::testing::TestHost h;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    // A short analysis to start with keeps most runs quick; lines change it.
    std::string script = ":box a morvane 48 48 @minfreq 5\n";
    for (std::string line; std::getline(input, line);)
        script += confine(line) + '\n';
    std::ostringstream out;
    std::ostringstream err;
    std::size_t checked = 0;
    MorvaneSt* x = nullptr;
    std::vector<host::OutletMessage> sent;
    {
        host::ScriptRunner runner(out, err);
        // What the runner would print is heard here instead, with the atoms sent.
        host::set_outlet_listener([&sent](const host::OutletMessage& m) { sent.push_back(m); });
        std::istringstream in(script);
        int number = 0;
        for (std::string line; std::getline(in, line);)
        {
            runner.run_line(line, ++number);
            if (x == nullptr)
                x = reinterpret_cast<MorvaneSt*>(host::find_box("a"));
            check(x != nullptr, "no box");
            // A line sends one list at most, after any rebuild it brings.
            std::size_t bands = 0;
            {
                VectorHistoryDataLock lock(&x->vh);
                const auto& banks = morvane_data(x)->getFilterBanks();
                bands = banks.empty() ? 0 : banks.front().size();
            }
            checkSent(sent, bands, checked);
        }
    }
    check(x == reinterpret_cast<MorvaneSt*>(host::find_box("a")), "the box is gone");
    {
        VectorHistoryDataLock lock(&x->vh);
        WaveletDataContainer* model = morvane_data(x);
        const auto& banks = model->getFilterBanks();
        check(banks.size() == static_cast<std::size_t>(model->getInputSize()),
              "not one filterbank per stream");
        std::size_t bytes = 0;
        for (const auto& f : banks)
        {
            check(f.size() == banks.front().size(), "filterbanks of different band counts");
            bytes += f.streamBytes();
        }
        check(banks.front().size() == model->getVectorSize(), "a spectrum of another size");
        check(model->getWeights().size() == model->getVectorSize(), "weights of another size");
        check(static_cast<double>(bytes) <= WaveletDataContainer::historyBound(),
              "filterbank history past the bound");
    }
    return 0;
}
