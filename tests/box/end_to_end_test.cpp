// Scripts through morvane-host with the built bundle: the lines the outlets
// print, the console, and the pictures of the box that :snapshot writes.
#include "testing/paths/TestPaths.h"
#include "tests/box/host_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace boxtest
{
namespace
{

constexpr double Pi = 3.14159265358979323846;

struct ScriptRun
{
    int status = -1;
    std::vector<std::string> lines; // standard output
    std::string err;                // the console and the bad lines
};

// Runs the script's lines through the program with the morvane bundle.
ScriptRun run_script(const ScratchFolder& folder, const std::vector<std::string>& script)
{
    const std::string path = folder.file("script.txt");
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return {};
    for (const std::string& line : script)
        std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    const std::string err = folder.file("err.txt");
    const ProgramResult r = run_program(HOST_PROGRAM, {MORVANE_BUNDLE, path}, err, folder.path());
    return {r.status, lines_of(r.out), slurp(err)};
}

// "a 0 list 1. 2.5" as its parts.
struct Outlet
{
    std::string box;
    int outlet = -1;
    std::string selector;
    std::vector<double> values;
};

Outlet outlet_of(const std::string& line)
{
    Outlet o;
    std::istringstream words(line);
    words >> o.box >> o.outlet >> o.selector;
    double v = 0.0;
    while (words >> v)
        o.values.push_back(v);
    return o;
}

// n lists of three streams: a chirp, a 3 Hz sine and a 0.5 Hz sine at 200 lists a second.
std::vector<std::string> sweep_lists(int n, int first = 0)
{
    std::vector<std::string> lines;
    for (int i = first; i < first + n; ++i)
    {
        const double t = i / 200.0;
        char text[128];
        std::snprintf(text, sizeof text, "list %.6f %.6f %.6f",
                      std::sin(2.0 * Pi * (0.5 + 10.0 * t) * t), std::sin(2.0 * Pi * 3.0 * t),
                      std::sin(2.0 * Pi * 0.5 * t));
        lines.emplace_back(text);
    }
    return lines;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each list sends the filtered value (outlet 1), then the spectrum (outlet 0):
// the number of bands follows the analysis attributes, power mode gives no
// negative band, and with unit weights the filtered value is the spectrum's sum.
// A debug build of JUCE names its version on stderr when it starts.
std::string without_juce_banner(const std::string& err)
{
    if (err.rfind("JUCE v", 0) != 0)
        return err;
    const std::size_t eol = err.find('\n');
    return eol == std::string::npos ? std::string() : err.substr(eol + 1);
}

TEST(EndToEnd, EachListSendsTheFilteredValueThenTheSpectrum)
{
    struct Case
    {
        const char* attributes;
        std::size_t bands;
        bool power;
    };
    const Case cases[] = {
        {"", 36, true},
        {"@bandsperoctave 2", 18, true},
        {"@mode magnitude @maxfreq 20", 30, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        const ScratchFolder folder("end_to_end_lines");
        const ScriptRun r =
            run_script(folder, std::vector<std::string>{std::string(":box a morvane 320 200 ") +
                                                        c.attributes} +
                                   sweep_lists(40));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(without_juce_banner(r.err), "morvane, version (12/2015)\n");
        ASSERT_EQ(r.lines.size(), 80u);
        bool negative = false;
        for (std::size_t i = 0; i < r.lines.size(); i += 2)
        {
            const Outlet filtered = outlet_of(r.lines[i]);
            const Outlet spectrum = outlet_of(r.lines[i + 1]);
            ASSERT_EQ(filtered.box, "a");
            ASSERT_EQ(filtered.outlet, 1) << r.lines[i];
            ASSERT_EQ(filtered.selector, "list");
            ASSERT_EQ(filtered.values.size(), 1u) << r.lines[i];
            ASSERT_EQ(spectrum.outlet, 0) << r.lines[i + 1];
            ASSERT_EQ(spectrum.values.size(), c.bands) << r.lines[i + 1];
            double sum = 0.0;
            for (double v : spectrum.values)
            {
                ASSERT_TRUE(std::isfinite(v)) << r.lines[i + 1];
                negative = negative || v < 0.0;
                sum += v;
            }
            EXPECT_NEAR(filtered.values[0], sum, 1e-4 * std::fabs(sum) + 1e-6) << i / 2;
        }
        EXPECT_EQ(negative, !c.power);
    }
}

// A cord from a's filtered outlet into b: b's whole road runs inside a's
// output, before a sends its spectrum.
TEST(EndToEnd, ACordDeliversDepthFirst)
{
    const ScratchFolder folder("end_to_end_cord");
    const ScriptRun r =
        run_script(folder, std::vector<std::string>{":box b morvane 320 200",
                                                    ":box a morvane 320 200", ":connect a 1 b 0"} +
                               sweep_lists(20));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 80u);
    const char* order[] = {"a 1", "b 1", "b 0", "a 0"};
    for (std::size_t i = 0; i < r.lines.size(); ++i)
    {
        const Outlet o = outlet_of(r.lines[i]);
        EXPECT_EQ(o.box + " " + std::to_string(o.outlet), order[i % 4]) << i;
        EXPECT_EQ(o.values.size(), o.outlet == 1 ? 1u : 36u) << r.lines[i];
    }
}

// Bad arguments are refused on the console, after the number of their line,
// and change nothing: the lists after them come out as before. Such a line
// is bad: the run ends with status 1.
TEST(EndToEnd, BadArgumentsAreRefusedOnTheConsole)
{
    const ScratchFolder folder("end_to_end_refused");
    const ScriptRun r = run_script(
        folder, std::vector<std::string>{":box a morvane 320 200 @nosuchattr 5"} +
                    sweep_lists(5) +
                    std::vector<std::string>{"displaywindow reset", "domainruler visible",
                                             "domainruler visible yes", "bandsperoctave nine",
                                             "framerate 50", "bandsperoctave 229", "nosuchmessage"} +
                    sweep_lists(5, 5));
    EXPECT_EQ(r.status, 1) << r.err;
    for (const char* text :
         {"line 1: morvane: error: no attribute named \"nosuchattr\"\n",
          "line 7: morvane: error: invalid arguments for displaywindow: displaywindow reset "
          "refused: 1 value given, where it takes two or more; reset takes one number, which it "
          "leaves unread\n",
          "line 8: morvane: error: invalid arguments for domainruler: domainruler visible refused: "
          "1 value given, where it takes two; domainruler takes visible and a number (0 hides the "
          "history's time ruler, any other shows it)\n",
          "line 9: morvane: error: invalid arguments for domainruler property 'visible': "
          "domainruler visible yes refused: yes: not a number; visible takes a number: 0 hides the "
          "history's time ruler, any other shows it\n",
          "line 10: morvane: error: bandsperoctave nine refused: not a number; bandsperoctave "
          "takes 1 to 228 with the other analysis values, for 3 streams\n",
          "line 11: morvane: error: framerate 50 refused: maxfreq 50 is above half the frame "
          "rate 50; framerate takes 100 to ",
          "line 12: morvane: error: bandsperoctave 229 refused: the analysis would have 2054 "
          "bands (at most 2048); bandsperoctave takes 1 to 228 with the other analysis values, "
          "for 3 streams\n",
          "line 13: morvane: error: doesn't understand \"nosuchmessage\"\n"})
        EXPECT_NE(r.err.find(text), std::string::npos) << text << r.err;
    ASSERT_EQ(r.lines.size(), 20u);
    for (std::size_t i = 0; i < r.lines.size(); ++i)
        EXPECT_EQ(outlet_of(r.lines[i]).values.size(), i % 2 == 0 ? 1u : 36u) << r.lines[i];
}

// Quoted names reach the box's files: the save and open dialogs' answers,
// the search path, a file named in a message and a picture.
TEST(EndToEnd, QuotedPathsReachTheBoxsFiles)
{
    namespace fs = std::filesystem;
    const ScratchFolder folder("end_to_end_quoted");
    const std::string sub = folder.file("sub folder");
    fs::create_directories(sub);
    std::FILE* f = std::fopen((sub + "/env in.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("0. 0.5 0.1 0.5 0.1 0.5\n", f);
    std::fclose(f);
    const std::string dir = folder.path();
    const ScriptRun r = run_script(
        folder, {":box a morvane 320 200", ":save \"" + dir + "/filter out.txt\"", "writefilter",
                 "writefilter \"" + dir + "/named one.txt\"",
                 ":open \"" + dir + "/filter out.txt\"", "readfilter", ":search \"" + sub + "\"",
                 "readfilter \"env in.txt\"", ":snapshot \"" + dir + "/box picture.png\""});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* name : {"filter out.txt", "named one.txt", "box picture.png"})
        EXPECT_TRUE(fs::is_regular_file(folder.file(name))) << name;
}

// Pixels of the pictures.
bool grey(const std::array<int, 4>& p)
{
    return p[0] == p[1] && p[1] == p[2] && p[0] > 60 && p[3] == 255;
}

::testing::AssertionResult same_region(const Picture& a, const Picture& b, unsigned x0, unsigned y0,
                                       unsigned x1, unsigned y1)
{
    int differ = 0;
    unsigned fx = 0, fy = 0, lx = 0, ly = 0;
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x)
            if (a.at(x, y) != b.at(x, y))
            {
                if (differ++ == 0)
                    fx = x, fy = y;
                lx = x, ly = y;
            }
    if (differ == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels differ, from (" << fx << ", " << fy
                                         << ") to (" << lx << ", " << ly << ")";
}

// Pixels of a region that are far from the region's first pixel (text on a plain ground).
int marks_in(const Picture& p, unsigned x0, unsigned y0, unsigned x1, unsigned y1)
{
    const auto ground = p.at(x0, y0);
    int marks = 0;
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x)
        {
            const auto q = p.at(x, y);
            if (std::abs(q[0] - ground[0]) + std::abs(q[1] - ground[1]) +
                    std::abs(q[2] - ground[2]) >
                120)
                ++marks;
        }
    return marks;
}

Picture picture(const ScratchFolder& folder, const std::string& name)
{
    Picture p;
    std::string why;
    EXPECT_TRUE(read_picture(folder.file(name), &p, &why)) << why;
    return p;
}

// A 640 x 360 box after a chirp: the grey frame, the sonogram's rainbow in
// the history view, and the toolbar, whose mode text follows the mode and
// whose filter button follows a click on it (which also stops the filtered
// outlet).
TEST(EndToEnd, PictureOfTheBoxFollowsTheToolbar)
{
    constexpr unsigned W = 640, H = 360;
    // The toolbar is the panel's last 13 rows; the panel is drawn at (1, 1).
    constexpr unsigned ToolbarTop = H - 1 - 13 + 1, ToolbarBottom = H - 1;
    const ScratchFolder folder("end_to_end_picture");
    const ScriptRun r = run_script(
        folder, std::vector<std::string>{":box a morvane 640 360"} + sweep_lists(300) +
                    std::vector<std::string>{":wait 300", ":snapshot power.png", "mode magnitude",
                                             ":wait 300", ":snapshot magnitude.png",
                                             // The filter button, at the toolbar's right end.
                                             ":mousedown 625 352 16", ":mouseup 625 352 16",
                                             ":wait 300", ":snapshot filter_off.png"} +
                    sweep_lists(2, 300));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 602u);
    // After the click only the spectrum leaves.
    EXPECT_EQ(outlet_of(r.lines[600]).outlet, 0);
    EXPECT_EQ(outlet_of(r.lines[601]).outlet, 0);

    const Picture power = picture(folder, "power.png");
    const Picture magnitude = picture(folder, "magnitude.png");
    const Picture filterOff = picture(folder, "filter_off.png");
    ASSERT_EQ(power.width, W);
    ASSERT_EQ(power.height, H);
    ASSERT_EQ(magnitude.width, W);
    ASSERT_EQ(filterOff.width, W);
    ASSERT_EQ(filterOff.height, H);

    // The grey frame on all four sides.
    for (unsigned x = 0; x < W; x += 37)
    {
        EXPECT_TRUE(grey(power.at(x, 0))) << x;
        EXPECT_TRUE(grey(power.at(x, H - 1))) << x;
    }
    for (unsigned y = 0; y < H; y += 23)
    {
        EXPECT_TRUE(grey(power.at(0, y))) << y;
        EXPECT_TRUE(grey(power.at(W - 1, y))) << y;
    }

    // The sonogram's rainbow in the lower half, above the toolbar.
    bool hot = false, green = false, blue = false;
    for (unsigned y = H / 2 + 20; y < ToolbarTop - 4; ++y)
        for (unsigned x = 2; x < W - 2; ++x)
        {
            const auto p = power.at(x, y);
            hot = hot || (p[0] > 200 && p[2] < 80);
            green = green || (p[1] > 200 && p[0] < 80 && p[2] < 80);
            blue = blue || (p[2] > 200 && p[0] < 80 && p[1] < 80);
        }
    EXPECT_TRUE(hot);
    EXPECT_TRUE(green);
    EXPECT_TRUE(blue);

    // Toolbar texts: the choosers at the left, the filter button at the right.
    constexpr unsigned ChoosersEnd = 130, FilterStart = W - 60;
    EXPECT_GT(marks_in(power, 2, ToolbarTop, ChoosersEnd, ToolbarBottom), 20);
    EXPECT_GT(marks_in(power, FilterStart, ToolbarTop, W - 2, ToolbarBottom), 20);
    // The mode word changes the choosers' text and nothing else.
    EXPECT_FALSE(same_region(power, magnitude, 2, ToolbarTop, ChoosersEnd, ToolbarBottom));
    EXPECT_TRUE(same_region(power, magnitude, FilterStart, ToolbarTop, W, H));
    EXPECT_TRUE(same_region(power, magnitude, 0, 0, W, ToolbarTop - 1));
    // The click changes the filter button, not the choosers nor the sonogram
    // (the filter view above may show that filtering is off).
    EXPECT_FALSE(same_region(magnitude, filterOff, FilterStart, ToolbarTop, W - 2, ToolbarBottom));
    EXPECT_TRUE(same_region(magnitude, filterOff, 0, ToolbarTop, ChoosersEnd, H));
    EXPECT_TRUE(same_region(magnitude, filterOff, 0, H / 2 + 20, W, ToolbarTop - 1));
}

// A box of at most 100 x 20 shows its name on a dark translucent ground; one
// pixel wider it shows the framed panel. A resize draws the panel at the new
// size.
TEST(EndToEnd, SmallBoxesShowTheirNameAndResizesRedraw)
{
    const ScratchFolder folder("end_to_end_small");
    const ScriptRun r =
        run_script(folder, {":box a morvane 100 20", "list 1 2", ":wait 200", ":snapshot small.png",
                            ":box b morvane 101 20", "list 1 2", ":wait 200", ":snapshot wider.png",
                            ":to a", ":resize 400 300", ":wait 300", ":snapshot resized.png"});
    EXPECT_EQ(r.status, 0) << r.err;

    const Picture small = picture(folder, "small.png");
    ASSERT_EQ(small.width, 100u);
    ASSERT_EQ(small.height, 20u);
    int dark = 0, white = 0;
    for (unsigned y = 0; y < small.height; ++y)
        for (unsigned x = 0; x < small.width; ++x)
        {
            const auto p = small.at(x, y);
            dark += p[0] == 0 && p[1] == 0 && p[2] == 0 && std::abs(p[3] - 102) <= 1;
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    EXPECT_GT(dark, 1000);
    EXPECT_GT(white, 10);
    EXPECT_FALSE(grey(small.at(50, 0)));

    const Picture wider = picture(folder, "wider.png");
    ASSERT_EQ(wider.width, 101u);
    EXPECT_TRUE(grey(wider.at(50, 0)));
    EXPECT_TRUE(grey(wider.at(0, 10)));

    const Picture resized = picture(folder, "resized.png");
    ASSERT_EQ(resized.width, 400u);
    ASSERT_EQ(resized.height, 300u);
    for (const auto& [x, y] :
         {std::pair{0u, 150u}, std::pair{399u, 150u}, std::pair{200u, 0u}, std::pair{200u, 299u}})
        EXPECT_TRUE(grey(resized.at(x, y))) << x << "," << y;
    // The toolbar's texts at the new bottom.
    EXPECT_GT(marks_in(resized, 2, 300 - 13, 130, 299), 20);
}

// Pixels where two pictures differ; every one when their sizes do.
long pixels_apart(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return static_cast<long>(std::max(a.rgba.size(), b.rgba.size()) / 4);
    long apart = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        apart += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] ||
                 a.rgba[i + 2] != b.rgba[i + 2] || a.rgba[i + 3] != b.rgba[i + 3];
    return apart;
}

// In real time, lists sent right after `readfilter` (the main loop turning between the
// lines, no refresh between the read and the lists) reach the picture by the next
// refresh, whatever the number of bands: after a wait, after `forceredraw`, as after a
// resize that draws every view again.
TEST(EndToEnd, ListsRightAfterReadfilterReachThePicture)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> analysis;
        int bands;
        int after;
    };
    const Case cases[] = {
        {"64 bands", {"bandsperoctave 8", "minfreq 0.19"}, 64, 1},
        {"65 bands", {"bandsperoctave 8", "minfreq 0.18"}, 65, 1},
        {"72 bands", {"bandsperoctave 8"}, 72, 1},
        {"72 bands, 50 lists after", {"bandsperoctave 8"}, 72, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ScratchFolder folder("end_to_end_readfilter");
        page_envelope(folder, "one.txt");
        const ScriptRun r = run_script(
            folder, std::vector<std::string>{":box a morvane 310 128"} + c.analysis +
                        sweep_lists(200) + std::vector<std::string>{"readfilter one.txt"} +
                        sweep_lists(c.after, 200) +
                        std::vector<std::string>{":wait 700", ":snapshot waited.png", "forceredraw",
                                                 ":wait 300", ":snapshot forced.png",
                                                 ":resize 311 128", ":wait 400", ":resize 310 128",
                                                 ":wait 400", ":snapshot mended.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.lines.size(), static_cast<std::size_t>(2 * (200 + c.after)));
        EXPECT_EQ(outlet_of(r.lines.back()).values.size(), static_cast<std::size_t>(c.bands));
        const Picture mended = picture(folder, "mended.png");
        EXPECT_EQ(pixels_apart(picture(folder, "waited.png"), mended), 0) << "after the wait";
        EXPECT_EQ(pixels_apart(picture(folder, "forced.png"), mended), 0) << "after forceredraw";
    }
}

// In real time, `clear` redraws a box whose polling is stopped (`displayupdate 0`): its
// spectrum, history and envelope go, and it shows what a new box shows.
TEST(EndToEnd, ClearRedrawsAFrozenBox)
{
    const ScratchFolder folder("end_to_end_clear");
    page_envelope(folder, "one.txt");
    const ScriptRun r = run_script(
        folder,
        std::vector<std::string>{":box a morvane 310 128"} + sweep_lists(100) +
            std::vector<std::string>{"readfilter one.txt", ":wait 300", ":snapshot drawn.png",
                                     "displayupdate 0"} +
            sweep_lists(20, 100) +
            std::vector<std::string>{"clear", ":wait 600", ":snapshot cleared.png",
                                     ":box b morvane 310 128", ":wait 600", ":snapshot new.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture fresh = picture(folder, "new.png");
    EXPECT_GT(pixels_apart(picture(folder, "drawn.png"), fresh), 1000) << "nothing was drawn";
    EXPECT_EQ(pixels_apart(picture(folder, "cleared.png"), fresh), 0);
}

// patching_rect as a script line: sides outside the limits of :box and :resize are bad
// lines with the box's refusal, and the box keeps the rectangle it had.
TEST(EndToEnd, PatchingRectKeepsTheSidesOfBoxAndResize)
{
    struct Line
    {
        const char* sides;   // width and height
        const char* refused; // the refused side and its value; null: a good line
    };
    const Line lines[] = {
        {"16384 30", nullptr},
        {"16385 30", "width 16385"},
        {"60 16385", "height 16385"},
        {"0 30", "width 0"},
        {"60 0", "height 0"},
        {"-10 -10", "width -10"},
        {"100000 100000", "width 100000"},
        {"60 16384", nullptr},
        {"200 100", nullptr},
    };
    std::vector<std::string> script{":box a morvane 310 128"};
    std::string bad;
    for (const Line& l : lines)
    {
        script.push_back(std::string("patching_rect 0 0 ") + l.sides);
        if (l.refused != nullptr)
            bad += "line " + std::to_string(script.size()) +
                   ": morvane: error: invalid arguments for patching_rect: patching_rect " + l.refused +
                   " refused: out of range; patching_rect takes four numbers: x, y, and a width "
                   "and a height above 0, up to 16384 pixels\n";
    }
    script.push_back("patching_rect 0 0 -1 5");
    script.push_back(":snapshot kept.png");
    bad += "line " + std::to_string(script.size() - 1) +
           ": morvane: error: invalid arguments for patching_rect: patching_rect width -1 refused: out of range; patching_rect takes "
           "four numbers: x, y, and a width and a height above 0, up to 16384 pixels\n";
    const ScratchFolder folder("end_to_end_rectangle");
    const ScriptRun r = run_script(folder, script);
    EXPECT_EQ(r.status, 1) << r.err;
    std::string reported;
    for (const std::string& line : lines_of(r.err))
        if (line.rfind("line ", 0) == 0)
            reported += line + "\n";
    EXPECT_EQ(reported, bad);
    const Picture kept = picture(folder, "kept.png");
    EXPECT_EQ(kept.width, 200u);
    EXPECT_EQ(kept.height, 100u);
}


// A script read from standard input, as `morvane-host morvane.so - < script.txt`
// runs it: writing the weights to /dev/stdin (or /proc/self/fd/0) is refused,
// and the script stays as it was and runs to its end, every list of it sent
// once.
TEST(EndToEnd, AScriptOnStandardInputIsNotWrittenOver)
{
    const ScratchFolder folder("morvane_end_to_end_stdin");
    for (const std::string name : {"/dev/stdin", "/proc/self/fd/0"})
    {
        SCOPED_TRACE(name);
        const std::vector<std::string> script = {":box a morvane 310 128", "1 2", "writeweights " + name,
                                                 "1 2 3", "4 5 6", "1 2 3 4"};
        const std::string path = folder.file("script.txt");
        std::string text;
        for (const std::string& line : script)
            text += line + "\n";
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
        const std::string err = folder.file("err.txt");
        const ProgramResult r = run_program(HOST_PROGRAM, {MORVANE_BUNDLE, "-"}, err, folder.path(), path, 120);
        // The refused line is the one bad line.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(slurp(path), text);
        int lists = 0;
        for (const std::string& line : lines_of(r.out))
            lists += outlet_of(line).outlet == 0 ? 1 : 0;
        EXPECT_EQ(lists, 4);
        EXPECT_NE(slurp(err).find("line 3: morvane: error: cannot write filter weights to file " + name +
                                  ": it is the program's standard input"),
                  std::string::npos)
            << slurp(err);
    }
}

} // namespace
} // namespace boxtest
