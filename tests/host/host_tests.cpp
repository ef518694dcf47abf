#include "host/host_api.h"
#include "host/png_writer.h"
#include "host/program/script.h"
#include "host/runtime.h"
#include "host/src/internal.h"
#include "host/testing.h"
#include "tests/host/test_box.h"
#include "testing/threads/bounded_wait.h"
#include "testing/process/child_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <cmath>
#include <cstddef>
#include <new>
#include <random>
#include <mutex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <png.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using host::testing::TestHost;
using ::testing::ElementsAre;

namespace
{

class HostTest : public ::testing::Test
{
protected:
    void SetUp() override { test_box_setup(); }
    TestBox* make(const std::vector<std::string>& attributes = {})
    {
        return reinterpret_cast<TestBox*>(h.create("hosttest", 40, 30, attributes, "t"));
    }
    TestHost h;
};

std::vector<atom> parse(const char* text, long* result = nullptr)
{
    long argc = 0;
    atom* argv = nullptr;
    const long r = atom_setparse(&argc, &argv, text);
    if (result)
    {
        *result = r;
    }
    std::vector<atom> out(argv, argv + argc);
    sysmem_freeptr(argv);
    return out;
}

// Symbols

TEST(Symbols, InternedOnceAcrossThreads)
{
    std::vector<std::thread> threads;
    std::vector<std::vector<symbol*>> seen(4);
    for (std::size_t t = 0; t < seen.size(); ++t)
    {
        threads.emplace_back(
            [&seen, t]
            {
                for (int i = 0; i < 200; ++i)
                {
                    seen[t].push_back(gensym(("word" + std::to_string(i)).c_str()));
                }
            });
    }
    for (auto& t : threads)
    {
        t.join();
    }
    for (std::size_t t = 1; t < seen.size(); ++t)
    {
        EXPECT_EQ(seen[t], seen[0]);
    }
    EXPECT_STREQ(gensym("word7")->name, "word7");
    EXPECT_NE(gensym("a"), gensym("b"));
}

struct ParseCase
{
    const char* text;
    const char* expected; // atoms as the host prints them
};

// Readable test names in CTest instead of byte dumps.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class AtomParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(AtomParse, Tokens)
{
    long result = -1;
    const auto atoms = parse(GetParam().text, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(host::atoms_text(atoms), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AtomParse,
    ::testing::Values(ParseCase{"interface wave, autobounds 1", "interface wave, autobounds 1"},
                      ParseCase{"1 2.5 -3 1e3 .5", "1 2.5 -3 1000. 0.5"},
                      ParseCase{"\"a b\" c", "\"a b\" c"}, ParseCase{"1.x - -.", "1.x - -."},
                      ParseCase{"a;b", "a; b"}, ParseCase{"", ""},
                      ParseCase{"99999999999999999999", "99999999999999999999"},
                      // A number no double holds stays the word it is written as;
                      // one a double holds with fewer digits (1e-310) is a number.
                      ParseCase{"1e309 -1e309 1e-400 -1.5e-400 0e-400 1e-310",
                                "1e309 -1e309 1e-400 -1.5e-400 0. 1e-310"},
                      // Control white space is escaped inside quotes; elsewhere a
                      // backslash keeps the next character as it is.
                      ParseCase{"\"a\\nb\" \"c\\rd\" \"x\\vy\\fz\" a\\nb",
                                "\"a\\nb\" \"c\\rd\" \"x\\vy\\fz\" anb"},
                      // Inside quotes \x and two hex digits is that byte (as outlet lines
                      // write a name's); short of two digits, or outside quotes, the
                      // backslash keeps the x.
                      ParseCase{"\"\\x41\\x62\\xc3\\xA9\" \"\\x4\" \"\\xG1\" \\x41 \"\\\\x41\"",
                                "Ab\xC3\xA9 x4 xG1 x41 \"\\\\x41\""}));

TEST(AtomParseTypes, CommaIsAnAtomOfItsOwn)
{
    const auto atoms = parse("interface wave, autobounds 1");
    ASSERT_EQ(atoms.size(), 5u);
    EXPECT_EQ(atoms[0].value.s, gensym("interface"));
    EXPECT_EQ(atoms[1].value.s, gensym("wave"));
    EXPECT_EQ(atoms[2].type, ARG_COMMA);
    EXPECT_EQ(atoms[3].value.s, gensym("autobounds"));
    EXPECT_EQ(atoms[4].type, ARG_LONG);
    EXPECT_EQ(atoms[4].value.l, 1);
    // A number too large for an integer stays a word rather than wrapping.
    EXPECT_EQ(parse("99999999999999999999")[0].type, ARG_SYM);
}

// The integers are signed 64-bit: a whole number past them, 2^63 to 2^64 - 1 too, is the
// word it is written as.
TEST(AtomParseTypes, IntegersEndAtTheSigned64BitRange)
{
    for (const char* integer : {"9223372036854775807", "-9223372036854775808"})
    {
        const auto atoms = parse(integer);
        ASSERT_EQ(atoms.size(), 1u);
        EXPECT_EQ(atoms[0].type, ARG_LONG) << integer;
    }
    for (const char* word : {"9223372036854775808", "18446744073709551615", "18446744073709551616",
                             "-9223372036854775809"})
    {
        const auto atoms = parse(word);
        ASSERT_EQ(atoms.size(), 1u);
        EXPECT_EQ(atoms[0].type, ARG_SYM) << word;
        EXPECT_STREQ(atoms[0].value.s->name, word);
    }
}

TEST(AtomText, WordsWithWhiteSpaceStayOnOneLineAndReadBack)
{
    for (const char* word : {"a\rb", "c\vd", "x\fy", "l\nm", "\n", "t\tb", "q\"\\n", "3"})
    {
        atom a{};
        atom_setsym(&a, gensym(word));
        const std::string text = host::atom_text(a);
        EXPECT_EQ(text.find_first_of("\n\r\v\f"), std::string::npos) << text;
        const auto read = parse(text.c_str());
        ASSERT_EQ(read.size(), 1u) << text;
        EXPECT_EQ(read[0].type, ARG_SYM) << text;
        EXPECT_EQ(read[0].value.s, gensym(word)) << text;
    }
}

// What a terminal would act on or show otherwise than written is written \xNN, each
// byte; the rest of UTF-8 as it is.
TEST(ConsoleText, WritesWhatATerminalWouldActOnAsItsBytes)
{
    struct Case
    {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"\x1B[2J", "\\x1B[2J"},
        {"tab\there\x7F", "tab\\x09here\\x7F"},
        // C1: U+0080, U+0085 (next line), U+009B (a terminal's CSI), U+009F; U+00A0 is none.
        {"\xC2\x80|\xC2\x85|\xC2\x9B" "2J|\xC2\x9F|\xC2\xA0",
         "\\xC2\\x80|\\xC2\\x85|\\xC2\\x9B" "2J|\\xC2\\x9F|\xC2\xA0"},
        // Line and paragraph separators.
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a\\xE2\\x80\\xA8" "b\\xE2\\x80\\xA9" "c"},
        // The bidirectional marks, embeddings, overrides and isolates.
        {"\xD8\x9C|\xE2\x80\x8E|\xE2\x80\x8F|\xE2\x80\xAA|\xE2\x80\xAE|\xE2\x81\xA6|"
         "\xE2\x81\xA9",
         "\\xD8\\x9C|\\xE2\\x80\\x8E|\\xE2\\x80\\x8F|\\xE2\\x80\\xAA|\\xE2\\x80\\xAE|"
         "\\xE2\\x81\\xA6|\\xE2\\x81\\xA9"},
        // Their neighbours and other UTF-8 stay as they are.
        {"\xE2\x80\xA7|\xE2\x80\xAF|\xC3\xA9t\xC3\xA9|\xE2\x82\xAC|\xF0\x9D\x84\x9E",
         "\xE2\x80\xA7|\xE2\x80\xAF|\xC3\xA9t\xC3\xA9|\xE2\x82\xAC|\xF0\x9D\x84\x9E"},
        // Bytes that are no UTF-8: a lone one, a surrogate, an overlong form, one cut short.
        {"\xE9t\xE9|\xED\xA0\x80|\xC0\xAF|\xE2\x80",
         "\\xE9t\\xE9|\\xED\\xA0\\x80|\\xC0\\xAF|\\xE2\\x80"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(host::console_text(c.text), c.shown);
    }
    // Characters that show nothing (joiners, fillers, variation selectors, tags, the
    // interlinear annotation marks), at the ends of their ranges, are written \xNN
    // too, so that "z" and "z" with a zero-width space print otherwise; their
    // neighbours show, and stay.
    const auto utf8 = [](char32_t c)
    {
        std::string bytes;
        if (c < 0x80)
            bytes += static_cast<char>(c);
        else if (c < 0x800)
            bytes += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            bytes += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                      static_cast<char>(0x80 | (c & 0x3F))};
        else
            bytes += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                      static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        return bytes;
    };
    const auto escaped = [](const std::string& bytes)
    {
        std::string text;
        for (const char b : bytes)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(b));
            text += hex;
        }
        return text;
    };
    const char32_t showNothing[] = {
        0x00AD,  0x034F,  0x115F,  0x1160,  0x17B4,  0x17B5,  0x180B,  0x180E,  0x180F,
        0x200B,  0x200C,  0x200D,  0x2060,  0x2064,  0x2065,  0x206A,  0x206F,  0x3164,
        0xFE00,  0xFE0F,  0xFEFF,  0xFFA0,  0xFFF0,  0xFFF9,  0xFFFB,  0x1BCA0, 0x1BCA3,
        0x1D173, 0x1D17A, 0xE0000, 0xE0001, 0xE007F, 0xE0100, 0xE01EF, 0xE0FFF};
    const char32_t show[] = {
        0x00AC,  0x00AE,  0x034E,  0x0350,  0x115E,  0x1161,  0x17B3,  0x17B6,  0x180A,
        0x1810,  0x200A,  0x205F,  0x2070,  0x3163,  0x3165,  0xFDFF,  0xFE10,  0xFEFE,
        0xFF9F,  0xFFA1,  0xFFEF,  0xFFFC,  0x1BC9F, 0x1BCA4, 0x1D172, 0x1D17B, 0xDFFFF,
        0xE1000};
    for (const char32_t c : showNothing)
    {
        SCOPED_TRACE(static_cast<unsigned long>(c));
        EXPECT_EQ(host::console_text("z" + utf8(c) + "z"), "z" + escaped(utf8(c)) + "z");
    }
    for (const char32_t c : show)
    {
        SCOPED_TRACE(static_cast<unsigned long>(c));
        EXPECT_EQ(host::console_text("z" + utf8(c) + "z"), "z" + utf8(c) + "z");
    }
    // Cut between two characters, an escaped one whole.
    EXPECT_EQ(host::console_text("abc\xE2\x80\xAE" "def", 4), "abc\\xE2\\x80\\xAE...");
    EXPECT_EQ(host::console_text("abc\xE2\x80\xAE" "def", 3), "abc...");
}

// A box's name in its outlet lines is written as the console shows it (what the
// console escapes written \xNN, inside quotes), and the line reads back as sent.
TEST(AtomText, OutletLineNamesTheBoxAsTheConsoleShowsIt)
{
    struct Case
    {
        std::string name;
        std::string line;
    };
    const Case cases[] = {
        {"esc\x1B[2J", "\"esc\\x1B[2J\" 0 list 1"},
        {"\xE9t\xE9", "\"\\xE9t\\xE9\" 0 list 1"},
        {"csi\xC2\x9B" "1m", "\"csi\\xC2\\x9B" "1m\" 0 list 1"},
        {"rlo\xE2\x80\xAE" "x", "\"rlo\\xE2\\x80\\xAE" "x\" 0 list 1"},
        // Characters that show nothing: a zero-width space, a tag.
        {"z\xE2\x80\x8B", "\"z\\xE2\\x80\\x8B\" 0 list 1"},
        {"z\xF3\xA0\x81\xBF", "\"z\\xF3\\xA0\\x81\\xBF\" 0 list 1"},
        {"tab\tand \"quote\\\nend", "\"tab\\x09and \\\"quote\\\\\\nend\" 0 list 1"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9 0 list 1"},
        {"my box", "\"my box\" 0 list 1"},
        {"12", "\"12\" 0 list 1"},
        {"\\x41", "\"\\\\x41\" 0 list 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        host::OutletMessage m;
        m.box = c.name;
        m.selector = "list";
        atom one{};
        atom_setlong(&one, 1);
        m.atoms = {one};
        EXPECT_EQ(m.format(), c.line);
        const auto read = parse(c.line.c_str());
        ASSERT_EQ(read.size(), 4u);
        ASSERT_EQ(read[0].type, ARG_SYM);
        EXPECT_EQ(read[0].value.s, gensym(c.name.c_str()));
    }
}

TEST(AtomText, OutletLineReadsBackAsSent)
{
    host::OutletMessage m;
    m.box = "my b";
    m.outlet = 1;
    m.selector = "two\nwords";
    atom a[2];
    atom_setsym(a, gensym("x\ny"));
    atom_setfloat(a + 1, 0.25);
    m.atoms.assign(a, a + 2);
    const std::string line = m.format();
    EXPECT_EQ(line, "\"my b\" 1 \"two\\nwords\" \"x\\ny\" 0.25");
    const auto read = parse(line.c_str());
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[0].value.s, gensym("my b"));
    EXPECT_EQ(read[2].value.s, gensym("two\nwords"));
    EXPECT_EQ(read[3].value.s, gensym("x\ny"));
}

TEST(AtomGetLong, SaturatesAndNanGivesZero)
{
    constexpr atom_long most = std::numeric_limits<atom_long>::max();
    constexpr atom_long least = std::numeric_limits<atom_long>::min();
    const struct
    {
        double value;
        atom_long expected;
    } cases[] = {{std::nan(""), 0},
                 {std::numeric_limits<double>::infinity(), most},
                 {-std::numeric_limits<double>::infinity(), least},
                 {1e300, most},
                 {-1e300, least},
                 {9.3e18, most},
                 {-9.3e18, least},
                 {9.2e18, 9200000000000000000},
                 {2.9, 2},
                 {-2.9, -2}};
    for (const auto& c : cases)
    {
        atom a{};
        atom_setfloat(&a, c.value);
        EXPECT_EQ(atom_getlong(&a), c.expected) << c.value;
    }
}

TEST(AtomParseTypes, UnterminatedQuoteIsRefused)
{
    long argc = 7;
    atom* argv = nullptr;
    EXPECT_NE(atom_setparse(&argc, &argv, "a \"b c"), 0);
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(argv, nullptr);
}

TEST(Strings, StrncpyZeroAlwaysTerminates)
{
    struct Case
    {
        const char* src;
        long size;
        const char* expected;
    };
    for (const Case& c : {Case{"hello", 10, "hello"}, Case{"hello", 5, "hell"},
                          Case{"hello", 1, ""}, Case{"", 4, ""}})
    {
        char buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        strncpy_zero(buffer, c.src, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.src << " " << c.size;
    }
    char untouched[2] = {'x', 'y'};
    strncpy_zero(untouched, "abc", 0);
    EXPECT_EQ(untouched[0], 'x');
}

// Attributes

TEST_F(HostTest, SavedAttributesReachTheirSetters)
{
    TestBox* x = make({"mode fancy", "count 7", "gain 0.25", "rate 44100.5", "colour 1 0 0 0.5"});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->mode, gensym("fancy"));
    EXPECT_EQ(x->mode_sets, 1);
    EXPECT_EQ(x->count, 7);
    EXPECT_FLOAT_EQ(x->gain, 0.25f);
    EXPECT_DOUBLE_EQ(x->rate, 44100.5);
    EXPECT_THAT(std::vector<double>(x->colour, x->colour + 4), ElementsAre(1, 0, 0, 0.5));
    EXPECT_EQ(x->header.patching_rect.width, 40);
    EXPECT_EQ(x->header.patching_rect.height, 30);
}

// A dictionary holds one value a key: an attribute given again (patching_rect
// after the box's size, or any after its first value) still reaches the setter,
// once the box is made, in the order given.
TEST_F(HostTest, SavedAttributesGivenAgainAreSetInTurn)
{
    TestBox* x = make({"mode fancy", "count 7", "mode plain", "patching_rect 0 0 50 60"});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->mode_sets, 2);
    EXPECT_EQ(x->mode, gensym("plain"));
    EXPECT_EQ(x->count, 7);
    EXPECT_EQ(x->header.patching_rect.width, 50);
    EXPECT_EQ(x->header.patching_rect.height, 60);
}

TEST_F(HostTest, MessagesAndCodeSetAttributesThroughTheSetter)
{
    TestBox* x = make();
    object_attach_byptr_register(x, x, gensym("box"));
    ASSERT_TRUE(h.send(&x->header.ob, "mode fancy"));
    EXPECT_EQ(x->mode, gensym("fancy"));
    EXPECT_EQ(x->last_attribute, gensym("mode"));
    EXPECT_EQ(object_attr_setsym(x, gensym("mode"), gensym("plain")), 0);
    EXPECT_EQ(x->mode, gensym("plain"));
    // The custom setter alone stores: a value it refuses leaves the field alone.
    EXPECT_EQ(object_attr_setlong(x, gensym("mode"), 3), 0);
    EXPECT_EQ(x->mode, gensym("plain"));
    EXPECT_EQ(x->mode_sets, 3);
    EXPECT_EQ(object_attr_setlong(x, gensym("count"), 12), 0);
    EXPECT_EQ(x->count, 12);
    EXPECT_EQ(x->last_notification, gensym("attr_modified"));
    EXPECT_NE(object_attr_setlong(x, gensym("nosuch"), 1), 0);
}

TEST_F(HostTest, GetValueOfAllocatesACopy)
{
    TestBox* x = make({"colour 0.1 0.2 0.3 0.4", "mode fancy"});
    long argc = 0;
    atom* argv = nullptr;
    ASSERT_EQ(object_attr_getvalueof(x, gensym("colour"), &argc, &argv), 0);
    ASSERT_EQ(argc, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(argv + 3), 0.4);
    argv[0].value.f = 9; // the caller's copy
    EXPECT_DOUBLE_EQ(x->colour[0], 0.1);
    sysmem_freeptr(argv);
    ASSERT_EQ(object_attr_getvalueof(x, gensym("patching_rect"), &argc, &argv), 0);
    EXPECT_EQ(host::atoms_text(std::vector<atom>(argv, argv + argc)), "0. 0. 40. 30.");
    sysmem_freeptr(argv);
}

TEST_F(HostTest, SubAttributesAreKept)
{
    EXPECT_EQ(host::atoms_text(host::class_subattribute(test_box_class, "mode", "label")),
              "\"Output Mode\"");
    EXPECT_EQ(host::atoms_text(host::class_subattribute(test_box_class, "mode", "enumvals")),
              "plain fancy");
    EXPECT_EQ(host::atoms_text(host::class_subattribute(test_box_class, "mode", "order")),
              "\"206\"");
    EXPECT_THAT(host::class_attribute_names(test_box_class),
                ElementsAre("patching_rect", "presentation_rect", "count", "gain", "rate", "mode",
                            "colour"));
}

TEST_F(HostTest, AttributesAnswerTheirType)
{
    struct Case
    {
        const char* attribute;
        const char* type;
    };
    for (const Case& c :
         {Case{"count", "long"}, Case{"gain", "float32"}, Case{"rate", "float64"},
          Case{"mode", "symbol"}, Case{"colour", "float64"}, Case{"patching_rect", "float64"}})
    {
        void* attr = class_attr_get(test_box_class, gensym(c.attribute));
        ASSERT_NE(attr, nullptr) << c.attribute;
        EXPECT_EQ(object_method_imp(attr, gensym("gettype"), nullptr, nullptr), gensym(c.type))
            << c.attribute;
    }
}

// A class whose "size" attribute and "list" method are added again after registration.
struct ReplacedBox
{
    jbox header;
    atom_long size;
    void* out;
};

hostclass* replaced_class = nullptr;

void replaced_class_setup()
{
    hostclass* c =
        class_new("hostreplaced",
                  reinterpret_cast<method>(+[](symbol*, long argc, atom* argv) -> void*
                                           {
                                               auto* x = static_cast<ReplacedBox*>(
                                                   object_alloc(replaced_class));
                                               jbox_new(&x->header, 0, argc, argv);
                                               x->header.firstin = x;
                                               x->out = outlet_new(x, "list");
                                               return x;
                                           }),
                  reinterpret_cast<method>(+[](ReplacedBox* x) { jbox_free(&x->header); }),
                  static_cast<long>(sizeof(ReplacedBox)), ARG_GIMME, 0);
    jbox_initclass(c, 0);
    class_addmethod(c,
                    reinterpret_cast<method>(+[](ReplacedBox* x, symbol*, long, atom*)
                                             {
                                                 atom a;
                                                 atom_setsym(&a, gensym("first"));
                                                 outlet_list(x->out, nullptr, 1, &a);
                                             }),
                    "list", ARG_GIMME, 0);
    class_addattr(c, attr_offset_new("size", gensym("long"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(ReplacedBox, size))));
    class_addattr(c, attr_offset_new("other", gensym("long"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(ReplacedBox, size))));
    class_register(gensym("box"), c);
    // Added again after registration: these take the place of the first ones.
    class_addmethod(c,
                    reinterpret_cast<method>(+[](ReplacedBox* x, symbol*, long, atom*)
                                             {
                                                 atom a;
                                                 atom_setsym(&a, gensym("second"));
                                                 outlet_list(x->out, nullptr, 1, &a);
                                             }),
                    "list", ARG_GIMME, 0);
    class_addattr(c, attr_offset_new("size", gensym("float64"), 0, nullptr,
                                     reinterpret_cast<method>(+[](void*, void*, long, atom*) -> long
                                                              { return 0; }),
                                     static_cast<long>(offsetof(ReplacedBox, size))));
    class_attr_addattr_parse(c, "size", "invisible", gensym("long"), 0, "1");
    replaced_class = c;
}

TEST_F(HostTest, AttributeAndMethodAddedAgainReplaceTheFirst)
{
    host::run_setup_once(replaced_class_setup);
    object* box = h.create("hostreplaced", 40, 30, {"size 5"}, "r");
    ASSERT_NE(box, nullptr);
    auto* x = reinterpret_cast<ReplacedBox*>(box);
    EXPECT_EQ(x->size, 0); // the saved value reached the setter that ignores it
    ASSERT_TRUE(h.send(box, "size 7"));
    EXPECT_EQ(object_attr_setlong(box, gensym("size"), 9), 0);
    EXPECT_EQ(x->size, 0);
    EXPECT_EQ(object_method_imp(class_attr_get(replaced_class, gensym("size")), gensym("gettype"),
                                nullptr, nullptr),
              gensym("float64"));
    EXPECT_EQ(host::atoms_text(host::class_subattribute(replaced_class, "size", "invisible")), "1");
    EXPECT_THAT(host::class_attribute_names(replaced_class),
                ElementsAre("patching_rect", "presentation_rect", "size", "other"));
    ASSERT_TRUE(h.send(box, "list 1"));
    EXPECT_THAT(h.outlet_lines(), ElementsAre("r 0 list second"));
}

TEST_F(HostTest, BadSavedAttributeMakesNoBox)
{
    EXPECT_EQ(make({"\"unterminated"}), nullptr);
    EXPECT_EQ(h.create("nosuchclass", 10, 10), nullptr);
    const auto lines = h.console_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "error: no class named \"nosuchclass\"");
}

// Messages, outlets and inlets

TEST_F(HostTest, OutletsRightToLeftAndInletNumbers)
{
    TestBox* x = make();
    auto* box = &x->header.ob;
    EXPECT_EQ(host::outlet_count(box), 3);
    EXPECT_EQ(host::inlet_count(box), 2);
    ASSERT_TRUE(h.send(box, "list 1 2.5 word"));
    ASSERT_TRUE(h.send(box, "list 3", 1));
    ASSERT_TRUE(h.send(box, "4")); // a number alone reaches list when there is no int method
    EXPECT_THAT(h.outlet_lines(), ElementsAre("t 2 list 0", "t 0 list 1 2.5 word", "t 2 list 1",
                                              "t 0 list 3", "t 2 list 0", "t 0 list 4"));
}

TEST_F(HostTest, OutletListDeliversInTheCallersThread)
{
    TestBox* x = make();
    std::thread::id receiver;
    host::connect_outlet(&x->header.ob, 0,
                         [&receiver](symbol*, long, atom*)
                         { receiver = std::this_thread::get_id(); });
    std::thread::id sender;
    std::thread t(
        [&]
        {
            sender = std::this_thread::get_id();
            h.send(&x->header.ob, "list 1");
        });
    t.join();
    EXPECT_EQ(receiver, sender);
}

// What the outlets sent is kept in the order sent, whichever thread sent it, also past
// what a sending thread's own record holds before the main thread takes it; a listener
// hears every message in the same order.
TEST_F(HostTest, OutletRecordKeepsEveryMessageInOrder)
{
    TestBox* x = make();
    object* box = &x->header.ob;
    std::vector<std::string> heard;
    host::set_outlet_listener([&heard](const host::OutletMessage& m) { heard.push_back(m.format()); });
    auto sendList = [&](long n, int length)
    {
        std::vector<atom> list(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i)
            atom_setlong(&list[static_cast<std::size_t>(i)], n * 1000 + i);
        host::send(box, 0, gensym("list"), length, list.data());
    };
    auto sendThree = [&]
    {
        sendList(1, 2);
        std::thread([&] { sendList(2, 3); }).join();
        sendList(3, 1);
    };
    const std::vector<std::string> three = {"t 2 list 0", "t 0 list 1000 1001", "t 2 list 0",
                                            "t 0 list 2000 2001 2002", "t 2 list 0",
                                            "t 0 list 3000"};
    sendThree();
    EXPECT_EQ(heard, three);
    // What the listener heard is not kept too: a program that prints every message
    // holds none of them.
    EXPECT_TRUE(h.outlet_lines().empty());
    host::set_outlet_listener(nullptr);
    sendThree();
    EXPECT_EQ(h.outlet_lines(), three);
    EXPECT_EQ(heard.size(), 6u);

    // Far more than a thread's record holds untaken (64-atom lists, tens of megabytes).
    constexpr long Lists = 20000;
    std::thread([&]
                {
                    for (long n = 0; n < Lists; ++n)
                        sendList(n, 64);
                })
        .join();
    sendList(Lists, 64);
    const std::vector<host::OutletMessage> taken = h.outlets();
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(2 * (Lists + 1)));
    for (long n = 0; n <= Lists; ++n)
    {
        const host::OutletMessage& m = taken[static_cast<std::size_t>(2 * n + 1)];
        ASSERT_EQ(m.outlet, 0) << n;
        ASSERT_EQ(m.atoms.size(), 64u) << n;
        ASSERT_EQ(atom_getlong(&m.atoms.front()), n * 1000) << n;
        ASSERT_EQ(atom_getlong(&m.atoms.back()), n * 1000 + 63) << n;
    }
    EXPECT_TRUE(h.outlets().empty());
}

// A thread's ring of outlet messages wraps to its start where a message does not fit
// at its end; the message then goes there only where no message not yet taken lies
// (else it is kept aside), whatever is left at the end and taken at the start.
TEST_F(HostTest, OutletRecordWrapsOverTakenMessagesOnly)
{
    TestBox* x = make();
    object* box = &x->header.ob;
    h.outlets();
    constexpr long Head = 32;
    constexpr long Atom = 16;
    constexpr long Ring = static_cast<long>(host::detail::kOutletRingBytes);
    struct Wrap
    {
        const char* what;
        long taken; // bytes taken at the ring's start
        long left;  // bytes left at its end
        long wrap;  // the bytes of the message that does not fit there
    };
    const Wrap wraps[] = {
        {"the start taken short of the message: kept aside", 96, 96, 160},
        {"the start taken to just short of the message", 144, 32, 160},
        {"the start taken to the message's end", 160, 16, 160},
        {"less than a head left at the end", 1056, 16, 1056},
        {"a head's room left at the end", 1056, 32, 1056},
        {"nothing left at the end", 96, 0, 160},
    };
    for (const Wrap& c : wraps)
    {
        SCOPED_TRACE(c.what);
        // The box sends each list it receives out of outlet 0, after a message of one
        // atom out of outlet 2.
        const long before = Head + Atom;
        std::vector<long> sizes; // the atoms of each list, in order
        std::vector<host::OutletMessage> taken;
        // A thread of its own: a new ring, from its start.
        std::thread(
            [&]
            {
                long sent = 0;
                // A list whose two messages take these bytes.
                auto sendList = [&](long bytes)
                {
                    const long atoms = (bytes - before - Head) / Atom;
                    std::vector<atom> list(static_cast<std::size_t>(atoms));
                    for (long i = 0; i < atoms; ++i)
                        atom_setlong(&list[static_cast<std::size_t>(i)], sent * 100000 + i);
                    host::send(box, 0, gensym("list"), atoms, list.data());
                    sizes.push_back(atoms);
                    ++sent;
                };
                sendList(c.taken);
                taken = host::take_outlets();
                // Filled up to where the message that wraps comes `left` bytes short of
                // the end, in lists of up to 64 atoms.
                long fill = Ring - c.taken - c.left - before;
                constexpr long Smallest = before + Head;
                constexpr long Largest = Smallest + 64 * Atom;
                while (fill > 0)
                {
                    long bytes = std::min(fill, Largest);
                    // The last two lists share what is left, each at least a list of none.
                    if (fill - bytes > 0 && fill - bytes < Smallest)
                        bytes -= Smallest;
                    sendList(bytes);
                    fill -= bytes;
                }
                sendList(before + c.wrap);
                sendList(before + Head + 3 * Atom);
                const std::vector<host::OutletMessage> rest = host::take_outlets();
                taken.insert(taken.end(), rest.begin(), rest.end());
            })
            .join();
        ASSERT_EQ(taken.size(), 2 * sizes.size());
        for (std::size_t n = 0; n < sizes.size(); ++n)
        {
            const host::OutletMessage& m = taken[2 * n + 1];
            ASSERT_EQ(taken[2 * n].outlet, 2) << n;
            ASSERT_EQ(m.outlet, 0) << n;
            ASSERT_EQ(m.atoms.size(), static_cast<std::size_t>(sizes[n])) << n;
            for (std::size_t i = 0; i < m.atoms.size(); ++i)
                ASSERT_EQ(atom_getlong(&m.atoms[i]), static_cast<long>(n) * 100000 + static_cast<long>(i))
                    << n << " " << i;
        }
    }
}

// A ring is let go of once its thread ended and it was taken: threads that come and go
// leave no memory behind.
TEST_F(HostTest, OutletRingGoesWithItsThread)
{
    TestBox* x = make();
    object* box = &x->header.ob;
    h.outlets();
    const std::size_t rings = host::detail::outlet_rings();
    for (int n = 0; n < 64; ++n)
        std::thread([box] { host::send_text(box, 0, "list 1", nullptr); }).join();
    EXPECT_EQ(h.outlets().size(), 128u);
    EXPECT_EQ(host::detail::outlet_rings(), rings);
}

TEST_F(HostTest, UnknownMessageIsAnError)
{
    TestBox* x = make();
    ASSERT_TRUE(h.send(&x->header.ob, "frobnicate 1"));
    EXPECT_THAT(h.console_lines(),
                ElementsAre("hosttest: error: doesn't understand \"frobnicate\""));
    std::string error;
    EXPECT_FALSE(host::send_text(&x->header.ob, 0, "\"open", &error));
    EXPECT_FALSE(host::send_text(&x->header.ob, 0, ", a", &error));
}

// A console line shown (echoed, as the program does, or shown by a listener) is not kept
// as well: a program that prints every line holds none of them. A line not shown is kept
// until taken, as tests take it.
TEST_F(HostTest, ConsoleKeepsOnlyTheLinesNotShown)
{
    enum Listener
    {
        None,
        Declines,
        Shows
    };
    struct Case
    {
        bool echo;
        Listener listener;
        bool echoed;
        bool kept;
    };
    std::ostringstream printed;
    struct Restore
    {
        std::streambuf* was;
        ~Restore()
        {
            std::cerr.rdbuf(was);
            host::set_console_echo(false);
            host::set_console_listener(nullptr);
        }
    } restore{std::cerr.rdbuf(printed.rdbuf())};
    for (const Case& c : {Case{false, None, false, true}, Case{false, Declines, false, true},
                          Case{false, Shows, false, false}, Case{true, None, true, false},
                          Case{true, Declines, true, false}, Case{true, Shows, false, false}})
    {
        SCOPED_TRACE(std::to_string(c.echo) + " " + std::to_string(c.listener));
        printed.str("");
        host::set_console_echo(c.echo);
        int heard = 0;
        if (c.listener != None)
            host::set_console_listener(
                [&heard, &c](const host::ConsoleLine&)
                {
                    ++heard;
                    return c.listener == Shows;
                });
        // Many lines: a program running for an hour posts millions.
        for (int n = 0; n < 1000; ++n)
            object_error(nullptr, "line %d", n);
        host::set_console_listener(nullptr);
        host::set_console_echo(false);
        EXPECT_EQ(heard, c.listener != None ? 1000 : 0);
        const std::string echoed = printed.str();
        EXPECT_EQ(std::count(echoed.begin(), echoed.end(), '\n'), c.echoed ? 1000 : 0);
        EXPECT_EQ(h.console_lines().size(), c.kept ? 1000u : 0u);
    }
}

// The host's own texts show the bytes given to them as the box's texts do: UTF-8 on one
// line, a control byte (ESC among them) or a byte that is no UTF-8 written \xNN.
TEST_F(HostTest, HostTextsShowGivenBytesEscaped)
{
    TestBox* x = make();
    struct Case
    {
        std::function<void()> post;
        std::string said;
    };
    const Case cases[] = {
        {[&] { h.send(&x->header.ob, "bogus\x1B[2J\xE9"); },
         "hosttest: error: doesn't understand \"bogus\\x1B[2J\\xE9\""},
        {[&] { h.create(std::string("no\x1B") + "class", 10, 10); },
         "error: no class named \"no\\x1Bclass\""},
        {[&] { h.create("hosttest", 10, 10, {"\"open\x07"}); },
         "error: bad saved attribute \"\"open\\x07\""},
        {[&] { h.create("hosttest", 10, 10, {}, "b", "\"open\x7F"); },
         "error: bad arguments \"\"open\\x7F\""},
        {[&] { host::free_box(h.create("hosttest", 10, 10, {"no\x01such 5"}, "b")); },
         "hosttest: error: no attribute named \"no\\x01such\""},
        {[&]
         {
             void* pcontrol = newinstance(gensym("pcontrol"), 0, nullptr);
             atom name;
             atom_setsym(&name, gensym("\xFF\x1B"));
             typedmess(pcontrol, gensym("help"), 1, &name);
             object_free(pcontrol);
         },
         "pcontrol: help \\xFF\\x1B"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.said);
        c.post();
        EXPECT_THAT(h.console_lines(), ElementsAre(c.said));
    }
}

TEST_F(HostTest, BoxesConnectedByPatchCord)
{
    TestBox* a = make();
    auto* b = h.create("hosttest", 40, 30, {}, "u");
    host::connect(&a->header.ob, 0, b, 1);
    ASSERT_TRUE(h.send(&a->header.ob, "list 5"));
    EXPECT_THAT(h.outlet_lines(),
                ElementsAre("t 2 list 0", "t 0 list 5", "u 2 list 1", "u 0 list 5"));
}

TEST_F(HostTest, LoopOfPatchCordsIsCutAndReported)
{
    TestBox* x = make();
    auto* box = &x->header.ob;
    // Two cords back into the box: without a cut the messages would double at every turn.
    host::connect(box, 2, box, 0);
    host::connect(box, 2, box, 0);
    ASSERT_TRUE(h.send(box, "list 1"));
    const std::string overflow =
        "hosttest: error: stack overflow: a loop of patch cords; messages dropped";
    EXPECT_THAT(h.console_lines(), ElementsAre(overflow));
    const auto lines = h.outlet_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_LT(lines.size(), 2000u);
    // The next message runs the loop again from the start.
    ASSERT_TRUE(h.send(box, "list 2"));
    EXPECT_THAT(h.console_lines(), ElementsAre(overflow));
    EXPECT_EQ(h.outlet_lines().size(), lines.size());
}

TEST_F(HostTest, CordIntoAFreedBoxReachesNoNewBoxAtItsAddress)
{
    TestBox* a = make();
    object* b = h.create("hosttest", 40, 30, {}, "u");
    host::connect(&a->header.ob, 0, b, 0);
    host::free_box(b);
    // Freed and allocated again: the new box may well take the old one's address.
    object* c = h.create("hosttest", 40, 30, {}, "u");
    host::connect(&a->header.ob, 0, c, 0);
    h.outlet_lines();
    ASSERT_TRUE(h.send(&a->header.ob, "list 5"));
    EXPECT_THAT(h.outlet_lines(),
                ElementsAre("t 2 list 0", "t 0 list 5", "u 2 list 0", "u 0 list 5"));
}

// The cords into a box go with it: a source behind which boxes come and go keeps
// only the cords into live boxes, which still deliver.
TEST_F(HostTest, CordsIntoAFreedBoxGoWithIt)
{
    TestBox* a = make();
    object* source = &a->header.ob;
    object* kept = h.create("hosttest", 40, 30, {}, "k");
    ASSERT_TRUE(host::connect(source, 0, kept, 0));
    const std::size_t cords[] = {host::detail::receiver_count(source, 0),
                                 host::detail::receiver_count(source, 2)};
    for (int n = 0; n < 100; ++n)
    {
        object* b = h.create("hosttest", 40, 30, {}, "b");
        ASSERT_TRUE(host::connect(source, 0, b, 0));
        ASSERT_TRUE(host::connect(source, 2, b, 1));
        ASSERT_TRUE(host::connect(source, 0, b, 1));
        host::free_box(b);
    }
    EXPECT_EQ(host::detail::receiver_count(source, 0), cords[0]);
    EXPECT_EQ(host::detail::receiver_count(source, 2), cords[1]);
    h.outlet_lines();
    ASSERT_TRUE(h.send(source, "list 5"));
    EXPECT_THAT(h.outlet_lines(),
                ElementsAre("t 2 list 0", "t 0 list 5", "k 2 list 0", "k 0 list 5"));
}

// The cords out of a freed box go with it too, and so do those of an outlet its box
// freed itself: boxes they led into are freed later without harm (the sanitizers are
// the judge), and the cords left deliver as before.
TEST_F(HostTest, CordsOutOfAFreedBoxGoWithIt)
{
    TestBox* a = make();
    object* source = &a->header.ob;
    object* b = h.create("hosttest", 40, 30, {}, "b");
    object* c = h.create("hosttest", 40, 30, {}, "c");
    object* d = h.create("hosttest", 40, 30, {}, "d");
    const std::size_t base = host::detail::receiver_count(source, 0);
    for (auto [from, to] : {std::pair{source, b}, {b, c}, {c, b}, {b, b}, {b, d}, {c, d}})
        ASSERT_TRUE(host::connect(from, 0, to, 0));
    host::free_box(b);
    EXPECT_EQ(host::detail::receiver_count(source, 0), base);
    EXPECT_EQ(host::detail::receiver_count(c, 0), base + 1);
    // c's leftmost outlet, into d, goes by c's own hand before d does.
    object_free(reinterpret_cast<TestBox*>(c)->outlets[2]);
    reinterpret_cast<TestBox*>(c)->outlets[2] = nullptr;
    host::free_box(d);
    host::free_box(c);
    object* e = h.create("hosttest", 40, 30, {}, "e");
    ASSERT_TRUE(host::connect(source, 0, e, 1));
    h.outlet_lines();
    ASSERT_TRUE(h.send(source, "list 5"));
    EXPECT_THAT(h.outlet_lines(),
                ElementsAre("t 2 list 0", "t 0 list 5", "e 2 list 1", "e 0 list 5"));
}

// A box whose list method runs what the test gives it.
std::function<void()> hook_action;
hostclass* hook_class = nullptr;

void hook_setup()
{
    hook_class = class_new("hook", reinterpret_cast<method>(+[](symbol*, long, atom*) {
                               return object_alloc(hook_class);
                           }),
                           nullptr, static_cast<long>(sizeof(object)), ARG_GIMME, 0);
    class_addmethod(hook_class,
                    reinterpret_cast<method>(+[](object*, symbol*, long, atom*)
                                             {
                                                 if (hook_action)
                                                     hook_action();
                                             }),
                    "list", ARG_GIMME, 0);
    class_register(gensym("box"), hook_class);
}

// A message walks the cords its outlet had when it set out: a cord that a box it reaches
// takes off or makes changes what the next message walks, never the walk under way (a
// cord into a box freed meanwhile delivers nothing).
TEST_F(HostTest, CordsChangedWhileAMessageWalksThemChangeTheNextMessage)
{
    host::run_setup_once(hook_setup);
    struct Boxes
    {
        object* source;
        object* hook;
        object* after;
        object* other;
    };
    struct Case
    {
        const char* name;
        std::function<void(const Boxes&)> action;
        std::vector<std::string> first;
        std::vector<std::string> second;
    };
    const std::vector<std::string> source = {"t 2 list 0", "t 0 list 5"};
    auto with = [&source](std::vector<std::string> more)
    {
        more.insert(more.begin(), source.begin(), source.end());
        return more;
    };
    const Case cases[] = {
        {"frees the box after it", [](const Boxes& b) { host::free_box(b.after); }, source, source},
        {"frees itself", [](const Boxes& b) { host::free_box(b.hook); },
         with({"v 2 list 0", "v 0 list 5"}), with({"v 2 list 0", "v 0 list 5"})},
        {"makes a cord", [](const Boxes& b) { host::connect(b.source, 0, b.other, 0); },
         with({"v 2 list 0", "v 0 list 5"}),
         with({"v 2 list 0", "v 0 list 5", "n 2 list 0", "n 0 list 5"})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Boxes b{&make()->header.ob, h.create("hook", 10, 10, {}, "h"),
                      h.create("hosttest", 40, 30, {}, "v"), h.create("hosttest", 40, 30, {}, "n")};
        ASSERT_TRUE(host::connect(b.source, 0, b.hook, 0));
        ASSERT_TRUE(host::connect(b.source, 0, b.after, 0));
        bool acted = false;
        hook_action = [&]
        {
            if (!acted)
                c.action(b);
            acted = true;
        };
        h.outlet_lines();
        ASSERT_TRUE(h.send(b.source, "list 5"));
        EXPECT_EQ(h.outlet_lines(), c.first);
        ASSERT_TRUE(h.send(b.source, "list 5"));
        EXPECT_EQ(h.outlet_lines(), c.second);
        hook_action = nullptr;
        for (object* box : host::boxes())
            host::free_box(box);
    }
}

// Of two live boxes of one name the first made is found; whichever of them is freed,
// the other is.
TEST_F(HostTest, OfTwoBoxesOfOneNameTheFirstMadeIsFound)
{
    for (const bool laterFreedFirst : {false, true})
    {
        SCOPED_TRACE(laterFreedFirst ? "the later one freed first" : "the first one freed first");
        object* first = h.create("hosttest", 40, 30, {}, "twin");
        object* other = h.create("hosttest", 40, 30, {}, "other");
        object* second = h.create("hosttest", 40, 30, {}, "twin");
        EXPECT_EQ(host::find_box("twin"), first);
        EXPECT_EQ(host::boxes(), (std::vector<object*>{first, other, second}));
        host::free_box(laterFreedFirst ? second : first);
        EXPECT_EQ(host::find_box("twin"), laterFreedFirst ? first : second);
        host::free_box(laterFreedFirst ? first : second);
        EXPECT_EQ(host::find_box("twin"), nullptr);
        EXPECT_EQ(host::find_box("other"), other);
        EXPECT_EQ(host::boxes(), (std::vector<object*>{other}));
        host::free_box(other);
    }
}

// A box whose attribute, given twice, is set again once the host has registered it, and
// finds no memory the second time; what the host's tables say of it while it is freed.
struct LateBox
{
    object ob;
    atom_long sets;
};
hostclass* late_class = nullptr;
struct SeenWhileFreed
{
    bool freed = false;
    bool foundByName = false;
    bool listed = false;
    bool takesACord = false;
    bool otherFound = false;
};
SeenWhileFreed seen_while_freed;
object* late_cord_source = nullptr;

void late_setup()
{
    late_class = class_new(
        "late", reinterpret_cast<method>(+[](symbol*, long, atom*) { return object_alloc(late_class); }),
        reinterpret_cast<method>(+[](LateBox* x)
                                 {
                                     SeenWhileFreed& seen = seen_while_freed;
                                     seen.freed = true;
                                     seen.foundByName = host::find_box("late") != nullptr;
                                     const std::vector<object*> live = host::boxes();
                                     seen.listed = std::find(live.begin(), live.end(), &x->ob) != live.end();
                                     // Only a box with a serial takes a cord.
                                     seen.takesACord = host::connect(late_cord_source, 0, &x->ob, 0);
                                     seen.otherFound = host::find_box("t") == late_cord_source;
                                 }),
        static_cast<long>(sizeof(LateBox)), ARG_GIMME, 0);
    class_addattr(late_class,
                  attr_offset_new("size", gensym("long"), 0, nullptr,
                                  reinterpret_cast<method>(+[](LateBox* x, void*, long, atom*) -> long
                                                           {
                                                               if (++x->sets > 1)
                                                                   throw std::bad_alloc();
                                                               return 0;
                                                           }),
                                  static_cast<long>(offsetof(LateBox, sets))));
    class_register(gensym("box"), late_class);
}

// A making that fails after the box is registered takes it out of the host's name,
// serial and box tables before the box is freed: nothing finds, lists or cords a box
// on its way out, and nothing is left of it after.
TEST_F(HostTest, AMakingThatFailsAfterRegisteringLeavesTheTablesFirst)
{
    host::run_setup_once(late_setup);
    late_cord_source = &make()->header.ob;
    const std::size_t cords = host::detail::receiver_count(late_cord_source, 0);
    h.console_lines();
    seen_while_freed = SeenWhileFreed{};
    EXPECT_EQ(h.create("late", 10, 10, {"size 1", "size 2"}, "late"), nullptr);
    EXPECT_THAT(h.console_lines(), ElementsAre("error: no memory to make a box of class \"late\""));
    const SeenWhileFreed seen = seen_while_freed;
    ASSERT_TRUE(seen.freed);
    EXPECT_TRUE(seen.otherFound) << "the tables were read";
    EXPECT_FALSE(seen.foundByName);
    EXPECT_FALSE(seen.listed);
    EXPECT_FALSE(seen.takesACord);
    EXPECT_EQ(host::find_box("late"), nullptr);
    EXPECT_EQ(host::boxes(), std::vector<object*>{late_cord_source});
    EXPECT_EQ(host::detail::receiver_count(late_cord_source, 0), cords);
}

TEST_F(HostTest, NewinstanceAndHelp)
{
    void* pcontrol = newinstance(gensym("pcontrol"), 0, nullptr);
    ASSERT_NE(pcontrol, nullptr);
    atom name;
    atom_setsym(&name, gensym("morvane"));
    typedmess(pcontrol, gensym("help"), 1, &name);
    EXPECT_THAT(host::help_requests(), ElementsAre("morvane"));
    // Asked again, the same help patch: each name is kept once, in the order first asked.
    atom_setsym(&name, gensym("other"));
    typedmess(pcontrol, gensym("help"), 1, &name);
    for (int i = 0; i < 1000; ++i)
    {
        atom_setsym(&name, gensym(i % 2 == 0 ? "morvane" : "other"));
        typedmess(pcontrol, gensym("help"), 1, &name);
    }
    EXPECT_THAT(host::help_requests(), ElementsAre("morvane", "other"));
    EXPECT_EQ(h.console_lines().size(), 1002u);
    object_free(pcontrol);
    EXPECT_EQ(newinstance(gensym("nosuchclass"), 0, nullptr), nullptr);
}

TEST_F(HostTest, ABoxMayFreeItsOwnProxyAndOutlets)
{
    TestBox* x = make();
    auto* box = &x->header.ob;
    object_free(x->proxy);
    object_free(x->outlets[0]); // the rightmost
    EXPECT_EQ(host::inlet_count(box), 1);
    EXPECT_EQ(host::outlet_count(box), 2);
    std::string error;
    host::send_text(box, 1, "list 1", &error);
    EXPECT_THAT(h.console_lines(), ElementsAre("hosttest: error: no inlet 1"));
    x->outlets[0] = nullptr;
    // Freeing the box afterwards frees nothing twice (the sanitizers are the judge).
    host::free_box(box);
}

// Scheduling

TEST_F(HostTest, QueueElementCoalescesAndRunsLater)
{
    TestBox* x = make();
    qelem_set(x->qelem);
    qelem_set(x->qelem);
    qelem_set(x->qelem);
    EXPECT_EQ(x->qelem_runs, 0);
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(x->qelem_runs, 1);
    qelem_set(x->qelem);
    qelem_unset(x->qelem);
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(x->qelem_runs, 1);
    qelem_set(x->qelem);
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(x->qelem_runs, 2);
}

TEST_F(HostTest, QueueElementFreedWhileSetNeverRuns)
{
    int runs = 0;
    queue_element* q = qelem_new(&runs, reinterpret_cast<method>(+[](int* r) { ++*r; }));
    qelem_set(q);
    qelem_free(q);
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(runs, 0);
}

TEST_F(HostTest, ClockFiresOnceAfterItsDelay)
{
    TestBox* x = make();
    h.send(&x->header.ob, "arm 100");
    h.advance(99);
    EXPECT_EQ(x->clock_fires, 0);
    h.advance(1);
    EXPECT_EQ(x->clock_fires, 1);
    h.advance(1000);
    EXPECT_EQ(x->clock_fires, 1);
    EXPECT_THAT(h.outlet_lines(), ElementsAre("t 1 list 100."));
}

TEST_F(HostTest, ClockBeyondReachableTimeNeverFires)
{
    TestBox* x = make();
    // 1e300 ms saturates to the largest delay instead of wrapping to a negative one.
    ASSERT_TRUE(h.send(&x->header.ob, "arm 1e300"));
    h.advance(1e9);
    EXPECT_EQ(x->clock_fires, 0);
    clock_fdelay(x->clock, std::numeric_limits<double>::infinity());
    h.advance(1e9);
    EXPECT_EQ(x->clock_fires, 0);
    // Re-armed within reach, it fires.
    clock_fdelay(x->clock, 5);
    h.advance(10);
    EXPECT_EQ(x->clock_fires, 1);
}

TEST_F(HostTest, LongAttributeFromAFloatSaturates)
{
    TestBox* x = make();
    auto* box = &x->header.ob;
    object_attr_setfloat(box, gensym("count"), 1e300);
    EXPECT_EQ(x->count, std::numeric_limits<atom_long>::max());
    object_attr_setfloat(box, gensym("count"), std::nan(""));
    EXPECT_EQ(x->count, 0);
}

TEST_F(HostTest, ClockRearmReplacesAndUnsetCancels)
{
    TestBox* x = make();
    clock_fdelay(x->clock, 50);
    h.advance(30);
    clock_fdelay(x->clock, 50); // now due at 80, not 50
    h.advance(40);
    EXPECT_EQ(x->clock_fires, 0);
    h.advance(10);
    EXPECT_EQ(x->clock_fires, 1);
    clock_fdelay(x->clock, 10);
    clock_unset(x->clock);
    h.advance(100);
    EXPECT_EQ(x->clock_fires, 1);
}

TEST_F(HostTest, ClocksFireInTimeOrderWithinOneAdvance)
{
    std::vector<int> order;
    struct Tag
    {
        std::vector<int>* order;
        int id;
    };
    Tag a{&order, 1};
    Tag b{&order, 2};
    auto fn = reinterpret_cast<method>(+[](Tag* t) { t->order->push_back(t->id); });
    hostclock* ca = clock_new(&a, fn);
    hostclock* cb = clock_new(&b, fn);
    clock_fdelay(ca, 20);
    clock_fdelay(cb, 10);
    h.advance(25);
    EXPECT_THAT(order, ElementsAre(2, 1));
    freeobject(ca);
    freeobject(cb);
}

// Many clocks armed, armed again and unset in a shuffled order fire once each, in the
// order of their times (of two at one time, the one armed first), those unset never.
TEST_F(HostTest, ClocksArmedAgainAndUnsetFireInTimeOrder)
{
    constexpr int Clocks = 300;
    struct Tag
    {
        std::vector<int>* fired;
        int id;
    };
    std::vector<int> fired;
    std::vector<Tag> tags;
    for (int i = 0; i < Clocks; ++i)
        tags.push_back(Tag{&fired, i});
    std::vector<hostclock*> clocks;
    for (Tag& t : tags)
        clocks.push_back(
            clock_new(&t, reinterpret_cast<method>(+[](Tag* x) { x->fired->push_back(x->id); })));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> time(0, 40);
    struct Due
    {
        double at;
        std::uint64_t armed; // the order armed in
        int id;
    };
    std::vector<Due> due(Clocks, Due{-1, 0, 0});
    std::uint64_t armings = 0;
    for (int round = 0; round < 3; ++round)
    {
        std::vector<int> order(Clocks);
        for (int i = 0; i < Clocks; ++i)
            order[static_cast<std::size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (int i : order)
        {
            const auto k = static_cast<std::size_t>(i);
            switch ((i + round) % 4)
            {
            case 3:
                clock_unset(clocks[k]);
                due[k].at = -1;
                break;
            case 2:
                clock_fdelay(clocks[k], std::numeric_limits<double>::infinity());
                due[k].at = -1;
                break;
            default:
            {
                const int at = time(random);
                clock_fdelay(clocks[k], at);
                due[k] = Due{static_cast<double>(at), armings++, i};
            }
            }
        }
    }
    std::vector<Due> expected;
    for (const Due& d : due)
        if (d.at >= 0)
            expected.push_back(d);
    std::sort(expected.begin(), expected.end(),
              [](const Due& x, const Due& y)
              { return x.at < y.at || (x.at == y.at && x.armed < y.armed); });
    std::vector<int> ids;
    for (const Due& d : expected)
        ids.push_back(d.id);
    h.advance(100);
    EXPECT_EQ(fired, ids);
    for (hostclock* c : clocks)
        freeobject(c);
}

TEST_F(HostTest, DeferCopiesAtomsAndIsDroppedWithItsObject)
{
    TestBox* x = make();
    auto out = reinterpret_cast<method>(+[](TestBox* b, symbol*, long n, atom* v)
                                        { outlet_list(b->outlets[1], nullptr, n, v); });
    atom a[2];
    atom_setlong(a, 1);
    atom_setlong(a + 1, 2);
    defer_low(x, out, nullptr, 2, a);
    atom_setlong(a, 99); // the caller's atoms may change at once
    EXPECT_TRUE(h.outlet_lines().empty());
    EXPECT_TRUE(h.idle());
    EXPECT_THAT(h.outlet_lines(), ElementsAre("t 1 list 1 2"));

    h.send(&x->header.ob, "later 3");
    host::free_box(&x->header.ob);
    EXPECT_TRUE(h.idle());
    EXPECT_TRUE(h.outlet_lines().empty());
}

TEST_F(HostTest, IdleRoutinesRunEveryTurnAndQuitTasksOnce)
{
    int idle = 0;
    int quit = 0;
    auto bump = reinterpret_cast<method>(+[](int* n) { ++*n; });
    idle_routine_install(bump, &idle);
    quittask_install(bump, &quit);
    h.idle();
    EXPECT_GE(idle, 1);
    idle_routine_remove(bump, &idle);
    const int seen = idle;
    h.idle();
    EXPECT_EQ(idle, seen);
    host::run_quit_tasks();
    host::run_quit_tasks();
    EXPECT_EQ(quit, 1);
}

// A periodic clock that sets a queue element, as a box's polling clock does.
struct Poller
{
    hostclock* clock = nullptr;
    queue_element* refresh = nullptr;
    double period = 100;
    std::vector<double> refreshed_at; // virtual times at which the queue element ran
};

TEST_F(HostTest, AdvanceRunsTheMainQueueAfterEachTick)
{
    Poller p;
    p.clock = clock_new(&p, reinterpret_cast<method>(+[](Poller* q)
                                                     {
                                                         qelem_set(q->refresh);
                                                         clock_fdelay(q->clock, q->period);
                                                     }));
    p.refresh = qelem_new(
        &p, reinterpret_cast<method>(+[](Poller* q) { q->refreshed_at.push_back(host::now()); }));
    clock_fdelay(p.clock, p.period);
    h.advance(450);
    EXPECT_THAT(p.refreshed_at, ElementsAre(100, 200, 300, 400));
    qelem_free(p.refresh);
    freeobject(p.clock);
}

TEST_F(HostTest, ClocksOfOneInstantAllFireBeforeTheMainQueue)
{
    struct State
    {
        queue_element* q = nullptr;
        long runs = 0;
        long runs_seen_by_second = -1;
    } state;
    state.q = qelem_new(&state, reinterpret_cast<method>(+[](State* s) { ++s->runs; }));
    hostclock* first =
        clock_new(&state, reinterpret_cast<method>(+[](State* s) { qelem_set(s->q); }));
    hostclock* second = clock_new(
        &state, reinterpret_cast<method>(+[](State* s) { s->runs_seen_by_second = s->runs; }));
    clock_fdelay(first, 50);
    clock_fdelay(second, 50);
    h.advance(60);
    EXPECT_EQ(state.runs_seen_by_second, 0);
    EXPECT_EQ(state.runs, 1);
    freeobject(first);
    freeobject(second);
    qelem_free(state.q);
}

// Stands in for JUCE's message queue: anything may post, an idle routine dispatches.
struct MessageQueue
{
    std::mutex mutex;
    std::deque<std::function<void()>> messages;
    std::vector<std::thread::id> dispatch_threads;
    long idle_turns = 0;

    void post(std::function<void()> m)
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(std::move(m));
    }
    static void pump(MessageQueue* q)
    {
        std::unique_lock<std::mutex> lock(q->mutex);
        ++q->idle_turns;
        while (!q->messages.empty())
        {
            auto m = std::move(q->messages.front());
            q->messages.pop_front();
            q->dispatch_threads.push_back(std::this_thread::get_id());
            lock.unlock();
            m();
            lock.lock();
        }
    }
};

// Installs the pump for one test; idle routines otherwise outlive the host.
struct InstalledPump
{
    explicit InstalledPump(MessageQueue* q) : queue(q)
    {
        idle_routine_install(reinterpret_cast<method>(&MessageQueue::pump), queue);
    }
    ~InstalledPump() { idle_routine_remove(reinterpret_cast<method>(&MessageQueue::pump), queue); }
    InstalledPump(const InstalledPump&) = delete;
    InstalledPump& operator=(const InstalledPump&) = delete;
    MessageQueue* queue;
};

TEST_F(HostTest, IdleRoutineServesMessagesPostedByQueueElementsAndClocks)
{
    MessageQueue mq;
    InstalledPump pump(&mq);
    std::vector<std::string> log;
    struct Ctx
    {
        MessageQueue* mq;
        std::vector<std::string>* log;
        queue_element* second = nullptr;
    } ctx{&mq, &log};
    // A queue element posts a message whose handler sets a second queue element,
    // which posts again: one idle() serves the whole chain.
    ctx.second = qelem_new(
        &ctx, reinterpret_cast<method>(+[](Ctx* c)
                                       {
                                           c->log->push_back("second");
                                           c->mq->post([c] { c->log->push_back("last message"); });
                                       }));
    queue_element* first =
        qelem_new(&ctx, reinterpret_cast<method>(+[](Ctx* c)
                                                 {
                                                     c->log->push_back("first");
                                                     c->mq->post(
                                                         [c]
                                                         {
                                                             c->log->push_back("message");
                                                             qelem_set(c->second);
                                                         });
                                                 }));
    qelem_set(first);
    EXPECT_TRUE(h.idle());
    EXPECT_THAT(log, ElementsAre("first", "message", "second", "last message"));

    // A message posted from a clock (as JUCE's timer thread would) is served by advance.
    log.clear();
    hostclock* timer = clock_new(&ctx, reinterpret_cast<method>(+[](Ctx* c) {
        c->mq->post([c] { c->log->push_back("timer"); });
    }));
    clock_fdelay(timer, 30);
    h.advance(50);
    EXPECT_THAT(log, ElementsAre("timer"));

    // With nothing due at all, advance still gives the idle routine a turn.
    const long turns = mq.idle_turns;
    h.advance(10);
    EXPECT_GT(mq.idle_turns, turns);
    freeobject(timer);
    qelem_free(first);
    qelem_free(ctx.second);
}

TEST(HostRestart, IdleRoutinesQuitTasksAndQueueElementsOutliveIt)
{
    MessageQueue mq;
    InstalledPump pump(&mq);
    int runs = 0;
    queue_element* q = qelem_new(&runs, reinterpret_cast<method>(+[](int* r) { ++*r; }));
    {
        TestHost first;
        qelem_set(q); // still pending when the host stops
    }
    TestHost second;
    EXPECT_TRUE(second.idle());
    EXPECT_EQ(runs, 0); // stop dropped it
    qelem_set(q);
    const long turns = mq.idle_turns;
    EXPECT_TRUE(second.idle());
    EXPECT_EQ(runs, 1);
    EXPECT_GT(mq.idle_turns, turns);
    qelem_free(q);
}

TEST(RealTime, IdleRoutineDispatchesOnTheMainThread)
{
    TestHost h(host::Mode::RealTime);
    MessageQueue mq;
    InstalledPump pump(&mq);
    std::atomic<bool> handled{false};
    std::thread([&] { mq.post([&] { handled = true; }); }).join();
    for (int i = 0; i < 200 && !handled; ++i)
    {
        host::run_main_for(5);
    }
    EXPECT_TRUE(handled);
    std::lock_guard<std::mutex> lock(mq.mutex);
    ASSERT_EQ(mq.dispatch_threads.size(), 1u);
    EXPECT_EQ(mq.dispatch_threads[0], std::this_thread::get_id());
}

TEST(RealTime, RedrawFromTheSchedulerPaintsOnTheMainThread)
{
    TestHost h(host::Mode::RealTime);
    test_box_setup();
    auto* x = reinterpret_cast<TestBox*>(h.create("hosttest", 40, 30, {}, "t"));
    ASSERT_NE(x, nullptr);
    std::atomic<bool> fired{false};
    struct State
    {
        TestBox* box;
        std::atomic<bool>* fired;
    } state{x, &fired};
    hostclock* c = clock_new(&state, reinterpret_cast<method>(+[](State* s)
                                                              {
                                                                  // Before the redraw: the main thread may paint
                                                                  // and end the wait before this thread goes on.
                                                                  s->fired->store(true);
                                                                  jbox_redraw(&s->box->header);
                                                              }));
    clock_fdelay(c, 1);
    for (int i = 0; i < 400 && x->paints == 0; ++i)
    {
        host::run_main_for(5);
    }
    EXPECT_TRUE(fired);
    EXPECT_EQ(x->paints, 1);
    EXPECT_EQ(x->paint_thread, std::hash<std::thread::id>()(std::this_thread::get_id()));
    freeobject(c);
}

TEST(RealTime, UnsetWinsOverACallbackThatArmsAgain)
{
    TestHost h(host::Mode::RealTime);
    struct State
    {
        hostclock* clock = nullptr;
        std::atomic<bool> started{false};
        std::atomic<bool> unsetting{false};
        std::atomic<int> fires{0};
    } state;
    // The callback arms its clock again while the main thread waits in clock_unset.
    state.clock = clock_new(&state, reinterpret_cast<method>(+[](State* s)
                                                             {
                                                                 ++s->fires;
                                                                 s->started = true;
                                                                 morvane::testing::waitUntil(
                                                                     [s] { return s->unsetting.load(); });
                                                                 std::this_thread::sleep_for(
                                                                     std::chrono::milliseconds(20));
                                                                 clock_fdelay(s->clock, 1);
                                                             }));
    clock_fdelay(state.clock, 0);
    ASSERT_TRUE(morvane::testing::waitUntil([&] { return state.started.load(); }))
        << "the clock never fired";
    state.unsetting = true;
    clock_unset(state.clock);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(state.fires, 1);
    freeobject(state.clock);
}

TEST(RealTime, ClockFiresOnTheSchedulerThread)
{
    TestHost h(host::Mode::RealTime);
    std::atomic<bool> fired{false};
    std::thread::id where;
    struct State
    {
        std::atomic<bool>* fired;
        std::thread::id* where;
    } state{&fired, &where};
    hostclock* c = clock_new(&state, reinterpret_cast<method>(+[](State* s)
                                                              {
                                                                  *s->where =
                                                                      std::this_thread::get_id();
                                                                  s->fired->store(true);
                                                              }));
    clock_fdelay(c, 5);
    for (int i = 0; i < 400 && !fired; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(fired);
    clock_unset(c); // synchronises with the callback that wrote where
    EXPECT_NE(where, std::this_thread::get_id());
    freeobject(c);
}

TEST(RealTime, UnsetWaitsForARunningCallback)
{
    TestHost h(host::Mode::RealTime);
    struct State
    {
        std::atomic<bool> started{false};
        std::atomic<bool> finished{false};
    } state;
    hostclock* c =
        clock_new(&state, reinterpret_cast<method>(+[](State* s)
                                                   {
                                                       s->started = true;
                                                       std::this_thread::sleep_for(
                                                           std::chrono::milliseconds(50));
                                                       s->finished = true;
                                                   }));
    clock_fdelay(c, 0);
    ASSERT_TRUE(morvane::testing::waitUntil([&] { return state.started.load(); }))
        << "the clock never fired";
    clock_unset(c);
    EXPECT_TRUE(state.finished);
    freeobject(c);
}

TEST(RealTime, FarFutureClockLeavesTheSchedulerFree)
{
    TestHost h(host::Mode::RealTime);
    std::atomic<int> near_fires{0};
    std::atomic<int> far_fires{0};
    auto count = reinterpret_cast<method>(+[](std::atomic<int>* n) { ++*n; });
    hostclock* far = clock_new(&far_fires, count);
    hostclock* beyond = clock_new(&far_fires, count);
    hostclock* near = clock_new(&near_fires, count);
    // Waits this long overflow the clock's tick count unless cut.
    clock_fdelay(far, 1e13);
    clock_fdelay(beyond, std::numeric_limits<double>::infinity());
    clock_fdelay(near, 1);
    for (int i = 0; i < 400 && near_fires == 0; ++i)
    {
        host::run_main_for(5);
    }
    EXPECT_EQ(near_fires, 1);
    EXPECT_EQ(far_fires, 0);
    freeobject(near);
    freeobject(beyond);
    freeobject(far);
}

TEST(RealTime, MainLoopRunsQueueElements)
{
    TestHost h(host::Mode::RealTime);
    int runs = 0;
    queue_element* q = qelem_new(&runs, reinterpret_cast<method>(+[](int* r) { ++*r; }));
    std::thread t([q] { qelem_set(q); });
    t.join();
    host::run_main_for(20);
    EXPECT_EQ(runs, 1);
    qelem_free(q);
}

// A clock that sets a queue element, as the box's polling clock sets its refresh.
struct PollingProbe
{
    queue_element* q = nullptr;
    hostclock* clock = nullptr;
    std::atomic<int> fires{0};
    std::atomic<int> runs{0};
    PollingProbe()
    {
        q = qelem_new(this, reinterpret_cast<method>(+[](PollingProbe* p) { ++p->runs; }));
        clock = clock_new(this, reinterpret_cast<method>(+[](PollingProbe* p)
                                                         {
                                                             ++p->fires;
                                                             qelem_set(p->q);
                                                         }));
    }
    ~PollingProbe()
    {
        freeobject(clock);
        qelem_free(q);
    }
};

// The clocks due within the span fire and what they set runs before it returns; a clock due
// later is left alone, in real time and in virtual time.
TEST(DueClocks, FireWithinTheSpanAndTheirQueueElementsRun)
{
    for (const host::Mode mode : {host::Mode::RealTime, host::Mode::Deterministic})
    {
        SCOPED_TRACE(mode == host::Mode::RealTime ? "real time" : "virtual time");
        TestHost h(mode);
        PollingProbe soon, later;
        clock_fdelay(soon.clock, 60);
        clock_fdelay(later.clock, 5000);
        const double before = host::now();
        EXPECT_TRUE(host::run_due_clocks(500.0));
        EXPECT_EQ(soon.fires.load(), 1);
        EXPECT_EQ(soon.runs.load(), 1);
        EXPECT_EQ(later.fires.load(), 0);
        EXPECT_GE(host::now() - before, 60.0);
        // Unset meanwhile, or nothing due: nothing to wait for.
        clock_fdelay(soon.clock, 100);
        clock_unset(soon.clock);
        EXPECT_TRUE(host::run_due_clocks(500.0));
        EXPECT_EQ(soon.fires.load(), 1);
        clock_unset(later.clock);
    }
}

// A clock that starts firing while the wait runs has not fired until its function
// returns: it is waited for, and the main loop keeps turning meanwhile (the function
// waits for its turns here).
TEST(DueClocks, AClockThatStartsFiringDuringTheWaitIsWaitedFor)
{
    TestHost h(host::Mode::RealTime);
    struct Slow
    {
        hostclock* clock = nullptr;
        std::atomic<long> turns{0};
        std::atomic<bool> done{false};
        static void turn(Slow* s) { ++s->turns; }
    } slow;
    idle_routine_install(reinterpret_cast<method>(&Slow::turn), &slow);
    slow.clock = clock_new(&slow, reinterpret_cast<method>(+[](Slow* s)
                                                           {
                                                               const long from = s->turns.load();
                                                               morvane::testing::waitUntil(
                                                                   [s, from]
                                                                   { return s->turns.load() >= from + 5; });
                                                               s->done = true;
                                                           }));
    clock_fdelay(slow.clock, 10);
    EXPECT_TRUE(host::run_due_clocks(100.0, 60000.0));
    EXPECT_TRUE(slow.done.load());
    idle_routine_remove(reinterpret_cast<method>(&Slow::turn), &slow);
    freeobject(slow.clock);
}

// A clock armed when the host stops is disarmed: after the host starts again it does
// not fire, while a clock armed then to fire later does.
TEST(HostRestart, AClockArmedWhenItStopsDoesNotFireAfterItStartsAgain)
{
    for (const host::Mode mode : {host::Mode::Deterministic, host::Mode::RealTime})
    {
        SCOPED_TRACE(mode == host::Mode::RealTime ? "real time" : "virtual time");
        PollingProbe stale, fresh;
        {
            TestHost first(mode);
            clock_fdelay(stale.clock, 50);
        }
        TestHost second(mode);
        clock_fdelay(fresh.clock, 100);
        // Clocks fire in time order: the stale one, due before, would have fired first.
        EXPECT_TRUE(host::run_due_clocks(200.0));
        EXPECT_EQ(fresh.fires.load(), 1);
        EXPECT_EQ(stale.fires.load(), 0);
        EXPECT_EQ(stale.runs.load(), 0);
    }
}

// A clock that arms itself again as it fires (the box's polling) has fired: it is not
// waited for to the limit.
TEST(DueClocks, AClockArmedAgainByItselfHasFired)
{
    for (const host::Mode mode : {host::Mode::RealTime, host::Mode::Deterministic})
    {
        SCOPED_TRACE(mode == host::Mode::RealTime ? "real time" : "virtual time");
        TestHost h(mode);
        struct Polling
        {
            hostclock* clock = nullptr;
            std::atomic<int> fires{0};
        } polling;
        polling.clock = clock_new(&polling, reinterpret_cast<method>(+[](Polling* p)
                                                                     {
                                                                         ++p->fires;
                                                                         clock_fdelay(p->clock, 20);
                                                                     }));
        clock_fdelay(polling.clock, 30);
        EXPECT_TRUE(host::run_due_clocks(50.0, 3000.0));
        EXPECT_GE(polling.fires.load(), 1);
        freeobject(polling.clock);
    }
}

// A clock whose function the scheduler is running when the wait starts is due too:
// the wait ends once it has returned, with what it set run (a busy machine lets a
// short clock come due before the caller asks).
TEST(DueClocks, AClockFiringAsTheWaitBeginsIsWaitedFor)
{
    TestHost h(host::Mode::RealTime);
    struct Held
    {
        hostclock* clock = nullptr;
        queue_element* q = nullptr;
        std::atomic<bool> entered{false};
        std::atomic<bool> released{false};
        std::atomic<int> fires{0};
        std::atomic<int> runs{0};
    } held;
    held.q = qelem_new(&held, reinterpret_cast<method>(+[](Held* p) { ++p->runs; }));
    held.clock =
        clock_new(&held, reinterpret_cast<method>(+[](Held* p)
                                                  {
                                                      p->entered = true;
                                                      morvane::testing::waitUntil(
                                                          [p] { return p->released.load(); });
                                                      ++p->fires;
                                                      qelem_set(p->q);
                                                  }));
    // The main loop's first turn lets the clock's function go on.
    auto release = +[](Held* p) { p->released = true; };
    idle_routine_install(reinterpret_cast<method>(release), &held);
    clock_fdelay(held.clock, 0);
    EXPECT_TRUE(morvane::testing::waitUntil([&] { return held.entered.load(); }));
    EXPECT_TRUE(host::run_due_clocks(0.0));
    EXPECT_EQ(held.fires.load(), 1);
    EXPECT_EQ(held.runs.load(), 1);
    idle_routine_remove(reinterpret_cast<method>(release), &held);
    held.released = true;
    freeobject(held.clock);
    qelem_free(held.q);
}

// Races between the main thread and the scheduler thread, repeated with shuffled
// timings (run under ThreadSanitizer and AddressSanitizer by scripts/test.sh).

// A box whose list method runs until the test lets it end.
struct SlowSink
{
    object ob;
};

struct SlowSinkState
{
    std::atomic<bool> started{false};
    std::atomic<bool> freeing{false};
    std::atomic<bool> finished{false};
};

SlowSinkState* slow_sink_state = nullptr;
hostclass* slow_sink_class = nullptr;

void slow_sink_setup()
{
    slow_sink_class = class_new(
        "slowsink",
        reinterpret_cast<method>(+[](symbol*, long, atom*) { return object_alloc(slow_sink_class); }),
        nullptr, static_cast<long>(sizeof(SlowSink)), ARG_GIMME, 0);
    class_addmethod(slow_sink_class,
                    reinterpret_cast<method>(+[](SlowSink*, symbol*, long, atom*)
                                             {
                                                 slow_sink_state->started = true;
                                                 morvane::testing::waitUntil(
                                                     [] { return slow_sink_state->freeing.load(); });
                                                 std::this_thread::sleep_for(
                                                     std::chrono::milliseconds(20));
                                                 slow_sink_state->finished = true;
                                             }),
                    "list", ARG_GIMME, 0);
    class_register(gensym("box"), slow_sink_class);
}

TEST(Races, FreeingABoxWaitsForADeliveryInFlight)
{
    TestHost h(host::Mode::RealTime);
    test_box_setup();
    host::run_setup_once(slow_sink_setup);
    SlowSinkState state;
    slow_sink_state = &state;
    auto* a = reinterpret_cast<TestBox*>(h.create("hosttest", 40, 30, {}, "a"));
    object* b = h.create("slowsink", 10, 10, {}, "b");
    ASSERT_NE(b, nullptr);
    // The clock's outlet (the middle one) feeds b on the scheduler thread.
    host::connect(&a->header.ob, 1, b, 0);
    clock_fdelay(a->clock, 0);
    ASSERT_TRUE(morvane::testing::waitUntil([&] { return state.started.load(); }))
        << "the clock never fired";
    state.freeing = true;
    host::free_box(b);
    EXPECT_TRUE(state.finished);
    slow_sink_state = nullptr;
}

// Delays from 0 to 2 ms in 200 steps, in a shuffled order (the same on every run).
std::vector<double> shuffled_delays()
{
    std::vector<double> delays;
    for (int i = 0; i < 200; ++i)
    {
        delays.push_back(i * 0.01);
    }
    std::shuffle(delays.begin(), delays.end(), std::mt19937(31));
    return delays;
}

TEST(Races, BoxesFreedWhileCordsDeliverIntoThem)
{
    TestHost h(host::Mode::RealTime);
    test_box_setup();
    auto* a = reinterpret_cast<TestBox*>(h.create("hosttest", 40, 30, {}, "a"));
    for (double wait : shuffled_delays())
    {
        object* b = h.create("hosttest", 40, 30, {}, "b");
        ASSERT_NE(b, nullptr);
        host::connect(&a->header.ob, 1, b, 0);
        clock_fdelay(a->clock, 1);
        host::run_main_for(wait);
        host::free_box(b);
    }
    clock_unset(a->clock);
    for (const auto& m : host::take_outlets())
    {
        EXPECT_TRUE(m.box == "a" || m.box == "b") << m.format();
    }
}

TEST(Races, ClocksUnsetAndFreedWhileTheyFire)
{
    TestHost h(host::Mode::RealTime);
    struct State
    {
        hostclock* clock = nullptr;
        std::atomic<int> fires{0};
        bool periodic = false;
    };
    int round = 0;
    for (double wait : shuffled_delays())
    {
        // Freed right after the clock: a callback still running would touch freed memory.
        auto state = std::make_unique<State>();
        state->periodic = round % 2 == 0;
        state->clock = clock_new(state.get(), reinterpret_cast<method>(+[](State* s)
                                                                       {
                                                                           ++s->fires;
                                                                           if (s->periodic)
                                                                           {
                                                                               clock_fdelay(
                                                                                   s->clock, 0.05);
                                                                           }
                                                                       }));
        clock_fdelay(state->clock, wait / 2);
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
        if (round++ % 3 == 0)
        {
            clock_unset(state->clock);
            const int fired = state->fires;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            EXPECT_EQ(state->fires, fired);
        }
        freeobject(state->clock);
    }
}

// Locks

TEST(Locks, CriticalRegionsAreRecursiveAndTryEnterSeesOtherThreads)
{
    for (bool global : {false, true})
    {
        critical_region* region = nullptr;
        if (!global)
        {
            critical_new(&region);
        }
        critical_enter(region);
        EXPECT_EQ(critical_tryenter(region), 0); // same thread: re-entered
        critical_exit(region);
        long other = -1;
        std::thread([&] { other = critical_tryenter(region); }).join();
        EXPECT_NE(other, 0);
        critical_exit(region);
        std::thread(
            [&]
            {
                other = critical_tryenter(region);
                if (other == 0)
                {
                    critical_exit(region);
                }
            })
            .join();
        EXPECT_EQ(other, 0);
        critical_free(region);
    }
}

TEST(Locks, SysthreadMutexIsNotRecursive)
{
    systhread_mutex m = nullptr;
    ASSERT_EQ(systhread_mutex_new(&m, 0), 0);
    ASSERT_EQ(systhread_mutex_lock(m), 0);
    EXPECT_NE(systhread_mutex_trylock(m), 0);
    long other = -1;
    std::thread([&] { other = systhread_mutex_trylock(m); }).join();
    EXPECT_NE(other, 0);
    systhread_mutex_unlock(m);
    systhread_mutex_free(m);
}

// Collections

TEST(Collections, LinklistKeepsItsItemsAlive)
{
    linklist* l = linklist_new();
    int a = 0;
    int b = 0;
    linklist_append(l, &a);
    linklist_append(l, &b);
    EXPECT_EQ(linklist_getsize(l), 2);
    EXPECT_EQ(linklist_objptr2index(l, &b), 1);
    EXPECT_EQ(linklist_chuckobject(l, &a), 0);
    EXPECT_EQ(linklist_getindex(l, 0), &b);
    EXPECT_EQ(linklist_getindex(l, 5), nullptr);
    EXPECT_NE(linklist_chuckindex(l, -1), 0);
    object_free(l); // must not free &b
}

TEST(Collections, DictionaryReplacesEntries)
{
    dictionary* d = dictionary_new();
    dictionary_appendlong(d, gensym("persistence"), 1);
    dictionary_appendlong(d, gensym("persistence"), 2);
    atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(d, gensym("persistence"), &v), 0);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(dictionary_hasentry(d, gensym("patching_rect")), 0);
    long argc = 0;
    atom* argv = nullptr;
    EXPECT_NE(dictionary_getatoms(d, gensym("patching_rect"), &argc, &argv), 0);
    object_free(d);
}

// Views, surfaces and drawing

TEST_F(HostTest, SurfaceWrapsPixelsWithoutCopying)
{
    TestBox* x = make();
    std::vector<std::uint32_t> pixels(40 * 30, 0xFF0000FFu); // opaque blue
    auto* data = reinterpret_cast<unsigned char*>(pixels.data());
    x->surface = jgraphics_image_surface_create_for_data(data, JGRAPHICS_FORMAT_ARGB32, 40, 30,
                                                         40 * 4, nullptr, nullptr);
    ASSERT_NE(x->surface, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_data(x->surface), data);
    pixels[5 * 40 + 5] = 0xFFFF0000u; // changed after wrapping: the surface shows it
    const host::Canvas c = h.paint(&x->header.ob);
    ASSERT_EQ(c.width, 40);
    EXPECT_EQ(c.at(5, 5), 0xFFFF0000u);
    EXPECT_EQ(c.at(6, 5), 0xFF0000FFu);
    EXPECT_EQ(c.at(0, 0), 0xFF808080u); // grey border stroked over it
    EXPECT_EQ(c.at(39, 29), 0xFF808080u);
    EXPECT_EQ(jgraphics_image_surface_create_for_data(data, JGRAPHICS_FORMAT_ARGB32, 40, 30, 8,
                                                      nullptr, nullptr),
              nullptr); // a stride shorter than a row is refused
}

// Surfaces drawn at whole pixels, unscaled, take the quick road: it must give
// what the general sampling gives (the same draw nudged off the whole pixel).
TEST_F(HostTest, UnscaledSurfaceDrawsLikeTheGeneralSampling)
{
    constexpr int W = 7, H = 5;
    std::uint32_t pixels[W * H];
    for (int i = 0; i < W * H; ++i)
    {
        const std::uint32_t kinds[] = {0xFF2040C0u, 0x80402010u, 0x00000000u, 0x00123456u,
                                       0x10101010u};
        pixels[i] = kinds[i % 5];
    }
    jsurface* s = jgraphics_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels), JGRAPHICS_FORMAT_ARGB32, W, H, W * 4, nullptr,
        nullptr);
    struct Case
    {
        rect src, dst;
    };
    const Case cases[] = {
        {{0, 0, W, H}, {1, 1, W, H}},
        {{1, 1, 4.3, 2.6}, {3, 0, 4.3, 2.6}},
        {{2, 0, 4.5, 5}, {-3, -2, 4.5, 5}},
        {{0, 0, W, H}, {6, 4, W, H}},
        {{3, 2, 9, 9}, {0, 0, 9, 9}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint32_t> drawn[2];
        for (int nudged = 0; nudged < 2; ++nudged)
        {
            object* view = host::new_view(10, 8);
            jgraphics* g = patcherview_get_jgraphics(view);
            jgraphics_set_source_rgba(g, 0.2, 0.6, 0.4, 1);
            jgraphics_rectangle(g, 0, 0, 10, 8);
            jgraphics_fill(g);
            rect dst = c.dst;
            if (nudged != 0)
            {
                dst.x -= 1e-9;
                dst.y -= 1e-9;
            }
            jgraphics_image_surface_draw(g, s, c.src, dst);
            drawn[nudged] = host::view_canvas(view).pixels;
            host::free_view(view);
        }
        EXPECT_EQ(drawn[0], drawn[1]) << "source at " << c.src.x << ", " << c.src.y
                                      << " width " << c.src.width;
    }
    jgraphics_surface_destroy(s);
}

TEST_F(HostTest, RedrawPaintsLaterOnTheMainQueue)
{
    TestBox* x = make();
    object* view = host::box_view(&x->header.ob);
    jbox_redraw(&x->header);
    jbox_redraw(&x->header);
    EXPECT_EQ(host::view_paint_count(view), 0);
    h.idle();
    EXPECT_EQ(host::view_paint_count(view), 1);
    EXPECT_EQ(x->paints, 1);
}

TEST_F(HostTest, RedrawPaintsEveryViewThatShowsTheBox)
{
    TestBox* x = make();
    auto* box = &x->header.ob;
    object* own = host::box_view(box);
    object* other = host::add_box_view(box);
    ASSERT_NE(other, nullptr);
    EXPECT_THAT(host::box_views(box), ElementsAre(own, other));
    object_attach_byptr(x, other);
    jbox_redraw(&x->header);
    h.idle();
    EXPECT_EQ(host::view_paint_count(own), 1);
    EXPECT_EQ(host::view_paint_count(other), 1);
    EXPECT_EQ(host::view_canvas(other).width, 40);

    // Freeing one view tells the attached box; the box keeps painting in the other.
    host::free_view(other);
    EXPECT_EQ(x->last_notification, gensym("free"));
    EXPECT_THAT(host::box_views(box), ElementsAre(own));
    jbox_redraw(&x->header);
    h.idle();
    EXPECT_EQ(host::view_paint_count(own), 2);
    EXPECT_EQ(x->paints, 3);

    host::free_view(own);
    jbox_redraw(&x->header);
    h.idle();
    EXPECT_EQ(x->paints, 3);
    EXPECT_EQ(host::box_view(box), nullptr);
}

TEST_F(HostTest, EachPaintStartsFromAFreshGraphicsState)
{
    TestBox* x = make();
    auto* box = &x->header.ob;
    jgraphics* g = patcherview_get_jgraphics(host::box_view(box));
    jgraphics_set_line_width(g, 5);
    jgraphics_move_to(g, 0, 0);
    jgraphics_line_to(g, 39, 29);
    // The box strokes its border without setting a width: the default of 1 applies,
    // and the path left over from before is gone.
    const host::Canvas c = h.paint(box);
    EXPECT_EQ(c.at(0, 10), 0xFF808080u);
    EXPECT_EQ(c.at(1, 10), 0u);
    EXPECT_EQ(c.at(20, 15), 0u);
}

TEST(Drawing, FillsStrokesAndText)
{
    TestHost h;
    object* view = host::new_view(20, 20);
    jgraphics* g = patcherview_get_jgraphics(view);
    jgraphics_set_source_rgba(g, 1, 0, 0, 0.5);
    jgraphics_rectangle(g, 2, 2, 4, 4);
    jgraphics_fill(g);
    const host::Canvas& c = host::view_canvas(view);
    EXPECT_EQ(c.at(2, 2), 0x80800000u); // premultiplied half red
    EXPECT_EQ(c.at(5, 5), 0x80800000u);
    EXPECT_EQ(c.at(6, 6), 0u);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_move_to(g, 10, 0);
    jgraphics_line_to(g, 10, 19);
    jgraphics_stroke(g);
    EXPECT_EQ(c.at(10, 8), 0xFFFFFFFFu);
    EXPECT_EQ(c.at(12, 8), 0u);
    double w = 0;
    double ht = 0;
    jgraphics_text_measure(g, "abc", &w, &ht);
    EXPECT_GT(w, 0);
    EXPECT_GT(ht, 0);
    jgraphics_move_to(g, 12, 18);
    jgraphics_show_text(g, "a");
    EXPECT_EQ(c.at(13, 15), 0xFFFFFFFFu);
    host::free_view(view);
}

TEST(Drawing, CoordinatesBeyondTheCanvasOrNotANumberStayOff)
{
    TestHost h;
    object* view = host::new_view(20, 10);
    jgraphics* g = patcherview_get_jgraphics(view);
    const host::Canvas& c = host::view_canvas(view);
    const double huge = 1e300;
    const double nan = std::nan("");
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    // A rectangle enclosing the canvas fills it all.
    jgraphics_rectangle(g, -huge, -huge, 2 * huge, 2 * huge);
    jgraphics_fill(g);
    EXPECT_EQ(c.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(c.at(19, 9), 0xFFFF0000u);
    const std::vector<std::uint32_t> filled = c.pixels;
    // Shapes, text and images far away or at NaN draw nothing.
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    jgraphics_move_to(g, nan, 0);
    jgraphics_line_to(g, huge, nan);
    jgraphics_line_to(g, -huge, huge);
    jgraphics_fill(g);
    jgraphics_rectangle(g, huge, huge, huge, huge);
    jgraphics_stroke(g);
    jgraphics_move_to(g, huge, -huge);
    jgraphics_show_text(g, "far");
    jgraphics_move_to(g, nan, nan);
    jgraphics_show_text(g, "nan");
    std::uint32_t pixels[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    jsurface* s = jgraphics_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels), JGRAPHICS_FORMAT_ARGB32, 2, 2, 8, nullptr,
        nullptr);
    jgraphics_image_surface_draw(g, s, rect{0, 0, 2, 2}, rect{huge, 0, huge, huge});
    jgraphics_image_surface_draw(g, s, rect{0, 0, 2, 2}, rect{nan, nan, 5, 5});
    // Unscaled at whole pixels, with source and destination equally far off.
    jgraphics_image_surface_draw(g, s, rect{huge, 0, 2, 2}, rect{huge, 0, 2, 2});
    jgraphics_image_surface_draw(g, s, rect{-huge, 0, 2, 2}, rect{-huge, 0, 2, 2});
    jgraphics_surface_destroy(s);
    EXPECT_EQ(c.pixels, filled);
    // A colour of NaN counts as 0.
    jgraphics_set_source_rgba(g, nan, nan, nan, 1);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_fill(g);
    EXPECT_EQ(c.at(0, 0), 0xFF000000u);
    host::free_view(view);
}

TEST_F(HostTest, FreedViewNotifiesAttachedBoxes)
{
    TestBox* x = make();
    object* view = host::new_view(10, 10);
    object_attach_byptr(x, view);
    host::free_view(view);
    EXPECT_EQ(x->last_notification, gensym("free"));
}

// An attachment goes with either end: a freed client hears nothing more, a freed server
// leaves its clients attached to the rest; attached twice is attached once.
TEST_F(HostTest, AttachmentsGoWithEitherEnd)
{
    std::vector<TestBox*> boxes;
    for (const char* name : {"a", "b", "c", "d"})
        boxes.push_back(reinterpret_cast<TestBox*>(h.create("hosttest", 40, 30, {}, name)));
    TestBox* a = boxes[0];
    TestBox* b = boxes[1];
    TestBox* c = boxes[2];
    TestBox* d = boxes[3];
    const auto heard = [&]
    {
        std::vector<long> counts;
        for (TestBox* x : {a, b, c})
            counts.push_back(x->notifications);
        return counts;
    };
    for (TestBox* client : {b, c, d, b})
        EXPECT_EQ(object_attach_byptr(client, a), 0);
    EXPECT_EQ(object_attach_byptr(a, d), 0);
    EXPECT_EQ(object_attach_byptr(d, d), 0);
    EXPECT_EQ(object_detach_byptr(c, a), 0);
    EXPECT_EQ(object_detach_byptr(c, a), 1);
    const std::vector<long> before = heard();
    object_notify(a, gensym("ping"), nullptr);
    EXPECT_EQ(heard(), (std::vector<long>{before[0], before[1] + 1, before[2]}));
    // d is a client of a and of itself, and a's server: a hears it go.
    host::free_box(&d->header.ob);
    boxes.pop_back();
    EXPECT_EQ(a->last_notification, gensym("free"));
    object_notify(a, gensym("ping"), nullptr);
    EXPECT_EQ(heard(), (std::vector<long>{before[0] + 1, before[1] + 2, before[2]}));
    EXPECT_EQ(object_detach_byptr(a, d), 1);
    EXPECT_EQ(object_attach_byptr(c, a), 0);
    // a goes: b and c hear it go, and then nothing from it.
    host::free_box(&a->header.ob);
    EXPECT_EQ(b->last_notification, gensym("free"));
    EXPECT_EQ(c->last_notification, gensym("free"));
    EXPECT_EQ(object_detach_byptr(b, a), 1);
}

TEST_F(HostTest, BoxOfANonUiClassHasNoViewToPaintResizeOrAdd)
{
    // The built-in "pcontrol" class has no UI-box header to read a rectangle from.
    object* box = h.create("pcontrol", 100, 100, {}, "p");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(host::is_ui_box(box));
    EXPECT_EQ(host::paint(box).width, 0);
    EXPECT_EQ(host::add_box_view(box), nullptr);
    host::resize_box(box, 50, 50);
    rect r{};
    EXPECT_NE(jbox_get_rect_for_view(box, host::box_view(box), &r), 0);
    EXPECT_TRUE(host::is_ui_box(&make()->header.ob));
}

TEST_F(HostTest, ResizeEndsWithATransaction)
{
    TestBox* x = make();
    object_attach_byptr_register(x, x, gensym("box"));
    host::resize_box(&x->header.ob, 60, 50);
    EXPECT_EQ(x->header.patching_rect.width, 60);
    EXPECT_EQ(x->last_attribute, gensym("patching_rect"));
    EXPECT_EQ(x->last_notification, gensym("endtransaction"));
    EXPECT_EQ(h.paint(&x->header.ob).width, 60);
}

TEST_F(HostTest, PngHoldsTheCanvas)
{
    TestBox* x = make();
    const host::Canvas c = h.paint(&x->header.ob);
    const auto path = std::filesystem::temp_directory_path() / "host_tests_snapshot.png";
    std::string error;
    ASSERT_TRUE(host::write_png(c, path.string(), &error)) << error;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    EXPECT_EQ(image.width, 40u);
    EXPECT_EQ(image.height, 30u);
    EXPECT_THAT(std::vector<int>(rgba.begin(), rgba.begin() + 4), ElementsAre(128, 128, 128, 255));
    const std::size_t inside = (10 * 40 + 10) * 4;
    EXPECT_EQ(rgba[inside + 3], 0); // transparent inside the border
    std::filesystem::remove(path);

    EXPECT_FALSE(host::write_png(c, "/nonexistent-folder/x.png", &error));
    EXPECT_FALSE(host::write_png(host::Canvas{}, path.string(), &error));
}

// A picture written: its failure ("written" where it was) and what the write put on
// standard error, caught in a file.
std::vector<std::string> png_write_said(const host::Canvas& c, const std::string& path)
{
    std::FILE* caught = std::tmpfile();
    const int kept = ::dup(2);
    ::dup2(::fileno(caught), 2);
    std::string error;
    const bool written = host::write_png(c, path, &error);
    std::fflush(stderr);
    ::dup2(kept, 2);
    std::rewind(caught);
    std::string stderrText;
    for (int ch = 0; (ch = std::fgetc(caught)) != EOF;)
        stderrText += static_cast<char>(ch);
    return {written ? "written" : error, stderrText};
}

// A picture that does not fit the disk fails on one line, the file writer's
// reason at its end: the picture library says nothing of its own.
TEST(PngWriter, AFullDiskIsOneLineWithItsReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to mount a small disk of the test's own";
    const auto folder = std::filesystem::temp_directory_path() / ("host_tests_full_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "x.png").string();
    const std::vector<std::string> said = testproc::in_child(
        [&]
        {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
                return std::string("no file system of the test's own can be mounted");
            return std::string();
        },
        [&]
        {
            // Noise, which no compression makes small: far more than the disk holds.
            host::Canvas c;
            c.width = 256;
            c.height = 256;
            std::mt19937 noise(7);
            for (int i = 0; i < c.width * c.height; ++i)
                c.pixels.push_back(0xff000000u | (noise() & 0xffffffu));
            return png_write_said(c, path);
        });
    std::filesystem::remove_all(folder);
    if (testproc::left_out(said))
        return;
    EXPECT_EQ(said, (std::vector<std::string>{"cannot write " + path + ": no room left on the device", ""}));
}

// A picture the picture library refuses (wider than it writes) fails on one line with the
// library's reason, and what led to it, at its end: nothing of the library's on a line of
// its own, and the file as it was.
TEST(PngWriter, ThePictureLibrarysRefusalIsOneLineWithItsReason)
{
    const auto folder = std::filesystem::temp_directory_path() / ("host_tests_png_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "wide.png").string();
    {
        std::ofstream before(path);
        before << "as it was";
    }
    const std::vector<std::string> said = testproc::in_child(
        [] { return std::string(); },
        [&]
        {
            host::Canvas c;
            c.width = PNG_USER_WIDTH_MAX + 1;
            c.height = 1;
            c.pixels.assign(static_cast<std::size_t>(c.width), 0xff336699u);
            return png_write_said(c, path);
        });
    const std::string after = testproc::text_of(path);
    std::filesystem::remove_all(folder);
    if (testproc::left_out(said))
        return;
    // The library's error, and the warning that says why, on the write's one line.
    EXPECT_EQ(said, (std::vector<std::string>{
                        "cannot write " + path + ": Invalid IHDR data (Image width exceeds user limit in IHDR)", ""}));
    EXPECT_EQ(after, "as it was");
}

TEST_F(HostTest, SetRectsWriteTheirOwnRect)
{
    TestBox* x = make();
    const rect presentation{1, 2, 50, 60};
    EXPECT_EQ(jbox_set_presentation_rect(&x->header.ob, &presentation), 0);
    EXPECT_EQ(x->header.presentation_rect.x, 1);
    EXPECT_EQ(x->header.presentation_rect.y, 2);
    EXPECT_EQ(x->header.presentation_rect.width, 50);
    EXPECT_EQ(x->header.presentation_rect.height, 60);
    EXPECT_EQ(x->header.patching_rect.width, 40);
    const rect patching{3, 4, 70, 80};
    EXPECT_EQ(jbox_set_patching_rect(&x->header.ob, &patching), 0);
    EXPECT_EQ(x->header.patching_rect.x, 3);
    EXPECT_EQ(x->header.patching_rect.height, 80);
    EXPECT_EQ(x->header.presentation_rect.width, 50);
    EXPECT_EQ(jbox_set_presentation_rect(&x->header.ob, nullptr), 1);
    EXPECT_EQ(jbox_set_patching_rect(nullptr, &patching), 1);
}

// A box that records the user's events it receives.
struct EventBox
{
    jbox header;
    symbol* last; // the method that ran last
    object* view; // the view it was given
    double args[5];
    long calls;
};

hostclass* event_box_class = nullptr;

void record_event(void* box, const char* name, object* view, std::vector<double> args)
{
    auto* x = static_cast<EventBox*>(box);
    ++x->calls;
    x->last = gensym(name);
    x->view = view;
    std::copy(args.begin(), args.end(), x->args);
}

void* event_new(symbol* /*name*/, long argc, atom* argv)
{
    auto* x = static_cast<EventBox*>(object_alloc(event_box_class));
    if (!x)
    {
        return nullptr;
    }
    jbox_new(&x->header, 0, argc, argv);
    x->header.firstin = x;
    jbox_ready(&x->header);
    return x;
}

void event_free(void* x)
{
    jbox_free(&static_cast<EventBox*>(x)->header);
}

void event_mouseup(void* x, object* view, double px, double py, long modifiers)
{
    record_event(x, "mouseup", view, {px, py, static_cast<double>(modifiers)});
}

void event_mousewheel(void* x, object* view, double px, double py, long modifiers, double dx,
                      double dy)
{
    record_event(x, "mousewheel", view, {px, py, static_cast<double>(modifiers), dx, dy});
}

void event_mousedragdelta(void* x, object* view, double dx, double dy, long modifiers)
{
    record_event(x, "mousedragdelta", view, {dx, dy, static_cast<double>(modifiers)});
}

long event_key(void* x, object* view, long keycode, long modifiers, long textcharacter)
{
    record_event(x, "key", view,
                 {static_cast<double>(keycode), static_cast<double>(modifiers),
                  static_cast<double>(textcharacter)});
    return 1;
}

void event_box_setup()
{
    hostclass* c = class_new("hostevents", reinterpret_cast<method>(event_new),
                             reinterpret_cast<method>(event_free),
                             static_cast<long>(sizeof(EventBox)), ARG_GIMME, 0);
    jbox_initclass(c, 0);
    class_addmethod(c, reinterpret_cast<method>(event_mouseup), "mouseup", ARG_CANT, 0);
    class_addmethod(c, reinterpret_cast<method>(event_mousewheel), "mousewheel", ARG_CANT, 0);
    class_addmethod(c, reinterpret_cast<method>(event_mousedragdelta), "mousedragdelta", ARG_CANT,
                    0);
    class_addmethod(c, reinterpret_cast<method>(event_key), "key", ARG_CANT, 0);
    class_register(gensym("box"), c);
    event_box_class = c;
}

TEST_F(HostTest, EventsReachTheirMethodWithTheBoxView)
{
    host::run_setup_once(event_box_setup);
    object* box = h.create("hostevents", 40, 30, {}, "e");
    ASSERT_NE(box, nullptr);
    auto* x = reinterpret_cast<EventBox*>(box);
    object* view = host::box_view(box);
    ASSERT_NE(view, nullptr);
    auto args = [x](int n) { return std::vector<double>(x->args, x->args + n); };

    EXPECT_TRUE(host::mouse(box, "mouseup", 1, 2, 3));
    EXPECT_EQ(x->last, gensym("mouseup"));
    EXPECT_EQ(x->view, view);
    EXPECT_THAT(args(3), ElementsAre(1, 2, 3));

    EXPECT_TRUE(host::mousewheel(box, 4, 5, 6, 7, 8));
    EXPECT_EQ(x->last, gensym("mousewheel"));
    EXPECT_THAT(args(5), ElementsAre(4, 5, 6, 7, 8));

    EXPECT_TRUE(host::mousedragdelta(box, 9, 10, 11));
    EXPECT_EQ(x->last, gensym("mousedragdelta"));
    EXPECT_THAT(args(3), ElementsAre(9, 10, 11));

    EXPECT_TRUE(host::key(box, 12, 13, 14));
    EXPECT_EQ(x->last, gensym("key"));
    EXPECT_EQ(x->view, view);
    EXPECT_THAT(args(3), ElementsAre(12, 13, 14));

    // No method by that name, or no box: nothing runs.
    EXPECT_FALSE(host::mouse(box, "mousedown", 1, 2, 3));
    EXPECT_FALSE(host::mouse(nullptr, "mouseup", 1, 2, 3));
    EXPECT_FALSE(host::key(nullptr, 1, 2, 3));
    EXPECT_EQ(x->calls, 4);
}

// A script's :key takes a CHARACTER as a number or as one UTF-8 character (its code);
// a word of more, or of bytes that are no UTF-8, is refused in words.
TEST_F(HostTest, ScriptKeyCharactersAreUtf8Characters)
{
    host::run_setup_once(event_box_setup);
    const std::string takes = "; :key takes CODE and MODIFIERS, whole numbers from "
                              "-9223372036854775808 to 9223372036854775807, and CHARACTER, one "
                              "of them or one character";
    const std::string several = " refused: neither a number nor one character";
    const std::string bytes = several + " (it holds bytes that are no UTF-8)";
    struct Case
    {
        std::string character;
        long code; // -1: refused
        std::string error;
    };
    const Case cases[] = {
        {"a", 97, ""},
        {"\xC3\xA9", 233, ""},
        {"\xE2\x82\xAC", 8364, ""},
        {"\xF0\x9D\x84\x9E", 0x1D11E, ""},
        {"\"1\"", 49, ""},
        {"200", 200, ""},
        {"\xFF", -1, ":key character \\xFF" + bytes + takes},
        {"\xE9", -1, ":key character \\xE9" + bytes + takes},
        {"\xC3", -1, ":key character \\xC3" + bytes + takes},
        {"\xC3\xA9\xC3\xA9", -1, ":key character \xC3\xA9\xC3\xA9" + several + takes},
        {"ab", -1, ":key character ab" + several + takes},
        {"\"\"", -1, ":key character \"\"" + several + takes},
        {"\"12\"", -1,
         ":key character \"12\" refused: a quoted word, not a number (a number is written "
         "unquoted)" + takes},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.character);
        std::ostringstream out;
        std::ostringstream err;
        host::ScriptRunner runner(out, err);
        std::istringstream script(":box k hostevents 40 30\n:key 5 0 " + c.character + "\n");
        EXPECT_EQ(runner.run(script), c.code < 0 ? 1 : 0);
        const auto* x = reinterpret_cast<const EventBox*>(host::find_box("k"));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->calls, c.code < 0 ? 0 : 1);
        if (c.code >= 0)
        {
            EXPECT_EQ(x->args[2], static_cast<double>(c.code));
        }
        EXPECT_EQ(err.str(), c.code < 0 ? "line 2: " + c.error + "\n" : "");
        host::free_box(host::find_box("k"));
    }
}

TEST_F(HostTest, AssistAsksTheBoxForItsText)
{
    TestBox* x = make();
    auto* box = &x->header.ob;
    struct Case
    {
        long io;
        long index;
        const char* text;
    };
    for (const Case& c : {Case{ASSIST_INLET, 0, "inlet 0"}, Case{ASSIST_INLET, 1, "inlet 1"},
                          Case{ASSIST_OUTLET, 2, "outlet 2"}, Case{3, 0, ""}})
    {
        EXPECT_EQ(host::assist(box, c.io, c.index), c.text) << c.io << " " << c.index;
    }
    host::run_setup_once(event_box_setup);
    EXPECT_EQ(host::assist(h.create("hostevents", 40, 30, {}, "e"), ASSIST_INLET, 0), "");
    EXPECT_EQ(host::assist(nullptr, ASSIST_INLET, 0), "");
}

// Files and dialogs

TEST(Files, SearchPathAndDialogs)
{
    TestHost h;
    const auto folder = std::filesystem::temp_directory_path() / "host_tests_files";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "env.txt") << "0 1\n";
    host::add_search_folder("/nonexistent-folder");
    host::add_search_folder(folder.string());

    char name[HOST_FILENAME_CHARS] = "env.txt";
    short path = 0;
    fourcc type = 1;
    ASSERT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    char full[HOST_PATH_CHARS];
    ASSERT_EQ(path_topathname(path, name, full), 0);
    EXPECT_EQ(std::string(full), (folder / "env.txt").string());
    char missing[] = "missing.txt";
    EXPECT_NE(locatefile_extended(missing, &path, &type, nullptr, 0), 0);
    EXPECT_NE(path_topathname(999, "x", full), 0);
    EXPECT_EQ(path_getseparator(full), '/');
    EXPECT_EQ(path_topotentialname(path_getdefault(), "new.txt", full, 0), 0);
    EXPECT_EQ(std::string(full), "/nonexistent-folder/new.txt");
    EXPECT_NE(path_topotentialname(path_getdefault(), "new.txt", full, 1), 0);
    // A name that does not fit the caller's buffer fails rather than being cut.
    EXPECT_NE(path_topathname(path, std::string(HOST_PATH_CHARS, 'a').c_str(), full), 0);

    char chosen[HOST_FILENAME_CHARS] = "";
    open_promptset("Import Data File");
    EXPECT_NE(open_dialog(chosen, &path, &type, nullptr, 0), 0); // no answer: cancelled
    host::set_open_dialog_answer((folder / "env.txt").string());
    ASSERT_EQ(open_dialog(chosen, &path, &type, nullptr, 0), 0);
    EXPECT_STREQ(chosen, "env.txt");
    ASSERT_EQ(path_topotentialname(path, chosen, full, 0), 0);
    EXPECT_EQ(std::string(full), (folder / "env.txt").string());
    EXPECT_EQ(host::last_dialog_prompt(), "Import Data File");
    host::set_save_dialog_answer((folder / "out.txt").string());
    ASSERT_EQ(saveas_dialog(chosen, &path, nullptr), 0);
    EXPECT_STREQ(chosen, "out.txt");
    std::filesystem::remove_all(folder);
}

// A folder whose path takes `length` bytes, made under `base` in parts of up to
// 200 bytes.
std::string long_folder(const std::string& base, std::size_t length)
{
    std::string path = base;
    while (path.size() < length)
    {
        const std::size_t room = length - path.size() - 1;
        std::size_t part = std::min<std::size_t>(200, room);
        // A part of its own for the rest: a slash and a byte at least.
        if (room - part == 1)
            --part;
        path += "/" + std::string(part, 'd');
    }
    std::filesystem::create_directories(path);
    return path;
}

// The working folder for a while.
struct InFolder
{
    explicit InFolder(const std::string& folder) : was(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(was); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    std::filesystem::path was;
};

// Every path the system takes (up to 4095 bytes) is found, named and answered
// whole; one longer is answered as such, never as a file missing or a dialog
// cancelled.
TEST(Files, PathsUpToTheSystemsLongest)
{
    TestHost h;
    const auto base =
        std::filesystem::temp_directory_path() / ("host_tests_long_" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    host::clear_search_path();
    char chosen[HOST_FILENAME_CHARS] = "";
    char full[HOST_PATH_CHARS] = "";
    short path = 0;
    fourcc type = 0;

    const std::string deep = long_folder(base.string(), 3000);
    std::ofstream(deep + "/env.txt") << "0 1\n";
    host::add_search_folder(deep);
    char name[HOST_FILENAME_CHARS] = "env.txt";
    ASSERT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    ASSERT_EQ(path_topathname(path, name, full), 0);
    EXPECT_EQ(std::string(full), deep + "/env.txt");

    // What a dialog answers: a name longer than a name part may be (the file's
    // reader or writer refuses it, in words), long paths, and paths past the longest.
    const std::string at2100 = long_folder(base.string(), 2100 - 8);
    const struct
    {
        std::string answer;
        short result;
        std::string name; // the name answered, or the start of the path shown
    } answers[] = {
        {deep + "/" + std::string(520, 'n'), 0, std::string(520, 'n')},
        {at2100 + "/out.txt", 0, "out.txt"},
        {deep + "/" + std::string(4095 - 3001, 'n'), 0, std::string(4095 - 3001, 'n')},
        {deep + "/" + std::string(4096 - 3001, 'n'), HOST_PATH_TOO_LONG,
         (deep + "/" + std::string(4096 - 3001, 'n')).substr(0, HOST_FILENAME_CHARS - 4) + "..."},
        {deep + "/" + std::string(9000, 'n'), HOST_PATH_TOO_LONG,
         (deep + "/" + std::string(9000, 'n')).substr(0, HOST_FILENAME_CHARS - 4) + "..."},
    };
    for (const auto& a : answers)
    {
        SCOPED_TRACE(a.answer.size());
        host::set_open_dialog_answer(a.answer);
        host::set_save_dialog_answer(a.answer);
        EXPECT_EQ(open_dialog(chosen, &path, &type, nullptr, 0), a.result);
        EXPECT_EQ(std::string(chosen), a.name);
        EXPECT_EQ(saveas_dialog(chosen, &path, nullptr), a.result);
        EXPECT_EQ(std::string(chosen), a.name);
        if (a.result != 0)
            continue;
        ASSERT_EQ(path_topotentialname(path, chosen, full, 0), 0);
        EXPECT_EQ(std::string(full), a.answer);
    }
    host::set_open_dialog_answer(std::nullopt);
    host::set_save_dialog_answer(std::nullopt);

    // In a working folder near the longest path, a relative name whose whole path
    // would be longer is given as it is: the system finds it from there.
    const std::string work = long_folder(base.string(), 4070);
    const std::string relative = std::string(34, 'r') + ".env";
    {
        InFolder in(work);
        host::clear_search_path();
        std::ofstream(relative) << "0 1\n";
        std::snprintf(name, sizeof name, "%s", relative.c_str());
        ASSERT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
        ASSERT_EQ(path_topathname(path, name, full), 0);
        EXPECT_EQ(std::string(full), relative);
        ASSERT_EQ(path_topotentialname(path_getdefault(), "new.env", full, 0), 0);
        EXPECT_EQ(std::string(full), work + "/new.env");
        host::set_save_dialog_answer(relative);
        ASSERT_EQ(saveas_dialog(chosen, &path, nullptr), 0);
        ASSERT_EQ(path_topotentialname(path, chosen, full, 0), 0);
        EXPECT_EQ(std::string(full), relative);
        host::set_save_dialog_answer(std::nullopt);
    }
    // From elsewhere, that folder in the search path: its file is found, and its
    // path is too long to give; a name not there is missing; a folder itself past
    // the longest path cannot be looked in.
    host::clear_search_path();
    host::add_search_folder(work);
    std::snprintf(name, sizeof name, "%s", relative.c_str());
    ASSERT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path_topathname(path, name, full), HOST_PATH_TOO_LONG);
    char missing[HOST_FILENAME_CHARS] = "";
    std::snprintf(missing, sizeof missing, "%s", (std::string(34, 'm') + ".env").c_str());
    EXPECT_EQ(locatefile_extended(missing, &path, &type, nullptr, 0), 1);
    host::clear_search_path();
    host::add_search_folder(work + "/" + std::string(100, 'f'));
    EXPECT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), HOST_PATH_TOO_LONG);
    host::clear_search_path();
    std::filesystem::remove_all(base);
}

// A name in the search path finds what its whole path names, whatever kind of
// entry it is: the reader of the file says why it refuses one. A link that
// names nothing is not found, as its whole path opens nothing.
TEST(Files, SearchFindsWhatAWholePathFinds)
{
    TestHost h;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("host_tests_kinds_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "sub");
    std::ofstream(folder / "plain.txt") << "0 1\n";
    ASSERT_EQ(::mkfifo((folder / "f.fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "plain.txt", folder / "link.txt");
    std::filesystem::create_symlink(folder / "f.fifo", folder / "fifo.link");
    std::filesystem::create_symlink(folder / "gone.txt", folder / "dangling.txt");
    std::ofstream(folder / "sub" / "inner.txt") << "0 1\n";
    host::clear_search_path();
    host::add_search_folder(folder.string());
    const struct
    {
        const char* name;
        bool found;
    } cases[] = {{"plain.txt", true},    {"f.fifo", true},        {"link.txt", true},
                 {"fifo.link", true},    {"sub", true},           {"sub/inner.txt", true},
                 {"dangling.txt", false}, {"missing.txt", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        char name[HOST_FILENAME_CHARS] = "";
        std::snprintf(name, sizeof name, "%s", c.name);
        short path = 0;
        fourcc type = 1;
        const bool found = locatefile_extended(name, &path, &type, nullptr, 0) == 0;
        EXPECT_EQ(found, c.found);
        std::error_code ec;
        const std::string whole = (folder / c.name).string();
        EXPECT_EQ(found, std::filesystem::exists(whole, ec));
        if (!found)
            continue;
        char full[HOST_PATH_CHARS];
        ASSERT_EQ(path_topathname(path, name, full), 0);
        EXPECT_EQ(std::string(full), whole);
    }
    host::clear_search_path();
    std::filesystem::remove_all(folder);
}

} // namespace
