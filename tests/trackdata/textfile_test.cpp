/*
 * Writes small text files and label tracks, runs them through the plain text reader, importer and
 * exporter, and checks values, times, labels, result codes and what a failed call leaves behind. A
 * typical round trip fills a source container, exports it to a file in a temporary folder, imports
 * that file into a second container and compares the two tracks. Times are often scaled by 0.001
 * on the way out and by 1000 on the way in, so a tag of 500 stands as 0.5 in the file. The import
 * tests pass a buffer index, a track index and an append flag, and the choice between a new track,
 * a replaced one and a longer one follows from these. Labels are interned symbols, so several
 * tests compare them as pointers and not as text.
 */
#include "trackdata/core/vost_textfile.h"

#include "test_containers.h"
#include "test_files.h"
#include "test_values.h"

#include "testing/memory/address_space.h"
#include "testing/process/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Looks the track up anew on each call. Tests call it again after an import, because replacing or
// reshaping can put another track object in the cell and leave an older pointer stale.
VostTrackSt* track0(const Container& c)
{
    return vostContainer_getTrackByIndex(c.c, 0, 0);
}

// A time-tagged 1 x 2 label track with the given elements.
struct LabelElement
{
    // In track units: the exporter multiplies it by its scale, so 500.0 with a scale of 0.001 is
    // written as 0.500000.
    double time;
    float a, b;
    // nullptr leaves the element without a label, which is a different case from the empty string
    // "".
    const char* label;
};

// With an empty list this still adds the track, with its shape, time tags and label type but no
// elements. The round-trip tests use that as the target of an appending import.
void fillLabelTrack(VostContainerSt* c, const std::vector<LabelElement>& elements)
{
    VostTrackSt* t = vostTrack_createEmpty(16, 1, 2, VostNonNumLabel, 1, 0);
    // An ASSERT in a helper returns from the helper only. If the track cannot be added, the
    // calling test goes on and fails at its own checks.
    ASSERT_GE(vostContainer_addTrack(c, 0, t, vostSymId("labels")), 0);
    for (const LabelElement& e : elements)
    {
        vostTrack_append(t, 1);
        // The new element is the last one written, so its index is read from writtenSize after the
        // append. Its time, values and label are then filled in before vostTrack_changedSilently
        // is called.
        const int i = t->writtenSize - 1;
        vostTrack_setTimeTag(t, i, e.time);
        vostTrack_setMatrixElement(t, i, 0, 0, e.a);
        vostTrack_setMatrixElement(t, i, 0, 1, e.b);
        if (e.label != nullptr)
            vostTrack_setLabel(t, i, vostSymId(e.label));
        vostTrack_changedSilently(t);
    }
}

// Returns the tokens of the text in reading order, by writing it to a file and reading until
// textfile_read answers 0. The values are handed out after the reader is closed, so callers that
// look at value.s rely on words outliving the reader.
std::vector<VostValSt> tokens(const TempDir& dir, const std::string& text)
{
    const std::string path = dir.write("tokens.txt", text);
    VostTextFileSt* r = nullptr;
    std::vector<VostValSt> out;
    // A file that does not open gives an empty list, which the callers notice when they compare
    // the number of tokens.
    if (vostTextFile_openRead(path.c_str(), &r, 0, 1.0) != 0)
        return out;
    VostValSt v;
    int separator = 0;
    while (textfile_read(r, &v, &separator) != 0)
        out.push_back(v);
    vostTextFile_close(r);
    return out;
}
} // namespace

// Pins the exact text of the six-figure form. Each label here would read back wrongly if left
// bare: one has a space, one is all digits, one holds a quote and a backslash, one a comma. Inside
// quotes, the quote and the backslash each get a backslash in front. The last element has no
// label, and its line ends in the space that follows the last value.
TEST(TextFileExport, WritesTheDocumentedLineForm)
{
    TempDir dir;
    Container c;
    fillLabelTrack(c.c, {{500.0, 1.0f, 2.5f, "a b"},
                         {600.0, 3.0f, 4.0f, "12"},
                         {700.0, 5.0f, 6.0f, "q\"x\\y"},
                         {800.0, 7.0f, 8.0f, "a,b"},
                         {900.0, 9.0f, 1e10f, nullptr}});
    const std::string path = dir.file("out.txt");
    EXPECT_EQ(vostContainer_exportPlainText(c.c, 0, 0, path.c_str(), 0.001), 5);
    EXPECT_EQ(readAll(path), "0.500000 1.00000 2.50000 \"a b\"\n"
                             "0.600000 3.00000 4.00000 \"12\"\n"
                             "0.700000 5.00000 6.00000 \"q\\\"x\\\\y\"\n"
                             "0.800000 7.00000 8.00000 \"a,b\"\n"
                             "0.900000 9.00000 1.00000e+10 \n");
}

// The labels are chosen to be hard to read back: digits only, inner quotes, a tab, and none at
// all. The export scales times by 0.001 and the import by 1000, so the tags return to their own
// unit.
TEST(TextFileRoundTrip, TimesValuesAndLabelsComeBack)
{
    TempDir dir;
    Container source;
    fillLabelTrack(source.c, {{500.0, 1.0f, 2.5f, "a b"},
                              {1234.5678, -3.25f, 0.001f, "12"},
                              {2000.0, 5.0f, 6.0f, "say \"hi\""},
                              {2500.0, 7.0f, 8.0f, "tab\there"},
                              {3000.0, 9.0f, 10.0f, nullptr}});
    const std::string path = dir.file("labels.txt");
    ASSERT_EQ(vostContainer_exportPlainText(source.c, 0, 0, path.c_str(), 0.001), 5);

    // Appended to an empty track of the same shape, which keeps its shape.
    Container target;
    fillLabelTrack(target.c, {});
    ASSERT_EQ(vostContainer_importPlainText(target.c, 0, 0, path.c_str(), 0, nullptr, 1000.0, 1),
              5);
    const VostTrackSt* a = track0(source);
    const VostTrackSt* b = track0(target);
    ASSERT_EQ(b->size, 5);
    ASSERT_NE(b->timeTags, nullptr);
    ASSERT_EQ(b->nonNumType, VostNonNumLabel);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        // Six figures lose the end of a time. 1234.5678 is scaled to 1.2345678, written as 1.23457
        // and read back as about 1234.57, which is 0.002 off and within the allowed 0.012.
        EXPECT_NEAR(b->timeTags[i], a->timeTags[i], std::fabs(a->timeTags[i]) * 1e-5);
        EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(b, i, 0, 0),
                        vostTrack_getMatrixElement(a, i, 0, 0));
        EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(b, i, 0, 1),
                        vostTrack_getMatrixElement(a, i, 0, 1));
        // Compares pointers: equal names are interned to the same symbol, so a label that came
        // back with other text would be another pointer.
        EXPECT_EQ(vostTrack_getNonNumericSymbol(b, i), vostTrack_getNonNumericSymbol(a, i));
    }
}

// A track whose elements have different numbers of rows is written with only the rows in use. The
// file does not record how the values were split into rows, so the imported track has another
// shape than the source.
TEST(TextFileRoundTrip, NaNAndVariableRows)
{
    TempDir dir;
    Container source;
    VostTrackSt* t = vostTrack_createEmpty(4, 2, 2, 0, 0, 1);
    ASSERT_GE(vostContainer_addTrack(source.c, 0, t, vostSymId("v")), 0);
    vostTrack_append(t, 2);
    const float nan = std::nanf("");
    // Two elements of 2 x 2 values, four floats each. The second uses one row only, so its last
    // two zeros are filler and must not reach the file.
    const float values[] = {1, nan, 3, 4, 5, 6, 0, 0};
    std::memcpy(t->mxData, values, sizeof values);
    t->mxVarRows[0] = 2;
    t->mxVarRows[1] = 1;
    vostTrack_changedSilently(t);
    const std::string path = dir.file("var.txt");
    ASSERT_EQ(vostContainer_exportPlainText(source.c, -1, -1, path.c_str(), 1.0), 2);
    EXPECT_EQ(readAll(path), "1.00000 nan 3.00000 4.00000\n5.00000 6.00000\n");

    Container target;
    // Importing into an empty container makes the track from the file: the longest line has 4
    // values, so it gets 1 row of 4 columns. The lines differ in length, so it also gets a row
    // count per element, here 1 for both.
    ASSERT_EQ(vostContainer_importPlainText(target.c, -1, -1, path.c_str(), 0, nullptr, 1.0, 0), 2);
    const VostTrackSt* b = track0(target);
    ASSERT_NE(b->mxVarRows, nullptr);
    EXPECT_EQ(b->mxCols, 4);
    EXPECT_EQ(b->mxVarRows[0], 1);
    EXPECT_EQ(b->mxVarRows[1], 1);
    EXPECT_FLOAT_EQ(b->mxData[0], 1.0f);
    EXPECT_TRUE(std::isnan(b->mxData[1]));
    // Element 1 starts at index 4 because an element takes the space of the full 1 x 4 shape, even
    // when its line held two values.
    EXPECT_FLOAT_EQ(b->mxData[4], 5.0f);
    EXPECT_FLOAT_EQ(b->mxData[5], 6.0f);
}

// A NaN whose sign bit is set (as infinity less infinity gives, a duration
// read before an end time at infinity) is written as the reader's word "nan",
// in either form of figures: a "-nan" is a word the reader skips, and the
// value after it would come back in its place.
TEST(TextFileRoundTrip, ANaNOfEitherSignComesBackInItsColumn)
{
    // The sign is set by copysign and then checked, because the case means nothing unless the sign
    // bit is really there.
    const float negativeNan = std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f);
    ASSERT_TRUE(std::signbit(negativeNan));
    // In the third origin both times overflow to infinity. With the duration offset of -1 the
    // second column becomes end minus start, and infinity less infinity is a NaN. The 0.0f in that
    // row is not used, since the values come from the file.
    const struct Origin
    {
        const char* what;
        const char* file; // read into the track with a duration column (-1); none: set
        float nan;
    } origins[] = {
        {"a NaN with its sign bit set", nullptr, negativeNan},
        {"a NaN without", nullptr, std::numeric_limits<float>::quiet_NaN()},
        {"a duration before an end time at infinity", "1.e+999 1.e+999 2.\n", 0.0f},
    };
    const struct Form
    {
        const char* what;
        VostTextFileDigitsE digits;
    } forms[] = {{"six figures", VostTextFileSixDigits}, {"a float's figures", VostTextFileFloatDigits}};
    for (const Origin& origin : origins)
        for (const Form& form : forms)
        {
            SCOPED_TRACE(std::string(origin.what) + ", " + form.what);
            TempDir dir;
            Container source;
            VostTrackSt* t = vostTrack_createEmpty(4, 1, 2, 0, 1, 0);
            ASSERT_GE(vostContainer_addTrack(source.c, 0, t, vostSymId("durations")), 0);
            if (origin.file != nullptr)
            {
                const std::string read = dir.write("read.txt", origin.file);
                ASSERT_EQ(vostContainer_importPlainText(source.c, 0, 0, read.c_str(), -1, nullptr, 1.0, 1), 1);
                // The import may have put another track in the cell, so the pointer is fetched
                // again before it is read.
                t = track0(source);
            }
            else
            {
                vostTrack_append(t, 1);
                vostTrack_setTimeTag(t, 0, 500.0);
                vostTrack_setMatrixElement(t, 0, 0, 0, origin.nan);
                vostTrack_setMatrixElement(t, 0, 0, 1, 2.0f);
                vostTrack_changedSilently(t);
            }
            ASSERT_TRUE(std::isnan(vostTrack_getMatrixElement(t, 0, 0, 0)));
            ASSERT_EQ(vostTrack_getMatrixElement(t, 0, 0, 1), 2.0f);

            const std::string path = dir.file("out.txt");
            FILE* f = std::fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(vostContainer_exportPlainTextToStream(source.c, 0, 0, f, 1.0, form.digits), 1);
            // The export leaves the stream open to its caller. Closing it here also flushes the
            // text, which has to happen before the file is read back.
            std::fclose(f);
            const std::string text = readAll(path);
            EXPECT_EQ(text.find("-nan"), std::string::npos) << text;
            // The space in front puts the word after the time, and the 2 behind it shows that the
            // next value kept its own column. The search stops at the 2 because the two forms
            // write different figures after it.
            EXPECT_NE(text.find(" nan 2"), std::string::npos) << text;

            Container target;
            VostTrackSt* empty = vostTrack_createEmpty(4, 1, 2, 0, 1, 0);
            ASSERT_GE(vostContainer_addTrack(target.c, 0, empty, vostSymId("back")), 0);
            // The duration offset is 0 this time: the second column already holds a duration, and
            // taking it for an end time again would change it.
            ASSERT_EQ(vostContainer_importPlainText(target.c, 0, 0, path.c_str(), 0, nullptr, 1.0, 1), 1);
            const VostTrackSt* b = track0(target);
            EXPECT_TRUE(std::isnan(vostTrack_getMatrixElement(b, 0, 0, 0))) << vostTrack_getMatrixElement(b, 0, 0, 0);
            EXPECT_EQ(vostTrack_getMatrixElement(b, 0, 0, 1), 2.0f);
            // Exact equality works for both kinds of time used here, 500 and infinity, as infinity
            // compares equal to itself.
            EXPECT_EQ(b->timeTags[0], t->timeTags[0]);
        }
}

// Importing with both indices at -1 and no append makes a track from the file alone. It has no
// time tags, so the first column is an ordinary value, and one row with as many columns as the
// longest line has cells.
TEST(TextFileImport, NewTrackTakesTheFileShape)
{
    TempDir dir;
    struct Case
    {
        const char* text;
        int elements, cols, varRows;
        // The values expected per element. There may be fewer than cols: in "1 nan inf 2" the word
        // inf is counted as a column but skipped as a value, so the 2 moves up to index 2 and the
        // fourth column is not checked.
        std::vector<std::vector<float>> values;
    };
    // Other edges covered here: lines of unequal length ask for row counts per element, a last
    // line without a line feed is still read when another line came before it, and blank lines and
    // carriage returns add no elements.
    const Case cases[] = {
        {"1 2 3\n4 5 6\n", 2, 3, 0, {{1, 2, 3}, {4, 5, 6}}},
        {"1 2 3\n4 5 6 7\n", 2, 4, 1, {{1, 2, 3}, {4, 5, 6, 7}}},
        {"1 nan inf 2\n", 1, 4, 0, {{1, NAN, 2}}},
        {"1 2\n3 4", 2, 2, 0, {{1, 2}, {3, 4}}},
        {"\n\n1 2\r\n3 4\r\n\n", 2, 2, 0, {{1, 2}, {3, 4}}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.text);
        const std::string path = dir.write("shape.txt", k.text);
        Container c;
        ASSERT_EQ(vostContainer_importPlainText(c.c, -1, -1, path.c_str(), 0, nullptr, 1.0, 0),
                  k.elements);
        const VostTrackSt* t = track0(c);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->timeTags, nullptr);
        EXPECT_EQ(t->mxRows, 1);
        EXPECT_EQ(t->mxCols, k.cols);
        EXPECT_EQ(t->mxVarRows != nullptr, k.varRows != 0);
        const char* fileName = nullptr;
        EXPECT_TRUE(vostTrack_getInfoSymbol(t, vostSymId("FileName"), &fileName));
        // The track remembers the name of the file without its folder.
        EXPECT_STREQ(fileName, "shape.txt");
        for (int i = 0; i < k.elements; ++i)
            for (std::size_t v = 0; v < k.values[static_cast<std::size_t>(i)].size(); ++v)
            {
                const float expected = k.values[static_cast<std::size_t>(i)][v];
                const float got = vostTrack_getMatrixElement(t, i, 0, static_cast<int>(v));
                // NaN is unequal to itself, so a float comparison would fail on a correct result.
                if (std::isnan(expected))
                {
                    EXPECT_TRUE(std::isnan(got));
                }
                else
                {
                    EXPECT_FLOAT_EQ(got, expected) << i << "," << v;
                }
            }
    }
}

// A result of zero or more is the number of elements read; the named codes stand for the ways in
// which nothing could be read.
TEST(TextFileImport, ResultCodes)
{
    TempDir dir;
    // The NUL is put in by index, as a std::string keeps it while a C string would end there. At
    // offset 10 it gets the file refused as binary; at offset 600, behind a complete first line
    // and blanks, it does not, and the one element is read.
    std::string nulAt10(40, '1');
    nulAt10[10] = '\0';
    nulAt10 += "\n";
    std::string nulAt600(700, ' ');
    nulAt600[0] = '7';
    nulAt600[1] = '\n';
    nulAt600[600] = '\0';
    struct Case
    {
        const char* name;
        std::string text; // empty name: the file does not exist
        int expected;
    };
    // A single line without a line feed counts as no data, although a last line without one is
    // read when a complete line precedes it. Cells that are words or () do not spoil a line, and a
    // line with nothing but a word still makes an element, so "words" gives 2.
    const Case cases[] = {
        {nullptr, "", VostTextFileCannotOpen},
        {"nul10", nulAt10, VostTextFileBinary},
        {"nul600", nulAt600, 1},
        {"empty", "", VostTextFileNoData},
        {"blank", " \n\t\r\n", VostTextFileNoData},
        {"oneline", "1 2 3", VostTextFileNoData},
        {"cells", "1 x 3\n4 () 6\n", 2},
        {"words", "inf\n\"\"\n", 2},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name != nullptr ? k.name : "missing");
        const std::string path =
            k.name != nullptr ? dir.write(k.name, k.text) : dir.file("does-not-exist.txt");
        Container c;
        EXPECT_EQ(vostContainer_importPlainText(c.c, -1, -1, path.c_str(), 0, nullptr, 1.0, 0),
                  k.expected);
    }
}

// Shows how text is cut into tokens and which type each token gets. The type decides later whether
// a cell is a value or a label.
TEST(TextFileReader, Tokens)
{
    TempDir dir;
    struct Case
    {
        const char* text;
        std::vector<int> types;
        // The text expected of the last token, or nullptr where that token is not a word.
        const char* lastWord;
    };
    // A number needs a decimal point to be read with an exponent: 1e5 is a word, 1.e5 a float. A
    // comma is a token of its own, so a,b gives three. A quote starts a new token even directly
    // after digits, and quoted digits stay a word. A backslash keeps the blank after it inside a
    // word, but at the start of a word the blank is dropped. A quote that is never closed runs to
    // the end of the file.
    const Case cases[] = {
        {"1e5", {VostValSymbol}, "1e5"},
        {"1.e5 1.5e-3 .5 +7", {VostValFloat, VostValFloat, VostValFloat, VostValInt}, nullptr},
        {"-3 -", {VostValInt, VostValSymbol}, "-"},
        {"() \"()\"", {VostValNone, VostValNone}, nullptr},
        {"a,b", {VostValSymbol, VostValSymbol, VostValSymbol}, "b"},
        {"\"12\"", {VostValSymbol}, "12"},
        {"12\"ab\"", {VostValInt, VostValSymbol}, "ab"},
        {"a\\ b", {VostValSymbol}, "a b"},
        {"\\ x", {VostValSymbol}, "x"},
        {"\"open to the end", {VostValSymbol}, "open to the end"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.text);
        const std::vector<VostValSt> got = tokens(dir, k.text);
        // This has to stop the test on a mismatch, because the loop below indexes both lists with
        // the same i and back() needs at least one token.
        ASSERT_EQ(got.size(), k.types.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].type, k.types[i]) << i;
        if (k.lastWord != nullptr)
        {
            ASSERT_EQ(got.back().type, VostValSymbol);
            EXPECT_STREQ(got.back().value.s, k.lastWord);
        }
    }
    const std::vector<VostValSt> numbers = tokens(dir, "1.e5 1.5e-3 -42");
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_FLOAT_EQ(numbers[0].value.f, 1e5f);
    EXPECT_FLOAT_EQ(numbers[1].value.f, 1.5e-3f);
    EXPECT_EQ(numbers[2].value.i, -42);
}

// Opening a file already scans it, so dimensions, column roles and timing can be asked for before
// any line is read.
TEST(TextFileReader, ScanCountsLinesColumnsAndTiming)
{
    TempDir dir;
    struct Case
    {
        const char* text;
        int lines, columns, timeColumn, labelColumn, irregular;
        double firstTime, meanPeriod;
    };
    // Only a line feed ends a line: the text with bare carriage returns is one unfinished line of
    // 4 cells, so 0 lines are counted and there is no timing. Times that go backwards, 5 then 3,
    // also give 0 and -1. In "x 1, 2 3" the first line makes column 0 the label and column 1 the
    // time. The second has a number where the label was, so the file is irregular, yet its times 1
    // and 3 still give a period of 2.
    const Case cases[] = {
        {"10 1\n20 2\n30 3\n", 3, 2, 0, -1, 0, 10.0, 10.0},
        {"a 10 1\nb 20 2\n", 2, 3, 1, 0, 0, 10.0, 10.0},
        {"1 2\r3 4\r", 0, 4, 0, -1, 0, 0.0, -1.0},
        {"5 1\n3 1\n9 1\n", 3, 2, 0, -1, 0, 0.0, -1.0},
        {"1 2 3\n4 5 6 7\n", 2, 4, 0, -1, 1, 1.0, 3.0},
        {"x 1\n2 3\n", 2, 2, 1, 0, 1, 1.0, 2.0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.text);
        const std::string path = dir.write("scan.txt", k.text);
        VostTextFileSt* r = nullptr;
        ASSERT_EQ(vostTextFile_openRead(path.c_str(), &r, 0, 1.0), 0);
        int lines = 0, columns = 0;
        // The call answers the number of columns and also stores both counts through its pointers.
        EXPECT_EQ(vostTextFile_getDimensions(r, &lines, &columns), k.columns);
        EXPECT_EQ(lines, k.lines);
        EXPECT_EQ(r->timeColumn, k.timeColumn);
        EXPECT_EQ(r->labelColumn, k.labelColumn);
        EXPECT_EQ(vostTextFile_hasLabels(r), k.labelColumn >= 0 ? 1 : 0);
        EXPECT_EQ(r->irregular, k.irregular);
        double first = 0, mean = 0, variance = 0;
        vostTextFile_getTiming(r, &first, &mean, &variance);
        EXPECT_DOUBLE_EQ(first, k.firstTime);
        EXPECT_DOUBLE_EQ(mean, k.meanPeriod);
        EXPECT_DOUBLE_EQ(variance, 0.0);
        vostTextFile_close(r);
    }
}

TEST(TextFileReader, ReadLineWithTimeDurationAndLabel)
{
    TempDir dir;
    // time, end time (duration column offset -1), value, label
    const std::string path = dir.write("dur.txt", "1.0 1.5 7 go\n2.0 2.25 8 stop\n");
    VostTextFileSt* r = nullptr;
    ASSERT_EQ(vostTextFile_openRead(path.c_str(), &r, -1, 1000.0), 0);
    double time = 0;
    float values[4] = {};
    // Goes in as the room in values and comes back as the number of values stored, so it has to be
    // set again before each call.
    int count = 4;
    const char* label = nullptr;
    // The result counts the cells delivered: the time, two values and the label.
    EXPECT_EQ(vostTextFile_readLine(r, &time, values, &count, &label), 4);
    EXPECT_DOUBLE_EQ(time, 1000.0);
    ASSERT_EQ(count, 2);
    EXPECT_FLOAT_EQ(values[0], 500.0f);
    EXPECT_FLOAT_EQ(values[1], 7.0f);
    EXPECT_STREQ(label, "go");
    // With room for one value and no label wanted, the result is 2, the time and the duration 250.
    // The rest of the line is dropped and not kept for later, as the next call already finds the
    // end of the file.
    count = 1;
    EXPECT_EQ(vostTextFile_readLine(r, &time, values, &count, nullptr), 2);
    EXPECT_FLOAT_EQ(values[0], 250.0f);
    count = 4;
    // At the end of the file the result is 0, and time and count are set to zero and not left at
    // the values of the line before.
    EXPECT_EQ(vostTextFile_readLine(r, &time, values, &count, &label), 0);
    EXPECT_EQ(count, 0);
    EXPECT_DOUBLE_EQ(time, 0.0);
    vostTextFile_close(r);
}

TEST(TextFileHostile, LongTokensAndBinaryDataAreRefusedOrReadSafely)
{
    TempDir dir;
    std::string binary;
    // The remainder runs from 0 to 254, so the bytes run from 1 to 255. No NUL appears, and the
    // data is not turned away by the check for NULs but goes on to the tokenizer.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>(1 + (i * 37) % 255);
    std::string manyColumns;
    for (int i = 0; i < 20000; ++i)
        manyColumns += "1 ";
    manyColumns += "\n";
    struct Case
    {
        const char* name;
        std::string text;
        int expected; // INT_MIN: any result that is not a crash
    };
    // The longest token accepted has 1023 characters: "fits" is exactly that long and "word" is
    // one longer. The same limit holds for digits, for quoted text whether closed or not, and for
    // backslashes, where 4000 would still be 2000 if each pair stood for one. The length of a line
    // is no such limit, as 20000 columns are read as one element.
    const Case cases[] = {
        {"fits", std::string(1023, 'w') + " 1\n", 1},
        {"word", std::string(1024, 'w') + "\n", VostTextFileTokenTooLong},
        {"number", std::string(5000, '7') + "\n", VostTextFileTokenTooLong},
        {"quoted", "1 \"" + std::string(100000, 'q') + "\"\n", VostTextFileTokenTooLong},
        {"unclosed", "1\n\"" + std::string(3000, 'q'), VostTextFileTokenTooLong},
        {"escapes", std::string(4000, '\\') + "\n", VostTextFileTokenTooLong},
        {"columns", manyColumns, 1},
        {"binary", binary, INT_MIN},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const std::string path = dir.write(k.name, k.text);
        Container c;
        const int result =
            vostContainer_importPlainText(c.c, -1, -1, path.c_str(), 0, nullptr, 1.0, 0);
        if (k.expected != INT_MIN)
        {
            EXPECT_EQ(result, k.expected);
        }
        // The container was empty before the call, so a track left behind by a failed import would
        // show up here.
        if (result < 0)
        {
            EXPECT_EQ(c.c->numTracks, 0);
        }
    }
}

// Replacing a track must not destroy the old one until the new one is complete. The files have two
// columns and the track has one, so a replacement that got part of the way would show in the
// column count.
TEST(TextFileImport, FailedImportLeavesTheTrackAsItWas)
{
    TempDir dir;
    const std::string good = dir.write("good.txt", "1 2\n3 4\n5 6\n");
    std::string nul = "1 2\n";
    // Appends the NUL as a character. Appended as a string literal it would add nothing.
    nul += '\0';
    const std::string binary = dir.write("binary.txt", nul);
    // The first line is valid and the second has a token of 2000 characters, so the import is
    // refused by something that comes after good data.
    const std::string tooLong = dir.write("long.txt", "1 2\n" + std::string(2000, 'z') + "\n");

    auto makeFilled = [](Container& c)
    {
        VostTrackSt* t = vostTrack_createEmpty(8, 1, 1, 0, 0, 0);
        vostContainer_addTrack(c.c, 0, t, vostSymId("kept"));
        vostTrack_append(t, 3);
        t->mxData[0] = 10;
        t->mxData[1] = 20;
        t->mxData[2] = 30;
        vostTrack_changedSilently(t);
    };
    auto expectKept = [](const Container& c)
    {
        ASSERT_EQ(c.c->numTracks, 1);
        const VostTrackSt* t = track0(c);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->size, 3);
        EXPECT_EQ(t->mxCols, 1);
        EXPECT_FLOAT_EQ(t->mxData[2], 30.0f);
    };
    for (const std::string& path : {binary, tooLong})
    {
        SCOPED_TRACE(path);
        Container c;
        makeFilled(c);
        EXPECT_LT(vostContainer_importPlainText(c.c, 0, 0, path.c_str(), 0, nullptr, 1.0, 0), 0);
        expectKept(c);
    }
    {
        // The reshaped clone cannot be made: nothing is lost.
        Container c;
        makeFilled(c);
        int result = 0;
        // Raising n moves the failure one allocation further each time, until it hits the step
        // that answers VostTextFileNoTrack. The attempts share one container, so the earlier
        // failures must have left it alone too.
        for (long n = 0; n < 64; ++n)
        {
            AllocationFailure failure(n);
            result = vostContainer_importPlainText(c.c, 0, 0, good.c_str(), 0, nullptr, 1.0, 0);
            if (result == VostTextFileNoTrack)
                break;
        }
        ASSERT_EQ(result, VostTextFileNoTrack);
        expectKept(c);
    }
    {
        // An existing cell addressed with buffer -1 does not empty the container.
        Container c;
        makeFilled(c);
        EXPECT_EQ(vostContainer_importPlainText(c.c, -1, 0, good.c_str(), 0, nullptr, 1.0, 0), 3);
        ASSERT_EQ(c.c->numTracks, 1);
        // Replacing the content keeps the name of the track; only its shape and values come from
        // the file, as the two columns show.
        EXPECT_EQ(vostContainer_getTrackName(c.c, 0), vostSymId("kept"));
        EXPECT_EQ(track0(c)->mxCols, 2);
    }
}

TEST(TextFileImport, MemoryTheSystemRefusesIsSaidInOneLine)
{
    // An import that fails for memory (its reader, the buffer of a line's
    // values, the track or its reshaped copy, the symbols of the file's words)
    // answered its code (-3, -8, ...) without a word, like a file that holds
    // no track: now it says so, in one line, and changes nothing.
    TempDir dir;
    const std::string path = dir.write("points.txt", "0 1 a\n1 2 b\n2 3 c\n");
    struct Case
    {
        const char* what;
        int buffer, track, append;
    };
    // Covers the three ways an import can end up: a new track, a replacement in the same cell, and
    // elements added to the track there.
    const Case cases[] = {
        {"into a new track", -1, -1, 0},
        {"replacing a track", 0, 0, 0},
        {"appended to a track", 0, 0, 1},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        int failures = 0;
        // Each pass allows one more allocation than the pass before, so memory runs out at a later
        // step each time. The first import that succeeds ends the loop.
        for (long n = 0; n < 1000; ++n)
        {
            SCOPED_TRACE(n);
            Container c;
            VostTrackSt* t = vostTrack_createEmpty(8, 1, 1, 0, 0, 0);
            vostContainer_addTrack(c.c, 0, t, vostSymId("kept"));
            vostTrack_append(t, 1);
            t->mxData[0] = 10;
            vostTrack_changedSilently(t);
            testing::internal::CaptureStderr();
            int result = 0;
            {
                // Lives in a block of its own, so allocation works again before the captured text
                // is fetched and the checks run, which need memory themselves.
                AllocationFailure failure(n);
                result = vostContainer_importPlainText(c.c, k.buffer, k.track, path.c_str(), 0, nullptr, 1.0,
                                                       k.append);
            }
            const std::string said = testing::internal::GetCapturedStderr();
            if (result >= 0)
            {
                // An import that succeeds prints nothing.
                EXPECT_EQ(said, "");
                break;
            }
            ++failures;
            // Compares the whole output, so a second message, or a different one for some failing
            // step, would be noticed.
            EXPECT_EQ(said, "Vost text file error: out of memory reading " + path + ": nothing was changed\n");
            ASSERT_EQ(c.c->numTracks, 1);
            EXPECT_EQ(c.c->numBuffers, 1);
            // The same object must still be in the cell; an equal copy of the track would not do.
            EXPECT_EQ(track0(c), t);
            EXPECT_EQ(t->size, 1);
            EXPECT_FLOAT_EQ(t->mxData[0], 10.f);
        }
        // Makes sure that at least one failure was really tested before the import succeeded.
        EXPECT_GT(failures, 0);
    }
}

TEST(TextFileImport, AMillionPointsUnderAMemoryLimitSayWhy)
{
    // 1,000,000 points in an address space that grows by 4 MB at most: the
    // track of 1,200,000 elements (9.6 MB) is not given: -8, said.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    TempDir dir;
    std::string text;
    for (int i = 0; i < 1000000; ++i)
        text += std::to_string(i) + " " + std::to_string(i % 7) + "\n";
    const std::string path = dir.write("million.txt", text);
    // The limit applies to a whole process, so the import runs in a child and the test's own
    // process keeps its address space. The child hands its findings back as strings, which are
    // compared below.
    const std::vector<std::string> said = testproc::in_child(
        [] { return std::string(); },
        [&]
        {
            Container c;
            // The reader's buffer and the symbol table made first.
            vostSymId("points");
            testing_memory::limitAddressSpaceGrowth(4e6);
            testing::internal::CaptureStderr();
            const int result = vostContainer_importPlainText(c.c, -1, -1, path.c_str(), 0, nullptr, 1.0, 0);
            // The limit is lifted before the captured text is collected and the answer is built,
            // as both need memory.
            testing_memory::liftAddressSpaceLimit();
            std::string lines = testing::internal::GetCapturedStderr();
            // Turns line feeds into bars so that the message stays on a single line. This is why
            // the expected text ends in a bar, and a second message line would add another.
            std::replace(lines.begin(), lines.end(), '\n', '|');
            return std::vector<std::string>{std::to_string(result), lines, std::to_string(c.c->numTracks)};
        },
        60);
    EXPECT_EQ(said, (std::vector<std::string>{
                        "-8", "Vost text file error: out of memory reading " + path + ": nothing was changed|", "0"}));
#endif
}

// An appending import shifts the times of the file by the end of the track. A track that has been
// cleared has no end, even if one was stored while it still had elements.
TEST(TextFileImport, AppendToAnEmptiedTrackIgnoresItsOldEndTime)
{
    TempDir dir;
    const std::string path = dir.write("env.txt", "0.5 1\n1.0 2\n");
    Container c;
    VostTrackSt* t = vostTrack_createEmpty(4, 1, 1, 0, 1, 0);
    vostContainer_addTrack(c.c, 0, t, vostSymId("env"));
    vostTrack_append(t, 3);
    for (int i = 0; i < 3; ++i)
        vostTrack_setTimeTag(t, i, 3000.0 * (i + 1));
    vostTrack_changedSilently(t);
    // A reshaped clone stores the old end time; the box then clears and appends.
    t = vostContainer_setTrackMaxSize(c.c, 0, 0, 16);
    // The resize returns the track to go on with, and the old pointer is replaced by it.
    ASSERT_NE(t, nullptr);
    vostTrack_clear(t);
    vostTrack_changedSilently(t);
    ASSERT_EQ(vostContainer_importPlainText(c.c, 0, 0, path.c_str(), 0, nullptr, 1000.0, 1), 2);
    t = track0(c);
    EXPECT_DOUBLE_EQ(t->timeTags[0], 500.0);
    EXPECT_DOUBLE_EQ(t->timeTags[1], 1000.0);

    // Appending to a track with elements follows its end.
    ASSERT_EQ(vostContainer_importPlainText(c.c, 0, 0, path.c_str(), 0, nullptr, 1000.0, 1), 2);
    t = track0(c);
    ASSERT_EQ(t->size, 4);
    // The track now ends at 1000, so the file's 500 and 1000 become 1500 and 2000.
    EXPECT_DOUBLE_EQ(t->timeTags[2], 1500.0);
    EXPECT_DOUBLE_EQ(t->timeTags[3], 2000.0);
}

// Covers which track the indices select and what is answered when there is nothing to write or
// nowhere to write it.
TEST(TextFileExport, IndicesEmptyTracksAndWriteErrors)
{
    TempDir dir;
    const std::string path = dir.file("x.txt");
    Container none;
    EXPECT_EQ(vostContainer_exportPlainText(none.c, 0, 0, path.c_str(), 1.0), VostTextFileNoData);

    Container c;
    VostTrackSt* t = vostTrack_createEmpty(4, 1, 1, 0, 0, 0);
    vostContainer_addTrack(c.c, 0, t, vostSymId("a"));
    EXPECT_EQ(vostContainer_exportPlainText(c.c, -1, -1, path.c_str(), 1.0), VostTextFileNoData);
    EXPECT_EQ(readAll(path), "");
    vostTrack_append(t, 1);
    vostTrack_changedSilently(t);
    EXPECT_EQ(vostContainer_exportPlainText(c.c, -1, -1, path.c_str(), 1.0), 1);
    // With a single track in the container, indices beyond its range still select that track. Once
    // there are two, -1 for both is refused below as a bad index.
    EXPECT_EQ(vostContainer_exportPlainText(c.c, 5, 5, path.c_str(), 1.0), 1);
    // A folder cannot be opened for writing, which makes the open itself fail.
    EXPECT_EQ(vostContainer_exportPlainText(c.c, 0, 0, dir.folder().c_str(), 1.0),
              VostTextFileCannotOpen);
    // On Linux, writes to this device fail as if the disk were full. Text this short can sit in
    // the stream's buffer, so the error may appear only when the stream is flushed or closed. The
    // check is left out where the device does not exist.
    if (std::filesystem::exists("/dev/full"))
    {
        EXPECT_EQ(vostContainer_exportPlainText(c.c, 0, 0, "/dev/full", 1.0),
                  VostTextFileWriteFailed);
    }

    vostContainer_addTrack(c.c, 0, vostTrack_createEmpty(4, 1, 1, 0, 0, 0), vostSymId("b"));
    EXPECT_EQ(vostContainer_exportPlainText(c.c, -1, -1, path.c_str(), 1.0), VostTextFileBadIndex);
    // Buffer -1 with a valid track index is enough to choose: index 1 is the new track b, which
    // has no elements, so the answer is no data and not a bad index.
    EXPECT_EQ(vostContainer_exportPlainText(c.c, -1, 1, path.c_str(), 1.0), VostTextFileNoData);
}

TEST(TextFileImport, FailedAppendIntoANewBufferAddsNoBuffer)
{
    TempDir dir;
    const std::string good = dir.write("good.txt", "1 2\n3 4\n");
    // One named track in one buffer: an appending import into buffer -1 needs
    // a buffer of its own.
    auto makeFilled = [](Container& c)
    {
        VostTrackSt* t = vostTrack_createEmpty(8, 1, 2, 0, 0, 0);
        vostContainer_addTrack(c.c, 0, t, vostSymId("kept"));
        vostTrack_append(t, 1);
        vostTrack_changedSilently(t);
    };
    auto expectKept = [](const Container& c)
    {
        EXPECT_EQ(c.c->numBuffers, 1);
        ASSERT_EQ(c.c->numTracks, 1);
        ASSERT_NE(track0(c), nullptr);
        EXPECT_EQ(track0(c)->size, 1);
        expectGridAttached(c.c);
    };
    struct Case
    {
        const char* name;
        int trackIndex;
        int expected;
    };
    // With buffer -1 and append set, the tracks are counted in a new buffer. Index 5 names none
    // there, and the largest int has to give the same answer.
    const Case cases[] = {
        {"no track at the index", 5, VostTextFileNoTrack},
        {"far index", INT_MAX, VostTextFileNoTrack},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Container c;
        makeFilled(c);
        EXPECT_EQ(
            vostContainer_importPlainText(c.c, -1, k.trackIndex, good.c_str(), 0, nullptr, 1.0, 1),
            k.expected);
        expectKept(c);
    }
    {
        // Memory running out at any step after the buffer was appended.
        int result = 0;
        // Each pass starts from a fresh container and allows one more allocation. The loop ends at
        // the first success, and the bound of 256 keeps it finite if none comes.
        for (long n = 0; n < 256 && result <= 0; ++n)
        {
            SCOPED_TRACE(n);
            Container c;
            makeFilled(c);
            {
                AllocationFailure failure(n);
                result =
                    vostContainer_importPlainText(c.c, -1, -1, good.c_str(), 0, nullptr, 1.0, 1);
            }
            // A failed import must take back the buffer it had begun, while the one that succeeds
            // reads both lines and leaves a second buffer.
            if (result < 0)
                expectKept(c);
            else
            {
                EXPECT_EQ(result, 2);
                EXPECT_EQ(c.c->numBuffers, 2);
            }
        }
        // Tells a loop that ran out of passes from one that ended in a successful import.
        EXPECT_EQ(result, 2) << "the import never succeeded";
    }
    {
        // The same import succeeds into its new buffer.
        Container c;
        makeFilled(c);
        // Track index 0 exists in buffer 0, yet the elements go into the new buffer 1 and the old
        // track keeps its single element. Without the append flag, the same indices replace the
        // existing track.
        ASSERT_EQ(vostContainer_importPlainText(c.c, -1, 0, good.c_str(), 0, nullptr, 1.0, 1), 2);
        EXPECT_EQ(c.c->numBuffers, 2);
        EXPECT_EQ(vostContainer_getTrackByIndex(c.c, 1, 0)->size, 2);
        EXPECT_EQ(track0(c)->size, 1);
    }
}

namespace
{
// Treats two NaNs as the same. It cannot tell 0 from -0, which matters only where a test compares
// bits instead.
bool sameFloat(float a, float b)
{
    return std::isnan(a) ? std::isnan(b) : a == b;
}

// A missing label may come back as nullptr or as "", and both count as no label.
bool emptyLabel(const char* label)
{
    return label == nullptr || label[0] == '\0';
}
} // namespace

// The last word of a line is read as its label, so a line that ends in nan because its label is
// missing could lose a value and gain a label. The cases put the NaN and the missing label on the
// first line, on the last and on both, and one has the real label "nan".
TEST(TextFileRoundTrip, InfinitiesAndNaNsNextToMissingLabelsComeBack)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        std::vector<LabelElement> elements;
    };
    const Case cases[] = {
        {"infinities", {{500.0, 1.0f, inf, "a"}, {600.0, -inf, 3.0f, nullptr}}},
        {"trailing nan last", {{500.0, 1.0f, 2.0f, "a"}, {600.0, 3.0f, nan, nullptr}}},
        {"trailing nan first", {{500.0, 1.0f, nan, nullptr}, {600.0, 3.0f, 4.0f, "b"}}},
        {"no labels at all", {{500.0, nan, 2.0f, nullptr}, {600.0, 3.0f, nan, nullptr}}},
        {"empty label", {{500.0, 1.0f, nan, ""}, {600.0, -inf, inf, "nan"}}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        TempDir dir;
        Container source;
        fillLabelTrack(source.c, k.elements);
        const std::string path = dir.file("out.txt");
        const int n = static_cast<int>(k.elements.size());
        ASSERT_EQ(vostContainer_exportPlainText(source.c, 0, 0, path.c_str(), 0.001), n);
        // The reader takes inf for an ordinary word and would skip it or make it a label. The
        // writer therefore uses a number too large for a float, which reads back as infinity.
        EXPECT_EQ(readAll(path).find("inf"), std::string::npos) << readAll(path);

        Container target;
        fillLabelTrack(target.c, {});
        ASSERT_EQ(
            vostContainer_importPlainText(target.c, 0, 0, path.c_str(), 0, nullptr, 1000.0, 1), n);
        const VostTrackSt* a = track0(source);
        const VostTrackSt* b = track0(target);
        for (int i = 0; i < n; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_NEAR(b->timeTags[i], a->timeTags[i], std::fabs(a->timeTags[i]) * 1e-5);
            for (int col = 0; col < 2; ++col)
                EXPECT_TRUE(sameFloat(vostTrack_getMatrixElement(b, i, 0, col),
                                      vostTrack_getMatrixElement(a, i, 0, col)))
                    << col << ": " << vostTrack_getMatrixElement(b, i, 0, col);
            const char* was = vostTrack_getNonNumericSymbol(a, i);
            const char* is = vostTrack_getNonNumericSymbol(b, i);
            if (emptyLabel(was))
            {
                EXPECT_TRUE(emptyLabel(is)) << is;
            }
            else
            {
                EXPECT_EQ(is, was);
            }
        }
    }
}

// Written with the figures a float needs, every value comes back the same float and every
// time the same double, through the time scale and its reciprocal; each value in at most 9
// figures with a point, each time in a float's figures where those give it back. Read, the
// file writes again the same text.
TEST(TextFileRoundTrip, FloatFiguresBringBackEveryValueAndTime)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    // Times in order: a track keeps them so.
    const std::vector<LabelElement> elements = {
        {0.0, 0.0f, -0.0f, nullptr},
        {1e-7, 16777217.0f, 3e9f, nullptr},
        {static_cast<double>(0.0158542f) * 1000.0, inf, -inf, nullptr},
        {53.0713512269745, 1e10f, -2.5e-9f, nullptr},
        {100.0, 0.1f, 1.0f / 3.0f, nullptr},
        {1234.5678, std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), nullptr},
        {98765.4321, nan, 7.0f, nullptr},
        {3.6e9 + 0.001, 123456.789f, -1.0f, nullptr},
    };
    TempDir dir;
    Container source;
    fillLabelTrack(source.c, elements);
    const std::string first = dir.file("first.txt");
    FILE* f = std::fopen(first.c_str(), "w");
    ASSERT_NE(f, nullptr);
    const int n = static_cast<int>(elements.size());
    ASSERT_EQ(vostContainer_exportPlainTextToStream(source.c, 0, 0, f, 0.001, VostTextFileFloatDigits), n);
    std::fclose(f);
    const std::string text = readAll(first);
    std::size_t at = 0;
    for (int line = 0; line < n; ++line)
    {
        const std::size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        std::size_t from = at;
        // Looks at the time and the two values only. No element has a label, so what follows the
        // third number on a line is not examined.
        for (int column = 0; column < 3; ++column)
        {
            std::size_t to = text.find(' ', from);
            if (to == std::string::npos || to > end)
                to = end;
            const std::string number = text.substr(from, to - from);
            SCOPED_TRACE(number);
            int figures = 0;
            // Counts significant figures: digits before the exponent, leaving out zeros in front
            // of the first other digit. 0.0158542 has 6, while 0.1000000000 has 10 because
            // trailing zeros count.
            for (char ch : number.substr(0, number.find('e')))
                figures += ch >= '0' && ch <= '9' && (ch != '0' || figures > 0) ? 1 : 0;
            if (number != "nan" && number.find("e+999") == std::string::npos)
            {
                EXPECT_NE(number.find('.'), std::string::npos);
                // 17 figures are enough to give back any double and 9 any float, so more would be
                // waste.
                EXPECT_LE(figures, column == 0 ? 17 : 9);
            }
            from = to + 1;
        }
        at = end + 1;
    }
    // A time a float's figures give back is written in them; 100 ms is not one of those.
    EXPECT_NE(text.find("\n0.0158542 1.00000e+999 -1.00000e+999 \n"), std::string::npos) << text;
    // 100 ms is 0.1 s, and 0.1 read as a float is not the same double. The zeros bring the time to
    // ten figures, which makes the reader take it as a double; the value next to it really is a
    // float and stays 0.1.
    EXPECT_NE(text.find("\n0.1000000000 0.1 0.33333334 \n"), std::string::npos);

    Container target;
    fillLabelTrack(target.c, {});
    ASSERT_EQ(vostContainer_importPlainText(target.c, 0, 0, first.c_str(), 0, nullptr, 1000.0, 1), n);
    const VostTrackSt* a = track0(source);
    const VostTrackSt* b = track0(target);
    for (int i = 0; i < n; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(b->timeTags[i], a->timeTags[i]);
        for (int col = 0; col < 2; ++col)
        {
            const float was = vostTrack_getMatrixElement(a, i, 0, col);
            const float is = vostTrack_getMatrixElement(b, i, 0, col);
            // Compares the bits, so that -0 coming back as 0 would fail. NaNs are matched by kind
            // only.
            EXPECT_TRUE(std::isnan(was) ? std::isnan(is)
                                        : std::memcmp(&was, &is, sizeof was) == 0)
                << col << ": " << is;
        }
    }
    const std::string second = dir.file("second.txt");
    f = std::fopen(second.c_str(), "w");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(vostContainer_exportPlainTextToStream(target.c, 0, 0, f, 0.001, VostTextFileFloatDigits), n);
    std::fclose(f);
    // Writing what was read gives the same text, so repeated saving and loading does not make the
    // numbers drift.
    EXPECT_EQ(readAll(second), text);
}

// A time of nine figures or fewer reads as a float, as every number reads and as the six
// figures of the writer's own format always did; of more, as the double it was written from.
TEST(TextFileReader, TimesOfMoreFiguresThanAFloatHoldsReadAsDoubles)
{
    const struct
    {
        const char* time;
        double read;
    } cases[] = {
        {"0.0158542", static_cast<double>(0.0158542f)},
        {"0.100000", static_cast<double>(0.1f)},
        {"0.123456789", static_cast<double>(0.123456789f)},
        {"0.1234567891", 0.1234567891},
        {"0.1000000000", 0.1},
        {"1.000000000e-05", 1e-5},
        {"12", 12.0},
    };
    TempDir dir;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.time);
        const std::string path = dir.write("time.txt", std::string(c.time) + " 1\n");
        VostTextFileSt* r = nullptr;
        ASSERT_EQ(vostTextFile_openRead(path.c_str(), &r, 0, 1.0), 0);
        // No expected time is negative, so a call that stored nothing would be noticed.
        double time = -1.0;
        float value = 0.0f;
        int count = 1;
        vostTextFile_readLine(r, &time, &value, &count, nullptr);
        EXPECT_EQ(time, c.read);
        EXPECT_EQ(value, 1.0f);
        vostTextFile_close(r);
    }
}

// In the first case the label inf stands between two numbers: it is the last word of the line
// though not its last cell, and the 3 after it moves into the second value column. In the second
// case nan ends a line that has one value fewer than the line above, and is taken as the label.
TEST(TextFileImport, FilesNotFromTheWriterReadAsBefore)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<float> values; // of the last element
        const char* label;         // of the last element
    };
    // A word is skipped in a value column, and the last word of a line is the
    // label; "inf" is such a word.
    const Case cases[] = {
        {"inf taken for the label", "0.5 1 inf 3\n", {1, 3}, "inf"},
        {"nan as label", "0.5 1 2 x\n0.6 3 nan\n", {3}, "nan"},
        {"-inf skipped", "0.5 -inf 2 y\n", {2}, "y"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const std::string path = dir.write("foreign.txt", k.text);
        Container c;
        fillLabelTrack(c.c, {});
        const int n = vostContainer_importPlainText(c.c, 0, 0, path.c_str(), 0, nullptr, 1.0, 1);
        // Without an element, n - 1 below would be a negative index.
        ASSERT_GT(n, 0);
        const VostTrackSt* t = track0(c);
        for (std::size_t v = 0; v < k.values.size(); ++v)
            EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(t, n - 1, 0, static_cast<int>(v)),
                            k.values[v]);
        EXPECT_EQ(vostTrack_getNonNumericSymbol(t, n - 1),
                  k.label != nullptr ? vostSymId(k.label) : nullptr);
    }
}

// The writer quotes a label only when the reader would not take it back as one word. A comma,
// dollar sign, quote or semicolon calls for quotes, and so do "+", "." and "-.e", while "-", "-x",
// ".x" and "nan" go out bare.
TEST(TextFileRoundTrip, LabelsThatReadAsSomethingElseAreQuoted)
{
    struct Case
    {
        const char* label;
        const char* written; // as it appears at the end of the line
    };
    const Case cases[] = {
        {"a,b", "\"a,b\""}, {"$x", "\"$x\""}, {"it's", "\"it's\""}, {"x;y", "\"x;y\""},
        {"+", "\"+\""},     {".", "\".\""},   {"-.e", "\"-.e\""},   {"-", "-"},
        {"-x", "-x"},       {".x", ".x"},     {"nan", "nan"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.label);
        TempDir dir;
        Container source;
        fillLabelTrack(source.c, {{500.0, 1.0f, 2.0f, k.label}});
        const std::string path = dir.file("out.txt");
        ASSERT_EQ(vostContainer_exportPlainText(source.c, 0, 0, path.c_str(), 1.0), 1);
        EXPECT_EQ(readAll(path), std::string("500.000 1.00000 2.00000 ") + k.written + "\n");
        Container target;
        fillLabelTrack(target.c, {});
        ASSERT_EQ(vostContainer_importPlainText(target.c, 0, 0, path.c_str(), 0, nullptr, 1.0, 1),
                  1);
        EXPECT_EQ(vostTrack_getNonNumericSymbol(track0(target), 0), vostSymId(k.label));
        // Checks the value next to the label, since a label read wrongly could also disturb the
        // column before it.
        EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(track0(target), 0, 0, 1), 2.0f);
    }
}

// The target is made with the same two columns as the source, so the reader can work out the rows
// from the number of values: four give 2 rows, two give 1 and none gives 0.
TEST(TextFileRoundTrip, VariableRowsLabelTrackKeepsValuesAndLabels)
{
    // Elements of 2, 0 and 1 rows of 2 values; the labels must stay in one column.
    struct Element
    {
        int rows;
        std::vector<float> values;
        const char* label;
    };
    const float nan = std::nanf("");
    // Includes an element with a label but no values, and one that ends in a NaN and has no label,
    // where the NaN must not be read as the label.
    const std::vector<Element> elements = {
        {2, {1, 2, 3, 4}, "long"}, {0, {}, "none"},      {1, {5, nan}, nullptr},
        {1, {6, 7}, nullptr},      {1, {8, 9}, "short"},
    };
    TempDir dir;
    Container source;
    VostTrackSt* t = vostTrack_createEmpty(8, 2, 2, VostNonNumLabel, 1, 1);
    ASSERT_GE(vostContainer_addTrack(source.c, 0, t, vostSymId("v")), 0);
    vostTrack_append(t, static_cast<int>(elements.size()));
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        const int e = static_cast<int>(i);
        vostTrack_setTimeTag(t, e, 10.0 * e);
        // An element takes 2 x 2 floats whatever its row count, so element i starts at i * 4 and
        // the values of the third one begin at index 8.
        t->mxVarRows[i] = elements[i].rows;
        for (std::size_t v = 0; v < elements[i].values.size(); ++v)
            t->mxData[i * 4 + v] = elements[i].values[v];
        if (elements[i].label != nullptr)
            vostTrack_setLabel(t, e, vostSymId(elements[i].label));
    }
    vostTrack_changedSilently(t);
    const std::string path = dir.file("var.txt");
    ASSERT_EQ(vostContainer_exportPlainText(source.c, 0, 0, path.c_str(), 1.0), 5);

    Container target;
    VostTrackSt* empty = vostTrack_createEmpty(8, 2, 2, VostNonNumLabel, 1, 1);
    ASSERT_GE(vostContainer_addTrack(target.c, 0, empty, vostSymId("v")), 0);
    ASSERT_EQ(vostContainer_importPlainText(target.c, 0, 0, path.c_str(), 0, nullptr, 1.0, 1), 5)
        << readAll(path);
    const VostTrackSt* b = track0(target);
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        SCOPED_TRACE(i);
        const int e = static_cast<int>(i);
        // The element without rows must come back with 0, so whatever keeps the labels in one
        // column on shorter lines must not be counted as values.
        EXPECT_EQ(b->mxVarRows[i], elements[i].rows);
        for (std::size_t v = 0; v < elements[i].values.size(); ++v)
            EXPECT_TRUE(sameFloat(b->mxData[i * 4 + v], elements[i].values[v])) << v;
        const char* label = vostTrack_getNonNumericSymbol(b, e);
        if (elements[i].label != nullptr)
        {
            EXPECT_EQ(label, vostSymId(elements[i].label));
        }
        else
        {
            EXPECT_TRUE(emptyLabel(label)) << label;
        }
    }
}
