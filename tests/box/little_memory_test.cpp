// The program running scripts of every kind (a box made and drawn, both views' tool bars
// giving each view every interface, sizes, snapshots, files and lists of many streams)
// under limits of its address space, from where it barely loads to where it runs whole,
// and the memory then given back.
#include "testing/paths/TestPaths.h"
#include "tests/box/host_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace boxtest
{
namespace
{

constexpr unsigned long long KB = 1024;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// Lines that are a text of the program or of the box, never one of the C++ runtime
// ("terminate called ...") or of a crash.
bool said_in_words(const std::string& line)
{
    for (const char* start : {"line ", "morvane-host: ", "morvane, version", "morvane: ", "error: "})
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

// A line the program always refuses: the end of the part run under the limit.
const char* const Marker = ":to \"memory back\"";

struct Script
{
    const char* name;
    int width, height;
    std::string lines; // run under the limit, after the :box line
    std::string box;   // the :box line's attributes
    int runs;          // limits tried past the search for the least that runs it whole
    const char* said;  // a text of the box's said at some limit
};

// `count` lists of eight streams.
std::string eight_streams(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
    {
        s += "list";
        for (int k = 0; k < 8; ++k)
            s += " " + std::to_string(0.1 * ((i + k) % 9) - 0.4);
        s += "\n";
    }
    return s;
}

// Presses and releases at each point, a list after each.
std::string clicks(const std::vector<std::pair<int, int>>& points)
{
    std::string s;
    for (const auto& [x, y] : points)
        s += ":mousedown " + std::to_string(x) + " " + std::to_string(y) + " 16\n:mouseup " +
             std::to_string(x) + " " + std::to_string(y) + " 16\nlist 0.4 0.2\n";
    return s;
}

std::vector<Script> scripts()
{
    // At 480x540 with the spectrum a fifth of the height, the spectrum's tool bar (y 159)
    // and the history's (x 16) show every interface button: the spectrum's nine, the
    // history's seven, its sonogram last, a view swapped to each in turn.
    std::vector<std::pair<int, int>> spectrumBar, historyBar;
    for (const int x : {203, 228, 254, 279, 304, 329, 354, 379, 404})
        spectrumBar.emplace_back(x, 159);
    for (const int y : {353, 378, 403, 428, 478, 503, 453})
        historyBar.emplace_back(16, y);
    return {
        {"MadeAndDrawn", 640, 360, "list 0.5 0.1\nforceredraw\n:snapshot a.png\n", "", 200,
         "picture not drawn: out of memory"},
        {"ToolBars", 480, 540,
         "list 0.5 0.1\nlist 0.2 0.3\n" + clicks(spectrumBar) + ":snapshot a.png\n" +
             clicks(historyBar) + ":snapshot b.png\n",
         "@toolbar_visible 1 @editorPercSize 0.2", 48, "interface not made: out of memory"},
        {"SizesFilesAndStreams", 1280, 800,
         eight_streams(15) +
             ":snapshot a.png\n:resize 640 360\nlist 0.1 0.3\n"
             "writefilter env.txt\nwriteweights weights.txt\n:resize 1280 800\n" +
             eight_streams(15) + ":snapshot b.png\n",
         "@historysize 1200", 48, "picture not drawn: out of memory"},
    };
}

struct LimitedRun
{
    unsigned long long limit = 0;
    ProgramResult result;
    std::string err;

    bool said(const std::string& text) const { return err.find(text) != std::string::npos; }
    // The lines the program refused but the marker.
    std::vector<std::string> refused(int marker) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : lines_of(err))
            if (line.rfind("line ", 0) == 0 &&
                line.rfind("line " + std::to_string(marker) + ":", 0) != 0)
                lines.push_back(line);
        return lines;
    }
};

class LittleMemory : public ::testing::TestWithParam<Script>
{
protected:
    ScratchFolder folder{"little-memory"};

    std::string firstPart() const
    {
        const Script& s = GetParam();
        return ":box a morvane " + std::to_string(s.width) + " " + std::to_string(s.height) +
               (s.box.empty() ? "" : " " + s.box) + "\n" + s.lines;
    }
    int markerLine() const
    {
        const std::string first = firstPart();
        return static_cast<int>(std::count(first.begin(), first.end(), '\n')) + 1;
    }

    // With the memory back: the picture after a forced redraw, and the same state drawn
    // whole again at a new size and back.
    std::string secondPart() const
    {
        const Script& s = GetParam();
        const std::string w = std::to_string(s.width), h = std::to_string(s.height);
        return "forceredraw\n:snapshot back.png\n:resize " + std::to_string(s.width + 1) + " " + h +
               "\n:resize " + w + " " + h + "\nforceredraw\n:snapshot whole.png\n";
    }

    LimitedRun run(unsigned long long limit)
    {
        LimitedRun r;
        r.limit = limit;
        std::remove(folder.file("back.png").c_str());
        std::remove(folder.file("whole.png").c_str());
        r.result = run_with_memory_back(HOST_PROGRAM, {MORVANE_BUNDLE, "-"}, folder.path(), limit,
                                        firstPart(), Marker, secondPart(), &r.err);
        return r;
    }

    // The first part ran whole: no line of it refused, nothing ended.
    bool ranWhole(unsigned long long limit)
    {
        const LimitedRun r = run(limit);
        return r.result.signal == 0 && r.result.status == 1 && r.refused(markerLine()).empty();
    }

    // The picture after the memory came back is the state drawn whole: the panel drawn
    // inside the frame, as a new size draws it.
    ::testing::AssertionResult wholeAgain()
    {
        Picture back, whole;
        std::string why;
        if (!read_picture(folder.file("back.png"), &back, &why) ||
            !read_picture(folder.file("whole.png"), &whole, &why))
            return ::testing::AssertionFailure() << why;
        if (back.width != whole.width || back.height != whole.height || back.rgba != whole.rgba)
        {
            std::size_t differing = 0;
            for (std::size_t i = 0; i < std::min(back.rgba.size(), whole.rgba.size()); i += 4)
                differing += !std::equal(back.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                                         back.rgba.begin() + static_cast<std::ptrdiff_t>(i + 4),
                                         whole.rgba.begin() + static_cast<std::ptrdiff_t>(i));
            return ::testing::AssertionFailure()
                   << "the picture after the memory came back is not the state drawn whole ("
                   << differing << " pixels differ)";
        }
        std::size_t drawn = 0;
        for (unsigned y = 1; y + 1 < back.height; ++y)
            for (unsigned x = 1; x + 1 < back.width; ++x)
                drawn += back.at(x, y)[3] == 255;
        if (drawn < (back.width - 2) * (back.height - 2) / 2)
            return ::testing::AssertionFailure() << "the panel is not drawn inside the frame";
        return ::testing::AssertionSuccess();
    }
};

// Every run ends by itself, and either makes the box and runs the script, or says in
// words what it could not do (a box refused, a picture not drawn, an interface not made,
// a line it had no memory for, a program that cannot go on), with no exit but those of
// the page; and once the memory is back, the picture is the box's state drawn whole.
TEST_P(LittleMemory, ABoxIsMadeOrRefusedInWordsAtEveryLimit)
{
    if (Sanitized)
        GTEST_SKIP() << "a sanitizer reserves more address space than the limits here leave";
    const Script& script = GetParam();
    // The least limit that runs the script whole, within 64 kB.
    unsigned long long low = 8 * KB * KB;
    unsigned long long high = 4 * KB * KB * KB;
    {
        const LimitedRun whole = run(high);
        ASSERT_TRUE(whole.result.signal == 0 && whole.result.status == 1 &&
                    whole.refused(markerLine()).empty())
            << whole.err;
        ASSERT_TRUE(wholeAgain());
    }
    ASSERT_FALSE(ranWhole(low));
    while (high - low > 64 * KB)
    {
        const unsigned long long middle = (low + high) / 2 / KB * KB;
        (ranWhole(middle) ? high : low) = middle;
    }
    // From half of it (where the program barely loads) to past it, in as many steps as the
    // script's row gives, whatever the program needs: the runs are bounded, each in time.
    int made = 0, refused = 0, said = 0;
    const unsigned long long first = high / 2 / KB * KB;
    const unsigned long long last = high + 512 * KB;
    const unsigned long long step =
        std::max(128 * KB, (last - first) / static_cast<unsigned long long>(script.runs) / KB * KB);
    for (unsigned long long limit = first; limit <= last; limit += step)
    {
        const LimitedRun r = run(limit);
        SCOPED_TRACE("limit " + std::to_string(limit / KB) + " kB (the script runs whole from " +
                     std::to_string(high / KB) + " kB):\n" + r.err);
        EXPECT_EQ(r.result.signal, 0);
        if (r.result.status < 0)
        {
            ADD_FAILURE() << (r.result.signal != 0 ? "ended by a signal" : "still running after 600 s");
            continue;
        }
        for (const std::string& line : lines_of(r.err))
            EXPECT_TRUE(said_in_words(line)) << line;
        // Each text of a line once (a box made without a filterbank, a picture not drawn
        // on a new size).
        std::vector<std::string> texts = lines_of(r.err);
        std::sort(texts.begin(), texts.end());
        const auto twice = std::adjacent_find(texts.begin(), texts.end());
        EXPECT_EQ(twice, texts.end()) << "said twice: " << *twice;
        if (r.result.status == 2)
        {
            // Too little to load the bundle: said, and nothing run.
            EXPECT_TRUE(r.said("morvane-host: ")) << "nothing said";
            continue;
        }
        EXPECT_EQ(r.result.status, 1) << "the marker line is refused";
        if (r.said("morvane-host: out of memory"))
            // Too little for the program to go on at all: said, and it ends at once.
            continue;
        // No box made: the line after the marker, the memory back, finds none current.
        if (r.said("line " + std::to_string(markerLine() + 1) + ": no current box"))
        {
            ++refused;
            // Said: refused after the box's words or the host's, or the line itself had
            // no memory.
            EXPECT_TRUE(r.said("line 1: cannot make box a of class morvane") ||
                        r.said("line 1: out of memory"));
            if (r.said("line 1: cannot make box a of class morvane"))
            {
                EXPECT_TRUE(r.said("cannot make the box: out of memory") ||
                            r.said("no memory to make a box of class"));
            }
            continue;
        }
        ++made;
        said += r.said(script.said) ? 1 : 0;
        // Made: whatever it could not do under the limit, the memory back gives the whole
        // picture of the state it reached.
        EXPECT_TRUE(wholeAgain());
        if (r.refused(markerLine()).empty())
        {
            EXPECT_NE(r.result.out.find("a 0 list"), std::string::npos) << r.result.out;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(made, 0);
    EXPECT_GT(said, 0) << script.said;
}

INSTANTIATE_TEST_SUITE_P(Scripts, LittleMemory, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<Script>& row)
                         { return row.param.name; });

} // namespace
} // namespace boxtest
