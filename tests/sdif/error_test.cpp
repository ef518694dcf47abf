/*
 * Checks how the library words, counts, keeps and delivers error reports. composed() calls the
 * formatter directly, while most tests raise reports through SDIF_ERROR and then look at what the
 * recorder's hooks caught, what the file's own error list holds, or what reached the error stream.
 * Hooks, output switch and stream are shared by the whole process, so tests that need others set
 * them first. Several tests count on a recorder that is empty when they start.
 */
#include "sdif_test_support.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// Lives outside the tests because the exit hook takes no argument. Tests that use it set it to 0
// first.
std::atomic<int> gExitCalls{0};
// Returns to the caller, so a test goes on after a fatal report.
void countExit()
{
    ++gExitCalls;
}

// The buffer has one byte more than the formatter is told, and is filled with '#', so the returned
// string ends only where the formatter puts a zero. The unit name and line passed here do not
// appear in the expected texts.
std::string composed(SdifFileSt* file, int code, const char* text, size_t size = 4096)
{
    std::vector<char> buffer(size + 1, '#');
    SdifFsPrintError(buffer.data(), size, file, code, text, "unit.cpp", 1);
    return buffer.data();
}
} // namespace

TEST(SdifErrors, ComposedTextWithoutAFile)
{
    struct Case
    {
        int code;
        const char* text;
        const char* expected;
    };
    // The code picks both the severity word and the wording. Codes 0 and 1 drop the text, 16 shows
    // mode -1 as there is no file, and "%s%n" must come out unchanged, which shows that the text
    // is not used as a format.
    const Case cases[] = {
        {21, "x", "*Sdif* Fatal Error 21:\n  SdifFile: (no sdiffile)--> Attempt to free a NULL pointer : 'x'\n\n"},
        {16, "stdin", "*Sdif* Error 16:\n  SdifFile: (no sdiffile)--> Bad standart file or bad mode (-1), stdin\n\n"},
        {0, "ignored", "*Sdif* Message 0:\n  SdifFile: (no sdiffile)--> Warning unknown\n"},
        {1, "ignored", "*Sdif* Message 1:\n  SdifFile: (no sdiffile)--> No Error\n"},
        {24, "a.sdif", "*Sdif* Warning 24:\n  SdifFile: (no sdiffile)--> File not found or permission denied: \"a.sdif\"\n\n"},
        {17, "f", "*Sdif* Error 17:\n  SdifFile: (no sdiffile)--> Read file and Write file are the same file : f\n"},
        {32, "%s%n", "*Sdif* Fatal Error 32:\n  SdifFile: (no sdiffile)--> Token too long : '%s%n'\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(composed(nullptr, c.code, c.text), c.expected) << c.code;
    // A size of 12 leaves room for 11 characters and the closing zero.
    EXPECT_EQ(composed(nullptr, 21, "x", 12), "*Sdif* Fata");
}

TEST(SdifErrors, ComposedTextWithAFile)
{
    // The mode given here shows up as the (2) in the text of code 16.
    TempFile temp(eSdifReadFile);
    SdifFileSt* file = temp.file();
    EXPECT_EQ(composed(file, 7, "x"), "*Sdif* Warning 7:\n  SdifFile: test.sdif\n--> Syntax error: x\n\n");
    EXPECT_EQ(composed(file, 16, "stdout"),
              "*Sdif* Error 16:\n  SdifFile: test.sdif\n--> Bad standart file or bad mode (2), stdout\n\n");

    temp.putBytes(std::string(1000, 'a'));
    // Away from the start of the stream, the position joins the text in decimal, hexadecimal and
    // octal: 1000 = 0x3e8 = 01750.
    std::fseek(temp.stream(), 1000, SEEK_SET);
    EXPECT_EQ(composed(file, 7, "x"),
              "*Sdif* Warning 7:\n  SdifFile: test.sdif (byte:  1000=0x03e8=0001750)\n--> Syntax error: x\n\n");
    // Composing a text also stores the position it found, which is what is used once there is no
    // stream.
    EXPECT_EQ(file->CachedPos, 1000);

    FILE* text = std::tmpfile();
    file->TextFile = text;
    file->TextFileName = SdifStrDup("types.txt");
    file->CurrFramH = SdifCreateFrameHeader(sig("1FQ0"), 0x20, 2, 3, 0.5);
    // With signature 0 the matrix line stays out, although the header exists. It appears once the
    // signature is set below.
    file->CurrMtrxH = SdifCreateMatrixHeader(0, eSdifFloat4, 3, 5);
    const std::string head = "*Sdif* Warning 7:\n  SdifFile: test.sdif (byte:  1000=0x03e8=0001750), TextFile: types.txt\n"
                             "  FramH : 1FQ0   Size: 0x0020   NbMatrix: 2   NumID: 3   Time: 0.5\n";
    EXPECT_EQ(composed(file, 7, "x"), head + "--> Syntax error: x\n\n");
    file->CurrMtrxH->Signature = sig("1PIC");
    EXPECT_EQ(composed(file, 7, "x"),
              head + "  MtrxH :   1PIC   DataWidth: 0004   Rows: 3   Columns: 5\n--> Syntax error: x\n\n");

    // Without a stream the cached position is printed.
    file->Stream = nullptr;
    file->CachedPos = 8;
    EXPECT_NE(composed(file, 7, "x").find(" (byte:     8=0x0008=0000010)"), std::string::npos);
    // The borrowed streams are put right before the end, so the file gets its own stream back and
    // keeps no pointer to the closed text file.
    file->Stream = temp.stream();
    file->TextFile = nullptr;
    std::fclose(text);
}

TEST(SdifErrors, LevelsDecideTheHook)
{
    StdErrCapture capture;
    TempFile temp;
    for (int code = 0; code < kSdifErrorCodeCount; ++code)
    {
        // Reports pile up in the recorder, so each code starts from none.
        recorder::clear();
        SDIF_ERROR(temp.file(), code, "t");
        const int level = gSdifErrMessFormat[code].Level;
        const std::vector<Report> r = recorder::reports();
        // Lower levels are more severe. From eSdifRemark upwards no hook is called.
        if (level >= eSdifRemark)
        {
            EXPECT_TRUE(r.empty()) << code;
            continue;
        }
        ASSERT_EQ(r.size(), 1u) << code;
        EXPECT_EQ(r[0].code, code);
        EXPECT_EQ(r[0].level, level);
        EXPECT_EQ(r[0].viaWarningHook, level == eSdifWarning) << code;
        EXPECT_EQ(r[0].file, temp.file());
        // The record is already in the file's list when the hook runs, so a hook can ask for the
        // last error.
        EXPECT_TRUE(r[0].hadLastError);
        EXPECT_EQ(r[0].lastErrorCode, code);
        EXPECT_EQ(r[0].lastErrorText, "t");
    }
    // Only the two message codes reached the stream.
    EXPECT_EQ(capture.text(), "*Sdif* Message 0:\n  SdifFile: test.sdif\n--> Warning unknown\n"
                              "*Sdif* Message 1:\n  SdifFile: test.sdif\n--> No Error\n");
}

TEST(SdifErrors, SourceUnitAndLineReachTheHook)
{
    // The call of SDIF_ERROR has to stay on the very next line, since this computes the line it
    // will report.
    const int line = __LINE__ + 1;
    SDIF_ERROR(nullptr, eSdifSyntaxError, "here");
    // Raises a second report, this time from inside the library. Its line is only checked to be
    // positive, so that source can change freely.
    SdifKillList(nullptr);
    const std::vector<Report> r = recorder::reports();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].sourceUnit, "error_test.cpp");
    EXPECT_EQ(r[0].sourceLine, line);
    EXPECT_EQ(r[1].sourceUnit, "sdif_list.cpp");
    EXPECT_GT(r[1].sourceLine, 0);
    // Without a file nothing is kept.
    EXPECT_EQ(r[0].file, nullptr);
    EXPECT_FALSE(r[0].hadLastError);
}

TEST(SdifErrors, CountsPerFile)
{
    StdErrCapture quiet;
    TempFile temp;
    SdifFileSt* file = temp.file();
    EXPECT_EQ(SdifFLastErrorTag(file), eSdifNoError);
    EXPECT_EQ(SdifFLastError(file), nullptr);
    EXPECT_EQ(SDIF_ERROR(nullptr, 7, "no file"), 0u);

    struct Step
    {
        int code;
        uint32_t count;
    };
    // Each call returns the count within its own level: 7, 9 and 30 are warnings and give 1, 2 and
    // 3, while 21 and 4 are fatal and give 1 and 2.
    const Step steps[] = {{7, 1}, {9, 2}, {21, 1}, {15, 1}, {30, 3}, {1, 1}, {4, 2}};
    for (const Step& s : steps)
        EXPECT_EQ(SDIF_ERROR(file, s.code, "t"), s.count) << s.code;
    // The last error is the latest one, whatever its level.
    EXPECT_EQ(SdifFLastErrorTag(file), 4);
    // The sums include the more severe levels: 2 fatal, plus 1 error is 3, plus 3 warnings is 6,
    // no remark keeps 6, and 1 message makes 7. Levels outside the range, 5 and -1, give 0.
    const uint32_t expected[] = {2, 3, 6, 6, 7, 0};
    for (int level = 0; level <= 5; ++level)
        EXPECT_EQ(SdifFNumErrors(file, level), expected[level]) << level;
    EXPECT_EQ(SdifFNumErrors(file, -1), 0u);
}

TEST(SdifErrors, KeepsAThousandReportsAndTheNewest)
{
    TempFile temp;
    SdifFileSt* file = temp.file();
    // Each text is the report's index, and only the last report has another code, so text and tag
    // both show which record is kept.
    for (int i = 0; i < 1500; ++i)
        SDIF_ERROR(file, i == 1499 ? eSdifBadType : eSdifSyntaxError, std::to_string(i).c_str());
    EXPECT_EQ(SdifFNumErrors(file, eSdifWarning), 1500u);
    // Counting goes on past the limit, but the list does not grow with it: the earliest records
    // stay, and one extra place holds the newest.
    EXPECT_EQ(file->Errors->ErrorList->Count, kSdifMaxKeptErrors + 1);
    ASSERT_NE(SdifFLastError(file), nullptr);
    EXPECT_EQ(SdifFLastErrorTag(file), eSdifBadType);
    EXPECT_STREQ(SdifFLastError(file)->Text, "1499");
    const auto* first = static_cast<SdifErrorSt*>(file->Errors->ErrorList->First->Data);
    EXPECT_STREQ(first->Text, "0");
    // The hook saw the newest record each time.
    EXPECT_EQ(recorder::reports().back().lastErrorText, "1499");
}

TEST(SdifErrors, ExitHookRunsForTheSixFatalCodes)
{
    StdErrCapture quiet;
    gExitCalls = 0;
    SdifSetExitFunc(countExit);
    std::vector<int> fatal;
    for (int code = 0; code < kSdifErrorCodeCount; ++code)
    {
        // Comparing the counter around each report shows which codes reach the exit hook.
        const int before = gExitCalls;
        SDIF_ERROR(nullptr, code, "t");
        if (gExitCalls != before)
            fatal.push_back(code);
    }
    EXPECT_EQ(fatal, (std::vector<int>{4, 21, 22, 23, 28, 32}));

    // A null exit hook: the report returns and the caller goes on.
    SdifSetExitFunc(nullptr);
    TempFile temp;
    EXPECT_EQ(SDIF_ERROR(temp.file(), eSdifFreeNull, "t"), 1u);
    EXPECT_EQ(SDIF_ERROR(temp.file(), eSdifEof, "t"), 2u);
}

TEST(SdifErrors, DefaultHooksAndTheOutputSwitch)
{
    StdErrCapture capture;
    gExitCalls = 0;
    // These replace the recorder's hooks, which is why it has seen nothing at the end.
    SdifSetErrorFunc(SdifDefaultErrorFunc);
    SdifSetWarningFunc(SdifDefaultWarningFunc);
    SdifSetExitFunc(countExit);

    SDIF_ERROR(nullptr, eSdifBadType, "%d");
    SDIF_ERROR(nullptr, eSdifBadHeader, "h");
    const std::string expected = "*Sdif* Warning 9:\n  SdifFile: (no sdiffile)--> Bad Type used : %d\n\n"
                                 "*Sdif* Error 10:\n  SdifFile: (no sdiffile)--> Bad Sdif Header : h\n\n";
    EXPECT_EQ(capture.text(), expected);

    // The switch silences the stream only: the fatal report below still calls the exit hook, once.
    // It is global, so it is turned on again before the test ends.
    SdifDisableErrorOutput();
    SDIF_ERROR(nullptr, eSdifBadType, "quiet");
    SDIF_ERROR(nullptr, eSdifNoError, "quiet");
    SDIF_ERROR(nullptr, eSdifAllocationFailed, "quiet");
    EXPECT_EQ(capture.text(), expected);
    EXPECT_EQ(gExitCalls, 1);
    SdifEnableErrorOutput();
    EXPECT_TRUE(recorder::reports().empty());
}

TEST(SdifErrors, ErrorRecordsAndLists)
{
    SdifErrorSt* error = SdifCreateError(7, 2, "text");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Code, 7);
    EXPECT_STREQ(error->Text, "text");
    SdifKillError(error);
    SdifKillError(nullptr);
    SdifKillErrorL(nullptr);
    {
        FailAllocations fail(0);
        EXPECT_EQ(SdifCreateError(7, 2, "text"), nullptr);
        EXPECT_EQ(SdifCreateErrorL(nullptr), nullptr);
    }
    // The order follows the calls above: the two releases of null, then the two failed creations.
    EXPECT_EQ(reportTexts(), (std::vector<std::string>{"--> Attempt to free a NULL pointer : 'Error free'\n\n",
                                               "--> Attempt to free a NULL pointer : 'ErrorL free'\n\n",
                                               "--> Attempt to allocate memory : 'Error allocation'\n\n",
                                               "--> Attempt to allocate memory : 'ErrorL allocation'\n\n"}));

    // A report whose record could not be made is still counted.
    TempFile temp;
    {
        // The file is made before allocations begin to fail, so only the record of the report is
        // affected.
        FailAllocations fail(0);
        EXPECT_EQ(SDIF_ERROR(temp.file(), eSdifSyntaxError, "t"), 1u);
    }
    EXPECT_EQ(SdifFNumErrors(temp.file(), eSdifWarning), 1u);
}

TEST(SdifErrorsDeathTest, DefaultExitEndsTheProcessWithStatusOne)
{
    // In this style the child process runs the test binary anew, so the stream and hooks it needs
    // are set inside the statement itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, so the parent's hooks stay as they are. The library's stream is
    // set to stderr because that is where the expected message is searched for.
    EXPECT_EXIT(
        {
            SdifStdErr = stderr;
            SdifSetErrorFunc(SdifDefaultErrorFunc);
            SdifSetExitFunc(SdifExit);
            SDIF_ERROR(nullptr, eSdifFreeNull, "gone");
        },
        ::testing::ExitedWithCode(1), "Attempt to free a NULL pointer : 'gone'");
}
