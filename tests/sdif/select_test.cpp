/*
 * Checks the text form of an SDIF selection: cutting it off a file name, parsing it into masks and
 * lists, testing headers and values against the result, and printing it back. Parsed runs one text
 * through the create, init, parse and free calls and holds back what the parser writes to stderr,
 * so a test can read the result, the messages and the filled selection side by side. In the texts
 * '#' leads streams, ':' frames, '/' matrices, '.' columns, '_' rows and '@' times.
 */
#include "sdif_test_support.h"

#include <gtest/gtest.h>

namespace
{
// A parsed selection and the parser's messages.
struct Parsed
{
    explicit Parsed(const char* text) : selection(SdifCreateSelection())
    {
        // 6 is the length of "f.sdif" without its zero byte.
        SdifInitSelection(selection, "f.sdif", 6);
        // Captured around the parse alone: googletest allows one stderr capture at a time, so it
        // has to end before the next Parsed is made.
        testing::internal::CaptureStderr();
        result = SdifParseSelection(selection, text);
        messages = testing::internal::GetCapturedStderr();
    }
    ~Parsed() { SdifFreeSelection(selection); }
    // A copy would free the same selection a second time.
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;
    SdifSelectionSt* selection;
    int result = 0;
    std::string messages;
};

SdifFrameHeaderSt frameOf(uint32_t stream, double time, const char* signature = "1TRC")
{
    return SdifFrameHeaderSt{sig(signature), 16, 0, stream, time};
}
} // namespace

TEST(SdifSelect, NamesSplitAtTheLastDoubleColon)
{
    // "x::y.sdif::#3" keeps its first "::" in the file name, since just the last one starts the
    // selection. The basename also drops the directories.
    struct Case
    {
        const char* name;
        const char* filename;
        const char* basename;
    } cases[] = {
        {"a.sdif::1TRC", "a.sdif", "a.sdif"},
        {"x::y.sdif::#3", "x::y.sdif", "x::y.sdif"},
        {"/d/e/f.sdif", "/d/e/f.sdif", "f.sdif"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        SdifSelectionSt* s = SdifCreateSelection();
        EXPECT_STREQ(SdifGetFilenameAndSelection(c.name, s), c.filename);
        EXPECT_STREQ(s->basename, c.basename);
        SdifFreeSelection(s);
    }
}

TEST(SdifSelect, ParseResultsAndMessages)
{
    struct Case
    {
        const char* text;
        // 2 for a text that selects nothing, 1 for one read to its end, 0 for an error.
        int result;
        const char* message; // part of the message, or null for none
    } cases[] = {
        {"", 2, nullptr},
        {"   ", 2, nullptr},
        {"#1-3,5", 1, nullptr},
        {":1TRC-1HRM", 0, "Range only permitted with numerical values"},
        {"#1 2", 0, "No separator after value '2'"},
        {"#1-2-3", 0, "Another range symbol '-' after complete range"},
        {"#1-2x", 0, "No separator after value 'x'"},
        {".amp", 0, "Can't read value from 'amp'"},
        {"#1-", 0, "Malformed range expression"},
        {"/1FQ0,1TRC:1FOB", 1, nullptr},
        {"#1::#2", 1, nullptr},
        // Numbers that index masks are bounded.
        {"#-1", 0, "Can't read value from '-1'"},
        {"#4294967295", 0, "Can't read value from '4294967295'"},
        {"_0-100000000", 0, "Can't read value from '100000000'"},
        {".1000001", 0, "Can't read value"},
        {"_0-1000000", 1, nullptr},
    };
    for (const Case& c : cases)
    {
        Parsed p(c.text);
        EXPECT_EQ(p.result, c.result) << c.text;
        if (c.message != nullptr)
        {
            // rfind from position 0 can match at the start alone, so this is a prefix test.
            EXPECT_EQ(p.messages.rfind("ERROR: SDIF selection: can't parse ", 0), 0u) << c.text;
            EXPECT_NE(p.messages.find(c.message), std::string::npos) << c.text << "\n"
                                                                     << p.messages;
        }
        else
        {
            EXPECT_EQ(p.messages, "") << c.text;
        }
    }
    Parsed p("#1 2");
    EXPECT_EQ(p.messages,
              "ERROR: SDIF selection: can't parse stream from '2'\n(recently read: '#1 '):\n"
              "No separator after value '2'\n\n");
}

TEST(SdifSelect, MasksAndTests)
{
    Parsed streams("#1-3,5");
    const SdifSelectIntMaskSt& mask = streams.selection->streammask;
    // Streams 1, 2, 3 and 5 are marked, and top is the highest of them.
    EXPECT_EQ(mask.marked, 4u);
    EXPECT_EQ(mask.top, 5u);
    struct Case
    {
        uint32_t stream;
        int selected;
    } cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 0}, {5, 1}, {6, 0}, {0xFFFFFFFF, 1}};
    // Stream 0xFFFFFFFF passes although the mask ends at 5.
    for (const Case& c : cases)
    {
        const SdifFrameHeaderSt h = frameOf(c.stream, 0.0);
        EXPECT_EQ(SdifFrameIsSelected(&h, streams.selection), c.selected) << c.stream;
    }

    // Reversed bounds are read as 2 to 5, which makes four marks.
    Parsed backwards("#5-2");
    EXPECT_EQ(backwards.selection->streammask.marked, 4u);
    // 2 plus or minus 5 gives -3 to 7; the negative part is cut off, so 0 to 7 remain, eight
    // marks.
    Parsed delta("#2+5");
    EXPECT_EQ(delta.selection->streammask.marked, 8u);
    for (uint32_t n = 0; n <= 7; ++n)
        EXPECT_EQ(SdifSelectTestInt(delta.selection->stream, n), 1) << n;
    EXPECT_EQ(SdifSelectTestInt(delta.selection->stream, 8), 0);

    // Both ends belong to a range, and 3+0.25 covers 2.75 to 3.25.
    Parsed times("@0.5-1.5,3+0.25");
    for (double t : {0.5, 1.0, 1.5, 2.75, 3.25})
        EXPECT_EQ(SdifSelectTestReal(times.selection->time, t), 1) << t;
    for (double t : {0.49, 1.51, 2.7, 3.3})
        EXPECT_EQ(SdifSelectTestReal(times.selection->time, t), 0) << t;

    Parsed mixed("/1FQ0,1TRC:1FOB");
    EXPECT_EQ(SdifListGetNbData(mixed.selection->matrix), 2u);
    EXPECT_EQ(SdifSelectGetFirstSignature(mixed.selection->frame, 0), sig("1FOB"));
    const SdifMatrixHeaderSt m{sig("1TRC"), eSdifFloat4, 1, 1};
    EXPECT_EQ(SdifMatrixIsSelected(&m, mixed.selection), 1);
    const SdifMatrixHeaderSt other{sig("1PIC"), eSdifFloat4, 1, 1};
    EXPECT_EQ(SdifMatrixIsSelected(&other, mixed.selection), 0);

    // Parts left out restrict nothing, so this frame and row 7 both pass.
    Parsed everything("");
    const SdifFrameHeaderSt any = frameOf(123, 9.0, "ABCD");
    EXPECT_EQ(SdifFrameIsSelected(&any, everything.selection), 1);
    EXPECT_EQ(SdifSelectTestIntMask(&everything.selection->rowmask, 7), 1);

    // What was parsed before an error stays.
    Parsed partial("#1,2 x");
    EXPECT_EQ(partial.result, 0);
    EXPECT_EQ(partial.selection->streammask.marked, 2u);

    // A bounded delta keeps the mask small.
    Parsed wide("#1000000+1000000");
    // 1000000 plus or minus 1000000 reaches from 0 to 2000000, so top may lie above the bound on a
    // single number.
    EXPECT_EQ(wide.result, 1);
    EXPECT_EQ(wide.selection->streammask.top, 2000000u);
}

TEST(SdifSelect, Printing)
{
    // The delta form is printed as the range it stands for: 1+0.5 becomes 0.5 - 1.5.
    Parsed p("#1-3:1TRC@1+0.5");
    TempFile out;
    SdifPrintSelection(out.stream(), p.selection, 1);
    EXPECT_EQ(out.bytes(), "selection: file f.sdif  basename f.sdif\n"
                           "   stream: 1 - 3\n"
                           "   frame : 1TRC\n"
                           "   matrix: any\n"
                           "   column: any\n"
                           "   row   : any\n"
                           "   time  : 0.5 - 1.5\n");
}

TEST(SdifSelect, ReplaceKeepsTheFileName)
{
    Parsed p("#1");
    // The stream mark from "#1" has to go rather than be merged with rows 2 to 4.
    SdifReplaceSelection("_2-4", p.selection);
    EXPECT_STREQ(p.selection->filename, "f.sdif");
    EXPECT_EQ(p.selection->streammask.marked, 0u);
    EXPECT_EQ(p.selection->rowmask.marked, 3u);
    SdifListSt* list = SdifCreateList(SdifKillSelectElement);
    EXPECT_EQ(SdifParseSignatureList(list, "1FQ0, 1TRC"), 1);
    EXPECT_EQ(SdifListGetNbData(list), 2u);
    SdifKillList(list);
}
