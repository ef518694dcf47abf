/*
 * Runs the SDIF library's checks on signatures, closing characters, types and matrix headers, and
 * its list of time positions. Most tests set up a file structure, call a check on it, and compare
 * the answer with the error codes and texts that the recorder gathered meanwhile. The recorder is
 * shared, so a test clears it wherever earlier reports would spoil an exact comparison. The file
 * structure keeps state too: its error counts, its types and the matrices already used in the
 * frame carry over from one check to the next.
 */
#include "sdif_test_support.h"

#include <gtest/gtest.h>

TEST(SdifCheck, SignatureAndEndCharacterTests)
{
    TempFile temp;
    SdifFileSt* file = temp.file();
    struct Case
    {
        const char* input;
        int result;
        const char* message;
    } cases[] = {
        {"1FQ0 ", 1, nullptr},
        {"1FQ;", 0, "Invalid character in signature : '1FQ'. Last char read : ';' (hex: 3b)"},
        {";", 0, "Empty Signature (probably there are two consecutive reserved characters ,;{}: )"},
    };
    for (const Case& c : cases)
    {
        recorder::clear();
        TextStream in(c.input);
        SdifSignature signature = 0;
        // The reader hands back the character it stopped at, and the check judges it together with
        // the signature. "1FQ;" stops at ';' after three characters, and ";" stops before any.
        const int last = SdiffGetSignature(in.get(), &signature, nullptr);
        EXPECT_EQ(SdifTestSignature(file, last, signature, "Test"), c.result) << c.input;
        if (c.message != nullptr)
        {
            // Has to be an ASSERT: the next line reads the first report, which must exist.
            ASSERT_EQ(recorder::codes(), std::vector<int>{eSdifBadFormatString});
            EXPECT_NE(reportTexts()[0].find(c.message), std::string::npos) << reportTexts()[0];
        }
    }
    // Empties the recorder but not the file's own count, which goes on from the two signature
    // reports.
    recorder::clear();
    EXPECT_EQ(SdifTestCharEnd(file, '}', ';', "", 0, "Place"), 0);
    // The character is the expected one here; the leftover text "ab" with the flag 1 makes it
    // fail.
    EXPECT_EQ(SdifTestCharEnd(file, ';', ';', "ab", 1, "Place"), 0);
    EXPECT_EQ(SdifTestCharEnd(file, ';', ';', "", 0, "Place"), 1);
    EXPECT_EQ(recorder::codes(), (std::vector<int>{eSdifSyntaxError, eSdifSyntaxError}));
    EXPECT_NE(reportTexts()[0].find("In Place, Attempt to read ';' (59): actually read '}' (125) "),
              std::string::npos);
    // Counted in the file's errors, with the two signature reports.
    EXPECT_EQ(file->ErrorCounts[eSdifWarning], 4u);
}

TEST(SdifCheck, TypesDerivedFromThePredefinedOnes)
{
    startLibrary();
    TempFile temp;
    SdifFileSt* file = temp.file();
    SdifMatrixTypeSt* fof = SdifTestMatrixType(file, sig("1FOF"));
    ASSERT_NE(fof, nullptr);
    EXPECT_EQ(fof->ColumnCount, 7);
    EXPECT_EQ(fof->Modifiable, 1);
    // From the first check on, the file holds the type, and later look-ups return that same
    // object.
    EXPECT_EQ(SdifFGetMatrixType(file, sig("1FOF")), fof);
    EXPECT_EQ(SdifTestMatrixType(file, sig("1FOF")), fof);
    EXPECT_EQ(SdifTestMatrixType(file, sig("QQQQ")), nullptr);
    EXPECT_EQ(SdifTestMatrixType(file, 0), nullptr);
    EXPECT_EQ(SdifTestFrameType(file, sig("QQQQ")), nullptr);
    // The hexadecimal form is the four character codes in a row, 0x51 being 'Q'. A signature of 0
    // has no characters to show and gets a text of its own.
    EXPECT_EQ(reportTexts(),
              (std::vector<std::string>{"--> Matrix Type : 'QQQQ' (0x51515151) undefined\n\n",
                                        "--> Empty Signature for Matrix Type undefined\n\n",
                                        "--> Frame Type 'QQQQ' (0x51515151) undefined\n\n"}));
}

TEST(SdifCheck, MatrixWithinItsFrame)
{
    startLibrary();
    TempFile temp;
    SdifFileSt* file = temp.file();
    SdifFSetCurrFrameHeader(file, sig("1FQ0"), 16, 2, 0, 0.0);
    // The matrix checks below compare against this frame type.
    file->CurrFramType = SdifTestFrameType(file, sig("1FQ0"));
    SdifFReInitMtrxUsed(file);
    // The rows depend on their order, as all run within one frame. The first 1FQ0 marks that
    // matrix as used, so the second is refused. A matrix foreign to the frame is reported yet
    // accepted, as 1PIC shows; 1TRC is refused with the unsupported data type reported as well.
    struct Case
    {
        const char* matrix;
        SdifDataTypeET type;
        int result;
        std::vector<int> codes;
    } cases[] = {
        {"1FQ0", eSdifFloat4, 1, {}},
        {"1FQ0", eSdifFloat4, 0, {eSdifMtrxUsedYet}},
        {"1PIC", eSdifFloat4, 1, {eSdifMtrxNotInFrame}},
        {"1TRC", eSdifInt8, 0, {eSdifMtrxNotInFrame, eSdifTypeDataNotSupported}},
    };
    for (const Case& c : cases)
    {
        recorder::clear();
        StdErrCapture quiet;
        SdifFSetCurrMatrixHeader(file, sig(c.matrix), c.type, 1, 1);
        EXPECT_EQ(SdifFTestMatrixHeader(file), c.result) << c.matrix;
        EXPECT_EQ(recorder::codes(), c.codes) << c.matrix;
    }
    // The last header was set with eSdifInt8, so the failed check has replaced the type with
    // eSdifFloat4.
    EXPECT_EQ(SdifFCurrDataType(file), eSdifFloat4);
    EXPECT_EQ(SdifFTestNotEmptyMatrix(file), 1);
}

TEST(SdifCheck, TimePositions)
{
    SdifTimePositionLSt* list = SdifCreateTimePositionL();
    EXPECT_EQ(SdifTimePositionLGetTail(list), nullptr);
    SdifTimePositionLPutTail(list, 100, 0.5);
    SdifTimePositionLPutTail(list, 200, 1.5);
    ASSERT_NE(SdifTimePositionLGetTail(list), nullptr);
    EXPECT_EQ(SdifTimePositionLGetTail(list)->Position, 200);
    EXPECT_EQ(SdifTimePositionLGetTail(list)->Time, 1.5);
    SdifKillTimePositionL(list);
    SdifKillTimePositionL(nullptr);
    // Exactly one report: killing the real list adds none, killing null adds this one.
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifFreeNull});
}
