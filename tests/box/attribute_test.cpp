// Attribute setters: what each value stores, what the console says, and what
// reaches the model and the panel.
#include "tests/box/box_fixture.h"

#include "box/box_limits.h"
#include "testing/memory/address_space.h"
#include "testing/threads/bounded_wait.h"
#include "wavelet/wavelets/morlet.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace boxtest
{
namespace
{

class Attributes : public BoxTest
{
protected:
    // The bytes of one stream's filterbank history on a box made with these values.
    double streamBytesOf(const std::vector<std::string>& values);
    // The console's lines since the last look, " / " between them.
    std::string consoleLines();
    // A step of a child's report (its console's lines, what its box sent) against what
    // it should be: one line that starts with `said` and ends with `then`, or none for
    // "", and what a new box made with `attributes` sends for the last of `ran`, sent in
    // turn (nothing for none).
    void expectStep(const std::string& lines, const std::string& sent, const std::string& said,
                    const std::string& then, const std::vector<std::string>& attributes,
                    const std::vector<std::string>& ran);
    // In a child process: a new box given `before`, then the history bound at `bound`
    // (0: as it is) and the address space held to what the process uses plus `headroom`.
    MorvaneSt* boxUnderHeldMemory(const std::vector<std::string>& before, double bound,
                                  double headroom);
};

// A folder of the test's own under the temporary folder, gone with it.
class Scratch
{
public:
    explicit Scratch(const std::string& name)
        : path_((std::filesystem::temp_directory_path() /
                 ("box_attributes_" + std::to_string(::getpid()) + "_" + name))
                    .string())
    {
        std::filesystem::create_directories(path_);
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct AttributeCase
{
    const char* message;  // sent to the box
    const char* attribute;
    std::string stored;   // the attribute's value afterwards, as the host prints it
    std::string console;  // the console line, or "" for none
    const char* panel;    // a panel call that must follow, or ""
};

// What the colour attributes take, as their refusals say it.
const std::string colourTakes = "red, green and blue as integers 0 to 255 or floats 0 to 1, then "
                                "an alpha 0 to 1; or a colour name, or default";
const std::string grey = "0.2901960784313726 0.30980392156862746 0.30196078431372547 1.";

// The refusal of a value not in its attribute's form, as the console says it: for an
// attribute no analysis value limits, after the text it said before it said more.
std::string refusedForm(const std::string& attribute, const std::string& given,
                        const std::string& why, const std::string& takes, bool invalidFirst = true)
{
    return "morvane: error: " +
           (invalidFirst ? "invalid arguments for " + attribute + ": " : std::string()) + attribute +
           (given.empty() ? "" : " ") + given + " refused: " + why + "; " + attribute + " takes " +
           takes;
}
const std::string displayupdateTakes =
    "0 (no refresh), or milliseconds between refreshes (below 40 raised to 40)";
const std::string rectTakes =
    "four numbers: x, y, and a width and a height above 0, up to 16384 pixels";

TEST_F(Attributes, ValueStoredConsoleAndPanel)
{
    const AttributeCase cases[] = {
        {"displayupdate 10", "displayupdate", "40.", "", ""},
        {"displayupdate -5", "displayupdate", "40.", "", ""},
        {"displayupdate 0", "displayupdate", "0.", "", ""},
        {"displayupdate 300", "displayupdate", "300.", "", ""},
        {"displayupdate foo", "displayupdate", "120.", refusedForm("displayupdate", "foo", "not a number", displayupdateTakes), ""},
        {"displayupdate 1 2", "displayupdate", "120.", refusedForm("displayupdate", "1 2", "2 values given, where it takes one", displayupdateTakes), ""},
        {"bgcolor 255 0 0", "bgcolor", "1. 0. 0. 1.", "", "setBackgroundColor 1 0 0 1"},
        {"bgcolor 1. 0. 0. 0.5", "bgcolor", "1. 0. 0. 0.5", "", "setBackgroundColor 1 0 0 0.5"},
        {"bgcolor default", "bgcolor", "0.25 0.5 0.75 1.", "", "setBackgroundColor 0.25 0.5 0.75 1"},
        {"vectorcolor default", "vectorcolor", "1. 0.5 0. 1.", "", "setVectorColor 1 0.5 0 1"},
        {"bgcolor 1 2", "bgcolor", grey, "morvane: error: invalid arguments for bgcolor: bgcolor 1 2 refused: not a colour; bgcolor takes " + colourTakes, ""},
        // A word is a colour's name; a fourth value is the alpha and there is no fifth.
        {"bgcolor red", "bgcolor", "1. 0. 0. 1.", "", "setBackgroundColor 1 0 0 1"},
        {"bgcolor foo", "bgcolor", grey, "morvane: error: invalid arguments for bgcolor: bgcolor foo refused: no colour of that name; bgcolor takes " + colourTakes, ""},
        {"vectorcolor 1 2 3 4 5 6", "vectorcolor", "0.803921568627451 0.8980392156862745 0.9098039215686274 1.", "morvane: error: invalid arguments for vectorcolor: vectorcolor 1 2 3 4 5 6 refused: not a colour; vectorcolor takes " + colourTakes, ""},
        {"bgcolor 255 0 0 x", "bgcolor", grey, "morvane: error: invalid arguments for bgcolor: bgcolor 255 0 0 x refused: not a colour; bgcolor takes " + colourTakes, ""},
        {"shape points", "shape", "points", "", "setVectorShape points"},
        {"shape zeropeaks", "shape", "zeropeaks", "", "setVectorShape zeropeaks"},
        {"shape 3", "shape", "lines", refusedForm("shape", "3", "not a word", "lines, points, peaks, zeropeaks, envelope"), ""},
        {"shape foo", "shape", "lines", "morvane: error: invalid arguments for shape: shape foo refused: not a word it knows; shape takes lines, points, peaks, zeropeaks, envelope", ""},
        {"historymode grayscale", "historymode", "grayscale", "", "setHistoryMode grayscale"},
        {"historymode foo", "historymode", "colors", "morvane: error: invalid arguments for historymode: historymode foo refused: not a word it knows; historymode takes colors, grayscale", ""},
        {"historysize 0", "historysize", "128", "morvane: error: invalid arguments for historysize: historysize 0 refused: out of range; historysize takes 1 to 65536", ""},
        {"historysize 70000", "historysize", "128", "morvane: error: invalid arguments for historysize: historysize 70000 refused: out of range; historysize takes 1 to 65536", ""},
        {"historysize 16.7", "historysize", "16", "", ""},
        {"autobounds 3", "autobounds", "3", "", "setAutoBounds 3"},
        {"autobounds 9", "autobounds", "1", "morvane: error: invalid arguments for autobounds: autobounds 9 refused: out of range; autobounds takes 0 to 4", ""},
        {"historyvisible 0", "historyvisible", "0", "", "setHistoryVisible 0"},
        {"toolbar 0", "toolbar", "0", "", "setToolbarVisible 0"},
        {"scrollbar 0", "scrollbar", "0", "", "setRegionScrollbarVisible 0"},
        {"editorPercSize 0.25", "editorPercSize", "0.25", "", "setEditorSplit 0.25"},
        // Past the whole height a share means nothing: the layout would overflow its pixels.
        {"editorPercSize 1e38", "editorPercSize", "-1.", "morvane: error: invalid arguments for editorPercSize: editorPercSize 1e+38 refused: out of range; editorPercSize takes 0 to 1 (the spectrum's share of the height), or below 0 for an even split", ""},
        {"editorPercSize 1.5", "editorPercSize", "-1.", "morvane: error: invalid arguments for editorPercSize: editorPercSize 1.5 refused: out of range; editorPercSize takes 0 to 1 (the spectrum's share of the height), or below 0 for an even split", ""},
        {"editorPercSize 1", "editorPercSize", "1.", "", "setEditorSplit 1"},
        {"editorPercSize 0", "editorPercSize", "0.", "", "setEditorSplit 0"},
        {"editorPercSize -1e38", "editorPercSize", "-1e+30", "", "setEditorSplit -1e+30"},
        {"patching_rect 1 2", "patching_rect", "0. 0. 310. 128.", refusedForm("patching_rect", "1 2", "2 values given, where it takes four", rectTakes), ""},
        {"patching_rect 1 2 3 foo", "patching_rect", "0. 0. 310. 128.", refusedForm("patching_rect", "1 2 3 foo", "foo: not a number", rectTakes), ""},
        {"patching_rect 0 0 200 100 5", "patching_rect", "0. 0. 310. 128.", refusedForm("patching_rect", "0 0 200 100 5", "5 values given, where it takes four", rectTakes), ""},
        {"presentation_rect 5 6 200 100", "presentation_rect", "5. 6. 200. 100.", "", ""},
        {"presentation_rect a b c d", "presentation_rect", "0. 0. 310. 128.", refusedForm("presentation_rect", "a b c d", "a: not a number", "four numbers: x, y, width and height"), ""},
        {"presentation_rect 0 0 200 100 5", "presentation_rect", "0. 0. 310. 128.", refusedForm("presentation_rect", "0 0 200 100 5", "5 values given, where it takes four", "four numbers: x, y, width and height"), ""},
        {"tabs_visible 0", "tabs_visible", "0", "", "setTabsProperty visible 0"},
        {"toolbar_visible invisible", "toolbar_visible", "0", "", "setToolbarProperty visible 0"},
        {"toolbar_visible retractable", "toolbar_visible", "2", "", "setToolbarProperty visible 2"},
        {"toolbar_visible 1", "toolbar_visible", "1", "", "setToolbarProperty visible 1"},
        {"toolbar_visible -1", "toolbar_visible", "-1", "", ""},
        {"domainruler_visible 1", "domainruler_visible", "1", "", "setDomainRulerProperty visible 1"},
        {"rangeruler_visible 1", "rangeruler_visible", "1", "", "setRangeRulerProperty visible 1"},
        {"framerate 0", "framerate", "44100.", "morvane: error: framerate 0 refused: out of range; framerate takes 100 to 516900 with the other analysis values, for one stream", ""},
        {"framerate -3", "framerate", "44100.", "morvane: error: framerate -3 refused: out of range; framerate takes 100 to 516900 with the other analysis values, for one stream", ""},
        {"framerate 1000", "framerate", "1000.", "", "setFrameRate 1000"},
        {"framerate 1e30", "framerate", "44100.", "morvane: error: framerate 1e+30 refused: out of range; framerate takes 100 to 516900 with the other analysis values, for one stream", ""},
        {"framerate 0.0001", "framerate", "44100.", "morvane: error: framerate 0.0001 refused: out of range; framerate takes 100 to 516900 with the other analysis values, for one stream", ""},
        {"bandsperoctave 2", "bandsperoctave", "2.", "", ""},
        {"bandsperoctave 2.7", "bandsperoctave", "4.", "morvane: error: bandsperoctave 2.7 refused: not a whole number; bandsperoctave takes 1 to 228 with the other analysis values, for one stream", ""},
        {"bandsperoctave 0", "bandsperoctave", "1.", "", ""},
        {"bandsperoctave 0.5", "bandsperoctave", "1.", "", ""},
        {"minfreq 0.5", "minfreq", "0.5", "", ""},
        {"omega0 6", "omega0", "6.", "", ""},
        {"delay x", "delay", "1.5", "morvane: error: delay x refused: not a number; delay takes 0 to 4096 with the other analysis values, for one stream", ""},
        {"mode magnitude", "mode", "magnitude", "", "showMode magnitude"},
        {"mode other", "mode", "other", "", ""},
        {"optimisation aggressive", "optimisation", "aggressive", "", "showOptimisation aggressive"},
        {"optimisation 2", "optimisation", "standard", refusedForm("optimisation", "2", "not a word", "none, standard, agressive, aggressive", false), ""},
        {"optimisation foo", "optimisation", "standard", "morvane: error: optimisation foo refused: not a word it knows; optimisation takes none, standard, agressive, aggressive", ""},
    };
    use_recording_panel(true);
    for (const AttributeCase& c : cases)
    {
        SCOPED_TRACE(c.message);
        MorvaneSt* x = make();
        RecordingPanel* p = last_panel();
        p->take();
        console();
        ASSERT_TRUE(send(x, c.message));
        EXPECT_EQ(host::atoms_text(attribute_value(x, c.attribute)), c.stored);
        const auto lines = console();
        if (!c.console.empty())
        {
            EXPECT_EQ(lines, std::vector<std::string>{c.console});
        }
        else
        {
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
        const auto calls = p->take();
        if (c.panel[0] != '\0')
        {
            EXPECT_NE(std::find(calls.begin(), calls.end(), c.panel), calls.end());
        }
        free(x);
    }
}

// What a box holds of its analysis: the attributes, the model's values and
// its filterbanks.
struct AnalysisState
{
    std::vector<std::string> attributes;
    double rate;
    float values[5];
    wavelet::Filterbank::Optimisation optimisation;
    std::size_t banks, bands;
    bool operator==(const AnalysisState& o) const
    {
        return attributes == o.attributes && rate == o.rate &&
               std::equal(values, values + 5, o.values) && optimisation == o.optimisation &&
               banks == o.banks && bands == o.bands;
    }
};

AnalysisState analysis_state(MorvaneSt* x)
{
    WaveletDataContainer* d = morvane_data(x);
    AnalysisState s{{},
                    d->getFrameRate(),
                    {d->bandsPerOctave, d->frequencyMin, d->frequencyMax, d->omega0, d->delay},
                    d->getOptimisation(),
                    d->getFilterBanks().size(),
                    d->getFilterBanks().front().size()};
    for (const char* a : {"framerate", "historysize", "autobounds", "bandsperoctave", "minfreq",
                          "maxfreq", "omega0", "delay", "optimisation", "mode"})
        s.attributes.push_back(host::atoms_text(attribute_value(x, a)));
    return s;
}

// Whether the text reads as the pattern, where "{n}" stands for a number (one
// the wavelet library's size limits decide); the numbers go to *numbers.
bool reads_as(const std::string& text, const std::string& pattern, std::vector<double>* numbers)
{
    std::size_t t = 0;
    std::size_t p = 0;
    while (p < pattern.size())
    {
        const std::size_t hole = pattern.find("{n}", p);
        const std::string literal = pattern.substr(p, hole == std::string::npos ? hole : hole - p);
        if (text.compare(t, literal.size(), literal) != 0)
            return false;
        t += literal.size();
        if (hole == std::string::npos)
            return t == text.size();
        char* end = nullptr;
        const double v = std::strtod(text.c_str() + t, &end);
        if (end == text.c_str() + t)
            return false;
        numbers->push_back(v);
        t = static_cast<std::size_t>(end - text.c_str());
        p = hole + 3;
    }
    return t == text.size();
}

// Each refusal names the attribute, the value given, why, and the values the
// attribute takes; nothing changes, and the next list runs as before.
TEST_F(Attributes, RefusalsNameAttributeValueReasonAndRange)
{
    struct Refusal
    {
        std::vector<std::string> before; // taken first
        const char* message;
        std::string text; // after "morvane: error: "
    };
    const char* const library = "its filterbank would pass a size limit of the wavelet library "
                                "(Attribute value out of range. Range: ";
    // Every case runs with the two streams of "list 1 2".
    const std::string others = " with the other analysis values, for 2 streams";
    const Refusal cases[] = {
        {{}, "framerate 50",
         "framerate 50 refused: maxfreq 50 is above half the frame rate 50; framerate takes 100 to "
         "{n}"},
        {{}, "framerate 0.001",
         "framerate 0.001 refused: maxfreq 50 is above half the frame rate 0.001; framerate takes "
         "100 to {n}"},
        {{"framerate 1000", "maxfreq 400"}, "framerate 500",
         "framerate 500 refused: maxfreq 400 is above half the frame rate 500; framerate takes 800 "
         "to {n}"},
        {{}, "framerate 1e6",
         "framerate 1000000 refused: " + std::string(library) +
             "[1 ; 16777216]); framerate takes 100 to {n}"},
        {{}, "framerate 0.0005",
         "framerate 0.0005 refused: out of range; framerate takes 100 to {n}"},
        {{}, "minfreq 0", "minfreq 0 refused: minfreq 0 is not above 0; minfreq takes {n} to 50"},
        // The value as sent, not as raised to the lower limit.
        {{}, "minfreq -2",
         "minfreq -2 refused: minfreq -2 is not above 0; minfreq takes {n} to 50"},
        {{}, "maxfreq -5",
         "maxfreq -5 refused: minfreq 0.1 is above maxfreq -5; maxfreq takes 0.1 to 100"},
        {{}, "minfreq 1e40",
         "minfreq 1e+40 refused: minfreq 1e+40 is above maxfreq 50; minfreq takes {n} to 50"},
        {{}, "minfreq 80",
         "minfreq 80 refused: minfreq 80 is above maxfreq 50; minfreq takes {n} to 50"},
        {{}, "maxfreq 150",
         "maxfreq 150 refused: maxfreq 150 is above half the frame rate 200; maxfreq takes 0.1 to "
         "100"},
        {{}, "bandsperoctave 229",
         "bandsperoctave 229 refused: the analysis would have 2054 bands (at most 2048); "
         "bandsperoctave takes 1 to 228"},
        {{}, "delay 1e9",
         "delay 1000000000 refused: " + std::string(library) +
             "[1 ; 16777216]); delay takes 0 to {n}"},
        // Without decimation the kernels' taps pass the library's bound.
        {{"optimisation agressive", "bandsperoctave 64", "delay 100"}, "optimisation none",
         "optimisation none refused: " + std::string(library) +
             "[0 ; 33554432]); optimisation takes standard, agressive"},
        {{}, "historysize 70000",
         "invalid arguments for historysize: historysize 70000 refused: out of range; historysize "
         "takes 1 to 65536"},
        {{}, "historysize 0",
         "invalid arguments for historysize: historysize 0 refused: out of range; historysize takes "
         "1 to 65536"},
        // The value as sent, not as cut to a whole number or held within one.
        {{}, "historysize 0.5",
         "invalid arguments for historysize: historysize 0.5 refused: out of range; historysize "
         "takes 1 to 65536"},
        {{}, "historysize 1e19",
         "invalid arguments for historysize: historysize 1e+19 refused: out of range; historysize "
         "takes 1 to 65536"},
        {{}, "autobounds 9",
         "invalid arguments for autobounds: autobounds 9 refused: out of range; autobounds takes 0 "
         "to 4"},
        {{}, "autobounds 9.5",
         "invalid arguments for autobounds: autobounds 9.5 refused: out of range; autobounds takes "
         "0 to 4"},
    };
    for (const Refusal& c : cases)
    {
        SCOPED_TRACE(c.message);
        MorvaneSt* x = make();
        for (const std::string& m : c.before)
            ASSERT_TRUE(send(x, m));
        ASSERT_TRUE(send(x, "list 1 2"));
        ASSERT_TRUE(console().empty());
        const AnalysisState before = analysis_state(x);
        h->outlets();
        ASSERT_TRUE(send(x, c.message));
        const auto lines = console();
        ASSERT_EQ(lines.size(), 1u);
        // A frame rate's refusal names the rates the analysis takes, out of range too.
        const bool analysis = c.text.find("out of range;") == std::string::npos ||
                              c.text.rfind("framerate", 0) == 0;
        const std::string pattern =
            "morvane: error: " + c.text + (analysis ? others : std::string());
        std::vector<double> numbers;
        EXPECT_TRUE(reads_as(lines[0], pattern, &numbers)) << lines[0];
        EXPECT_TRUE(analysis_state(x) == before);
        EXPECT_TRUE(h->outlets().empty());
        ASSERT_TRUE(send(x, "list 1 2"));
        const auto out = h->outlets();
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[1].atoms.size(), before.bands);
        EXPECT_TRUE(console().empty());

        // A bound the library decides is the last value the analysis stands with.
        const std::string attribute = std::string(c.message).substr(0, std::strcspn(c.message, " "));
        const bool lowerHole = pattern.find("takes {n}") != std::string::npos;
        WaveletDataContainer* d = morvane_data(x);
        auto admits = [&](double value)
        {
            SCOPED_TRACE(value);
            const AnalysisState kept = analysis_state(x);
            const float keptValue = attribute == "minfreq" ? d->frequencyMin : d->delay;
            const double keptRate = d->getFrameRate();
            const bool taken = morvane_admit_analysis(x, *d, attribute.c_str(), value, "probe");
            EXPECT_EQ(console().size(), taken ? 0u : 1u);
            // Put back what a probe that stood gave the model (a frame rate too).
            if (attribute == "minfreq")
                d->frequencyMin = keptValue;
            else if (attribute == "delay")
                d->delay = keptValue;
            d->setFrameRate(keptRate);
            EXPECT_TRUE(analysis_state(x) == kept);
            return taken;
        };
        // The values of minfreq, maxfreq and delay taken are one interval: past its end,
        // within the end's last figure, they are refused. A frame rate's may not be (a
        // band's decimation and window change with it, and their rounding may pass a
        // size limit of the library and come back under it): its end is taken.
        const bool oneInterval = attribute != "framerate";
        for (double bound : numbers)
        {
            SCOPED_TRACE(bound);
            EXPECT_TRUE(admits(bound));
            if (oneInterval)
            {
                EXPECT_FALSE(admits(lowerHole ? bound * (1.0 - 1e-4) : bound * (1.0 + 1e-4)));
            }
        }
        free(x);
    }
}

// What is not one finite number for an analysis attribute is refused as every other
// value is: the value as given (or that none or two were), why, and the values the
// attribute takes; nothing changes.
TEST_F(Attributes, AnalysisValuesNotOneNumberAreNamed)
{
    struct Bad
    {
        const char* given; // after the attribute's name
        const char* named; // the value the refusal names
        const char* reason;
    };
    const Bad bad[] = {
        {"nan", "nan", "not a number"},
        {"inf", "inf", "not a finite number"},
        {"-inf", "-inf", "not a finite number"},
        {"1e309", "1e309", "not a finite number"},
        {"x", "x", "not a number"},
        {"", "", "no value given"},
        {"1 2", "1 2", "2 values given, where it takes one"},
        {"0.5 foo 3", "0.5 foo 3", "3 values given, where it takes one"},
    };
    // The values each takes on a new box, with one stream.
    const std::pair<const char*, const char*> attributes[] = {
        {"bandsperoctave", "1 to 228"}, {"minfreq", "0.00003869 to 50"},
        {"maxfreq", "0.1 to 100"},      {"omega0", "0 to 13170"},
        {"delay", "0 to 4096"},         {"framerate", "100 to 516900"},
    };
    for (const auto& [attribute, takes] : attributes)
        for (const Bad& b : bad)
        {
            const std::string message =
                std::string(attribute) + (b.given[0] != '\0' ? " " : "") + b.given;
            SCOPED_TRACE(message);
            MorvaneSt* x = make();
            ASSERT_TRUE(send(x, "list 1"));
            const AnalysisState before = analysis_state(x);
            console();
            ASSERT_TRUE(send(x, message));
            EXPECT_EQ(console(), std::vector<std::string>{
                                     "morvane: error: " + std::string(attribute) +
                                     (b.named[0] != '\0' ? " " : "") + b.named + " refused: " +
                                     b.reason + "; " + attribute + " takes " + takes +
                                     " with the other analysis values, for one stream"});
            EXPECT_TRUE(analysis_state(x) == before);
            free(x);
        }
}

// Every attribute reads its value one way: what is not in its form (a word where it takes a
// number, a number where it takes a word, no value, several, a number past what a double
// holds) is refused as any value is, named as it was given (a word that would read as
// something else quoted, a comma where it stood), why, and what the attribute takes; nothing
// changes. An attribute no analysis value limits says first what it said before it said more.
TEST_F(Attributes, EveryAttributeRefusesWhatIsNotItsFormAlike)
{
    enum class Form
    {
        Number,
        Word,
        Rectangle,
        Colour,
        NumberOrWord
    };
    struct Attribute
    {
        const char* name;
        Form form;
        std::string takes;
        bool invalidFirst;
    };
    const std::string analysis = " with the other analysis values, for one stream";
    const Attribute attributes[] = {
        {"patching_rect", Form::Rectangle, rectTakes, true},
        {"presentation_rect", Form::Rectangle, "four numbers: x, y, width and height", true},
        {"framerate", Form::Number, "100 to 516900" + analysis, false},
        {"vectorsize", Form::Number,
         "a number, which sets nothing: the number of bands is the analysis's", true},
        {"displayupdate", Form::Number, displayupdateTakes, true},
        {"bgcolor", Form::Colour, colourTakes, true},
        {"vectorcolor", Form::Colour, colourTakes, true},
        {"shape", Form::Word, "lines, points, peaks, zeropeaks, envelope", true},
        {"historymode", Form::Word, "colors, grayscale", true},
        {"historysize", Form::Number, "1 to 65536", true},
        {"autobounds", Form::Number, "0 to 4", true},
        {"historyvisible", Form::Number, "a number: 0 hides the history, any other shows it", true},
        {"editorPercSize", Form::Number,
         "0 to 1 (the spectrum's share of the height), or below 0 for an even split", true},
        {"toolbar", Form::Number, "a number: 0 hides the toolbar, any other shows it", true},
        {"scrollbar", Form::Number, "a number: 0 hides the region strip, any other shows it", true},
        {"tabs_visible", Form::Number, "a number: 1 shows the views' tabs, 0 or -1 hides them", true},
        {"toolbar_visible", Form::NumberOrWord,
         "0 or invisible, 1 or visible, 2 or any other word (retractable), -1 (not set)", true},
        {"domainruler_visible", Form::Number, "a number: 1 shows the history's time ruler, 0 hides it",
         true},
        {"rangeruler_visible", Form::Number, "a number: 1 shows the value rulers, 0 hides them", true},
        {"bandsperoctave", Form::Number, "1 to 228" + analysis, false},
        {"minfreq", Form::Number, "0.00003869 to 50" + analysis, false},
        {"maxfreq", Form::Number, "0.1 to 100" + analysis, false},
        {"omega0", Form::Number, "0 to 13170" + analysis, false},
        {"delay", Form::Number, "0 to 4096" + analysis, false},
        {"optimisation", Form::Word, "none, standard, agressive, aggressive", false},
        {"mode", Form::Word, "a word: magnitude, or power (as any other word)", true},
    };
    struct Wrong
    {
        const char* sent;  // after the attribute's name
        const char* named; // the value the refusal names
        const char* why;
    };
    const std::vector<Wrong> noneOrMany = {
        {"", "", "no value given"},
        {"1 2", "1 2", "2 values given, where it takes one"},
        {"a b c", "a b c", "3 values given, where it takes one"},
        {"1,5", "1, 5", "2 values given, where it takes one"},
        {"1;", "1;", "a comma or semicolon given with it, where it takes one"},
        {",", ",", "no value given"},
    };
    std::vector<Wrong> numbers = {
        {"x", "x", "not a number"},
        {"nan", "nan", "not a number"},
        {"inf", "inf", "not a finite number"},
        {"-1e309", "-1e309", "not a finite number"},
        {"1e-400", "1e-400", "a number nearer 0 than a double holds"},
        {"\"1 2\"", "\"1 2\"", "not a number"},
        {"\"5\"", "\"5\"", "a word, not a number"},
        // A word the host reads as no number, whatever the C library makes of it.
        {"0x10", "0x10", "not a number"},
        {"0x1p3", "0x1p3", "not a number"},
        {"\"99999\"", "\"99999\"", "a word, not a number"},
    };
    numbers.insert(numbers.end(), noneOrMany.begin(), noneOrMany.end());
    std::vector<Wrong> words = {
        {"3", "3", "not a word"},
        {"1.5", "1.5", "not a word"},
    };
    words.insert(words.end(), noneOrMany.begin(), noneOrMany.end());
    const std::vector<Wrong> rectangles = {
        {"", "", "no value given"},
        {"x", "x", "1 value given, where it takes four"},
        {"1 2", "1 2", "2 values given, where it takes four"},
        {"1 2 3 4 5", "1 2 3 4 5", "5 values given, where it takes four"},
        {"1 2, 3 4", "1 2, 3 4", "a comma or semicolon given with them, where it takes four"},
        {"1 2 3 x", "1 2 3 x", "x: not a number"},
        {"1 2 inf 4", "1 2 inf 4", "inf: not a finite number"},
        {"1 2 3 1e-400", "1 2 3 1e-400", "1e-400: a number nearer 0 than a double holds"},
        {"\"1 2\" 3 4 5", "\"1 2\" 3 4 5", "\"1 2\": not a number"},
        {"\"1\" 2 3 4", "\"1\" 2 3 4", "\"1\": a word, not a number"},
    };
    const std::vector<Wrong> colours = {
        {"", "", "no value given"},
        {"1 2", "1 2", "not a colour"},
        {"1 2 x", "1 2 x", "not a colour"},
        {"1,5", "1, 5", "not a colour"},
        {"1e-400", "1e-400", "no colour of that name"},
        {"\"dark red\"", "\"dark red\"", "no colour of that name"},
    };
    const std::vector<Wrong> numbersOrWords(noneOrMany);
    std::set<std::string> named;
    for (const Attribute& a : attributes)
    {
        named.insert(a.name);
        const std::vector<Wrong>& wrong = a.form == Form::Number      ? numbers
                                          : a.form == Form::Word      ? words
                                          : a.form == Form::Rectangle ? rectangles
                                          : a.form == Form::Colour    ? colours
                                                                      : numbersOrWords;
        for (const Wrong& w : wrong)
        {
            const std::string message = std::string(a.name) + (w.sent[0] != '\0' ? " " : "") + w.sent;
            SCOPED_TRACE(message);
            MorvaneSt* x = make();
            const std::string before = host::atoms_text(attribute_value(x, a.name));
            const AnalysisState analysisBefore = analysis_state(x);
            console();
            ASSERT_TRUE(send(x, message));
            h->idle();
            EXPECT_EQ(console(), std::vector<std::string>{refusedForm(a.name, w.named, w.why, a.takes,
                                                                      a.invalidFirst)});
            EXPECT_EQ(host::atoms_text(attribute_value(x, a.name)), before);
            EXPECT_TRUE(analysis_state(x) == analysisBefore);
            free(x);
        }
    }
    const std::vector<std::string> all = host::class_attribute_names(host::find_class("morvane"));
    EXPECT_EQ(named, std::set<std::string>(all.begin(), all.end()));
}

// A number is named as it was given, in every digit it needs ("framerate 200.00000000001", not
// "framerate 200", which the box would take).
TEST_F(Attributes, NumbersAreNamedInEveryDigitGiven)
{
    const std::string analysis = " with the other analysis values, for one stream";
    const std::pair<const char*, std::string> cases[] = {
        {"historysize 70000.0000001",
         "invalid arguments for historysize: historysize 70000.0000001 refused: out of range; "
         "historysize takes 1 to 65536"},
        {"minfreq 50.000010000001",
         "minfreq 50.000010000001 refused: minfreq 50.000010000001 is above maxfreq 50; minfreq takes "
         "0.00003869 to 50" + analysis},
        {"framerate 99.999990000001",
         "framerate 99.999990000001 refused: maxfreq 50 is above half the frame rate "
         "99.999990000001; framerate takes 100 to 516900" + analysis},
        {"bandsperoctave 2.5000000001",
         "bandsperoctave 2.5000000001 refused: not a whole number; bandsperoctave takes 1 to 228" +
             analysis},
        {"editorPercSize 1.00000000001",
         "invalid arguments for editorPercSize: editorPercSize 1.00000000001 refused: out of range; "
         "editorPercSize takes 0 to 1 (the spectrum's share of the height), or below 0 for an even "
         "split"},
        {"patching_rect 0 0 16384.0000001 100",
         "invalid arguments for patching_rect: patching_rect width 16384.0000001 refused: out of "
         "range; patching_rect takes " + rectTakes},
        // Whole numbers in every digit, the host's largest integers and those past them alike,
        // numbers all.
        {"historysize 9223372036854775807",
         "invalid arguments for historysize: historysize 9223372036854775807 refused: out of range; "
         "historysize takes 1 to 65536"},
        {"historysize -9223372036854775807",
         "invalid arguments for historysize: historysize -9223372036854775807 refused: out of range; "
         "historysize takes 1 to 65536"},
        {"historysize 99999999999999999999",
         "invalid arguments for historysize: historysize 99999999999999999999 refused: out of range; "
         "historysize takes 1 to 65536"},
        {"autobounds -99999999999999999999",
         "invalid arguments for autobounds: autobounds -99999999999999999999 refused: out of range; "
         "autobounds takes 0 to 4"},
        {"framerate 9223372036854775807",
         "framerate 9223372036854775807 refused: out of range; framerate takes 100 to 516900" +
             analysis},
        {"minfreq 99999999999999999999",
         "minfreq 99999999999999999999 refused: minfreq 99999999999999999999 is above maxfreq 50; "
         "minfreq takes 0.00003869 to 50" + analysis},
    };
    for (const auto& [message, text] : cases)
    {
        SCOPED_TRACE(message);
        MorvaneSt* x = make();
        console();
        ASSERT_TRUE(send(x, message));
        h->idle();
        EXPECT_EQ(console(), std::vector<std::string>{"morvane: error: " + text});
        free(x);
    }
}

// A whole number past the host's integers (which the host keeps as the word it is written
// as, from 2^63 on) is the number it writes wherever a message or an attribute reads a
// number, and no word where it reads a word; a refusal names it in every digit.
TEST_F(Attributes, WholeNumbersPastTheHostsIntegersAreNumbersNamedAsGiven)
{
    const std::string error = "morvane: error: ";
    const std::string fileTakes = "a file name, or none for the save dialog's";
    struct Case
    {
        const char* message;
        std::string console; // "" where it is taken
    };
    const Case cases[] = {
        // Taken as numbers.
        {"displaywindow 9223372036854775808 5", ""},
        {"displaywindow -99999999999999999999 18446744073709551615", ""},
        {"displaywindow center 18446744073709551616 5", ""},
        {"domainruler visible 9223372036854775808", ""},
        {"bgcolor 255 0 99999999999999999999", ""},
        {"vectorcolor 9223372036854775808 0 0 1", ""},
        {"list 1 18446744073709551615", ""},
        // Refused where a number is no value of it, named as written.
        {"patching_rect 0 0 99999999999999999999 5",
         "invalid arguments for patching_rect: patching_rect width 99999999999999999999 refused: out "
         "of range; patching_rect takes " + rectTakes},
        {"patching_rect 0 0 100 -9223372036854775809",
         "invalid arguments for patching_rect: patching_rect height -9223372036854775809 refused: out "
         "of range; patching_rect takes " + rectTakes},
        {"patching_rect 0 0 1000000000000000000 5",
         "invalid arguments for patching_rect: patching_rect width 1000000000000000000 refused: out "
         "of range; patching_rect takes " + rectTakes},
        {"displaywindow 9223372036854775808 foo",
         "invalid arguments for displaywindow property 'bounds': displaywindow 9223372036854775808 "
         "foo refused: foo: not a number; bounds takes a start, then an end or not"},
        // Refused where a word is taken, as any number is.
        {"writefilter 9223372036854775808",
         "invalid arguments for writefilter: writefilter 9223372036854775808 refused: "
         "9223372036854775808: not a word; writefilter takes " + fileTakes},
        {"writeweights 18446744073709551615",
         "invalid arguments for writeweights: writeweights 18446744073709551615 refused: "
         "18446744073709551615: not a word; writeweights takes " + fileTakes},
        {"readfilter -99999999999999999999",
         "invalid arguments for readfilter: readfilter -99999999999999999999 refused: "
         "-99999999999999999999: not a word; readfilter takes a file name, or none for the open "
         "dialog's"},
        {"domainruler 9223372036854775808 1",
         "invalid arguments for domainruler: domainruler 9223372036854775808 1 refused: "
         "9223372036854775808: not a word; domainruler takes visible and a number (0 hides the "
         "history's time ruler, any other shows it)"},
        {"shape 9223372036854775808",
         "invalid arguments for shape: shape 9223372036854775808 refused: not a word; shape takes "
         "lines, points, peaks, zeropeaks, envelope"},
        {"mode 99999999999999999999",
         "invalid arguments for mode: mode 99999999999999999999 refused: not a word; mode takes a "
         "word: magnitude, or power (as any other word)"},
        {"bgcolor 99999999999999999999",
         "invalid arguments for bgcolor: bgcolor 99999999999999999999 refused: not a colour; bgcolor "
         "takes " + colourTakes},
    };
    const Scratch folder("whole_numbers");
    host::add_search_folder(folder.path());
    use_recording_panel(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        MorvaneSt* x = make();
        console();
        const std::string before = host::atoms_text(attribute_value(x, "patching_rect"));
        ASSERT_TRUE(send(x, c.message));
        h->idle();
        EXPECT_EQ(console(), c.console.empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{error + c.console});
        EXPECT_EQ(host::atoms_text(attribute_value(x, "patching_rect")), before);
        free(x);
    }
    // Nothing was written under a number's name.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// Every console text that quotes what was given shows it as UTF-8 on one line: a control
// character or a byte that is no UTF-8 (E9, 01, 7F) written \xNN, as the envelope file's
// refusals show a word of the file, whatever the attribute or message that refuses it.
TEST_F(Attributes, ConsoleTextsShowBytesThatAreNoUtf8Escaped)
{
    const std::string raw = "a\xE9\x01\x7F\tb";
    const std::string shown = "a\\xE9\\x01\\x7F\\x09b";
    // A console line is printable UTF-8: no control character, no byte out of a sequence.
    const auto printable = [](const std::string& line)
    {
        for (std::size_t i = 0; i < line.size();)
        {
            const auto c = static_cast<unsigned char>(line[i]);
            std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                           : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
            if (n == 0 || c < 0x20 || c == 0x7F || i + n > line.size())
                return false;
            for (std::size_t k = 1; k < n; ++k)
                if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80)
                    return false;
            i += n;
        }
        return true;
    };
    // Every attribute refuses the bytes as a second value, and most as its one value too.
    std::vector<std::string> messages;
    for (const std::string& a : host::class_attribute_names(host::find_class("morvane")))
    {
        messages.push_back(a + " \"" + raw + "\"");
        messages.push_back(a + " 1 \"" + raw + "\"");
    }
    const Scratch folder("escaped_bytes");
    for (const std::string& m :
         {"displaywindow \"" + raw + "\" 1", "displaywindow bounds 1 \"" + raw + "\"",
          "displaywindow \"" + raw + "\"", "domainruler \"" + raw + "\" 1",
          "domainruler visible \"" + raw + "\"", "list 1 \"" + raw + "\"", "float \"" + raw + "\"",
          "int \"" + raw + "\"", "reset \"" + raw + "\"", "clear \"" + raw + "\"",
          "forceredraw \"" + raw + "\"", "writefilter a \"" + raw + "\"",
          "readfilter a \"" + raw + "\"", "writeweights a \"" + raw + "\"",
          "writefilter \"" + folder.file("no/" + raw) + "\"",
          "writeweights \"" + folder.file("no/" + raw) + "\"",
          "readfilter \"" + folder.file(raw) + "\"", "readfilter \"" + raw + "\""})
        messages.push_back(m);
    host::add_search_folder(folder.path());
    std::size_t refused = 0;
    for (const std::string& m : messages)
    {
        SCOPED_TRACE(m);
        MorvaneSt* x = make();
        console();
        ASSERT_TRUE(send(x, m));
        h->idle();
        const std::vector<std::string> said = console();
        for (const std::string& line : said)
        {
            EXPECT_TRUE(printable(line)) << line;
            EXPECT_NE(line.find(shown), std::string::npos) << line;
        }
        refused += said.empty() ? 0u : 1u;
        free(x);
    }
    // Each attribute refuses it once at least (mode takes any word), every message.
    EXPECT_GE(refused, messages.size() - host::class_attribute_names(host::find_class("morvane")).size());
}

// A refusal names only values the box takes: each end of the range it names, sent as the
// console writes it to a box that holds what the refusing one held, is taken and stored.
// Under a small history bound the ends the bound sets are cheap to take.
TEST_F(Attributes, RefusalsNameOnlyValuesTaken)
{
    struct BoundBack
    {
        ~BoundBack()
        {
            WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes);
        }
    } boundBack;
    WaveletDataContainer::setHistoryBound(4e6);
    struct Refused
    {
        std::vector<std::string> before;
        const char* message;
    };
    const std::vector<std::string> fast = {"framerate 1000", "maxfreq 400"};
    const std::vector<std::string> none = {"optimisation none", "bandsperoctave 1"};
    const std::vector<std::string> streams = {"minfreq 1", "list 1 2 3 4 5 6 7 8"};
    const std::vector<std::string> aggressive = {"optimisation aggressive", "minfreq 2",
                                                 "maxfreq 2.5", "bandsperoctave 16"};
    const Refused cases[] = {
        {{}, "framerate 50"},
        {{}, "framerate 1e6"},
        {{}, "framerate 0.0005"},
        {{}, "framerate 5e6"},
        {fast, "framerate 500"},
        {aggressive, "framerate 3"},
        {{}, "minfreq 0"},
        {{}, "minfreq 80"},
        {fast, "minfreq 500"},
        {none, "minfreq 0"},
        {streams, "minfreq 0"},
        {aggressive, "minfreq 3"},
        {{}, "maxfreq 150"},
        {fast, "maxfreq 600"},
        {aggressive, "maxfreq 1"},
        // Half the rate lies just under a figure of four digits that the search passes.
        {{"framerate 200.3999"}, "maxfreq 150"},
        {{}, "bandsperoctave 229"},
        {streams, "bandsperoctave 1e6"},
        {{}, "delay 1e9"},
        {fast, "delay 1e9"},
        {streams, "delay 1e9"},
        {aggressive, "delay 3e38"},
        {{}, "omega0 1e30"},
        {none, "omega0 1e30"},
        {{}, "historysize 0"},
        {{}, "historysize 70000"},
        {{}, "autobounds 9"},
        // At the bound on the history of all the streams.
        {{}, "minfreq 0.001"},
        {{}, "delay 100"},
        {{}, "framerate 20000"},
        {{}, "bandsperoctave 64"},
        {streams, "minfreq 0.05"},
        {streams, "delay 30"},
    };
    auto make_after = [this](const std::vector<std::string>& before)
    {
        MorvaneSt* b = make();
        for (const std::string& m : before)
            EXPECT_TRUE(send(b, m)) << m;
        EXPECT_TRUE(console().empty());
        return b;
    };
    for (const Refused& c : cases)
    {
        SCOPED_TRACE(c.message);
        MorvaneSt* x = make_after(c.before);
        ASSERT_TRUE(send(x, c.message));
        const auto lines = console();
        free(x);
        if (lines.size() != 1u)
        {
            ADD_FAILURE() << lines.size() << " console lines";
            continue;
        }
        SCOPED_TRACE(lines[0]);
        const std::string attribute =
            std::string(c.message).substr(0, std::strcspn(c.message, " "));
        const std::string takes = " " + attribute + " takes ";
        const std::size_t at = lines[0].find(takes);
        ASSERT_NE(at, std::string::npos);
        // "<lowest> to <highest>", with the other analysis values or alone, and where
        // values past a gap are taken, a note of it ("(and some values above)").
        const std::string range = lines[0].substr(at + takes.size());
        const std::size_t to = range.find(" to ");
        ASSERT_NE(to, std::string::npos);
        const std::size_t with = std::min(range.find(" with the other analysis values"),
                                          range.find(" (and some values "));
        const std::string ends[] = {
            range.substr(0, to),
            range.substr(to + 4, with == std::string::npos ? std::string::npos : with - to - 4)};
        for (const std::string& end : ends)
        {
            MorvaneSt* y = make_after(c.before);
            ASSERT_TRUE(send(y, attribute + " " + end));
            const auto refused = console();
            EXPECT_TRUE(refused.empty()) << refused.front();
            // Stored as the analysis holds it: in single precision, the frame rate in double.
            const double sent = std::stod(end);
            const double expected =
                attribute == "framerate" || attribute == "historysize" || attribute == "autobounds"
                    ? sent
                    : static_cast<double>(static_cast<float>(sent));
            EXPECT_DOUBLE_EQ(attribute_number(y, attribute.c_str()), expected) << end;
            free(y);
        }
    }
}

// A value whose streams would need more memory than the bound gives is
// refused when it is set, with what the streams would hold and the values the
// attribute takes, as a message or saved with the box: it is not built, and
// the next list runs the analysis as it was, with nothing on the console.
TEST_F(Attributes, HistoryPastTheBoundIsRefusedWhenSet)
{
    struct Past
    {
        std::vector<std::string> saved;  // attributes the box is made with
        std::vector<std::string> before; // then messages, each taken
        std::string message;             // refused (none: among the saved)
        const char* attribute;           // the one refused
        bool list;                       // a list follows (where its first sample is cheap)
    };
    const Past cases[] = {
        // 44 GB, which the system does not have: the refusal used to come
        // from the first list's rebuild, as the text of the C++ exception.
        {{}, {"framerate 516900"}, "bandsperoctave 228", "bandsperoctave", false},
        {{"framerate 516900", "bandsperoctave 228"}, {}, "", "bandsperoctave", false},
        {{}, {"bandsperoctave 228"}, "framerate 516900", "framerate", true},
        {{}, {"bandsperoctave 228", "optimisation aggressive", "framerate 516900"},
         "optimisation standard", "optimisation", false},
        // 3.6 GB.
        {{}, {"bandsperoctave 48"}, "minfreq 0.0001", "minfreq", true},
    };
    for (const Past& c : cases)
    {
        SCOPED_TRACE(c.message.empty() ? c.saved.back() : c.message);
        console();
        MorvaneSt* x = make(c.saved);
        for (const std::string& m : c.before)
            ASSERT_TRUE(send(x, m));
        if (!c.message.empty())
        {
            EXPECT_EQ(console(), std::vector<std::string>{});
            ASSERT_TRUE(send(x, c.message));
        }
        const auto refused = console();
        ASSERT_EQ(refused.size(), 1u);
        SCOPED_TRACE(refused[0]);
        const std::string head = std::string("morvane: error: ") + c.attribute + " ";
        EXPECT_EQ(refused[0].substr(0, head.size()), head);
        EXPECT_NE(refused[0].find("refused: 1 stream would hold "), std::string::npos);
        EXPECT_NE(refused[0].find(" MB of filterbank history with framerate "), std::string::npos);
        EXPECT_NE(refused[0].find(" (at most 2000 MB); " + std::string(c.attribute) + " takes "),
                  std::string::npos);
        EXPECT_NE(refused[0].find(" with the other analysis values, for one stream"),
                  std::string::npos);
        if (c.list)
        {
            h->outlets();
            ASSERT_TRUE(send(x, "list 0.5"));
            EXPECT_EQ(console(), std::vector<std::string>{});
            EXPECT_EQ(h->outlets().size(), 2u);
        }
        free(x);
    }
}

// The samples of its wavelets that the analysis values' rebuild would sum (each band's
// window and the padding beside it, foreseen from their plan), or 0 where the library
// refuses them.
std::uint64_t rebuildSamples(const AnalysisValues& v)
{
    std::uint64_t samples = 0;
    try
    {
        wavelet::Filterbank::plannedStreamBytes(morvane_plan_prototype(v.rate, v.omega0, v.delay),
                                                v.frequencyMin, v.frequencyMax, v.bandsPerOctave,
                                                v.optimisation, nullptr, &samples);
    }
    catch (const std::exception&)
    {
    }
    return samples;
}

// The box's values with an analysis attribute at `value`.
AnalysisValues withAnalysisValue(AnalysisValues v, const std::string& attribute, double value)
{
    const auto f = static_cast<float>(value);
    if (attribute == "framerate")
        v.rate = value;
    else if (attribute == "bandsperoctave")
        v.bandsPerOctave = f;
    else if (attribute == "minfreq")
        v.frequencyMin = f;
    else if (attribute == "maxfreq")
        v.frequencyMax = f;
    else if (attribute == "omega0")
        v.omega0 = f;
    else if (attribute == "delay")
        v.delay = f;
    return v;
}

// A bound on what a value costs: how its refusal says the cost ("<attribute> <value>"
// then this, then what it takes), the cost of a set of values, and the bound.
struct CostBound
{
    std::string reason;
    std::uint64_t (*cost)(const AnalysisValues&);
    std::uint64_t most;
};

const CostBound rebuildBound{
    " refused: its rebuild would sum {n} samples of its wavelets (at most " +
        std::to_string(WaveletDataContainer::MaxRebuildSamples) + "); ",
    rebuildSamples, WaveletDataContainer::MaxRebuildSamples};
const CostBound fillBound{" refused: its first sample would run {n} steps of its low-pass filters "
                          "(at most " +
                              std::to_string(WaveletDataContainer::MaxFillSteps) + "); ",
                          WaveletDataContainer::plannedFillSteps,
                          WaveletDataContainer::MaxFillSteps};

// A rebuild sums the samples of its wavelets, whatever makes them many (the padding of a
// large omega0 under a tiny delay, long windows without decimation, the bands, a low
// minfreq, a high frame rate); each stream's first sample after it steps the low-pass
// filters that cannot settle from their closed form (those of decimation factors up to
// 1024) through their histories (long windows of many bands, decimated). A value whose
// rebuild would sum more than its bound, or whose first sample would step more, is
// refused when set, with what it would cost and the values the attribute takes. The
// last of those is taken, at the bound, and one just past it refused in the same words;
// the rebuild then builds it, and a list of another length too. So is an optimisation
// whose rebuild would pass it.
TEST_F(Attributes, ValuesPastACostBoundAreRefusedWhenSet)
{
    struct Edge
    {
        std::vector<std::string> before; // after "list 1", each taken
        const char* attribute;
        const char* past; // refused
        bool high;        // the bound is the high end of the values it takes, else the low
        const CostBound* bound;
    };
    const Edge edges[] = {
        // Some 700 million samples of padding: 40 s of rebuild before it was bounded.
        {{"delay 0"}, "omega0", "10000000", true, &rebuildBound},
        {{"optimisation none"}, "delay", "1000", true, &rebuildBound},
        {{"delay 0", "omega0 3000"}, "bandsperoctave", "228", true, &rebuildBound},
        {{"delay 0", "omega0 30000"}, "minfreq", "0.00004", false, &rebuildBound},
        {{"optimisation none", "delay 100"}, "framerate", "1000", true, &rebuildBound},
        // 577 million steps, 1.2 s of them before a list of 2 was refused for them.
        {{"optimisation aggressive", "bandsperoctave 16"}, "delay", "2800", true, &fillBound},
        {{"optimisation aggressive", "delay 1500"}, "bandsperoctave", "29", true, &fillBound},
    };
    const std::string oneStream = " with the other analysis values, for one stream";
    for (const Edge& e : edges)
    {
        const std::string attribute = e.attribute;
        const std::string& sums = e.bound->reason;
        SCOPED_TRACE(attribute + " " + e.past);
        MorvaneSt* x = make();
        ASSERT_TRUE(send(x, "list 1"));
        for (const std::string& m : e.before)
            ASSERT_TRUE(send(x, m));
        ASSERT_EQ(console(), std::vector<std::string>{});
        const AnalysisValues held = morvane_analysis_values(x);
        ASSERT_TRUE(send(x, attribute + " " + e.past));
        const std::vector<std::string> refused = console();
        ASSERT_EQ(refused.size(), 1u);
        std::vector<double> numbers;
        ASSERT_TRUE(reads_as(refused[0],
                             "morvane: error: " + attribute + " " + e.past + sums + attribute +
                                 " takes {n} to {n}" + oneStream,
                             &numbers))
            << refused[0];
        EXPECT_TRUE(morvane_analysis_values(x) == held);
        EXPECT_EQ(numbers[0], static_cast<double>(e.bound->cost(
                                  withAnalysisValue(held, attribute, std::atof(e.past)))));

        // The end named, as the refusal writes it, is taken; it sums at most the bound.
        const std::string takes = attribute + " takes ";
        const std::size_t from = refused[0].find(takes) + takes.size();
        const std::size_t to = refused[0].find(" to ", from);
        const std::string end =
            e.high ? refused[0].substr(to + 4, refused[0].find(' ', to + 4) - to - 4)
                   : refused[0].substr(from, to - from);
        ASSERT_TRUE(send(x, attribute + " " + end));
        EXPECT_EQ(console(), std::vector<std::string>{});
        EXPECT_TRUE(morvane_analysis_values(x) ==
                    withAnalysisValue(held, attribute, std::atof(end.c_str())));
        EXPECT_LE(e.bound->cost(morvane_analysis_values(x)), e.bound->most);

        // The bound's edge, between the end named and the value refused: the last value
        // (a float, a whole number of bands, a frame rate's double) whose rebuild sums at
        // most the bound, and the next, which sums more.
        const bool whole = attribute == "bandsperoctave";
        const bool asFloat = attribute != "framerate";
        auto within = [&](double v)
        { return e.bound->cost(withAnalysisValue(held, attribute, v)) <= e.bound->most; };
        double in = std::atof(end.c_str());
        double out = std::atof(e.past);
        auto next = [&](double v)
        {
            if (whole)
                return v + (out > v ? 1.0 : -1.0);
            return asFloat ? static_cast<double>(
                                 std::nextafter(static_cast<float>(v), static_cast<float>(out)))
                           : std::nextafter(v, out);
        };
        for (int i = 0; i < 200 && next(in) != out; ++i)
        {
            // Halfway in proportion: the two may lie decades apart.
            double mid = whole ? std::trunc(in / 2.0 + out / 2.0) : std::sqrt(in) * std::sqrt(out);
            mid = asFloat ? static_cast<double>(static_cast<float>(mid)) : mid;
            if (mid == in || mid == out)
                mid = next(in);
            (within(mid) ? in : out) = mid;
        }
        ASSERT_TRUE(within(in));
        ASSERT_FALSE(within(out));
        const std::string inside = box_given_number(in);
        const std::string outside = box_given_number(out);
        SCOPED_TRACE(inside + " taken, " + outside + " refused");
        ASSERT_TRUE(send(x, attribute + " " + outside));
        const std::vector<std::string> again = console();
        ASSERT_EQ(again.size(), 1u);
        numbers.clear();
        EXPECT_TRUE(reads_as(again[0],
                             "morvane: error: " + attribute + " " + outside + sums + attribute +
                                 " takes {n} to {n}" + oneStream,
                             &numbers))
            << again[0];
        EXPECT_GT(numbers.at(0), static_cast<double>(e.bound->most));
        ASSERT_TRUE(send(x, attribute + " " + inside));
        EXPECT_EQ(console(), std::vector<std::string>{});
        const AnalysisValues atEdge = morvane_analysis_values(x);
        EXPECT_TRUE(atEdge == withAnalysisValue(held, attribute, in));

        // The rebuilds at the edge: a mode, and a list of another length (of one stream
        // again after a reset where the bound is the first samples' over all the streams,
        // which more streams would pass).
        const bool everyStream = e.bound == &fillBound;
        const char* const another = everyStream ? "list 0.25" : "list 1 2 3";
        if (everyStream)
        {
            ASSERT_TRUE(send(x, "list 1 2"));
            const std::vector<std::string> list = console();
            ASSERT_EQ(list.size(), 1u);
            EXPECT_TRUE(reads_as(list[0],
                                 "morvane: error: list of 2 elements refused: the first samples of "
                                 "its 2 streams would run {n} steps of their low-pass filters, {n} "
                                 "each (at most " +
                                     std::to_string(WaveletDataContainer::MaxFillSteps) + ")",
                                 &numbers))
                << list[0];
            ASSERT_TRUE(send(x, "reset"));
        }
        for (const char* m : {"mode magnitude", another})
        {
            SCOPED_TRACE(m);
            h->outlets();
            ASSERT_TRUE(send(x, m));
            EXPECT_EQ(console(), std::vector<std::string>{});
        }
        const auto sent = h->outlets();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].atoms.size(), morvane_data(x)->getFilterBanks().front().size());
        EXPECT_EQ(morvane_data(x)->getFilterBanks().size(), everyStream ? 1u : 3u);
        free(x);
    }

    // The reference page's examples, in full.
    const struct
    {
        std::vector<std::string> before;
        const char* message;
        const char* text;
    } examples[] = {
        {{"bandsperoctave 12", "delay 7.77e-5"},
         "omega0 1000001",
         "morvane: error: omega0 1000001 refused: its rebuild would sum 211668545 samples of its "
         "wavelets (at most 4194304); omega0 takes 0 to 19740 with the other analysis values, for "
         "one stream"},
        {{"optimisation none"},
         "delay 1000",
         "morvane: error: delay 1000 refused: its rebuild would sum 25719632 samples of its "
         "wavelets (at most 4194304); delay takes 0 to 162.2 with the other analysis values, for "
         "one stream"},
        {{"optimisation aggressive", "bandsperoctave 16"},
         "delay 2800",
         "morvane: error: delay 2800 refused: its first sample would run 576532190 steps of its "
         "low-pass filters (at most 536870912); delay takes 0 to 2607 with the other analysis "
         "values, for one stream"},
        {{"optimisation aggressive", "bandsperoctave 16", "delay 1500"},
         "list 1 2",
         "morvane: error: list of 2 elements refused: the first samples of its 2 streams would "
         "run 617705604 steps of their low-pass filters, 308852802 each (at most 536870912)"},
        // The values omega0 takes are not one interval: 52400 is refused, 52600 taken.
        {{"minfreq 40", "framerate 1000000", "maxfreq 354000", "bandsperoctave 55", "delay 7.71",
          "minfreq 327050"},
         "omega0 10000000",
         "morvane: error: omega0 10000000 refused: its filterbank would pass a size limit of the "
         "wavelet library (Attribute value out of range. Range: [1 ; 16777216]); omega0 takes 0 to "
         "52330 with the other analysis values, for one stream"},
        {{"minfreq 40", "framerate 1000000", "maxfreq 354000", "bandsperoctave 55", "delay 7.71",
          "minfreq 327050"},
         "omega0 52400",
         "morvane: error: omega0 52400 refused: its rebuild would sum 4230221 samples of its "
         "wavelets (at most 4194304); omega0 takes 0 to 52330 with the other analysis values, for "
         "one stream"},
    };
    for (const auto& example : examples)
    {
        SCOPED_TRACE(example.message);
        MorvaneSt* x = make();
        for (const std::string& m : example.before)
            ASSERT_TRUE(send(x, m));
        ASSERT_EQ(console(), std::vector<std::string>{});
        ASSERT_TRUE(send(x, example.message));
        EXPECT_EQ(console(), std::vector<std::string>{example.text});
        free(x);
    }

    // An optimisation whose rebuild would pass the bound: the windows without decimation.
    MorvaneSt* x = make();
    ASSERT_TRUE(send(x, "list 1"));
    ASSERT_TRUE(send(x, "delay 200"));
    ASSERT_EQ(console(), std::vector<std::string>{});
    ASSERT_TRUE(send(x, "optimisation none"));
    const std::vector<std::string> refused = console();
    ASSERT_EQ(refused.size(), 1u);
    std::vector<double> numbers;
    EXPECT_TRUE(reads_as(refused[0],
                         "morvane: error: optimisation none" + rebuildBound.reason +
                             "optimisation takes standard, agressive" + oneStream,
                         &numbers))
        << refused[0];
    EXPECT_EQ(morvane_data(x)->getOptimisation(), wavelet::Filterbank::STANDARD);
    EXPECT_EQ(host::atoms_text(attribute_value(x, "optimisation")), "standard");
    free(x);
}

// The values a refusal names are taken, every one between its ends, also where the values
// taken are not one interval (a frame rate or an omega0 whose bands' decimation changes
// costs more than a higher one): after each fixture, each analysis attribute pushed past
// what it takes names a range, and values throughout it (its ends, the values next to
// them inside, and fine combs across it, which met the islands of refused values inside
// the ranges of the search that took the values for one interval) are each taken.
TEST_F(Attributes, EveryValueInARangeARefusalNamesIsTaken)
{
    struct Fixture
    {
        const char* name;
        std::vector<std::string> messages; // each taken
        const char* past;                  // a value past a gap, taken, or ""
    };
    const Fixture fixtures[] = {
        // omega0 52400 and 54400 were refused (their rebuilds would sum 4.23 and 4.39 million
        // samples) inside "0 to 57150".
        {"omega0's islands",
         {"minfreq 40", "framerate 1000000", "maxfreq 354000", "bandsperoctave 55", "delay 7.71",
          "minfreq 327050"},
         "omega0 52600"},
        {"the defaults", {}, ""},
        {"bands decimated by thousands",
         {"optimisation aggressive", "framerate 516900", "maxfreq 34.2746", "bandsperoctave 60"},
         ""},
        {"windows without decimation", {"optimisation none", "delay 100"}, ""},
        {"long windows decimated", {"optimisation aggressive", "bandsperoctave 8", "delay 2000"},
         ""},
    };
    const struct
    {
        const char* attribute;
        const char* past; // refused, naming the range
        bool whole;
    } pushes[] = {
        {"framerate", "1e30", false}, {"bandsperoctave", "1e9", true}, {"minfreq", "1e30", false},
        {"maxfreq", "1e30", false},   {"omega0", "1e30", false},       {"delay", "1e30", false},
    };
    for (const Fixture& f : fixtures)
    {
        SCOPED_TRACE(f.name);
        MorvaneSt* x = make();
        ASSERT_TRUE(send(x, "list 1"));
        for (const std::string& m : f.messages)
            ASSERT_TRUE(send(x, m));
        ASSERT_EQ(console(), std::vector<std::string>{});
        const AnalysisValues held = morvane_analysis_values(x);
        for (const auto& push : pushes)
        {
            const std::string attribute = push.attribute;
            SCOPED_TRACE(attribute);
            ASSERT_TRUE(send(x, attribute + " " + push.past));
            const std::vector<std::string> refused = console();
            ASSERT_EQ(refused.size(), 1u);
            const std::string takes = attribute + " takes ";
            const std::size_t from = refused[0].find(takes);
            ASSERT_NE(from, std::string::npos) << refused[0];
            const std::size_t to = refused[0].find(" to ", from);
            ASSERT_NE(to, std::string::npos) << refused[0];
            const double low = std::atof(refused[0].c_str() + from + takes.size());
            const double high = std::atof(refused[0].c_str() + to + 4);
            SCOPED_TRACE(refused[0]);
            ASSERT_LE(low, high);
            std::vector<double> values{low, high};
            if (push.whole)
            {
                const double step = std::max(1.0, std::floor((high - low) / 4000.0));
                for (double v = low; v <= high; v += step)
                    values.push_back(v);
            }
            else
            {
                // The floats next to the ends, inside; then combs, in proportion and even.
                values.push_back(static_cast<double>(
                    std::nextafter(static_cast<float>(low), static_cast<float>(high))));
                values.push_back(static_cast<double>(
                    std::nextafter(static_cast<float>(high), static_cast<float>(low))));
                for (int k = 1; k < 4000; ++k)
                {
                    const double share = k / 4000.0;
                    values.push_back(low + (high - low) * share);
                    if (low > 0.0)
                        values.push_back(low * std::pow(high / low, share));
                }
            }
            std::size_t refusedInside = 0;
            std::string first;
            for (const double v : values)
            {
                const std::string fault =
                    morvane_analysis_fault(withAnalysisValue(held, attribute, v));
                if (fault.empty())
                    continue;
                if (refusedInside++ == 0)
                    first = box_given_number(v) + ": " + fault;
            }
            EXPECT_EQ(refusedInside, 0u) << "the first: " << first;
        }
        if (*f.past != '\0')
        {
            ASSERT_TRUE(send(x, f.past));
            EXPECT_EQ(console(), std::vector<std::string>{});
        }
        free(x);
    }
}

// The value one unit of the last figure a range's end writes past it (`direction` 1 or
// -1), at least four figures: the search proves the values up to the last one before a
// refused value, and writes it in as few figures as read back among those proven.
double pastWritten(const std::string& end, int direction, bool whole)
{
    const double value = std::strtod(end.c_str(), nullptr);
    if (whole)
        return value + direction;
    std::string digits;
    for (const char c : end)
        if (c >= '0' && c <= '9')
            digits += c;
    digits.erase(0, digits.find_first_not_of('0'));
    if (end.find('.') == std::string::npos)
        digits.erase(digits.find_last_not_of('0') + 1);
    const int figures = std::max(4, static_cast<int>(digits.size()));
    return value + direction * std::pow(10.0, std::floor(std::log10(std::fabs(value))) -
                                                   (figures - 1));
}

// The range a refusal names, as each step of the search decides its ends, whatever bound
// is met there: the whole way to the attribute's own limit; a stretch proven range by
// range up to the first value a bound refuses (the first samples' low-pass steps for one
// stream and for more, the samples a rebuild sums, the history bound, the bands' bound, the
// frequencies' order), its end written in as few figures as stay among the values proven, so that
// one unit of its last figure further is refused by that bound; and a stretch the search
// proves short of values taken past it, noted "(and some values below)", "above" or
// both, where values past each end so noted are taken (one fixture beside the first
// samples' bound). Each text in full; each end named is taken, and for bands per octave
// (whole numbers, each one searched to the end) every value named.
TEST_F(Attributes, RangesNamedAtEachStepOfTheSearch)
{
    const std::string aggressive = "optimisation aggressive";
    auto zeros = [](int n)
    {
        std::string list = "list";
        for (int i = 0; i < n; ++i)
            list += " 0";
        return list;
    };
    struct Side
    {
        const char* past; // the refusal one unit past the end, "" at the attribute's limit
        bool noted;       // values past a gap taken, the text says so
    };
    struct Case
    {
        std::vector<std::string> before; // each taken
        const char* attribute;
        const char* pushed; // refused, naming the range
        const char* range;  // as named: "<low> to <high>[ (and some values ...)]"
        const char* streams;
        Side low, high;
    };
    const std::string fill = "low-pass filters";
    const Case cases[] = {
        {{"list 1", aggressive, "bandsperoctave 16"}, "delay", "1e30", "0 to 2607", "one stream",
         {"", false}, {"its first sample would run", false}},
        {{"list 1 2", aggressive, "bandsperoctave 16"}, "delay", "1e30", "0 to 1303", "2 streams",
         {"", false}, {"the first samples of its 2 streams would run", false}},
        {{"list 1", aggressive, "delay 1500"}, "bandsperoctave", "1e9", "1 to 28", "one stream",
         {"", false}, {"its first sample would run", false}},
        {{"list 1", "bandsperoctave 12", "delay 7.77e-5"}, "omega0", "1e30", "0 to 19740",
         "one stream", {"", false}, {"its rebuild would sum", false}},
        {{"list 1", "bandsperoctave 48"}, "minfreq", "1e-30", "0.0001789 to 50", "one stream",
         {"MB of filterbank history", false}, {"is above maxfreq 50", false}},
        {{"list 1", "optimisation none", "bandsperoctave 1", "maxfreq 4.86778", "minfreq 1.87577",
          "framerate 18.135259217663361", "delay 18.0344", "omega0 61885.2", zeros(32)},
         "omega0", "1e30", "55270 to 85180 (and some values below)", "32 streams",
         {"", true}, {"its rebuild would sum", false}},
        {{"list 1", "maxfreq 0.280464", "minfreq 0.231443", "bandsperoctave 82", "omega0 19966.5",
          "delay 0.00216233"},
         "framerate", "1e30", "0.561 to 143700 (and some values above)", "one stream",
         {"is above half the frame rate", false}, {"", true}},
        // The first samples' bound refuses frame rates below those noted (1000 among them).
        {{zeros(40), aggressive, "framerate 3231.7368160922206", "maxfreq 4.86778",
          "minfreq 0.00956962", "bandsperoctave 54", "omega0 0.174098", "delay 65.1403"},
         "framerate", "1e30", "2422 to 6970 (and some values below and above)", "40 streams",
         {"", true}, {"", true}},
        // Bands per octave, whole numbers: each bound at the end of a stretch proven, and
        // the notes, where one band's history grows and shrinks with the grid of scales.
        {{"list 1"}, "bandsperoctave", "1e9", "1 to 228", "one stream", {"", false},
         {"the analysis would have", false}},
        {{"list 1", "optimisation none", "maxfreq 100", "minfreq 90", "framerate 21089.712860160718",
          "maxfreq 10544.8564", "minfreq 381.08136", "bandsperoctave 2", "omega0 102.808998",
          "delay 74.3650589"},
         "bandsperoctave", "1e9", "1 to 15", "one stream", {"", false},
         {"its rebuild would sum", false}},
        {{zeros(8), "framerate 4248.5051288148998", "maxfreq 16.8965378", "omega0 0.198596075",
          "delay 0.00864759181", "minfreq 0.00225246977", "bandsperoctave 11"},
         "bandsperoctave", "1e9", "1 to 15", "8 streams", {"", false},
         {"MB of filterbank history", false}},
        {{zeros(8), aggressive, "framerate 780.69640259080757", "maxfreq 38.3415756",
          "minfreq 0.170855641", "omega0 20.9375801", "bandsperoctave 8", "delay 32.2192917"},
         "bandsperoctave", "1e9", "1 to 18", "8 streams", {"", false},
         {"the first samples of its 8 streams would run", false}},
        {{zeros(40), "maxfreq 6.70489073", "minfreq 6.6570797", "framerate 61229.287359274444",
          "bandsperoctave 20", "omega0 10.7368031", "delay 196.65274"},
         "bandsperoctave", "1e9", "19 to 31 (and some values below)", "40 streams",
         {"MB of filterbank history", true}, {"MB of filterbank history", false}},
        {{"list 1 2", aggressive, "framerate 329.4432746585772", "delay 0.0164426155",
          "omega0 329.78241", "minfreq 4.80443596e-05", "maxfreq 0.0725399256", "bandsperoctave 17"},
         "bandsperoctave", "1e9", "1 to 161 (and some values above)", "2 streams", {"", false},
         {"", true}},
    };
    for (const Case& c : cases)
    {
        const std::string attribute = c.attribute;
        SCOPED_TRACE(attribute + " after " + c.before.back());
        MorvaneSt* x = make();
        for (const std::string& m : c.before)
            ASSERT_TRUE(send(x, m));
        ASSERT_EQ(console(), std::vector<std::string>{});
        const AnalysisValues held = morvane_analysis_values(x);
        ASSERT_TRUE(send(x, attribute + " " + c.pushed));
        const std::vector<std::string> refused = console();
        ASSERT_EQ(refused.size(), 1u);
        const std::string named =
            "; " + attribute + " takes " + c.range + " with the other analysis values, for " +
            c.streams;
        ASSERT_GE(refused[0].size(), named.size());
        EXPECT_EQ(refused[0].substr(refused[0].size() - named.size()), named) << refused[0];

        const std::string range = c.range;
        const std::size_t to = range.find(" to ");
        const std::string ends[] = {range.substr(0, to),
                                    range.substr(to + 4, range.find(' ', to + 4) - to - 4)};
        const Side sides[] = {c.low, c.high};
        const bool whole = attribute == "bandsperoctave";
        const double limits[] = {attribute == "framerate" ? 1e-3 : whole ? 1.0 : 1e-12,
                                 attribute == "framerate"        ? 1e6
                                 : whole                         ? 16777216.0
                                                                 : 3.4e38};
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(ends[i]);
            const int direction = i == 0 ? -1 : 1;
            const double end = std::strtod(ends[i].c_str(), nullptr);
            EXPECT_EQ(morvane_analysis_fault(withAnalysisValue(held, attribute, end)), "");
            if (*sides[i].past != '\0')
            {
                const double past = pastWritten(ends[i], direction, whole);
                const std::string fault =
                    morvane_analysis_fault(withAnalysisValue(held, attribute, past));
                EXPECT_NE(fault.find(sides[i].past), std::string::npos)
                    << box_given_number(past) << ": " << fault;
            }
            if (sides[i].noted)
            {
                // Values spread (in proportion) from the end to the attribute's limit.
                bool taken = false;
                for (int k = 1; k <= 400 && !taken; ++k)
                {
                    double v = end * std::pow(limits[i] / end, k / 400.0 * k / 400.0);
                    if (whole)
                        v = std::round(v);
                    taken = morvane_analysis_fault(withAnalysisValue(held, attribute, v)).empty();
                }
                EXPECT_TRUE(taken) << "no value past the end is taken";
            }
        }
        if (whole)
        {
            // Every value the refusal names is taken, up to the step that meets the bound.
            const std::string takes = "; " + attribute + " takes ";
            const std::size_t from = refused[0].rfind(takes);
            ASSERT_NE(from, std::string::npos);
            const char* text = refused[0].c_str() + from + takes.size();
            char* rest = nullptr;
            const double low = std::strtod(text, &rest);
            ASSERT_EQ(std::string(rest, 4), " to ");
            const double high = std::strtod(rest + 4, nullptr);
            for (double v = low; v <= high; ++v)
            {
                const std::string fault =
                    morvane_analysis_fault(withAnalysisValue(held, attribute, v));
                EXPECT_EQ(fault, "") << attribute << " " << v << " is named but refused";
                if (!fault.empty())
                    break;
            }
        }
        free(x);
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
using testing_memory::addressSpaceInUse;

// What the outlets sent, floats in full: " <outlet> <values>" for each, " |" between.
std::string outlets_text(const std::vector<host::OutletMessage>& sent)
{
    std::string text;
    for (const host::OutletMessage& m : sent)
    {
        text += (text.empty() ? "" : " |") + std::string(" ") + std::to_string(m.outlet);
        for (const float v : floats_of(m))
        {
            char number[32];
            std::snprintf(number, sizeof number, " %.9g", static_cast<double>(v));
            text += number;
        }
    }
    return text;
}

double Attributes::streamBytesOf(const std::vector<std::string>& values)
{
    MorvaneSt* probe = make(values, "probe");
    send(probe, "list 1");
    const auto bytes = static_cast<double>(morvane_data(probe)->getFilterBanks().front().streamBytes());
    free(probe);
    console();
    h->outlets();
    return bytes;
}

std::string Attributes::consoleLines()
{
    std::string lines;
    for (const std::string& line : console())
        lines += (lines.empty() ? "" : " / ") + line;
    return lines;
}

void Attributes::expectStep(const std::string& lines, const std::string& sent,
                            const std::string& said, const std::string& then,
                            const std::vector<std::string>& attributes,
                            const std::vector<std::string>& ran)
{
    EXPECT_EQ(lines.substr(0, said.size()), said) << lines;
    if (said.empty())
    {
        EXPECT_EQ(lines, "");
    }
    else
    {
        EXPECT_TRUE(lines.size() >= then.size() &&
                    lines.compare(lines.size() - then.size(), then.size(), then) == 0)
            << lines;
        EXPECT_EQ(lines.find(" / "), std::string::npos) << "one line: " << lines;
    }
    std::string expected;
    if (!ran.empty())
    {
        MorvaneSt* fresh = make(attributes);
        for (const std::string& m : ran)
        {
            h->outlets();
            send(fresh, m);
        }
        expected = outlets_text(h->outlets());
        free(fresh);
        ASSERT_NE(expected, "");
    }
    EXPECT_EQ(sent, expected);
}


// Holds the address space of this process to what it uses plus `headroom` bytes.
void holdAddressSpace(double headroom)
{
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(addressSpaceInUse() + headroom);
    setrlimit(RLIMIT_AS, &limit);
}

// Runs `body` in a child process and answers the lines of its report; a child
// that fails, or runs past `seconds`, fails the test.
std::vector<std::string> childReport(const std::function<std::string()>& body, int seconds = 300)
{
    int out[2];
    if (pipe(out) != 0)
    {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = fork();
    if (child == 0)
    {
        close(out[0]);
        const std::string report = body();
        _exit(write(out[1], report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 2);
    }
    close(out[1]);
    std::string report;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool late = child < 0;
    for (char buffer[4096]; !late;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0)
        {
            late = true;
            break;
        }
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        report.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (child < 0)
    {
        ADD_FAILURE() << "no child process";
        return {};
    }
    if (late)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(late) << "the child ran past " << seconds << " s";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

MorvaneSt* Attributes::boxUnderHeldMemory(const std::vector<std::string>& before, double bound,
                                          double headroom)
{
    MorvaneSt* x = make();
    for (const std::string& m : before)
        send(x, m);
    console();
    h->outlets();
    if (bound > 0.0)
        WaveletDataContainer::setHistoryBound(bound);
    holdAddressSpace(headroom);
    return x;
}

// The figures a text gives for what streams would hold: each "<T> MB of filterbank
// history, <E> MB each" as {T, E}, in order.
std::vector<std::pair<double, double>> heldFigures(const std::string& line)
{
    std::vector<std::pair<double, double>> figures;
    const std::string hold = " would hold ";
    const std::string mid = " MB of filterbank history, ";
    for (std::size_t at = line.find(hold); at != std::string::npos; at = line.find(hold, at + 1))
    {
        const char* from = line.c_str() + at + hold.size();
        char* end = nullptr;
        const double total = std::strtod(from, &end);
        if (line.compare(static_cast<std::size_t>(end - line.c_str()), mid.size(), mid) != 0)
            continue;
        const double each = std::strtod(end + mid.size(), nullptr);
        figures.emplace_back(total, each);
    }
    return figures;
}
#endif

// Where the bound allows more memory than the system gives, the box says so in
// its own words, never the text of a C++ exception: a value whose filterbank
// cannot be built for every stream is refused when set, and a list whose streams
// cannot all be built runs on copies of the filterbanks there were, or, where there
// is no memory for a copy for every stream either, is refused. Each refusal is one text, whose figures are those of the filterbanks it
// could not build: what the streams would hold, each and in all. A value taken is
// one whose filterbanks the box can build: its first list builds the stream it was
// measured with, not a copy of it beside it. Each case runs in a child process
// whose address space is held to what it uses plus a little; not under the
// sanitizers, whose own mappings would fail first.
TEST_F(Attributes, MemoryTheSystemDoesNotGiveIsSaidInWords)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need the address space this holds back";
#else
    // A stream of some 140 MB, and two of some 6 and 8 MB.
    const double stream = streamBytesOf({"minfreq 0.0002"});
    const double delay30 = streamBytesOf({"delay 30"});
    const double delay40 = streamBytesOf({"delay 40"});
    const double delay150 = streamBytesOf({"delay 150"});
    const double delay200 = streamBytesOf({"delay 200"});
    // A stream of some 6 MB whose kernels, which the streams share, take some 120 MB.
    const double longKernels = streamBytesOf({"optimisation none", "delay 150"});
    const double kernels = [this]
    {
        MorvaneSt* plan = make({"optimisation none", "delay 150"}, "plan");
        const AnalysisValues v = morvane_analysis_values(plan);
        free(plan);
        std::size_t shared = 0;
        wavelet::Filterbank::plannedStreamBytes(morvane_plan_prototype(v.rate, v.omega0, v.delay),
                                                v.frequencyMin, v.frequencyMax, v.bandsPerOctave,
                                                v.optimisation, &shared);
        return static_cast<double>(shared);
    }();
    ASSERT_GT(stream, 50e6);
    ASSERT_GT(kernels, 10 * longKernels);
    ASSERT_GT(delay40, delay30 * 1.1);
    ASSERT_GT(delay200, delay150 * 1.1);
    struct BoundBack
    {
        ~BoundBack() { WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes); }
    } boundBack;
    struct Short
    {
        const char* name;
        std::vector<std::string> before; // sent before the address space is held
        double headroom;                 // bytes left beyond what is in use then
        std::vector<std::string> under;  // then sent
        std::vector<std::string> said;   // how the console lines start, in order
        std::string then;                // and what the last says further on
        bool sends;                      // the last message sends a spectrum
        std::vector<double> each;        // the bytes a stream holds, in the last's figures
        std::size_t banks;               // the filterbanks the box holds then
        double bound = 0.0;              // the history bound set before (0: as it is)
    };
    const std::string forty = "list" + [] {
        std::string ones;
        for (int i = 0; i < 40; ++i)
            ones += " 1";
        return ones;
    }();
    const Short cases[] = {
        // A stream of some 710 MB.
        {"a frame rate's stream", {}, 300e6, {"framerate 516900"},
         {"morvane: error: framerate 516900 refused: 1 stream would hold "},
         ", more than the system can give; framerate takes ", false, {}, 1},
        // Forty streams of some 6 MB; the one stream built before is copied instead.
        {"forty streams, one copied", {"list 1", "delay 30"}, 100e6, {forty},
         {"morvane: error: filterbanks not rebuilt: 40 streams would hold "},
         ", more than the system can give", true, {delay30}, 40},
        // The same where the stream built before is as large: not every stream would
        // have one, and the list is refused, said in the same text, with the same
        // figures once.
        {"forty streams, none kept", {"list 1", "delay 30", "mode magnitude"}, 100e6, {forty},
         {"morvane: error: filterbanks not rebuilt nor kept for every stream: 40 streams would hold "},
         ", more than the system can give", false, {delay30}, 1},
        // Values taken after the filterbanks were built: the figures of both.
        {"forty streams, none kept, of other values", {"list 1", "delay 30", "mode magnitude", "delay 40"},
         100e6, {forty},
         {"morvane: error: filterbanks not rebuilt: 40 streams would hold "},
         "; filterbanks not kept for every stream: 40 streams would hold ", false,
         {delay40, delay30}, 1},
        // Fewer streams than were built: those there were are kept for the streams there
        // are, no copy made.
        {"fewer streams", {"delay 200", "list 1 2 3", "delay 150"}, 0.5 * delay150, {"list 1 2"},
         {"morvane: error: filterbanks not rebuilt: 2 streams would hold "},
         ", more than the system can give", true, {delay150}, 2},
        // The same with the bound lowered since below what those there were and the new
        // ones hold together: those there were go first, and the new ones fit in their room.
        {"fewer streams after the bound shrank", {"delay 200", "list 1 2 3", "delay 150"},
         0.5 * delay150, {"list 1 2"}, {}, "", true, {}, 2, delay150 + delay200},
        // A second stream of one the system has room for only once: one text, the
        // figures of the streams that could not be built, and the list refused.
        {"a second stream", {"minfreq 0.0002", "list 1"}, 0.5 * stream, {"list 1 2"},
         {"morvane: error: filterbanks not rebuilt nor kept for every stream: 2 streams would hold "},
         ", more than the system can give", false, {stream}, 1},
        // One filterbank fits, its copies for the other streams do not: refused when set,
        // and the rebuild that follows builds what there was.
        {"a value whose copies do not fit", {"list 1 2 3"}, 1.5 * stream,
         {"minfreq 0.0002", "mode magnitude"},
         {"morvane: error: minfreq 0.0002 refused: 3 streams would hold "},
         ", more than the system can give; minfreq takes ", false, {stream}, 3},
        {"a value that fits", {}, 1.5 * stream, {"minfreq 0.0002", "list 1"}, {}, "", true, {}, 1},
        // The kernels the streams share are counted in the room a value takes: there is room
        // for the stream, not for its kernels beside it.
        {"a value whose kernels do not fit", {"optimisation none"}, longKernels + 0.5 * kernels,
         {"delay 150"}, {"morvane: error: delay 150 refused: 1 stream would hold "},
         ", more than the system can give; delay takes ", false, {}, 1},
        {"a value whose kernels fit", {"optimisation none"}, longKernels + 1.5 * kernels,
         {"delay 150", "list 1"}, {}, "", true, {}, 1},
        // A value measured while the one measured before waits for its rebuild: the
        // first is given up before the second is built, which the memory holds alone.
        {"a value measured after another", {"list 1", "minfreq 0.0002"}, 0.5 * stream,
         {"minfreq 0.00021"}, {}, "", false, {}, 1},
    };
    for (const Short& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = childReport(
            [&]
            {
                MorvaneSt* x = boxUnderHeldMemory(c.before, c.bound, c.headroom);
                std::string report;
                for (const std::string& m : c.under)
                {
                    h->outlets();
                    send(x, m);
                }
                // Whether it sent, and the filterbanks it holds: none is kept that no
                // stream has.
                report = (h->outlets().empty() ? "0 " : "1 ") +
                         std::to_string(morvane_data(x)->getFilterBanks().size()) + "\n";
                for (const std::string& line : console())
                    report += line + "\n";
                return report;
            });
        EXPECT_EQ(lines.size(), 1 + c.said.size());
        if (lines.size() != 1 + c.said.size())
            continue;
        EXPECT_EQ(lines[0], (c.sends ? "1 " : "0 ") + std::to_string(c.banks));
        for (std::size_t i = 0; i < c.said.size(); ++i)
        {
            EXPECT_EQ(lines[i + 1].substr(0, c.said[i].size()), c.said[i]) << lines[i + 1];
        }
        if (!c.said.empty())
        {
            EXPECT_NE(lines.back().find(c.then), std::string::npos) << lines.back();
            // What the streams would hold, as the text gives it: a stream's bytes in MB
            // (one decimal), and in all as many times that as there are streams.
            const auto figures = heldFigures(lines.back());
            EXPECT_EQ(figures.size(), c.each.size()) << lines.back();
            if (figures.size() != c.each.size())
                continue;
            const double streams = std::atof(c.said.back().c_str() + c.said.back().rfind(": ") + 2);
            for (std::size_t i = 0; i < figures.size(); ++i)
            {
                EXPECT_NEAR(figures[i].second, c.each[i] / 1e6, 0.051) << lines.back();
                EXPECT_NEAR(figures[i].first, streams * c.each[i] / 1e6, 0.51) << lines.back();
            }
        }
    }
#endif
}

// A value refused for want of memory names what all the streams would hold,
// in one count of them, and then values that the box really takes under the
// same memory, the refused one not among them: a stream's filterbank and a copy
// of it for each other stream fit beside those built, so the rebuild to the
// value named builds them all.
TEST_F(Attributes, MemoryRefusalsNameValuesTaken)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need the address space this holds back";
#else
    MorvaneSt* probe = make({"minfreq 0.0002"}, "probe");
    send(probe, "list 1");
    const auto stream = static_cast<double>(morvane_data(probe)->getFilterBanks().front().streamBytes());
    free(probe);
    const std::vector<std::string> lines = childReport(
        [&]
        {
            MorvaneSt* x = make();
            send(x, "list 1 2");
            console();
            holdAddressSpace(0.5 * stream);
            send(x, "minfreq 0.0002");
            const std::vector<std::string> refused = console();
            std::string report = refused.size() == 1 ? refused[0] + "\n" : "no refusal\n";
            const std::string takes = "minfreq takes ";
            const std::size_t at = report.find(takes);
            if (at == std::string::npos)
                return report;
            const std::size_t from = at + takes.size();
            const std::string lowest = report.substr(from, report.find(' ', from) - from);
            report += lowest + "\n";
            h->outlets();
            for (const std::string& m : {"minfreq " + lowest, std::string("mode magnitude"),
                                         std::string("list 1 2")})
                send(x, m);
            report += std::to_string(h->outlets().size()) + "\n";
            for (const std::string& line : console())
                report += line + "\n";
            return report;
        });
    ASSERT_GE(lines.size(), 3u);
    SCOPED_TRACE(lines[0]);
    const std::string head = "morvane: error: minfreq 0.0002 refused: 2 streams would hold ";
    EXPECT_EQ(lines[0].substr(0, head.size()), head);
    EXPECT_EQ(lines[0].find(" 1 stream"), std::string::npos);
    EXPECT_NE(lines[0].find(", more than the system can give; minfreq takes "), std::string::npos);
    const std::string streams = " to 50 with the other analysis values, for 2 streams";
    EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), streams.size())), streams);
    EXPECT_GT(std::atof(lines[1].c_str()), 0.0002);
    EXPECT_EQ(lines[2], "2") << "the list after the rebuild";
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), std::vector<std::string>{});
#endif
}

// A list whose streams cannot each have a filterbank, for want of memory, is refused,
// said each time: a stream without one is never averaged in as a silent stream. The
// box keeps the streams it has, so that a list of their length runs through them as
// before, and the next list of the longer length tries the rebuild again, which
// builds it once the memory is there. Each list sends what a box without a limit
// sends after the lists that went through (its outlets, floats in full).
TEST_F(Attributes, AListWhoseStreamsCannotAllHaveAFilterbankIsRefused)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need the address space this holds back";
#else
    // A stream of some 140 MB, which the memory held has no room to copy.
    const std::vector<std::string> analysis = {"minfreq 0.0002"};
    struct Step
    {
        bool held;                    // under the memory limit, else with the memory back
        const char* list;
        std::string said;             // how the console's one line starts; "" for none
        std::vector<std::string> ran; // the lists after which a new box sends the same; none: nothing sent
    };
    const std::string nor = "morvane: error: filterbanks not rebuilt nor kept for every stream: "
                            "2 streams would hold ";
    const Step steps[] = {
        {true, "list 1 2", nor, {}},
        {true, "list 1 2", nor, {}},
        {true, "list 1", "", {"list 1", "list 1"}},
        {false, "list 1 2", "", {"list 1", "list 1", "list 1 2"}},
    };
    const double stream = streamBytesOf(analysis);
    ASSERT_GT(stream, 50e6);
    const std::vector<std::string> lines = childReport(
        [&]
        {
            MorvaneSt* x = make(analysis);
            send(x, "list 1");
            console();
            h->outlets();
            rlimit kept{};
            getrlimit(RLIMIT_AS, &kept);
            holdAddressSpace(0.5 * stream);
            std::string report;
            for (const Step& s : steps)
            {
                if (!s.held)
                    setrlimit(RLIMIT_AS, &kept);
                send(x, s.list);
                report += consoleLines() + "\n" + outlets_text(h->outlets()) + "\n";
            }
            return report;
        });
    ASSERT_EQ(lines.size(), 2 * (sizeof steps / sizeof steps[0]));
    for (std::size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i)
    {
        const Step& s = steps[i];
        SCOPED_TRACE(std::to_string(i + 1) + ": " + s.list);
        expectStep(lines[2 * i], lines[2 * i + 1], s.said, ", more than the system can give", analysis,
                   s.ran);
    }
#endif
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The address space that another part of the process takes while a rebuild runs: all
// that the limit leaves but a little, for the box's own texts.
std::vector<std::pair<void*, std::size_t>> takenSpace;

void takeTheSpaceLeft(MorvaneSt*)
{
    for (std::size_t size = std::size_t{1} << 30; size >= (std::size_t{1} << 20);)
    {
        void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            size /= 2;
        else
            takenSpace.emplace_back(block, size);
    }
    for (std::size_t left = 0; left < (std::size_t{16} << 20) && !takenSpace.empty(); takenSpace.pop_back())
    {
        munmap(takenSpace.back().first, takenSpace.back().second);
        left += takenSpace.back().second;
    }
}

void giveTheSpaceBack()
{
    for (const auto& block : takenSpace)
        munmap(block.first, block.second);
    takenSpace.clear();
}
#endif

// Where the filterbanks there were and the new ones would pass the history bound
// together, a rebuild lets those there were go first: new ones that then fit are built
// where both would not have fitted. Should the system not give the memory for the new
// ones, those there were are built again with their values, and start afresh (a list
// then sends what it sends on a new box of those values; one of the same length tries
// the values taken again first, said again while the memory is not there): for the
// list's streams, or
// where those do not fit, for the streams there were, the list refused. Where not even
// those can be built (the memory taken meanwhile), no stream has a filterbank: every
// list is refused, said, and tries the rebuild again, one of no element too, until the
// memory is there. Each case runs in a child process whose address space is held to
// what it uses plus half a stream of some 140 MB, the bound lowered to a few of them.
TEST_F(Attributes, ARebuildPastTheBoundLetsThoseThereWereGoFirst)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need the address space this holds back";
#else
    struct BoundBack
    {
        ~BoundBack() { WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes); }
    } boundBack;
    const double stream = streamBytesOf({"minfreq 0.0002"});
    const double small = streamBytesOf({});
    ASSERT_GT(stream, 50e6);
    struct Step
    {
        const char* message;
        bool taken;                   // the space left stays taken from when a rebuild lets go
        std::string said;             // how the console's one line starts; "" for none
        std::string then;             // and how it ends
        std::vector<std::string> ran; // after which a new box sends the same; none: nothing sent
    };
    struct Case
    {
        const char* name;
        std::vector<std::string> before; // with the memory there
        double bound;
        std::vector<Step> steps;         // with the address space held
    };
    const std::string notRebuilt = "morvane: error: filterbanks not rebuilt: 2 streams would hold ";
    const std::string nor = "morvane: error: filterbanks not rebuilt nor kept for every stream: "
                            "2 streams would hold ";
    const std::string afresh = ", more than the system can give; those there were, let go first "
                               "to keep within the bound, start afresh";
    const std::string none = ", more than the system can give; no stream has a filterbank: each "
                             "list is refused until one is built";
    const Case cases[] = {
        {"the new ones fit once those there were went", {"minfreq 0.0002", "list 1 2"}, 3 * stream,
         {{"mode magnitude", false, "", "", {}},
          {"list 1 2", false, "", "", {"minfreq 0.0002", "mode magnitude", "list 1 2"}}}},
        {"those there were built again", {"list 1 2", "minfreq 0.0002"}, 2 * stream + small,
         {{"mode magnitude", false, notRebuilt, afresh, {}},
          {"list 1 2", false, notRebuilt, afresh, {"mode magnitude", "list 1 2"}}}},
        {"those there were built again for the streams they had", {"minfreq 0.0002", "list 1"},
         2.5 * stream,
         {{"list 1 2", false, nor, afresh, {}}, {"list 1", false, "", "", {"minfreq 0.0002", "list 1"}}}},
        {"none left until the memory is there", {"minfreq 0.0002", "list 1 2"}, 3 * stream,
         {{"mode magnitude", true, nor, none, {}},
          {"list 1 2", true, notRebuilt, none, {}},
          {"list", true, notRebuilt, none, {}},
          {"list 1 2", false, "", "", {"minfreq 0.0002", "mode magnitude", "list 1 2"}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = childReport(
            [&]
            {
                MorvaneSt* x = boxUnderHeldMemory(c.before, c.bound, 0.5 * stream);
                std::string report;
                for (const Step& s : c.steps)
                {
                    if (!s.taken)
                        giveTheSpaceBack();
                    WaveletDataContainer::lettingGo = s.taken ? takeTheSpaceLeft : nullptr;
                    send(x, s.message);
                    WaveletDataContainer::lettingGo = nullptr;
                    report += consoleLines() + "\n" + outlets_text(h->outlets()) + "\n";
                }
                return report;
            });
        ASSERT_EQ(lines.size(), 2 * c.steps.size());
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& s = c.steps[i];
            SCOPED_TRACE(std::to_string(i + 1) + ": " + s.message);
            expectStep(lines[2 * i], lines[2 * i + 1], s.said, s.then, {}, s.ran);
        }
    }
#endif
}

// Values taken stay the box's after a list whose rebuild the system had no memory for:
// the filterbanks kept run that list, each later list of its length tries the rebuild
// again with the values taken (said again while the memory is not there), a list of
// another length builds them where they fit, and lists are measured by them against the
// history bound, as on a box that never met the limit. Where the values are those
// built, no second set of them is built beside them: those there are start afresh and
// are copied for the streams they lack, which builds the list where the copies fit
// (else it is refused, and the box keeps its streams), and a first list after a `mode`
// or `optimisation` change runs on the filterbanks that change built. An envelope read
// while a rebuild is owed is put back when the rebuild comes with another number of
// bands, said then; with as many, it stays. Each sequence runs in a child process whose
// address space is held to what it uses plus a little, then given back where a step
// says. Each step sends what a new box of the values taken sends after the lists named,
// or where the filterbanks kept run, as many bands as they hold.
TEST_F(Attributes, ValuesTakenOutliveAListRefusedForMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need the address space this holds back";
#else
    const auto ones = [](long n)
    {
        std::string text = "list";
        for (long i = 0; i < n; ++i)
            text += " 1";
        return text;
    };
    // A new box given `values`, then `list`: its one console line (a list refused before
    // anything is built).
    const auto refusedOnANewBox = [this](const std::vector<std::string>& values, const std::string& list)
    {
        MorvaneSt* fresh = make(values, "fresh");
        h->outlets();
        send(fresh, list);
        const std::string said = consoleLines();
        EXPECT_TRUE(h->outlets().empty()) << list;
        free(fresh);
        return said;
    };
    // Streams of some 86 MB (21 bands), 17 MB (9 bands, with kernels of their own that the
    // streams share) and 6 MB (36 bands); the filterbanks of a new box, 36 bands.
    const std::vector<std::string> rated = {"framerate 10177.69527", "maxfreq 3.411726", "delay 7.862449"};
    const std::vector<std::string> unoptimised = {"optimisation none", "bandsperoctave 1", "delay 724.4"};
    const std::vector<std::string> delayed = {"delay 30"};
    // Streams of some 30 MB (36 bands; a few kilobytes with aggressive optimisation) and
    // some 2 MB with 30 bands.
    const std::vector<std::string> low = {"minfreq 0.001", "mode magnitude"};
    const std::vector<std::string> lowStandard = {"optimisation aggressive", "minfreq 0.001", "optimisation standard"};
    const std::vector<std::string> fewerBands = {"minfreq 0.3", "delay 30"};
    const double ratedStream = streamBytesOf(rated);
    const double unoptimisedStream = streamBytesOf(unoptimised);
    const double lowStream = streamBytesOf(low);
    const double delayedStream = streamBytesOf(delayed);
    ASSERT_GT(lowStream, 20e6);
    ASSERT_GT(delayedStream, 4e6);
    const Scratch folder("owed_envelope");
    {
        std::ofstream file(folder.file("envelope.txt"));
        file << "0. 1. 7.92712 1. 0.1 1.\n0.0158542 0.160584 23.7813 0.160584 7.92712 0.160584\n"
                "0.109444 0.306569 156.238 0.306569 62.6489 0.306569\n";
    }
    const std::string readEnvelope = "readfilter " + folder.file("envelope.txt");
    // Lists of n streams, each of its own value, from `first` by `step`.
    const auto list = [](int n, double first, double step)
    {
        std::string text = "list";
        for (int i = 0; i < n; ++i)
            text += " " + std::to_string(first + step * i);
        return text;
    };
    const std::string eight = list(8, 0.1, 0.1), thgie = list(8, 0.8, -0.1);
    const std::string nine = list(9, 0.15, 0.07), enin = list(9, 0.9, -0.1), mid = list(9, 0.3, 0.05);
    const std::string twenty = list(20, 0.1, 0.04), ytnewt = list(20, 0.86, -0.04);
    ASSERT_GT(20 * delayedStream, 20e6 + 3 * delayedStream) << "built, past the space held";
    const auto past = [](double stream) { return static_cast<long>(WaveletDataContainer::MaxHistoryBytes / stream) + 1; };
    ASSERT_GT(ratedStream, 50e6);
    ASSERT_LT(3 * ratedStream, WaveletDataContainer::MaxHistoryBytes);
    ASSERT_LE(past(unoptimisedStream), 4096) << "the list limit would refuse it first";
    struct Step
    {
        bool held;                    // under the limit, else with the memory back
        std::string list;
        std::string said;             // how the console's one line starts; "" for none
        std::string then;             // and how it ends
        std::vector<std::string> ran; // after which a new box of the values taken sends the same
        std::size_t kept;             // else the bands the filterbanks kept send (0: nothing sent)
    };
    struct Sequence
    {
        const char* name;
        std::vector<std::string> before; // sent before the address space is held
        std::vector<std::string> values; // the values taken among them
        double headroom;
        std::vector<Step> steps;
    };
    const std::string notRebuilt = "morvane: error: filterbanks not rebuilt: ";
    const std::string noMemory = ", more than the system can give";
    const std::string ratedValues = "framerate 10177.69527, bandsperoctave 4, minfreq 0.1, maxfreq 3.411726, "
                                    "omega0 5, delay 7.862449, optimisation standard" + noMemory;
    const std::string unoptimisedValues = "framerate 200, bandsperoctave 1, minfreq 0.1, maxfreq 50, omega0 5, "
                                          "delay 724.4, optimisation none" + noMemory;
    const std::string delayedValues = "omega0 5, delay 30, optimisation standard" + noMemory;
    const std::string nor = "morvane: error: filterbanks not rebuilt nor kept for every stream: ";
    const std::string fewerBandsValues = "minfreq 0.3, maxfreq 50, omega0 5, delay 30, optimisation standard" +
                                         noMemory;
    const std::string putBack = "morvane: filterbanks rebuilt, no longer those kept for want of memory: "
                                "30 bands where those had 36, ";
    const std::string envelopeBack = "so the envelope is back to its one starting point and every weight to 1";
    const Sequence sequences[] = {
        {"values taken after the first list", {"list 0.5", rated[0], rated[1], rated[2]}, rated,
         0.5 * ratedStream,
         {{true, "list 1 2 3", notRebuilt + "3 streams would hold ", ratedValues, {}, 36},
          {true, "list 1 2 3", notRebuilt + "3 streams would hold ", ratedValues, {}, 36},
          {false, ones(24), refusedOnANewBox(rated, ones(24)), "", {}, 0},
          {false, "list 1 2 3", "", "", {"list 1 2 3"}, 0}}},
        {"values taken before the first list", unoptimised, unoptimised, 0.5 * unoptimisedStream,
         {{true, ones(8), notRebuilt + "8 streams would hold ", unoptimisedValues, {}, 36},
          {true, "list 1", "", "", {"list 1"}, 0},
          {false, ones(past(unoptimisedStream)), refusedOnANewBox(unoptimised, ones(past(unoptimisedStream))),
           "", {}, 0}}},
        {"a value taken after the lists", {"list 1", "delay 30"}, delayed, 100e6,
         {{true, ones(40), notRebuilt + "40 streams would hold ", delayedValues, {}, 36},
          {true, "list 1 2", "", "", {"list 1 2"}, 0}}},
        // Eight streams there are and a ninth fit, a second set of nine beside them does not.
        {"values unchanged since the build, copies fitting", {"delay 30", eight, thgie}, delayed,
         4 * delayedStream,
         {{true, nine, "", "", {eight, thgie, nine}, 0},
          {false, enin, "", "", {eight, thgie, nine, enin}, 0},
          {false, mid, "", "", {eight, thgie, nine, enin, mid}, 0}}},
        // Eight copies of the one stream there is do not fit either.
        {"values unchanged since the build, copies not fitting", {"delay 30", "list 0.5", "list 0.25"}, delayed,
         4 * delayedStream,
         {{true, nine, nor + "9 streams would hold ", delayedValues, {}, 0},
          {true, nine, nor + "9 streams would hold ", delayedValues, {}, 0},
          {true, "list 0.75", "", "", {"list 0.5", "list 0.25", "list 0.75"}, 0},
          {false, enin, "", "", {"list 0.5", "list 0.25", "list 0.75", enin}, 0},
          {false, mid, "", "", {"list 0.5", "list 0.25", "list 0.75", enin, mid}, 0}}},
        // Room for a stream's history but not for a second one beside it.
        {"a first list after a mode change", low, low, 0.5 * lowStream,
         {{true, "list 0.5", "", "", {"list 0.5"}, 0}, {true, "list 0.25", "", "", {"list 0.5", "list 0.25"}, 0}}},
        {"a first list after an optimisation change", lowStandard, lowStandard, 0.5 * lowStream,
         {{true, "list 0.5", "", "", {"list 0.5"}, 0}, {true, "list 0.25", "", "", {"list 0.5", "list 0.25"}, 0}}},
        // Kept: 36 bands of the defaults, copied for twenty streams; built: 30.
        {"an envelope read while a rebuild of fewer bands is owed", {"list 0.5", fewerBands[0], fewerBands[1]},
         fewerBands, 20e6,
         {{true, twenty, notRebuilt + "20 streams would hold ", fewerBandsValues, {}, 36},
          {true, readEnvelope, "", "", {}, 0},
          {false, twenty, putBack, envelopeBack, {twenty}, 0},
          {false, ytnewt, "", "", {twenty, ytnewt}, 0}}},
        // Kept and built: 36 bands.
        {"an envelope read while a rebuild of as many bands is owed", {"list 0.5", "delay 30"}, delayed, 20e6,
         {{true, twenty, notRebuilt + "20 streams would hold ", delayedValues, {}, 36},
          {true, readEnvelope, "", "", {}, 0},
          {false, twenty, "", "", {twenty}, 0},
          {false, ytnewt, "", "", {twenty, ytnewt}, 0}}},
    };
    for (const Sequence& q : sequences)
    {
        SCOPED_TRACE(q.name);
        const std::vector<std::string> lines = childReport(
            [&]
            {
                MorvaneSt* x = boxUnderHeldMemory(q.before, 0.0, q.headroom);
                rlimit kept{};
                getrlimit(RLIMIT_AS, &kept);
                kept.rlim_cur = kept.rlim_max;
                std::string report;
                for (const Step& s : q.steps)
                {
                    if (!s.held)
                        setrlimit(RLIMIT_AS, &kept);
                    send(x, s.list);
                    const std::vector<host::OutletMessage> sent = h->outlets();
                    report += consoleLines() + "\n" +
                              (sent.empty() ? std::string("0") : std::to_string(floats_of(sent.back()).size())) +
                              "\n" + outlets_text(sent) + "\n";
                }
                return report;
            });
        ASSERT_EQ(lines.size(), 3 * q.steps.size());
        for (std::size_t i = 0; i < q.steps.size(); ++i)
        {
            const Step& s = q.steps[i];
            SCOPED_TRACE(std::to_string(i + 1) + ": " + s.list.substr(0, 16));
            if (s.kept > 0)
            {
                EXPECT_EQ(lines[3 * i + 1], std::to_string(s.kept));
                expectStep(lines[3 * i], "", s.said, s.then, {}, {});
            }
            else
            {
                expectStep(lines[3 * i], lines[3 * i + 2], s.said, s.then.empty() ? s.said : s.then, q.values,
                           s.ran);
            }
        }
    }
#endif
}

// A rebuild the system has no memory for, of values no measure gave a figure (as on a box
// made without the memory for its first filterbank; reached here through the model), names
// what a stream would hold from the values' plan, and later lists are measured by that
// figure against the history bound. Run in a child process whose address space is held
// to what it uses plus half a stream of some 140 MB, then given back.
TEST_F(Attributes, ARebuildOfValuesNeverMeasuredNamesTheirPlannedFigure)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need the address space this holds back";
#else
    const double stream = streamBytesOf({"minfreq 0.0002"});
    ASSERT_GT(stream, 50e6);
    const long past = static_cast<long>(WaveletDataContainer::MaxHistoryBytes / stream) + 1;
    const std::vector<std::string> lines = childReport(
        [&]
        {
            MorvaneSt* x = make();
            send(x, "list 1");
            WaveletDataContainer* data = morvane_data(x);
            {
                VectorHistoryDataLock lock(&x->vh);
                const AnalysisValues from = data->analysisValues();
                AnalysisValues next = from;
                next.frequencyMin = 0.0002f;
                if (!data->takeValues(from, next, WaveletDataContainer::Measured()))
                    return std::string("not taken\n");
            }
            console();
            h->outlets();
            rlimit kept{};
            getrlimit(RLIMIT_AS, &kept);
            holdAddressSpace(0.5 * stream);
            send(x, "mode magnitude");
            std::string report = consoleLines() + "\n";
            setrlimit(RLIMIT_AS, &kept);
            std::string list = "list";
            for (long i = 0; i < past; ++i)
                list += " 1";
            send(x, list);
            report += consoleLines() + "\n" + (h->outlets().empty() ? "nothing sent" : "sent") + "\n";
            return report;
        });
    ASSERT_EQ(lines.size(), 3u);
    char figure[64];
    std::snprintf(figure, sizeof figure, "1 stream would hold %.0f MB of filterbank history with ", stream / 1e6);
    EXPECT_EQ(lines[0], "morvane: error: filterbanks not rebuilt: " + std::string(figure) +
                            "framerate 200, bandsperoctave 4, minfreq 0.0002, maxfreq 50, omega0 5, delay 1.5, "
                            "optimisation standard, more than the system can give");
    const std::string refused = "morvane: error: list of " + std::to_string(past) + " elements refused: " +
                                std::to_string(past) + " streams would hold ";
    EXPECT_EQ(lines[1].substr(0, refused.size()), refused) << lines[1];
    EXPECT_EQ(lines[2], "nothing sent");
#endif
}

// While a box says why it refuses a value, a list sent to it on another thread goes
// through: the refusal is measured and said without the data lock, whatever refused
// the value (the analysis, the history bound, the wavelet library, the memory the
// system gives). The list is sent as the refusal is posted, on the setter's thread,
// which waits for it (within a bound) before it goes on.
TEST_F(Attributes, AListGoesThroughWhileAValueIsRefused)
{
    struct Refused
    {
        std::vector<std::string> before; // after "list 1 2"
        const char* message;
        bool memory; // refused for want of memory: in a child process under a limit
    };
    const Refused cases[] = {
        {{}, "framerate 50", false},
        {{}, "framerate 0.0005", false},
        {{}, "minfreq 0", false},
        {{}, "bandsperoctave 2.7", false},
        {{}, "bandsperoctave 229", false},
        {{"bandsperoctave 48"}, "minfreq 0.0001", false},
        {{}, "delay 1000000000", false},
        {{"optimisation agressive", "bandsperoctave 64", "delay 100"}, "optimisation none", false},
        {{}, "minfreq 0.0002", true},
    };
    // "through" when the list sent as the refusal was said went through while it was
    // said, "waited" when it came only after; then the console's lines.
    auto refuse = [this](const Refused& c)
    {
        MorvaneSt* x = make();
        object* o = reinterpret_cast<object*>(x);
        send(x, "list 1 2");
        for (const std::string& m : c.before)
            send(x, m);
        console();
        h->outlets();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // Too little for a stream of minfreq 0.0002 (some 140 MB).
        if (c.memory)
            holdAddressSpace(0.5 * 140e6);
#endif
        std::atomic<bool> sent{false};
        std::atomic<bool> through{false};
        std::thread list;
        host::set_console_listener(
            [&](const host::ConsoleLine& line)
            {
                if (sent.load() || line.text.find(" refused: ") == std::string::npos)
                    return false;
                sent.store(true);
                list = std::thread(
                    [&]
                    {
                        atom values[2];
                        atom_setfloat(values, 0.5);
                        atom_setfloat(values + 1, 0.25);
                        host::send(o, 0, gensym("list"), 2, values);
                        through.store(true);
                    });
                morvane::testing::waitUntil([&] { return through.load(); }, std::chrono::seconds(10));
                return false;
            });
        send(x, c.message);
        const bool whileSaid = through.load();
        if (list.joinable())
            list.join();
        host::set_console_listener({});
        std::string report = sent.load() ? (whileSaid ? "through\n" : "waited\n") : "no refusal\n";
        for (const std::string& line : console())
            report += line + "\n";
        report += std::to_string(h->outlets().size()) + "\n";
        free(x);
        return report;
    };
    for (const Refused& c : cases)
    {
        SCOPED_TRACE(c.message);
        std::vector<std::string> lines;
        if (c.memory)
        {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
            continue; // the sanitizers need the address space this holds back
#else
            lines = childReport([&] { return refuse(c); });
#endif
        }
        else
        {
            std::istringstream in(refuse(c));
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
        }
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "through") << "the list waited for the refusal";
        EXPECT_NE(lines[1].find(std::string(" ") + c.message + " refused: "), std::string::npos)
            << lines[1];
        EXPECT_EQ(lines[1].find(", more than the system can give; ") != std::string::npos, c.memory)
            << lines[1];
        EXPECT_EQ(lines[2], "2") << "the list's spectrum and filtered value";
    }
}

// The frame rate's limits are taken, with an analysis that stands there.
TEST_F(Attributes, FrameRateLimitsAreTaken)
{
    struct Edge
    {
        std::vector<std::string> before;
        const char* message;
        const char* stored;
    };
    const Edge edges[] = {
        {{"maxfreq 0.5", "framerate 1", "minfreq 0.0001", "maxfreq 0.0005"}, "framerate 0.001",
         "0.001"},
        {{"framerate 10000", "maxfreq 4000", "minfreq 1000"}, "framerate 1000000", "1e+06"},
    };
    for (const Edge& e : edges)
    {
        SCOPED_TRACE(e.message);
        MorvaneSt* x = make();
        for (const std::string& m : e.before)
            ASSERT_TRUE(send(x, m));
        ASSERT_TRUE(send(x, e.message));
        EXPECT_TRUE(console().empty());
        EXPECT_EQ(host::atoms_text(attribute_value(x, "framerate")), e.stored);
        EXPECT_EQ(morvane_data(x)->getFrameRate(), std::atof(e.stored));
        h->outlets();
        ASSERT_TRUE(send(x, "list 1 2"));
        EXPECT_EQ(h->outlets().size(), 2u);
        EXPECT_TRUE(console().empty());
        free(x);
    }
}

// Saved attributes are set twice as a box is made (before and after the
// analysis's defaults): a refusal is said once, and a value the first pass
// refused that the second takes is not refused at all.
TEST_F(Attributes, SavedAttributesAreRefusedOnce)
{
    struct Saved
    {
        std::vector<std::string> attributes;
        std::vector<std::string> console;
        const char* attribute;
        const char* stored;
    };
    const Saved cases[] = {
        {{"historysize 0", "framerate 50"},
         {"morvane: error: invalid arguments for historysize: historysize 0 refused: out of range; historysize takes 1 to 65536",
          "morvane: error: framerate 50 refused: maxfreq 50 is above half the frame rate 50; "
          "framerate takes 100 to 516900 with the other analysis values, for one stream"},
         "framerate", "44100."},
        {{"shape foo"},
         {"morvane: error: invalid arguments for shape: shape foo refused: not a word it knows; shape takes lines, points, "
          "peaks, zeropeaks, envelope"},
         "shape", "lines"},
        {{"maxfreq 150", "framerate 400"}, {}, "maxfreq", "150."},
    };
    for (const Saved& c : cases)
    {
        SCOPED_TRACE(c.attributes.front());
        console();
        MorvaneSt* x = make(c.attributes);
        EXPECT_EQ(console(), c.console);
        EXPECT_EQ(host::atoms_text(attribute_value(x, c.attribute)), c.stored);
        free(x);
    }
}

// A box made with its saved rectangles stands as one made without them and
// sent them: one refused changes nothing, one given again is not lost. A
// dictionary alone (as a patch holds it, one value a key, no size besides)
// whose rectangle is refused gives the box the class's default.
TEST_F(Attributes, SavedRectanglesStandAsTheSameMessages)
{
    struct Made
    {
        std::vector<std::string> saved;
        bool dictionaryAlone; // made from these entries only, not by the host's :box
        std::string rect;     // patching_rect afterwards
        std::vector<std::string> console;
    };
    const std::string invalid =
        refusedForm("patching_rect", "1 2", "2 values given, where it takes four", rectTakes);
    const std::string tooWide = "morvane: error: invalid arguments for patching_rect: patching_rect width 100000 refused: out of range; "
                                "patching_rect takes " + rectTakes;
    const Made cases[] = {
        {{"patching_rect 1 2"}, false, "0. 0. 310. 128.", {invalid}},
        {{"patching_rect 0 0 200 100", "patching_rect 0 0 100000 5"}, false, "0. 0. 200. 100.", {tooWide}},
        {{"patching_rect 0 0 200 100 5"}, false, "0. 0. 310. 128.",
         {refusedForm("patching_rect", "0 0 200 100 5", "5 values given, where it takes four", rectTakes)}},
        {{"patching_rect 0 0 100000 5"}, false, "0. 0. 310. 128.", {tooWide}},
        {{"patching_rect 4 5 200 100", "historysize 8"}, false, "4. 5. 200. 100.", {}},
        {{"patching_rect 1 2"}, true, "0. 0. 310. 128.", {invalid}},
        {{"patching_rect 0 0 foo 5"}, true, "0. 0. 310. 128.",
         {refusedForm("patching_rect", "0 0 foo 5", "foo: not a number", rectTakes)}},
        {{"patching_rect 0 0 200 100"}, true, "0. 0. 200. 100.", {}},
    };
    for (const Made& c : cases)
    {
        SCOPED_TRACE(c.saved.front() + (c.dictionaryAlone ? " (dictionary alone)" : ""));
        console();
        MorvaneSt* made = nullptr;
        if (c.dictionaryAlone)
        {
            dictionary* d = dictionary_new();
            for (const std::string& text : c.saved)
            {
                long argc = 0;
                atom* argv = nullptr;
                ASSERT_EQ(atom_setparse(&argc, &argv, text.c_str()), 0);
                dictionary_appendatoms(d, argv[0].value.s, argc - 1, argv + 1);
                sysmem_freeptr(argv);
            }
            atom a;
            atom_setobj(&a, d);
            made = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 1, &a));
            object_free(d);
        }
        else
            made = make(c.saved, "made");
        ASSERT_NE(made, nullptr);
        h->idle();
        EXPECT_EQ(host::atoms_text(attribute_value(made, "patching_rect")), c.rect);
        EXPECT_EQ(console(), c.console);
        if (c.dictionaryAlone)
            object_free(made);
        else
        {
            MorvaneSt* sent = make({}, "sent");
            for (const std::string& text : c.saved)
                ASSERT_TRUE(send(sent, text));
            h->idle();
            EXPECT_EQ(host::atoms_text(attribute_value(sent, "patching_rect")), c.rect);
            EXPECT_EQ(console(), c.console);
            free(sent);
            free(made);
        }
    }
}

TEST_F(Attributes, AnalysisValuesReachTheModel)
{
    MorvaneSt* x = make();
    WaveletDataContainer* data = morvane_data(x);
    ASSERT_TRUE(send(x, "bandsperoctave 2"));
    EXPECT_FLOAT_EQ(data->bandsPerOctave, 2.0f);
    ASSERT_TRUE(send(x, "minfreq 0.5"));
    EXPECT_FLOAT_EQ(data->frequencyMin, 0.5f);
    ASSERT_TRUE(send(x, "maxfreq 40"));
    EXPECT_FLOAT_EQ(data->frequencyMax, 40.0f);
    ASSERT_TRUE(send(x, "omega0 6"));
    EXPECT_FLOAT_EQ(data->omega0, 6.0f);
    ASSERT_TRUE(send(x, "delay 2"));
    EXPECT_FLOAT_EQ(data->delay, 2.0f);
    struct Word
    {
        const char* message;
        int mode;
        wavelet::Filterbank::Optimisation optimisation;
    };
    const Word words[] = {{"mode magnitude", 1, wavelet::Filterbank::STANDARD},
                          {"mode other", 0, wavelet::Filterbank::STANDARD},
                          {"optimisation none", 0, wavelet::Filterbank::NONE},
                          {"optimisation agressive", 0, wavelet::Filterbank::AGGRESSIVE},
                          {"optimisation aggressive", 0, wavelet::Filterbank::AGGRESSIVE},
                          {"optimisation standard", 0, wavelet::Filterbank::STANDARD}};
    for (const Word& w : words)
    {
        SCOPED_TRACE(w.message);
        ASSERT_TRUE(send(x, w.message));
        EXPECT_EQ(data->getMode(), w.mode);
        EXPECT_EQ(data->getOptimisation(), w.optimisation);
        EXPECT_EQ(data->getFilterBanks().front().getAttribute<wavelet::Filterbank::Optimisation>(
                      "optimisation"),
                  w.optimisation);
    }
    // The mode's rebuild took every analysis value.
    EXPECT_FLOAT_EQ(data->getFilterBanks().front().getAttribute<float>("delay"), 2.0f);
    EXPECT_TRUE(console().empty());
}

TEST_F(Attributes, DisplayUpdateDrivesThePollingClock)
{
    use_recording_panel(true);
    MorvaneSt* x = make();
    RecordingPanel* p = last_panel();
    // The first list makes the views; the next one waits for the polling refresh.
    ASSERT_TRUE(send(x, "list 1"));
    h->advance(300);
    ASSERT_TRUE(send(x, "list 1"));
    h->idle();
    p->take();
    h->advance(130);
    auto calls = p->take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "refresh"), 1);
    ASSERT_TRUE(send(x, "displayupdate 0"));
    ASSERT_TRUE(send(x, "list 1"));
    h->advance(1000);
    calls = p->take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "refresh"), 0);
    ASSERT_TRUE(send(x, "displayupdate 50"));
    ASSERT_TRUE(send(x, "list 1"));
    h->advance(55);
    calls = p->take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "refresh"), 1);
}

// Every message's refusal says what was refused, why and what the message takes, after the
// text it said before it said more; values past those a message reads are left out of what it
// does, and said so. Only the asks that fit reach the panel.
TEST_F(Attributes, MessagesCheckTheirArguments)
{
    const std::string windowTakes = "displaywindow takes min, max, bounds, center, range or reset "
                                    "and the numbers it takes, or numbers alone (as bounds)";
    const std::string boundsTakes = "bounds takes a start, then an end or not";
    const std::string rulerTakes =
        "domainruler takes visible and a number (0 hides the history's time ruler, any other shows it)";
    const std::string visibleTakes =
        "visible takes a number: 0 hides the history's time ruler, any other shows it";
    const std::string error = "morvane: error: ";
    struct Msg
    {
        const char* text;
        std::vector<std::string> console;
    };
    const Msg msgs[] = {
        {"displaywindow reset",
         {error + "invalid arguments for displaywindow: displaywindow reset refused: 1 value given, "
                  "where it takes two or more; reset takes one number, which it leaves unread"}},
        {"displaywindow 1",
         {error + "invalid arguments for displaywindow: displaywindow 1 refused: 1 value given, where "
                  "it takes two or more; " + boundsTakes}},
        {"displaywindow",
         {error + "invalid arguments for displaywindow: displaywindow refused: no value given; " +
          windowTakes}},
        {"displaywindow 0 10", {}},
        {"displaywindow bounds 0 10", {}},
        // The word named, whatever value is not a number.
        {"displaywindow bounds inf 5",
         {error + "invalid arguments for displaywindow property 'bounds': displaywindow bounds inf 5 "
                  "refused: inf: not a finite number; " + boundsTakes}},
        {"displaywindow 5 foo",
         {error + "invalid arguments for displaywindow property 'bounds': displaywindow 5 foo "
                  "refused: foo: not a number; " + boundsTakes}},
        {"displaywindow bounds 5 foo",
         {error + "invalid arguments for displaywindow property 'bounds': displaywindow bounds 5 foo "
                  "refused: foo: not a number; " + boundsTakes}},
        {"displaywindow other 1",
         {error + "undefined displaywindow property 'other': displaywindow other 1 refused: no "
                  "property of that name; " + windowTakes}},
        // Taken as far as it reads: the rest left out, and said so.
        {"displaywindow range 1 2 3",
         {error + "invalid arguments for displaywindow property 'range': displaywindow range 1 2 3 "
                  "taken as displaywindow range 1: 3 values given, where it takes one; range takes "
                  "a width (-1 keeps the width shown)"}},
        {"displaywindow 0 10 20",
         {error + "invalid arguments for displaywindow property 'bounds': displaywindow 0 10 20 taken "
                  "as displaywindow 0 10: 3 values given, where it takes two; " + boundsTakes}},
        {"domainruler visible",
         {error + "invalid arguments for domainruler: domainruler visible refused: 1 value given, "
                  "where it takes two; " + rulerTakes}},
        {"domainruler visible foo",
         {error + "invalid arguments for domainruler property 'visible': domainruler visible foo "
                  "refused: foo: not a number; " + visibleTakes}},
        {"domainruler other 1",
         {error + "undefined domainruler property 'other': domainruler other 1 refused: no property "
                  "of that name; " + rulerTakes}},
        {"domainruler 1 1",
         {error + "invalid arguments for domainruler: domainruler 1 1 refused: 1: not a word; " +
          rulerTakes}},
        {"domainruler visible 0 2",
         {error + "invalid arguments for domainruler property 'visible': domainruler visible 0 2 "
                  "taken as domainruler visible 0: 2 values given, where it takes one; " +
          visibleTakes}},
        {"domainruler visible 1", {}},
        {"reset 5",
         {error + "invalid arguments for reset: reset 5 taken as reset: 1 value given, where it "
                  "takes none; reset takes no value"}},
        {"forceredraw a b",
         {error + "invalid arguments for forceredraw: forceredraw a b taken as forceredraw: 2 values "
                  "given, where it takes none; forceredraw takes no value"}},
        {"writefilter 3",
         {error + "invalid arguments for writefilter: writefilter 3 refused: 3: not a word; "
                  "writefilter takes a file name, or none for the save dialog's"}},
        {"readfilter a b",
         {error + "invalid arguments for readfilter: readfilter a b refused: 2 values given, where "
                  "it takes one; readfilter takes a file name, or none for the open dialog's"}},
    };
    use_recording_panel(true);
    MorvaneSt* x = make();
    RecordingPanel* p = last_panel();
    for (const Msg& m : msgs)
    {
        SCOPED_TRACE(m.text);
        ASSERT_TRUE(send(x, m.text));
        h->idle();
        EXPECT_EQ(console(), m.console);
    }
    // Only the asks that fit reach the panel, each read once: the numbers alone are bounds.
    std::vector<std::string> asks;
    for (const std::string& call : p->take())
        if (call.rfind("askWindow", 0) == 0)
            asks.push_back(call);
    EXPECT_EQ(asks, (std::vector<std::string>{"askWindow 2 2 0 10", "askWindow 2 2 0 10",
                                              "askWindow 4 1 1 0", "askWindow 2 2 0 10"}));
    EXPECT_EQ(x->vh.display.domainRuler, 1);
}

TEST_F(Attributes, ClearEmptiesTracksAndResetsTheEnvelope)
{
    MorvaneSt* x = make();
    WaveletDataContainer* data = morvane_data(x);
    ASSERT_TRUE(send(x, "list 1 2"));
    ASSERT_TRUE(send(x, "list 1 2"));
    const float point[5] = {0.5f, 0.1f, 0.5f, 0.1f, 0.5f};
    data->filterTrack().insert(100.0, point, 5, nullptr);
    ASSERT_EQ(data->filterTrack().getSize(), 2);
    ASSERT_TRUE(send(x, "clear"));
    EXPECT_EQ(data->vectorTrack().getSize(), 0);
    EXPECT_EQ(data->historyTrack().getSize(), 0);
    ASSERT_EQ(data->filterTrack().getSize(), 1);
    EXPECT_FLOAT_EQ(data->filterTrack().getMxData(0)[1], 0.1f);
    EXPECT_EQ(data->weightsTrack().getSize(), 18);
    EXPECT_FLOAT_EQ(x->vh.input.values[0], 0.0f);
    EXPECT_FLOAT_EQ(x->vh.input.values[1], 0.0f);
}

} // namespace
} // namespace boxtest
