// The road of a list: filterbanks per stream, the averaged spectrum, the
// filtered value, the history, and what refuses bad input.
#include "tests/box/box_fixture.h"

#include "box/box_limits.h"
#include "testing/wavelet/filterbank_probe.h"
#include "wavelet/wavelets/morlet.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>

namespace boxtest
{
namespace
{

class ListRoad : public BoxTest
{
protected:
    // What one stream holds after these messages, on a box of its own.
    std::size_t perStream(const std::vector<std::string>& messages)
    {
        MorvaneSt* probe = make({}, "probe");
        for (const std::string& m : messages)
            EXPECT_TRUE(send(probe, m));
        EXPECT_TRUE(send(probe, "mode magnitude")); // a rebuild takes them
        const std::size_t bytes = morvane_data(probe)->getFilterBanks().front().streamBytes();
        free(probe);
        console();
        return bytes;
    }
};

// What the box should send for these frames: one plain filterbank per stream
// at the box's defaults, the mode's value averaged over the streams.
std::vector<std::vector<float>> expected_spectra(const std::vector<std::vector<double>>& frames,
                                                 bool magnitude)
{
    const std::size_t streams = frames.front().size();
    std::vector<wavelet::Filterbank> banks(streams, wavelet::Filterbank(200.0f, 0.1f, 50.0f, 4.0f));
    for (auto& b : banks)
    {
        b.setAttribute<float>("omega0", 5.0f);
        b.setAttribute<float>("delay", 1.5f);
        b.setAttribute<wavelet::Filterbank::Optimisation>("optimisation",
                                                         wavelet::Filterbank::STANDARD);
    }
    std::vector<std::vector<float>> out;
    for (const auto& frame : frames)
    {
        std::vector<float> s(banks[0].size(), 0.0f);
        for (std::size_t i = 0; i < streams; ++i)
        {
            banks[i].update(static_cast<float>(frame[i]));
            for (std::size_t k = 0; k < s.size(); ++k)
            {
                const double v = magnitude ? banks[i].outputs[k].real() : banks[i].norms[k];
                s[k] = static_cast<float>(static_cast<double>(s[k]) + v / static_cast<double>(streams));
            }
        }
        out.push_back(s);
    }
    return out;
}

// How a refusal past the history bound gives what the streams would hold, in
// MB: in the fewest decimals that read as more than the bound, which it names
// in the digits it has ("8.2 MB ... (at most 8.168447 MB)").
struct PastBound
{
    std::string held; // "<MB> MB of filterbank history"
    std::string most; // "(at most <MB> MB)"
};

PastBound past_bound(double bytes, double bound)
{
    char held[64];
    for (int decimals = 0; decimals <= 6; ++decimals)
    {
        std::snprintf(held, sizeof held, "%.*f", decimals, bytes / 1e6);
        if (std::atof(held) > bound / 1e6)
            break;
    }
    char most[64];
    std::snprintf(most, sizeof most, "(at most %.10g MB)", bound / 1e6);
    return {std::string(held) + " MB of filterbank history", most};
}

// The refusal of a list or a value past the history bound: it names what the
// streams would hold, each and in all, and the values each stream's history grows with.
std::string refusal(const std::string& what, long streams, std::size_t bytes, double bound,
                    const std::string& values)
{
    const PastBound figures = past_bound(static_cast<double>(bytes) * static_cast<double>(streams), bound);
    char each[32];
    std::snprintf(each, sizeof each, "%.1f", static_cast<double>(bytes) / 1e6);
    return "morvane: error: " + what + " refused: " + std::to_string(streams) +
           " streams would hold " + figures.held + ", " + each + " MB each, with " + values + " " +
           figures.most;
}

std::string analysis(const std::string& rate, const std::string& minfreq, const std::string& delay,
                     const std::string& optimisation)
{
    return "framerate " + rate + ", bandsperoctave 4, minfreq " + minfreq + ", maxfreq 50, omega0 5, delay " +
           delay + ", optimisation " + optimisation;
}

// A list of n ones.
std::string ones(long n)
{
    std::string text = "list";
    for (long i = 0; i < n; ++i)
        text += " 1";
    return text;
}

std::vector<std::vector<double>> test_frames(int count, int streams)
{
    std::vector<std::vector<double>> frames;
    for (int n = 0; n < count; ++n)
    {
        std::vector<double> f;
        for (int c = 0; c < streams; ++c)
            f.push_back(std::sin(0.07 * (c + 1) * n) + 0.3 * std::cos(0.5 * n + c));
        frames.push_back(f);
    }
    return frames;
}

TEST_F(ListRoad, SpectrumIsTheMeanOverStreamsOfThePlainFilterbanks)
{
    for (bool magnitude : {false, true})
    {
        SCOPED_TRACE(magnitude ? "magnitude" : "power");
        MorvaneSt* x = make(magnitude ? std::vector<std::string>{"mode magnitude"}
                                      : std::vector<std::string>{});
        const auto frames = test_frames(300, 3);
        const auto expected = expected_spectra(frames, magnitude);
        h->outlets();
        bool negative = false;
        for (std::size_t n = 0; n < frames.size(); ++n)
        {
            ASSERT_TRUE(send(x, list_text(frames[n])));
            const auto out = h->outlets();
            ASSERT_EQ(out.size(), 2u);
            const std::vector<float> spectrum = floats_of(out[1]);
            ASSERT_EQ(spectrum.size(), expected[n].size());
            for (std::size_t k = 0; k < spectrum.size(); ++k)
            {
                ASSERT_FLOAT_EQ(spectrum[k], expected[n][k]) << "frame " << n << " band " << k;
                negative = negative || spectrum[k] < 0.0f;
            }
        }
        EXPECT_EQ(negative, magnitude);
        free(x);
        h->outlets();
    }
}

TEST_F(ListRoad, FilteredValueLeavesTheMiddleOutletFirstAndIsTheWeightedSum)
{
    MorvaneSt* x = make();
    h->outlets();
    ASSERT_TRUE(send(x, "list 0.5 -0.25"));
    ASSERT_TRUE(send(x, "list 0.1 0.7"));
    auto out = h->outlets();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].outlet, 1);
    EXPECT_EQ(out[1].outlet, 0);
    EXPECT_EQ(out[2].outlet, 1);
    EXPECT_EQ(out[3].outlet, 0);
    ASSERT_EQ(out[2].atoms.size(), 1u);
    const std::vector<float> s = floats_of(out[3]);
    EXPECT_EQ(s.size(), 36u);
    double sum = 0.0;
    for (float v : s)
        sum += static_cast<double>(v);
    EXPECT_NEAR(atom_getfloat(&out[2].atoms[0]), sum, 1e-6 * std::fabs(sum) + 1e-12);

    // Weights of the envelope: a NaN weight drops its band, others scale.
    std::vector<float>& w = morvane_data(x)->getWeights();
    ASSERT_EQ(w.size(), 36u);
    w[0] = std::numeric_limits<float>::quiet_NaN();
    w[1] = 0.5f;
    ASSERT_TRUE(send(x, "list 0.3 0.2"));
    out = h->outlets();
    ASSERT_EQ(out.size(), 2u);
    const std::vector<float> t = floats_of(out[1]);
    double weighted = 0.5 * static_cast<double>(t[1]);
    for (std::size_t k = 2; k < t.size(); ++k)
        weighted += static_cast<double>(t[k]);
    EXPECT_NEAR(atom_getfloat(&out[0].atoms[0]), weighted, 1e-6 * std::fabs(weighted) + 1e-12);
}

TEST_F(ListRoad, FilteringOffSendsOnlyTheSpectrum)
{
    MorvaneSt* x = make();
    x->vh.guiListener->setFilterActive(false);
    h->outlets();
    ASSERT_TRUE(send(x, "list 1 2"));
    auto out = h->outlets();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].outlet, 0);
    x->vh.guiListener->setFilterActive(true);
    ASSERT_TRUE(send(x, "list 1 2"));
    EXPECT_EQ(h->outlets().size(), 2u);
}

TEST_F(ListRoad, ListLengthRebuildsFilterbanksAndWordsKeepTheirValue)
{
    MorvaneSt* x = make();
    WaveletDataContainer* data = morvane_data(x);
    ASSERT_TRUE(send(x, "list 1 2 3"));
    EXPECT_EQ(data->getFilterBanks().size(), 3u);
    EXPECT_EQ(x->vh.input.size, 3);
    ASSERT_TRUE(send(x, "list 4 5"));
    EXPECT_EQ(data->getFilterBanks().size(), 2u);
    const wavelet::Filterbank* first = &data->getFilterBanks()[0];
    ASSERT_TRUE(send(x, "list 6 7"));
    EXPECT_EQ(&data->getFilterBanks()[0], first) << "same length: no rebuild";

    // A number alone is a one-element list.
    ASSERT_TRUE(send(x, "0.5"));
    EXPECT_EQ(x->vh.input.size, 1);
    EXPECT_FLOAT_EQ(x->vh.input.values[0], 0.5f);
    EXPECT_TRUE(console().empty());
}

// A rebuild starts every stream afresh, also one of the values the filterbanks were
// built with (a list of another length, a mode change, the other word of an
// optimisation level): after it the box sends, byte for byte from both outlets, what a
// new box sends whose first list has the rebuild's length.
TEST_F(ListRoad, ARebuildStartsEveryStreamAfresh)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> values;  // both boxes
        std::vector<std::string> before;  // the box used, then
        std::string rebuild;              // and the message that rebuilds
        std::vector<std::string> fresh;   // the new box, after the values
        int streams;                      // of the lists after
    };
    const Case cases[] = {
        {"more streams", {}, {"list 0.5", "list 0.25"}, "", {}, 3},
        {"fewer streams", {}, {"list 0.5 0.7 0.2", "list 0.25 0.1 0.3"}, "", {}, 2},
        {"more streams, without optimisation", {"optimisation none"}, {"list 0.5", "list 0.25"}, "", {}, 3},
        {"a mode change", {"delay 3"}, {"list 0.5 0.7", "list 0.25 0.1"}, "mode magnitude", {"mode magnitude"},
         2},
        {"the other word of a level", {"optimisation agressive"}, {"list 0.5 0.7", "list 0.25 0.1"},
         "optimisation aggressive", {}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MorvaneSt* used = make(c.values);
        for (const std::string& m : c.before)
            ASSERT_TRUE(send(used, m));
        if (!c.rebuild.empty())
        {
            ASSERT_TRUE(send(used, c.rebuild));
        }
        MorvaneSt* fresh = make(c.values, "fresh");
        for (const std::string& m : c.fresh)
            ASSERT_TRUE(send(fresh, m));
        h->outlets();
        const auto frames = test_frames(12, c.streams);
        for (std::size_t n = 0; n < frames.size(); ++n)
        {
            ASSERT_TRUE(send(used, list_text(frames[n])));
            const auto got = h->outlets();
            ASSERT_TRUE(send(fresh, list_text(frames[n])));
            const auto want = h->outlets();
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t k = 0; k < got.size(); ++k)
            {
                const std::vector<float> a = floats_of(got[k]);
                const std::vector<float> b = floats_of(want[k]);
                ASSERT_EQ(got[k].outlet, want[k].outlet);
                ASSERT_EQ(a.size(), b.size());
                ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0)
                    << "list " << n << ", outlet " << got[k].outlet;
            }
        }
        EXPECT_EQ(console(), std::vector<std::string>{});
        free(used);
        free(fresh);
    }
}

// Words, NaN and infinities keep their streams' last values, with one text
// for the list.
TEST_F(ListRoad, ElementsThatAreNoSampleKeepTheirValueWithOnePost)
{
    MorvaneSt* x = make();
    ASSERT_TRUE(send(x, "list 1 2 3 4"));
    console();
    atom a[4];
    atom_setfloat(a, std::numeric_limits<double>::quiet_NaN());
    atom_setfloat(a + 1, std::numeric_limits<double>::infinity());
    atom_setsym(a + 2, gensym("foo"));
    atom_setfloat(a + 3, 7.0);
    h->outlets();
    host::send(reinterpret_cast<object*>(x), 0, gensym("list"), 4, a);
    EXPECT_FLOAT_EQ(x->vh.input.values[0], 1.0f);
    EXPECT_FLOAT_EQ(x->vh.input.values[1], 2.0f);
    EXPECT_FLOAT_EQ(x->vh.input.values[2], 3.0f);
    EXPECT_FLOAT_EQ(x->vh.input.values[3], 7.0f);
    // The first element kept named, why, and how many more there are.
    const std::string listTakes =
        "; list takes numbers within a 32-bit float's range, one for each stream, at most 4096";
    EXPECT_EQ(console(), std::vector<std::string>{
                             "morvane: error: invalid arguments for list: element 1 of 4, nan, "
                             "refused: not a number, its stream keeps its last value (and 2 more "
                             "elements)" + listTakes});
    const auto out = h->outlets();
    ASSERT_EQ(out.size(), 2u);
    for (float v : floats_of(out[1]))
        EXPECT_TRUE(std::isfinite(v));
    ASSERT_TRUE(send(x, "list 1 \"2\" 3 4"));
    EXPECT_EQ(console(), std::vector<std::string>{"morvane: error: invalid arguments for list: "
                                                  "element 2 of 4, \"2\", refused: a word, not a "
                                                  "number, its stream keeps its last value" +
                                                  listTakes});
    // A whole number past the host's integers is the number it writes.
    ASSERT_TRUE(send(x, "list 1 99999999999999999999 3 4"));
    EXPECT_EQ(x->vh.input.values[1], 1e20f);
    EXPECT_TRUE(console().empty());
    h->outlets();

    // A word, nothing or more than one number is no number for the number
    // messages: nothing is sent.
    const std::string floatTakes = "; float takes one number";
    const std::string intTakes = "; int takes one number, of which it takes the whole part";
    const std::pair<const char*, std::string> wrong[] = {
        {"float foo", "\"float\": float foo refused: not a number" + floatTakes},
        {"int foo", "\"int\": int foo refused: not a number" + intTakes},
        {"float", "\"float\": float refused: no value given" + floatTakes},
        {"int", "\"int\": int refused: no value given" + intTakes},
        {"float 1 2", "\"float\": float 1 2 refused: 2 values given, where it takes one" + floatTakes},
        {"int 3 4", "\"int\": int 3 4 refused: 2 values given, where it takes one" + intTakes},
        {"float \"5\"", "\"float\": float \"5\" refused: a word, not a number" + floatTakes},
        {"int 0x10", "\"int\": int 0x10 refused: not a number" + intTakes},
    };
    for (const auto& [message, text] : wrong)
    {
        SCOPED_TRACE(message);
        ASSERT_TRUE(send(x, message));
        EXPECT_EQ(console(), std::vector<std::string>{"morvane: error: bad arguments for message " + text});
        EXPECT_TRUE(h->outlets().empty());
        EXPECT_EQ(x->vh.input.size, 4);
    }
}

// A number message is the list of its one sample: int takes a float's whole
// part, and one past the float range is refused as the list refuses it (the
// stream keeps its last value), not cut to the largest integer.
TEST_F(ListRoad, NumberMessagesAreListsOfTheirSample)
{
    const std::pair<const char*, const char*> cases[] = {
        {"int 1e39", "list 1e39"}, {"int -1e39", "list -1e39"}, {"int 1e20", "list 1e20"},
        {"int 2.7", "list 2"},     {"int -7", "list -7"},       {"float 0.25", "list 0.25"},
        {"float 1e39", "list 1e39"},
        // A whole number past the host's integers, in any of the three.
        {"int 99999999999999999999", "list 1e20"}, {"float -99999999999999999999", "list -1e20"},
        {"list 99999999999999999999", "list 1e20"},
    };
    for (const auto& [message, list] : cases)
    {
        SCOPED_TRACE(message);
        MorvaneSt* number = make({}, "number");
        MorvaneSt* listed = make({}, "listed");
        std::vector<std::vector<std::string>> said;
        std::vector<std::vector<std::string>> sent;
        for (const auto& [box, text] : {std::pair{number, message}, std::pair{listed, list}})
        {
            ASSERT_TRUE(send(box, "list 0.5"));
            ASSERT_TRUE(send(box, text));
            said.push_back(console());
            // As the outlets print them, without the boxes' names.
            std::vector<std::string> lines;
            for (const auto& m : h->outlets())
                lines.push_back(std::to_string(m.outlet) + " " + host::atoms_text(m.atoms));
            sent.push_back(lines);
        }
        EXPECT_EQ(said[0], said[1]);
        EXPECT_EQ(sent[0], sent[1]);
        free(number);
        free(listed);
    }
}

// An empty list is a frame of zeros through the filterbanks there are: the
// same spectra as a list of zeros of the last length, without a rebuild.
TEST_F(ListRoad, AnEmptyListIsAFrameOfZeros)
{
    MorvaneSt* x = make();
    MorvaneSt* zeros = make({}, "zeros");
    const auto frames = test_frames(40, 2);
    std::vector<const wavelet::Filterbank*> built;
    for (std::size_t n = 0; n < frames.size(); ++n)
    {
        const bool empty = n == 20 || n == 21;
        ASSERT_TRUE(send(x, empty ? "list" : list_text(frames[n])));
        ASSERT_TRUE(send(zeros, empty ? "list 0 0" : list_text(frames[n])));
        if (n == 19 || n == 21)
            built.push_back(morvane_data(x)->getFilterBanks().data());
        const auto out = h->outlets();
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(floats_of(out[0]), floats_of(out[2])) << "frame " << n;
        EXPECT_EQ(floats_of(out[1]), floats_of(out[3])) << "frame " << n;
    }
    EXPECT_EQ(built[0], built[1]);
    EXPECT_EQ(morvane_data(x)->getFilterBanks().size(), 2u);
    EXPECT_TRUE(console().empty());
}

// A box left without a filterbank and without an input value (as a box made without the
// memory for its first filterbank is: reached here through the model) takes an empty
// list as a frame of zeros for the streams it has: it tries the rebuild for them, and
// with the memory there sends what a new box sends, never an empty spectrum.
TEST_F(ListRoad, AnEmptyListOfABoxWithoutFilterbanksIsOfItsStreams)
{
    MorvaneSt* fresh = make({}, "fresh");
    h->outlets();
    ASSERT_TRUE(send(fresh, "list"));
    const auto expected = h->outlets();
    free(fresh);
    ASSERT_EQ(expected.size(), 2u);
    ASSERT_EQ(floats_of(expected[1]).size(), 36u);
    MorvaneSt* x = make();
    {
        VectorHistoryDataLock lock(&x->vh);
        morvane_data(x)->getFilterBanks().clear();
        vectorhistory_reallocInputVector(&x->vh, 0);
    }
    ASSERT_EQ(morvane_data(x)->getInputSize(), 1);
    ASSERT_TRUE(send(x, "list"));
    const auto out = h->outlets();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(floats_of(out[0]), floats_of(expected[0]));
    EXPECT_EQ(floats_of(out[1]), floats_of(expected[1]));
    EXPECT_EQ(morvane_data(x)->getFilterBanks().size(), 1u);
    EXPECT_EQ(console(), std::vector<std::string>{});
    free(x);
}

// Analysis values taken before the first list are those its build uses,
// whatever the order they came in.
TEST_F(ListRoad, TheFirstListBuildsWithTheValuesTakenBeforeIt)
{
    struct Case
    {
        std::vector<std::string> made, then;
    };
    const Case cases[] = {
        {{"maxfreq 99"}, {"bandsperoctave 12"}},
        {{}, {"bandsperoctave 12"}},
        {{"bandsperoctave 2"}, {"framerate 400", "maxfreq 150"}},
        {{"minfreq 1"}, {"delay 3", "omega0 7"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> all = c.made;
        all.insert(all.end(), c.then.begin(), c.then.end());
        SCOPED_TRACE(::testing::PrintToString(all));
        MorvaneSt* x = make(c.made);
        for (const std::string& m : c.then)
            ASSERT_TRUE(send(x, m));
        MorvaneSt* fresh = make(all, "fresh");
        h->outlets();
        for (int n = 0; n < 30; ++n)
        {
            const std::string list = list_text({std::sin(0.3 * n)});
            ASSERT_TRUE(send(x, list));
            ASSERT_TRUE(send(fresh, list));
            const auto out = h->outlets();
            ASSERT_EQ(out.size(), 4u);
            ASSERT_EQ(floats_of(out[1]), floats_of(out[3])) << "list " << n;
        }
        EXPECT_TRUE(console().empty());
        free(x);
        free(fresh);
    }
}

// A sample whose band powers pass the float range gives those bands as inf
// while the filterbanks remember it, without a text; the filtered value
// leaves them out. Smaller samples stay finite.
TEST_F(ListRoad, HugeSamplesOverflowTheirBandsQuietly)
{
    for (const double sample : {1e18, 1e38})
    {
        SCOPED_TRACE(sample);
        MorvaneSt* x = make();
        ASSERT_TRUE(send(x, "list 0.5"));
        char text[64];
        std::snprintf(text, sizeof text, "list %g", sample);
        ASSERT_TRUE(send(x, text));
        h->outlets();
        for (int n = 0; n < 3; ++n)
        {
            ASSERT_TRUE(send(x, "list 0.5"));
            const auto out = h->outlets();
            ASSERT_EQ(out.size(), 2u);
            const std::vector<float> s = floats_of(out[1]);
            double finite = 0.0;
            int infinite = 0;
            for (float v : s)
            {
                if (std::isfinite(v))
                    finite += static_cast<double>(v);
                else
                    ++infinite;
            }
            EXPECT_EQ(infinite > 0, sample > 1e30);
            const double filtered = atom_getfloat(&out[0].atoms[0]);
            EXPECT_TRUE(std::isfinite(filtered));
            EXPECT_NEAR(filtered, finite, 1e-6 * std::fabs(finite));
        }
        EXPECT_TRUE(console().empty());
        free(x);
    }
}

// An element goes through its filterbank as the float it rounds to. One whose
// float is infinite keeps its stream's value, with the text NaN and infinity
// give: the box then sends what a twin sent the value kept sends. A finite
// one past 1e19 or so puts bands past the float range (inf, left out of the
// filtered value) while its trace is in them: without optimisation for the
// band's window; with it, the decimated bands' low-pass filters keep a trace
// that fades but never ends, and a band of decimation factor f is back
// within the range at most 110 f lists after the sample. The sample comes
// after 20 lists; lists are counted from it.
TEST_F(ListRoad, SamplesPastTheFloatRangeLeaveTheBandsInTime)
{
    struct Case
    {
        double sample;
        bool taken;
        const char* named = ""; // in the refusal
    };
    const Case cases[] = {
        {1e25, true},           {-1e30, true},          {3.4e38, true},
        {3.4028235e38, true},   // rounds to the largest float
        {3.4028236e38, false, "3.4028236e+38"},  // rounds to infinity
        {-3.5e38, false, "-3.5e+38"},       {1e39, false, "1e+39"},          {1e300, false, "1e+300"},
    };
    constexpr double kept = 0.25;
    for (const char* level : {"none", "standard", "agressive"})
        for (const Case& c : cases)
        {
            char trace[64];
            std::snprintf(trace, sizeof trace, "%s, list %.9g", level, c.sample);
            SCOPED_TRACE(trace);
            const std::vector<std::string> attributes = {"minfreq 1",
                                                         std::string("optimisation ") + level};
            MorvaneSt* x = make(attributes);
            MorvaneSt* twin = make(attributes, "twin");
            for (int n = 0; n < 20; ++n)
            {
                ASSERT_TRUE(send(x, list_text({kept})));
                ASSERT_TRUE(send(twin, list_text({kept})));
            }
            h->outlets();
            atom a;
            atom_setfloat(&a, c.sample);
            host::send(reinterpret_cast<object*>(x), 0, gensym("list"), 1, &a);
            ASSERT_TRUE(send(twin, list_text({c.taken ? c.sample : kept})));
            EXPECT_EQ(console(),
                      c.taken ? std::vector<std::string>{}
                              : std::vector<std::string>{
                                    "morvane: error: invalid arguments for list: element 1 of 1, " +
                                    std::string(c.named) +
                                    ", refused: past a 32-bit float's range, its stream keeps its "
                                    "last value; list takes numbers within a 32-bit float's range, "
                                    "one for each stream, at most 4096"});
            EXPECT_EQ(x->vh.input.values[0], static_cast<float>(c.taken ? c.sample : kept));

            const wavelet::Filterbank& bank = morvane_data(x)->getFilterBanks().front();
            const std::vector<unsigned long> windows = wavelet::FilterbankProbe::windows(bank);
            std::vector<int> factors = wavelet::FilterbankProbe::decimationFactors(bank);
            factors.resize(bank.size(), 1);
            // The last list, counted from the sample's, that a band is inf in,
            // and the most lists a band may be.
            std::vector<long> last(bank.size(), -1);
            std::vector<long> most(bank.size());
            long longest = 0;
            for (std::size_t k = 0; k < bank.size(); ++k)
            {
                const auto window = static_cast<long>(windows[k]);
                most[k] = factors[k] == 1 ? window : 110L * factors[k];
                longest = std::max(longest, std::max(most[k], window * factors[k]));
            }
            for (long n = 0; n <= longest; ++n)
            {
                if (n > 0)
                {
                    ASSERT_TRUE(send(x, list_text({kept})));
                    ASSERT_TRUE(send(twin, list_text({kept})));
                }
                const auto out = h->outlets();
                ASSERT_EQ(out.size(), 4u);
                ASSERT_EQ(out[1].atoms.size(), bank.size());
                const std::vector<float> spectrum = floats_of(out[1]);
                for (std::size_t k = 0; k < spectrum.size(); ++k)
                    if (!std::isfinite(spectrum[k]))
                        last[k] = n;
                const double filtered = atom_getfloat(&out[0].atoms[0]);
                ASSERT_TRUE(std::isfinite(filtered)) << "list " << n;
                if (!c.taken)
                {
                    ASSERT_EQ(spectrum, floats_of(out[3])) << "list " << n;
                    ASSERT_EQ(filtered, atom_getfloat(&out[2].atoms[0])) << "list " << n;
                }
            }
            const bool overflowed =
                std::any_of(last.begin(), last.end(), [](long n) { return n >= 0; });
            EXPECT_EQ(overflowed, c.taken);
            for (std::size_t k = 0; k < bank.size(); ++k)
                EXPECT_LT(last[k], most[k]) << "band " << k << " of factor " << factors[k]
                                            << " and window " << windows[k];
            free(x);
            free(twin);
            h->outlets();
        }
}

// The filtered value is the sum of the finite bands (weights 1 here), taken
// in double: as a float while it is within the float range, as the double it
// is past it, never inf.
TEST_F(ListRoad, FilteredSumPastTheFloatRangeGoesOutAsItIs)
{
    struct Case
    {
        const char* first;
        bool past; // the sum of its first lists passes the float range
    };
    for (const Case& c : {Case{"list 1e20 2 3", true}, Case{"list 1e18 2 3", false},
                          Case{"list 0.5 2 3", false}})
    {
        SCOPED_TRACE(c.first);
        MorvaneSt* x = make();
        h->outlets();
        bool passed = false;
        for (int n = 0; n < 5; ++n)
        {
            ASSERT_TRUE(send(x, n == 0 ? c.first : "list 1 2 3"));
            const auto out = h->outlets();
            ASSERT_EQ(out.size(), 2u);
            double sum = 0.0;
            for (float v : floats_of(out[1]))
                if (std::isfinite(v))
                    sum += static_cast<double>(v);
            const auto rounded = static_cast<float>(sum);
            const double expected = std::isfinite(rounded) ? static_cast<double>(rounded) : sum;
            EXPECT_EQ(atom_getfloat(&out[0].atoms[0]), expected) << "list " << n;
            passed = passed || sum > static_cast<double>(FLT_MAX);
        }
        EXPECT_EQ(passed, c.past);
        free(x);
    }
}

TEST_F(ListRoad, ListsOverTheLimitAreRefused)
{
    MorvaneSt* x = make();
    ASSERT_TRUE(send(x, "list 1 2"));
    h->outlets();
    std::vector<atom> many(4097);
    for (atom& a : many)
        atom_setfloat(&a, 0.5);
    host::send(reinterpret_cast<object*>(x), 0, gensym("list"), 4097, many.data());
    EXPECT_TRUE(h->outlets().empty());
    EXPECT_EQ(console(),
              std::vector<std::string>{"morvane: error: list of 4097 elements refused (at most 4096)"});
    EXPECT_EQ(morvane_data(x)->getFilterBanks().size(), 2u);
    host::send(reinterpret_cast<object*>(x), 0, gensym("list"), 4096, many.data());
    EXPECT_EQ(morvane_data(x)->getFilterBanks().size(), 4096u);
    EXPECT_EQ(h->outlets().size(), 2u);
}

TEST_F(ListRoad, HistoryKeepsTheNewestSpectraFirst)
{
    MorvaneSt* x = make({"historysize 5"});
    WaveletDataContainer* data = morvane_data(x);
    h->outlets();
    std::vector<std::vector<float>> sent;
    for (int n = 0; n < 8; ++n)
    {
        ASSERT_TRUE(send(x, list_text({std::sin(0.3 * n), 0.1 * n})));
        sent.push_back(floats_of(h->outlets()[1]));
    }
    OvuTrackReference& history = data->historyTrack();
    ASSERT_EQ(history.getSize(), 5);
    for (int i = 0; i < 5; ++i)
    {
        const float* row = history.getMxData(i);
        ASSERT_NE(row, nullptr);
        for (std::size_t k = 0; k < 36; ++k)
            ASSERT_EQ(row[k], sent[static_cast<std::size_t>(7 - i)][k]) << i;
    }
    OvuTrackReference& vector = data->vectorTrack();
    ASSERT_EQ(vector.getSize(), 36);
    EXPECT_EQ(vector.getMxData(3)[0], sent.back()[3]);
}

TEST_F(ListRoad, ResetEmptiesTheFilterbankHistories)
{
    MorvaneSt* x = make();
    MorvaneSt* fresh = make({}, "fresh");
    for (int n = 0; n < 50; ++n)
        ASSERT_TRUE(send(x, list_text({std::sin(0.2 * n)})));
    ASSERT_TRUE(send(x, "reset"));
    h->outlets();
    ASSERT_TRUE(send(x, "list 0.75"));
    ASSERT_TRUE(send(fresh, "list 0.75"));
    const auto out = h->outlets();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(floats_of(out[1]), floats_of(out[3]));
}

// After reset the box sends what a new box of the same values sends for the
// same lists, byte for byte on both outlets, in every optimisation and for
// every stream, even right after a sample at the edge of the float range has
// gone through the low-pass filters (its trace keeps the low bands past the
// float range for thousands of lists). Without optimisation a new box starts
// from histories of zeros, and so does a reset one.
TEST_F(ListRoad, ResetGivesWhatANewBoxGives)
{
    struct Case
    {
        const char* optimisation;
        int streams;
        std::vector<std::string> values;
    };
    const std::vector<std::string> defaults;
    const std::vector<std::string> others = {"mode magnitude", "bandsperoctave 6", "minfreq 0.5"};
    const Case cases[] = {
        {"none", 1, defaults},       {"none", 2, others},       {"none", 5, defaults},
        {"standard", 1, others},     {"standard", 2, defaults}, {"standard", 5, others},
        {"agressive", 1, defaults},  {"agressive", 2, others},  {"agressive", 5, defaults},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.optimisation) + ", " + std::to_string(c.streams) + " streams" +
                     (c.values.empty() ? "" : ", " + c.values.front() + " ..."));
        std::vector<std::string> values = c.values;
        values.push_back(std::string("optimisation ") + c.optimisation);
        MorvaneSt* used = make(values);
        MorvaneSt* fresh = make(values, "fresh");
        const auto before = test_frames(60, c.streams);
        std::vector<double> spike = before.back();
        spike.front() = 3.4e38;
        for (const auto& frame : before)
            ASSERT_TRUE(send(used, list_text(frame)));
        ASSERT_TRUE(send(used, list_text(spike)));
        for (const auto& frame : before)
            ASSERT_TRUE(send(used, list_text(frame)));
        const std::vector<double>& poisoned = morvane_data(used)->getFilterBanks().front().norms;
        EXPECT_TRUE(std::any_of(poisoned.begin(), poisoned.end(),
                                [](double v) { return !(v <= static_cast<double>(FLT_MAX)); }))
            << "the spike is in the filterbanks";

        ASSERT_TRUE(send(used, "reset"));
        EXPECT_EQ(console(), std::vector<std::string>{});
        h->outlets();
        std::vector<host::OutletMessage> out;
        const auto after = test_frames(200, c.streams);
        for (std::size_t n = 0; n < after.size(); ++n)
        {
            ASSERT_TRUE(send(used, list_text(after[n])));
            ASSERT_TRUE(send(fresh, list_text(after[n])));
            out = h->outlets();
            ASSERT_EQ(out.size(), 4u);
            for (std::size_t k = 0; k < 2; ++k)
            {
                const host::OutletMessage& got = out[k];
                const host::OutletMessage& want = out[k + 2];
                ASSERT_EQ(got.box, "box");
                ASSERT_EQ(want.box, "fresh");
                ASSERT_EQ(got.outlet, want.outlet);
                ASSERT_EQ(got.selector, want.selector);
                ASSERT_EQ(got.atoms.size(), want.atoms.size());
                for (std::size_t i = 0; i < got.atoms.size(); ++i)
                {
                    ASSERT_EQ(got.atoms[i].type, want.atoms[i].type);
                    const double a = atom_getfloat(&got.atoms[i]);
                    const double b = atom_getfloat(&want.atoms[i]);
                    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                        << "list " << n << ", outlet " << got.outlet << ", element " << i
                        << ": " << a << " where a new box sends " << b;
                }
            }
        }
        free(used);
        free(fresh);
    }
}

// A rebuild the library refuses keeps the old filterbanks, one per stream,
// and one band count everywhere: a stream they lack runs a copy of them that starts
// afresh. The setters refuse such values at once; a
// value in the model that the library refuses reaches the rebuild only
// behind their backs, as here. With the bound lowered below those there were
// and the new ones together, those there were go first and are built again
// with their values: they start afresh (the next list sends what it sends on a
// new box), and the text says so.
TEST_F(ListRoad, FailedRebuildsKeepOneBandCount)
{
    struct BoundBack
    {
        ~BoundBack() { WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes); }
    } boundBack;
    struct Case
    {
        const char* name;
        const char* attribute;
        float WaveletDataContainer::*field;
        float value;
        const char* error;
    };
    const Case cases[] = {
        {"max above half the frame rate", "maxfreq 150", &WaveletDataContainer::frequencyMax,
         150.0f, "Attribute value out of range"},
        {"min above max", "minfreq 80", &WaveletDataContainer::frequencyMin, 80.0f,
         "Attribute value out of range"},
        {"bands counted first", "bandsperoctave 1000", &WaveletDataContainer::bandsPerOctave,
         1000.0f, "analysis of 8966 bands refused (at most 2048)"},
    };
    const std::string afresh = "; those there were, let go first to keep within the bound, start afresh";
    // What the outlets sent since the last look, as floats: the second list of three
    // on a new box, and then on each box after the rebuild.
    auto sentFloats = [this]
    {
        std::vector<std::vector<float>> sent;
        for (const host::OutletMessage& m : h->outlets())
            sent.push_back(floats_of(m));
        return sent;
    };
    std::vector<float> kept;
    {
        const std::vector<std::vector<double>> streams = {{0.5, 1, 3}, {0.25, 2, 1}, {3, 2}};
        wavelet::Filterbank plain(200.0f, 0.1f, 50.0f, 4.0f);
        plain.setAttribute<float>("omega0", 5.0f);
        plain.setAttribute<float>("delay", 1.5f);
        plain.setAttribute<wavelet::Filterbank::Optimisation>("optimisation", wavelet::Filterbank::STANDARD);
        kept.assign(plain.size(), 0.0f);
        for (const auto& samples : streams)
        {
            wavelet::Filterbank bank(plain);
            for (const double v : samples)
                bank.update(static_cast<float>(v));
            for (std::size_t k = 0; k < kept.size(); ++k)
                kept[k] = static_cast<float>(static_cast<double>(kept[k]) + bank.norms[k] / 3.0);
        }
    }
    MorvaneSt* y = make({}, "fresh");
    ASSERT_TRUE(send(y, "list 1 2 3"));
    h->outlets();
    ASSERT_TRUE(send(y, "list 3 1 2"));
    const std::vector<std::vector<float>> fresh = sentFloats();
    free(y);
    ASSERT_EQ(fresh.size(), 2u);
    for (const bool letGo : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (letGo ? ", those there were let go first" : ""));
            MorvaneSt* x = make();
            WaveletDataContainer* data = morvane_data(x);
            ASSERT_TRUE(send(x, "list 0.5 0.25"));
            console();
            ASSERT_TRUE(send(x, c.attribute));
            auto lines = console();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(std::string(c.attribute) + " refused: "), std::string::npos)
                << lines[0];
            data->*(c.field) = c.value;
            // Three streams within it, five (the two there were and three new) past it.
            const auto stream = static_cast<double>(data->getFilterBanks().front().streamBytes());
            if (letGo)
                WaveletDataContainer::setHistoryBound(4.0 * stream);
            ASSERT_TRUE(send(x, "list 1 2 3"));
            lines = console();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.error), std::string::npos) << lines[0];
            const std::size_t end = lines[0].size() - std::min(lines[0].size(), afresh.size());
            EXPECT_EQ(lines[0].compare(end, std::string::npos, afresh) == 0, letGo) << lines[0];
            ASSERT_EQ(data->getFilterBanks().size(), 3u);
            for (const auto& f : data->getFilterBanks())
                EXPECT_EQ(f.size(), 36u);
            EXPECT_EQ(data->getVectorSize(), 36u);
            EXPECT_EQ(data->getWeights().size(), 36u);
            h->outlets();
            ASSERT_TRUE(send(x, "list 3 1 2"));
            const std::vector<std::vector<float>> out = sentFloats();
            ASSERT_EQ(out.size(), 2u);
            EXPECT_EQ(out[1].size(), 36u);
            EXPECT_EQ(out == fresh, letGo);
            // Kept, the two streams there were go on with their own histories and the
            // third, a copy, starts afresh: none goes on with the history of another.
            if (!letGo)
            {
                EXPECT_EQ(out[1], kept);
            }
            // The model went back to what the filterbanks hold.
            EXPECT_FLOAT_EQ(data->frequencyMax, 50.0f);
            EXPECT_FLOAT_EQ(data->frequencyMin, 0.1f);
            EXPECT_FLOAT_EQ(data->bandsPerOctave, 4.0f);
            free(x);
            WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes);
            h->outlets();
            console();
        }
}

// At high frame rates the lowest bands are decimated by tens of thousands and
// more. Whatever analysis the box takes there, in every optimisation, the
// first lists (whose first sample fills the histories through the low-pass
// filters) and the first after a reset send finite values from both outlets,
// of the size a constant half gives (the low-pass filters that drifted from
// unity gave 1e10 to 1e26 at 15000 frames a second before they gave inf).
TEST_F(ListRoad, HighFrameRatesSendFiniteBands)
{
    struct Case
    {
        std::vector<std::string> analysis; // in this order, each taken
        const char* optimisation;
    };
    // Up to the top of the frame rate's range, each with the lowest bands the
    // analysis there takes cheaply.
    const std::vector<std::string> at15000 = {"framerate 15000"};
    const std::vector<std::string> at20000 = {"framerate 20000"};
    const std::vector<std::string> at100000 = {"framerate 100000", "minfreq 0.5", "maxfreq 1"};
    const std::vector<std::string> at1e6 = {"minfreq 4", "maxfreq 8", "framerate 1000000"};
    const std::vector<std::string> unoptimised1e6 = {"maxfreq 100", "minfreq 50", "framerate 10000",
                                                     "maxfreq 4000", "minfreq 1000",
                                                     "framerate 1000000"};
    const Case cases[] = {
        {at15000, "standard"},         {at15000, "aggressive"},
        {{"minfreq 2", "framerate 15000"}, "none"},
        {at20000, "standard"},         {at20000, "aggressive"},
        {{"minfreq 2", "framerate 20000"}, "none"},
        {at100000, "standard"},        {at100000, "aggressive"},
        {{"minfreq 20", "framerate 100000"}, "none"},
        {at1e6, "standard"},           {at1e6, "aggressive"},
        {unoptimised1e6, "none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.analysis.back() + " " + c.optimisation);
        MorvaneSt* x = make();
        ASSERT_TRUE(send(x, std::string("optimisation ") + c.optimisation));
        for (const std::string& m : c.analysis)
            ASSERT_TRUE(send(x, m));
        ASSERT_EQ(console(), std::vector<std::string>{});
        for (int round = 0; round < 2; ++round)
        {
            if (round == 1)
            {
                ASSERT_TRUE(send(x, "reset"));
            }
            h->outlets();
            for (int n = 0; n < 16; ++n)
                ASSERT_TRUE(send(x, "list 0.5"));
            const auto out = h->outlets();
            ASSERT_EQ(out.size(), 32u);
            for (std::size_t m = 0; m < out.size(); ++m)
                for (const float v : floats_of(out[m]))
                    ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 1e4f)
                        << "round " << round << ", message " << m << ": " << out[m].format();
        }
        EXPECT_EQ(console(), std::vector<std::string>{});
        free(x);
    }
}

// The filterbank histories of all the streams of a box are bounded. A list of
// more streams, or an analysis value or frame rate that would pass the bound
// with the streams there are, is refused on the console, naming it, and
// nothing changes: the next list of the old length runs as before.
TEST_F(ListRoad, FilterbankHistoryIsBounded)
{
    // A list past the real bound, after one stream at delay 100 tells what
    // each would hold.
    {
        MorvaneSt* x = make();
        ASSERT_TRUE(send(x, "delay 100"));
        ASSERT_TRUE(send(x, "list 1"));
        WaveletDataContainer* data = morvane_data(x);
        const std::size_t delayed = data->getFilterBanks().front().streamBytes();
        const long many =
            static_cast<long>(WaveletDataContainer::MaxHistoryBytes / static_cast<double>(delayed)) + 1;
        ASSERT_LE(many, 4096) << "the list limit would refuse it first";
        h->outlets();
        ASSERT_TRUE(send(x, ones(many)));
        EXPECT_EQ(console(),
                  std::vector<std::string>{refusal("list of " + std::to_string(many) + " elements", many,
                                                   delayed, WaveletDataContainer::MaxHistoryBytes,
                                                   analysis("200", "0.1", "100", "standard"))});
        EXPECT_TRUE(h->outlets().empty());
        EXPECT_EQ(data->getFilterBanks().size(), 1u);
        ASSERT_TRUE(send(x, "list 1"));
        EXPECT_EQ(h->outlets().size(), 2u);
        EXPECT_TRUE(console().empty());
        free(x);
    }

    // The attribute cases lower the bound to what their streams hold before
    // the change: a few streams show what many would at the real bound.
    struct BoundBack
    {
        ~BoundBack() { WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes); }
    } boundBack;
    const long crowd = 4;
    const std::size_t longer = perStream({"delay 10"});
    struct Case
    {
        const char* name;
        std::vector<std::string> before; // accepted
        std::string message;             // refused
        std::size_t perStream;           // what it would make of each stream
        const char* attribute;           // unchanged by the refusal
        std::string values;              // named in the refusal
    };
    const Case cases[] = {
        {"delay", {ones(crowd)}, "delay 10", longer, "delay",
         analysis("200", "0.1", "10", "standard")},
        {"minimum frequency", {ones(crowd)}, "minfreq 0.05", perStream({"minfreq 0.05"}), "minfreq",
         analysis("200", "0.05", "1.5", "standard")},
        {"frame rate", {ones(crowd)}, "framerate 2000", perStream({"framerate 2000"}), "framerate",
         analysis("2000", "0.1", "1.5", "standard")},
        // The aggressive optimisation keeps one ring of each decimated history.
        {"optimisation", {"optimisation aggressive", "delay 10", ones(crowd)}, "optimisation standard",
         longer, "optimisation", analysis("200", "0.1", "10", "standard")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MorvaneSt* x = make();
        for (const std::string& m : c.before)
            ASSERT_TRUE(send(x, m));
        WaveletDataContainer* data = morvane_data(x);
        ASSERT_EQ(data->getFilterBanks().size(), static_cast<std::size_t>(crowd));
        ASSERT_TRUE(console().empty());
        const double bound =
            static_cast<double>(crowd) * static_cast<double>(data->getFilterBanks().front().streamBytes());
        WaveletDataContainer::setHistoryBound(bound);
        const std::string attribute = host::atoms_text(attribute_value(x, c.attribute));
        const float delay = data->delay, minimum = data->frequencyMin;
        const double rate = data->getFrameRate();
        const auto optimisation = data->getOptimisation();
        h->outlets();
        ASSERT_TRUE(send(x, c.message));
        // Then the values the attribute takes, for these streams (which
        // Attributes.RefusalsNameOnlyValuesTaken checks).
        const auto said = console();
        ASSERT_EQ(said.size(), 1u);
        const std::string takes = refusal(c.message, crowd, c.perStream, bound, c.values) + "; " +
                                  c.attribute + " takes ";
        EXPECT_EQ(said[0].substr(0, takes.size()), takes);
        const std::string streams = " with the other analysis values, for 4 streams";
        EXPECT_TRUE(said[0].size() > takes.size() + streams.size() &&
                    said[0].substr(said[0].size() - streams.size()) == streams)
            << said[0];
        EXPECT_TRUE(h->outlets().empty());
        EXPECT_EQ(host::atoms_text(attribute_value(x, c.attribute)), attribute);
        EXPECT_EQ(data->delay, delay);
        EXPECT_EQ(data->frequencyMin, minimum);
        EXPECT_EQ(data->getFrameRate(), rate);
        EXPECT_EQ(data->getOptimisation(), optimisation);
        EXPECT_EQ(data->getFilterBanks().size(), static_cast<std::size_t>(crowd));
        ASSERT_TRUE(send(x, ones(crowd)));
        EXPECT_EQ(h->outlets().size(), 2u);
        EXPECT_TRUE(console().empty());
        free(x);
        WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes);
    }

    // One stream past the bound is said in the singular, without "each".
    {
        MorvaneSt* x = make();
        ASSERT_TRUE(send(x, "list 1"));
        const double bound =
            static_cast<double>(morvane_data(x)->getFilterBanks().front().streamBytes());
        WaveletDataContainer::setHistoryBound(bound);
        ASSERT_TRUE(send(x, "delay 10"));
        const PastBound figures = past_bound(static_cast<double>(longer), bound);
        const std::string text = "morvane: error: delay 10 refused: 1 stream would hold " +
                                 figures.held + " with " + analysis("200", "0.1", "10", "standard") +
                                 " " + figures.most + "; delay takes ";
        const auto said = console();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].substr(0, text.size()), text);
        EXPECT_NE(said[0].find(" with the other analysis values, for one stream"),
                  std::string::npos)
            << said[0];
        EXPECT_FLOAT_EQ(morvane_data(x)->delay, 1.5f);
        WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes);
        free(x);
    }

    // Between an admitted analysis change and the rebuild that takes it, a
    // longer list is measured by what its rebuild may make of each stream: the
    // new values, or copies of the filterbanks built when the library refuses
    // the new values. A bound just under that for the list refuses it.
    struct Pending
    {
        const char* name;
        std::string change;
        bool libraryRefuses;
        std::string values; // those the rebuild would take
    };
    const Pending pendings[] = {
        {"new values that hold more", "delay 10", false, analysis("200", "0.1", "10", "standard")},
        {"new values the library refuses", "minfreq 80", true,
         analysis("200", "80", "1.5", "standard")},
    };
    for (const Pending& p : pendings)
    {
        SCOPED_TRACE(p.name);
        const std::size_t changed = p.libraryRefuses ? 0 : perStream({p.change});
        MorvaneSt* x = make();
        ASSERT_TRUE(send(x, "list 1"));
        WaveletDataContainer* data = morvane_data(x);
        const std::size_t built = data->getFilterBanks().front().streamBytes();
        if (p.libraryRefuses)
        {
            // The box refuses such values when they are set; reach the state
            // where the rebuild would refuse them through the model itself.
            const AnalysisValues from = data->analysisValues();
            AnalysisValues next = from;
            next.frequencyMin = 80.0f;
            WaveletDataContainer::Measured measured;
            ASSERT_EQ(WaveletDataContainer::measure(next, 0, &measured), "");
            ASSERT_TRUE(data->takeValues(from, next, std::move(measured)));
        }
        else
        {
            ASSERT_TRUE(send(x, p.change));
        }
        ASSERT_TRUE(console().empty()) << "admitted";
        ASSERT_EQ(data->getFilterBanks().front().streamBytes(), built) << "not rebuilt yet";
        ASSERT_NE(changed, built);
        const std::size_t held = p.libraryRefuses ? built : changed;
        const double bound = static_cast<double>(crowd) * static_cast<double>(held) - 1.0;
        WaveletDataContainer::setHistoryBound(bound);
        h->outlets();
        ASSERT_TRUE(send(x, ones(crowd)));
        EXPECT_EQ(console(),
                  std::vector<std::string>{refusal("list of " + std::to_string(crowd) + " elements",
                                                   crowd, held, bound, p.values)});
        EXPECT_TRUE(h->outlets().empty());
        EXPECT_EQ(data->getFilterBanks().size(), 1u);
        WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes);
        free(x);
        console();
    }
}

// A large value used and put back leaves the lists measured by what their
// rebuild builds: the values put back, not the streams built before them. With
// the bound at two streams of the large value, three streams of the value put
// back are taken (and three of the large value would not be), and a list
// past the bound is refused with the figure of the values put back.
TEST_F(ListRoad, ListsAreMeasuredByTheValuesTheirRebuildTakes)
{
    struct BoundBack
    {
        ~BoundBack() { WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes); }
    } boundBack;
    struct Pair
    {
        std::string large, back; // set in turn, a list between them
        std::string values;      // those the lists then build with
    };
    const Pair pairs[] = {
        {"minfreq 0.01", "minfreq 0.1", analysis("200", "0.1", "1.5", "standard")},
        {"delay 20", "delay 1.5", analysis("200", "0.1", "1.5", "standard")},
        {"framerate 2000", "framerate 200.5", analysis("200.5", "0.1", "1.5", "standard")},
    };
    for (const Pair& p : pairs)
    {
        SCOPED_TRACE(p.large);
        MorvaneSt* x = make();
        WaveletDataContainer* data = morvane_data(x);
        ASSERT_TRUE(send(x, p.large));
        ASSERT_TRUE(send(x, "list 1"));
        const std::size_t large = data->getFilterBanks().front().streamBytes();
        const double bound = 2.0 * static_cast<double>(large);
        WaveletDataContainer::setHistoryBound(bound);
        ASSERT_TRUE(send(x, p.back));
        ASSERT_TRUE(console().empty());
        const std::size_t back = perStream({p.back});
        ASSERT_LT(3.0 * static_cast<double>(back), bound);
        h->outlets();
        ASSERT_TRUE(send(x, "list 1 2 3"));
        EXPECT_EQ(console(), std::vector<std::string>{});
        EXPECT_EQ(h->outlets().size(), 2u);
        EXPECT_EQ(data->getFilterBanks().size(), 3u);

        const long many = static_cast<long>(bound / static_cast<double>(back)) + 1;
        ASSERT_LE(many, 4096) << "the list limit would refuse it first";
        ASSERT_TRUE(send(x, ones(many)));
        EXPECT_EQ(console(), std::vector<std::string>{refusal("list of " + std::to_string(many) + " elements",
                                                              many, back, bound, p.values)});
        EXPECT_TRUE(h->outlets().empty());
        free(x);
        WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes);
    }
}

// A field of this process's status ("VmRSS:", "VmHWM:") in bytes; 0 where the kernel
// does not say.
double status_bytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::strlen(field)) * 1024.0;
    return 0.0;
}

// Starts the peak of the resident memory afresh from what the process holds now.
bool reset_resident_peak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good() && status_bytes("VmHWM:") > 0.0;
}

// Whether the sanitizers' own memory counts in what the process holds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// A rebuild holds no more filterbank history than the bound, even while it builds:
// where the filterbanks there were and the new ones would pass it together, those
// there were go first. Measured in the memory the process holds at its peak, with
// histories that a build fills (without optimisation they start full of zeros),
// the bound lowered below the two together: before the fix the peak held both. The
// peak is not measured under the sanitizers, nor where the kernel does not let it
// start afresh; the rebuild's outcome is, wherever the test runs.
TEST_F(ListRoad, ARebuildHoldsNoMoreHistoryThanTheBound)
{
    const bool measured = !Sanitized && reset_resident_peak();
    if (!measured)
        RecordProperty("peak", "not measured");
    struct BoundBack
    {
        ~BoundBack() { WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes); }
    } boundBack;
    const std::vector<std::string> values = {"optimisation none", "bandsperoctave 1", "delay 100"};
    struct Case
    {
        const char* name;
        std::vector<std::string> after; // the values, then a list of 64
        std::string rebuild;
        long streams; // after it
    };
    const Case cases[] = {
        {"a mode change", {}, "mode magnitude", 64},
        {"a mode change to a value taken since", {"delay 120"}, "mode magnitude", 64},
        {"a list of another length", {"delay 120"}, ones(56), 56},
    };
    const std::size_t later = perStream({"optimisation none", "bandsperoctave 1", "delay 120"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MorvaneSt* x = make();
        for (const std::string& m : values)
            ASSERT_TRUE(send(x, m));
        ASSERT_TRUE(send(x, ones(64)));
        for (const std::string& m : c.after)
            ASSERT_TRUE(send(x, m));
        ASSERT_EQ(console(), std::vector<std::string>{});
        WaveletDataContainer* data = morvane_data(x);
        const double built =
            64.0 * static_cast<double>(data->getFilterBanks().front().streamBytes());
        const double next = static_cast<double>(c.streams) *
                            static_cast<double>(c.after.empty() ? data->getFilterBanks().front().streamBytes()
                                                                : later);
        // Beside the histories: the kernels the streams share, sampled again where those
        // there were went, and a little of the process's own.
        std::size_t shared = 0;
        const AnalysisValues v = data->analysisValues();
        wavelet::Filterbank::plannedStreamBytes(morvane_plan_prototype(v.rate, v.omega0, v.delay),
                                                v.frequencyMin, v.frequencyMax, v.bandsPerOctave,
                                                v.optimisation, &shared);
        const double beside = static_cast<double>(shared) + 16e6;
        const double bound = 1.25 * std::max(built, next);
        ASSERT_GT(built + next, bound + beside + 30e6) << "both together pass it clearly";
        WaveletDataContainer::setHistoryBound(bound);
        h->outlets();
        const double before = measured && reset_resident_peak() ? status_bytes("VmRSS:") : 0.0;
        ASSERT_TRUE(send(x, c.rebuild));
        if (measured)
        {
            const double peak = status_bytes("VmHWM:");
            // The history held at the peak: the streams built, which the process held
            // before, and what it took on top of them.
            const double held = built + (peak - before);
            EXPECT_LE(held, bound + beside)
                << "built " << built / 1e6 << " MB, next " << next / 1e6
                << " MB, peak over before " << (peak - before) / 1e6 << " MB";
        }
        EXPECT_EQ(console(), std::vector<std::string>{});
        EXPECT_EQ(data->getFilterBanks().size(), static_cast<std::size_t>(c.streams));
        EXPECT_DOUBLE_EQ(static_cast<double>(c.streams) *
                             static_cast<double>(data->getFilterBanks().front().streamBytes()),
                         next);
        ASSERT_TRUE(send(x, ones(c.streams)));
        EXPECT_EQ(h->outlets().size(), c.rebuild == ones(56) ? 4u : 2u);
        free(x);
        WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes);
    }
}

// What another thread does while a setter measures a value without the data lock:
// the messages it sends, one each time the box passes from the measure to the take.
struct Meanwhile
{
    std::function<void(MorvaneSt*, const std::string&)> send;
    std::vector<std::string> messages;
    std::size_t next = 0;
    int calls = 0;
    bool running = false;
};
Meanwhile* meanwhile = nullptr;

void runMeanwhile(MorvaneSt* x)
{
    // The setters it sends measure too: only the first setter's passes count.
    if (meanwhile == nullptr || meanwhile->running)
        return;
    ++meanwhile->calls;
    if (meanwhile->next >= meanwhile->messages.size())
        return;
    meanwhile->running = true;
    meanwhile->send(x, meanwhile->messages[meanwhile->next++]);
    meanwhile->running = false;
}

// The model's analysis values and streams, as the console names them.
std::string modelText(WaveletDataContainer* data)
{
    const AnalysisValues v = data->analysisValues();
    static const char* const levels[] = {"none", "standard", "aggressive"};
    return "framerate " + box_number(v.rate) + ", minfreq " + box_number(v.frequencyMin, 7) +
           ", delay " + box_number(v.delay, 7) + ", optimisation " +
           levels[static_cast<int>(v.optimisation)] + ", streams " + std::to_string(v.streams);
}

// A value is measured without the data lock and taken under it only where nothing changed
// the values it was measured against meanwhile (the streams among them); else it is
// measured again with what changed them. Lists that change them before every take leave
// it measured under the lock, a few times on. A value the model already holds is taken
// only where it still does. What another thread sends meanwhile is sent, on the setter's
// own thread, where the setter passes from its measure to its take.
TEST_F(ListRoad, AValueMeasuredWithoutTheLockIsTakenOnlyOverWhatItWasMeasuredOn)
{
    struct Back
    {
        ~Back()
        {
            morvane_before_take = nullptr;
            meanwhile = nullptr;
            WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes);
        }
    } back;
    std::vector<std::string> overtaking;
    for (int i = 0; i < 40; ++i)
        overtaking.push_back(i % 2 == 0 ? "list 1 2" : "list 1");
    struct Case
    {
        const char* name;
        std::vector<std::string> before; // after "list 1"
        const char* message;
        std::vector<std::string> meanwhile;
        std::string said; // how the console's one line starts; "" for none
        std::string model;
        int passes;   // from a measure to a take
        bool lowered; // the bound at one and a half streams of delay 30
    };
    const std::string defaults = "framerate 200, minfreq 0.1, ";
    const Case cases[] = {
        // Two streams of delay 30 pass the bound, one does not.
        {"a list of more streams", {}, "delay 30", {"list 1 2"},
         "morvane: error: delay 30 refused: 2 streams would hold ",
         defaults + "delay 1.5, optimisation standard, streams 2", 1, true},
        {"a frame rate taken", {}, "delay 30", {"framerate 400"}, "",
         "framerate 400, minfreq 0.1, delay 30, optimisation standard, streams 1", 2, false},
        {"lists before every take", {}, "delay 30", overtaking, "",
         defaults + "delay 30, optimisation standard, streams 2", 3, false},
        {"held already, then not", {"optimisation aggressive"}, "optimisation agressive",
         {"optimisation none"}, "", defaults + "delay 1.5, optimisation aggressive, streams 1", 2, false},
    };
    const double delayed = static_cast<double>(perStream({"delay 30"}));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WaveletDataContainer::setHistoryBound(c.lowered ? 1.5 * delayed
                                                        : WaveletDataContainer::MaxHistoryBytes);
        MorvaneSt* x = make();
        ASSERT_TRUE(send(x, "list 1"));
        for (const std::string& m : c.before)
            ASSERT_TRUE(send(x, m));
        ASSERT_EQ(console(), std::vector<std::string>{});
        Meanwhile m;
        m.send = [this](MorvaneSt* box, const std::string& text) { send(box, text); };
        m.messages = c.meanwhile;
        meanwhile = &m;
        morvane_before_take = runMeanwhile;
        ASSERT_TRUE(send(x, c.message));
        morvane_before_take = nullptr;
        meanwhile = nullptr;
        const std::vector<std::string> said = console();
        if (c.said.empty())
        {
            EXPECT_EQ(said, std::vector<std::string>{});
        }
        else
        {
            EXPECT_EQ(said.size(), 1u);
            if (!said.empty())
            {
                EXPECT_EQ(said[0].substr(0, c.said.size()), c.said) << said[0];
            }
        }
        EXPECT_EQ(modelText(morvane_data(x)), c.model);
        EXPECT_EQ(m.calls, c.passes);
        h->outlets();
        free(x);
        WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes);
    }
}

// After a rebuild that fails, the filterbanks there were are kept for the list's
// streams, copied or built again, only within the history bound: past it they stay (or
// are built again) for the streams they had, and the list is refused, naming what they
// would hold for its streams. The list itself is measured by what its rebuild would
// hold; here values the library refuses when they are built (which the box refuses when
// they are set: reached through the model) measured at a little, so that the list keeps
// within the bound where those there were would not. With the bound at two and a half
// streams of those there were, they and the new ones fit together and are copied; at
// two, those there were go first and are built again.
TEST_F(ListRoad, FilterbanksKeptAfterAFailedRebuildKeepWithinTheBound)
{
    struct BoundBack
    {
        ~BoundBack() { WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes); }
    } boundBack;
    const std::string afresh = "; those there were, let go first to keep within the bound, start afresh";
    for (const bool letGo : {false, true})
    {
        SCOPED_TRACE(letGo ? "built again" : "copied");
        MorvaneSt* x = make({"delay 100"});
        WaveletDataContainer* data = morvane_data(x);
        ASSERT_TRUE(send(x, "list 1"));
        const double stream = static_cast<double>(data->getFilterBanks().front().streamBytes());
        const double bound = (letGo ? 2.0 : 2.5) * stream;
        const AnalysisValues from = data->analysisValues();
        AnalysisValues next = from;
        next.frequencyMin = 80.0f;
        WaveletDataContainer::Measured measured;
        measured.streamBytes = static_cast<std::size_t>(letGo ? bound / 3.0 : 1000.0);
        ASSERT_TRUE(data->takeValues(from, next, std::move(measured)));
        WaveletDataContainer::setHistoryBound(bound);
        h->outlets();
        console();
        ASSERT_TRUE(send(x, "list 1 2 3"));
        const std::vector<std::string> said = console();
        ASSERT_EQ(said.size(), 1u);
        const std::string head = "morvane: error: Attribute value out of range";
        const std::string kept = "; filterbanks not kept for every stream: " +
                                 WaveletDataContainer::boundFault([&] {
                                     AnalysisValues v = from;
                                     v.streams = 3;
                                     return v;
                                 }(), static_cast<std::size_t>(stream));
        EXPECT_EQ(said[0].substr(0, head.size()), head) << said[0];
        EXPECT_NE(said[0].find(kept + (letGo ? afresh : "")), std::string::npos) << said[0];
        EXPECT_TRUE(h->outlets().empty()) << "refused";
        EXPECT_EQ(data->getFilterBanks().size(), 1u);
        EXPECT_LE(static_cast<double>(data->getFilterBanks().size()) * stream, bound);
        ASSERT_TRUE(send(x, "list 1"));
        EXPECT_EQ(h->outlets().size(), 2u);
        EXPECT_EQ(console(), std::vector<std::string>{});
        free(x);
        WaveletDataContainer::setHistoryBound(WaveletDataContainer::MaxHistoryBytes);
    }
}

// What streams would hold is written in figures that show it: a stream of a few
// kilobytes, many of them, and none, which the plan of an analysis without a band gives.
TEST_F(ListRoad, WhatStreamsWouldHoldIsWrittenInFiguresThatShowIt)
{
    struct Case
    {
        int streams;
        std::size_t perStream;
        const char* hold; // how the text starts
    };
    const Case cases[] = {
        {1, 312000, "1 stream would hold 0.3 MB of filterbank history with "},
        {1, 2048, "1 stream would hold 0.002 MB of filterbank history with "},
        {60, 2048, "60 streams would hold 0.1 MB of filterbank history, 0.002 MB each, with "},
        {40, 6100000, "40 streams would hold 244 MB of filterbank history, 6.1 MB each, with "},
        {3, 7, "3 streams would hold 0.00002 MB of filterbank history, 0.00001 MB each, with "},
        {2, 0, "2 streams would hold 0 MB of filterbank history, 0 MB each, with "},
    };
    AnalysisValues v;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hold);
        v.streams = c.streams;
        const std::string text = WaveletDataContainer::memoryFault(v, c.perStream);
        EXPECT_EQ(text.substr(0, std::strlen(c.hold)), c.hold) << text;
    }
}

TEST_F(ListRoad, AnalysisValuesReachTheFilterbanksAtTheNextRebuild)
{
    MorvaneSt* x = make();
    ASSERT_TRUE(send(x, "list 1"));
    ASSERT_TRUE(send(x, "bandsperoctave 8"));
    h->outlets();
    ASSERT_TRUE(send(x, "list 1"));
    EXPECT_EQ(h->outlets()[1].atoms.size(), 36u) << "not before a rebuild";
    ASSERT_TRUE(send(x, "mode magnitude"));
    ASSERT_TRUE(send(x, "list 1"));
    const std::size_t bands = h->outlets()[1].atoms.size();
    EXPECT_GE(bands, 71u);
    EXPECT_LE(bands, 72u);
    EXPECT_EQ(morvane_data(x)->getVectorSize(), bands);
    // The frame rate reaches the model's tracks; the attribute keeps its value.
    ASSERT_TRUE(send(x, "framerate 100"));
    EXPECT_DOUBLE_EQ(morvane_data(x)->getFrameRate(), 100.0);
    EXPECT_DOUBLE_EQ(morvane_data(x)->vectorTrack().getSampleRate(), 100.0);
    EXPECT_DOUBLE_EQ(attribute_number(x, "framerate"), 100.0);
}

} // namespace
} // namespace boxtest
