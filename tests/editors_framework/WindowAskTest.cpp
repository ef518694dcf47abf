#include "editors/framework/core/WindowAsk.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

void PrintTo(const WindowBounds& b, std::ostream* os)
{
    *os << "[" << b.min << ", " << b.max << "]";
}

namespace
{
double single(double v)
{
    return static_cast<double>(static_cast<float>(v));
}

// A row: what is asked (word and numbers, each message of a sequence apart), on the window
// shown over the extent, and the window it shows.
struct Row
{
    const char* name;
    std::vector<std::vector<std::string>> asks;
    WindowBounds shown;
    WindowBounds extent;
    WindowBounds expected;
};

void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.name;
}

// "min 50 30" as its word and numbers.
WindowAsk ask(const std::vector<std::string>& words)
{
    std::vector<double> values;
    for (std::size_t i = 1; i < words.size(); ++i)
        values.push_back(std::stod(words[i]));
    WindowAsk a;
    EXPECT_EQ(WindowAsk::read(words[0].c_str(), static_cast<int>(values.size()), values.data(), &a), 1)
        << words[0];
    return a;
}

const WindowBounds axis{0.0, 175.0};

const Row rows[] = {
    // min: to the end shown, or over a width; within the extent.
    {"min", {{"min", "50"}}, axis, axis, {50, 175}},
    {"min with a width", {{"min", "50", "30"}}, axis, axis, {50, 80}},
    {"min past the end closes up there", {{"min", "200"}}, axis, axis, {175, 175}},
    {"min before the start closes up there", {{"min", "-1", "0.5"}}, axis, axis, {0, 0}},
    {"min after the end shown swaps the ends", {{"min", "100"}}, {20, 60}, axis, {60, 100}},
    // max: from the start shown.
    {"max", {{"max", "100"}}, {50, 175}, axis, {50, 100}},
    {"max below the start shown", {{"max", "30"}}, {50, 175}, axis, {30, 50}},
    {"max past the end", {{"max", "300"}}, {50, 80}, axis, {50, 175}},
    // bounds: either order, the end shown without a second number.
    {"bounds", {{"bounds", "2", "10"}}, axis, axis, {2, 10}},
    {"bounds reversed", {{"bounds", "10", "2"}}, axis, axis, {2, 10}},
    {"bounds before the start", {{"bounds", "-3", "50"}}, axis, axis, {0, 50}},
    {"bounds of one number", {{"bounds", "50"}}, {0, 120}, axis, {50, 120}},
    {"bounds wholly past the end", {{"bounds", "185", "195"}}, axis, axis, {175, 175}},
    // The ends shown are read in single precision.
    {"ends shown in single precision", {{"max", "120"}}, {0.1, 100.3}, axis, {single(0.1), 120}},
    {"end shown in single precision", {{"min", "3"}}, {0.1, 100.3}, axis, {3, single(100.3)}},
    // center: the width around the centre, which may reach past the extent.
    {"center with a width", {{"center", "100", "40"}}, axis, axis, {80, 120}},
    {"center keeps the width shown", {{"center", "100"}}, {50, 80}, axis, {85, 115}},
    {"center -1 keeps the centre shown", {{"center", "-1", "20"}}, {30, 70}, axis, {40, 60}},
    {"center -1 -1 keeps the window", {{"center", "-1", "-1"}}, {30, 70}, axis, {30, 70}},
    {"center of width 0 is 1 wide", {{"center", "50", "0"}}, axis, axis, {49.5, 50.5}},
    {"center of a negative width is 1 wide", {{"center", "50", "-5"}}, axis, axis, {49.5, 50.5}},
    {"center reaches past the end", {{"center", "160", "90"}}, axis, axis, {115, 205}},
    {"center's width in single precision", {{"center", "50", "0.1"}}, axis, axis,
     {50 - 0.5 * single(0.1), 50 - 0.5 * single(0.1) + single(0.1)}},
    // range: the width around the centre shown.
    {"range", {{"range", "20"}}, axis, axis, {77.5, 97.5}},
    {"range -1 keeps the window", {{"range", "-1"}}, {30, 70}, axis, {30, 70}},
    {"range 0 is 1 wide", {{"range", "0"}}, {30, 70}, axis, {49.5, 50.5}},
    // reset: the extent.
    {"reset", {{"reset"}}, {30, 70}, axis, axis},
    // Each ask on the window the one before it showed.
    {"a centre keeps the width of min's", {{"min", "50", "30"}, {"center", "100"}}, axis, axis, {85, 115}},
    {"a centre with a width, then another", {{"center", "40", "10"}, {"center", "50", "20"}}, axis,
     axis, {40, 60}},
    {"an end after a centre 0 wide", {{"center", "50", "0"}, {"max", "80"}}, axis, axis, {49.5, 80}},
    {"an end kept through a new end", {{"min", "10"}, {"max", "30"}}, axis, axis, {10, 30}},
    {"range keeps a centre asked", {{"center", "60"}, {"range", "30"}}, axis, axis, {45, 75}},
    {"a centre keeps the width of bounds closed at the end",
     {{"bounds", "50", "300"}, {"center", "100"}}, axis, axis, {37.5, 162.5}},
    {"reset between", {{"bounds", "40", "80"}, {"reset"}, {"max", "90"}}, axis, axis, {0, 90}},
    {"three", {{"range", "30"}, {"min", "100"}, {"center", "-1", "10"}}, axis, axis,
     {96.25, 106.25}},
};

class WindowAskRow : public ::testing::TestWithParam<Row>
{
};

} // namespace

// One ask after another, each on the window shown, as the asks held together.
TEST_P(WindowAskRow, ShowsTheWindow)
{
    const Row& r = GetParam();
    WindowBounds oneByOne = r.shown;
    WindowAsks held;
    for (const auto& words : r.asks)
    {
        oneByOne = resolveWindowAsk(ask(words), oneByOne, r.extent);
        held.add(ask(words));
    }
    EXPECT_EQ(oneByOne, r.expected);
    EXPECT_EQ(held.resolve(r.shown, r.extent).window, r.expected);
}

INSTANTIATE_TEST_SUITE_P(Asks, WindowAskRow, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& row)
                         {
                             std::string name;
                             for (const char c : std::string(row.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The words and how many numbers each takes.
TEST(WindowAsk, ReadsItsWords)
{
    struct Reading
    {
        const char* word;
        std::vector<double> values;
        int code;
        WindowAsk::Form form;
    };
    const Reading readings[] = {
        {"min", {1}, 1, WindowAsk::min},       {"max", {1, 2, 3}, 1, WindowAsk::max},
        {"bounds", {1, 2}, 1, WindowAsk::bounds}, {"center", {1}, 1, WindowAsk::center},
        {"range", {1}, 1, WindowAsk::range},   {"reset", {}, 1, WindowAsk::whole},
        {"reset", {0}, 1, WindowAsk::whole},   {"min", {}, -1, WindowAsk::whole},
        {"center", {}, -1, WindowAsk::whole},  {"range", {}, -1, WindowAsk::whole},
        {"sideways", {3}, 0, WindowAsk::whole}, {"", {3}, 0, WindowAsk::whole},
        {"Min", {3}, 0, WindowAsk::whole},
    };
    for (const Reading& r : readings)
    {
        WindowAsk a;
        EXPECT_EQ(WindowAsk::read(r.word, static_cast<int>(r.values.size()), r.values.data(), &a),
                  r.code)
            << r.word << " " << r.values.size();
        EXPECT_EQ(a.form, r.form) << r.word;
    }
    WindowAsk a;
    EXPECT_EQ(WindowAsk::read(nullptr, 1, nullptr, &a), 0);
    const double values[] = {5, 7, 9};
    ASSERT_EQ(WindowAsk::read("min", 3, values, &a), 1);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.first, 5);
    EXPECT_EQ(a.second, 7);
}

// What the asks held tell the followers of the window: the last window asked other than the
// whole extent (a region strip follows it), and whether the whole extent was asked on the
// way, also by an ask a later one made moot.
TEST(WindowAsks, TellTheLastWindowAskedAndAWholeOne)
{
    struct Told
    {
        const char* name;
        std::vector<std::vector<std::string>> asks;
        bool asked;
        WindowBounds lastAsked;
        bool whole;
    };
    const Told rows[] = {
        {"none", {}, false, {}, false},
        {"a window", {{"bounds", "40", "80"}}, true, {40, 80}, false},
        {"a window, then the whole", {{"bounds", "40", "80"}, {"reset"}}, true, {40, 80}, true},
        {"the whole, then a window that owes it nothing", {{"reset"}, {"center", "100", "40"}}, true,
         {80, 120}, true},
        {"the whole alone", {{"reset"}}, false, {}, true},
    };
    for (const Told& t : rows)
    {
        SCOPED_TRACE(t.name);
        WindowAsks held;
        for (const auto& words : t.asks)
            held.add(ask(words));
        EXPECT_EQ(held.empty(), t.asks.empty());
        const WindowAsks::Shown s = held.resolve(axis, axis);
        EXPECT_EQ(s.asked, t.asked);
        if (t.asked)
        {
            EXPECT_EQ(s.lastAsked, t.lastAsked);
        }
        EXPECT_EQ(s.whole, t.whole);
        held.clear();
        EXPECT_TRUE(held.empty());
        EXPECT_FALSE(held.resolve(axis, axis).whole);
    }
}
