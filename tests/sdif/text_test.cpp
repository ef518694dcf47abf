/*
 * Checks the growing string and what is read from and written to SDIF text: name-value tables,
 * type declarations, stream IDs, ASCII chunks and matrix rows. Most tests open a Target, feed it
 * text from a string or a temporary file, then compare the tables of its record and the codes the
 * recorder collected; several write the tables back and compare the text. The recorder is shared
 * by the cases of a test, so loops clear it before each one. The last two tests bound the cost of
 * long inputs, counting hash probes and quoted characters instead of time.
 */
#include "testing/sdif/numbered_signature.h"
#include "sdif_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

namespace
{
// What a writer puts into a new text string.
std::string writtenBy(const std::function<void(SdifStringSt*)>& write)
{
    SdifStringSt* out = SdifStringNew();
    write(out);
    // Copied before the release below, which takes Text with it.
    std::string text = out->Text;
    SdifStringFree(out);
    return text;
}

SdifStringSt* stringOf(const std::string& text)
{
    // Goes through c_str(), so a zero byte inside the text would end it early.
    SdifStringSt* s = SdifStringNew();
    SdifStringAppend(s, text.c_str());
    return s;
}

// A record for parsing into, with a current name-value table.
struct Target
{
    // The name-value functions work on the current table of the record, and a freshly opened
    // record is given one here before they are called.
    Target() : file(SdifFOpen("target", eSdifPredefinedTypes))
    {
        SdifNameValuesLNewTable(file->NameValues, kSdifNVTStreamID);
    }
    ~Target() { SdifFClose(file); }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    SdifFileSt* file;
};
} // namespace

TEST(SdifText, StringGrowth)
{
    // Each capacity is the smallest multiple of 128 that holds the text and its zero byte: 127
    // characters fit in 128 bytes, while 256 characters need 257 bytes and so get 384.
    struct Case
    {
        size_t length;
        uint64_t capacity;
    } cases[] = {{0, 128}, {127, 128}, {128, 256}, {200, 256}, {256, 384}, {1000, 1024}};
    for (const Case& c : cases)
    {
        SdifStringSt* s = stringOf(std::string(c.length, 'x'));
        EXPECT_EQ(s->Capacity, c.capacity) << c.length;
        EXPECT_EQ(s->Length, c.length);
        EXPECT_EQ(s->Text[c.length], '\0');
        SdifStringFree(s);
    }
    SdifStringSt* s = stringOf("ab");
    // Nothing has been read yet, so there is no character to step back over and the call returns
    // 0. After one read it returns 1 and the same character comes again.
    EXPECT_EQ(SdifStringUngetC(s), 0);
    EXPECT_EQ(SdifStringGetC(s), 'a');
    EXPECT_EQ(SdifStringUngetC(s), 1);
    EXPECT_EQ(SdifStringGetC(s), 'a');
    EXPECT_EQ(SdifStringGetC(s), 'b');
    EXPECT_EQ(SdifStringIsEOS(s), 1);
    // Bytes without a zero byte are taken up to their length.
    const char raw[3] = {'c', 'd', 'e'};
    // Takes two of the three bytes; 'e' must not appear, and the string adds the zero byte itself.
    SdifStringAppendBytes(s, raw, 2);
    EXPECT_STREQ(s->Text, "abcd");
    SdifStringFree(s);
}

TEST(SdifText, StringPastAGibibyteStillGrowsToWhatFits)
{
    // Doubled, it would pass the largest size; the byte appended fits.
    SdifStringSt* s = SdifStringNew();
    // 2^30 + 2^28 = 1342177280, as the shifts bind tighter than the '|'. Twice that is 2684354560,
    // above INT_MAX (2147483647), so doubling is ruled out while one more byte still fits.
    const uint64_t large = uint64_t{1} << 30 | uint64_t{1} << 28;
    // Only the two counters are set, which spares writing over a gibibyte of text first. The
    // append therefore has to reallocate before it stores anything at the new end.
    s->Capacity = large;
    s->Length = large - 1;
    // The string is full: 'z' takes index large - 1 and the zero byte index large, so at least
    // large + 1 bytes are needed.
    ASSERT_EQ(SdifStringAppendBytes(s, "z", 1), 1);
    EXPECT_GE(s->Capacity, large + 1);
    EXPECT_LE(s->Capacity, uint64_t{INT_MAX});
    EXPECT_EQ(s->Text[large], '\0');
    SdifStringFree(s);
}

TEST(SdifText, StringScanners)
{
    SdifStringSt* s = stringOf("  1FQ0 ab;  abc  }");
    SdifSignature signature = 0;
    // The scanner returns the character it stopped at. Leading blanks are skipped and the fourth
    // character completes a signature, hence '0' and not the blank behind it.
    EXPECT_EQ(SdiffGetSignaturefromSdifString(s, &signature), '0');
    // The first character sits in the highest byte: '1' is 0x31, 'F' 0x46, 'Q' 0x51 and '0' 0x30.
    EXPECT_EQ(signature, 0x31465130u);
    // Here ';' ends the signature after two characters, and the short result equals what sig makes
    // of "ab".
    EXPECT_EQ(SdiffGetSignaturefromSdifString(s, &signature), ';');
    EXPECT_EQ(signature, sig("ab"));
    char word[16];
    // Blanks around the word are dropped, and the reserved character that ended it is returned.
    EXPECT_EQ(SdiffGetStringUntilfromSdifString(s, word, sizeof word, kSdifReservedChars), '}');
    EXPECT_STREQ(word, "abc");
    // At the end of the text the signature is set to 0 instead of keeping the value of the call
    // before.
    EXPECT_EQ(SdiffGetSignaturefromSdifString(s, &signature), eSdifEof);
    EXPECT_EQ(signature, 0u);
    SdifStringFree(s);

    SdifStringSt* longWord = stringOf(std::string(40, 'w'));
    // 40 characters do not fit in 16 bytes: the word is cut to 15 plus the zero byte, and the
    // return value tells of the cut.
    EXPECT_EQ(SdiffGetWordUntilfromSdifString(longWord, word, sizeof word, ";"), eSdifTokenLength);
    EXPECT_EQ(std::string(word), std::string(15, 'w'));
    SdifStringFree(longWord);
}

TEST(SdifText, NameValueText)
{
    // A pair needs a tab and a closing newline; without either the result is 0, but pairs
    // completed earlier stay. A repeated name keeps its first value and is reported, with the
    // result still 1. Only the first tab of a line separates, so later ones belong to the value.
    struct Case
    {
        std::string text;
        int result;
        std::vector<std::pair<std::string, std::string>> pairs;
        std::vector<int> codes;
    } cases[] = {
        {"a\t1\nb\t2\n", 1, {{"a", "1"}, {"b", "2"}}, {}},
        {"a\t1\nb\t2", 0, {{"a", "1"}}, {}},
        {"a 1\n", 0, {}, {}},
        {"a\t1\na\t2\n", 1, {{"a", "1"}}, {eSdifReDefined}},
        {"x\tvalue with\ttab\n", 1, {{"x", "value with\ttab"}}, {}},
    };
    for (const Case& c : cases)
    {
        recorder::clear();
        Target t;
        EXPECT_EQ(SdifFNameValueLCurrNVTfromString(t.file, c.text.c_str()), c.result) << c.text;
        // Counting the entries also catches pairs that should not have been stored, which the
        // look-ups below would miss.
        EXPECT_EQ(t.file->NameValues->Current->Pairs->EntryCount, c.pairs.size()) << c.text;
        for (const auto& p : c.pairs)
        {
            const SdifNameValueSt* nv =
                SdifNameValuesLGetCurrNVT(t.file->NameValues, p.first.c_str());
            ASSERT_NE(nv, nullptr) << c.text;
            EXPECT_EQ(nv->Value, p.second);
        }
        EXPECT_EQ(recorder::codes(), c.codes) << c.text;
    }
    // The length given bounds the text.
    Target t;
    // Four characters are exactly "a\t1\n", so the second line is never reached and the result is
    // still 1.
    EXPECT_EQ(SdifFNameValueLCurrNVTfromString(t.file, "a\t1\nb\t2\n", 4), 1);
    EXPECT_EQ(t.file->NameValues->Current->Pairs->EntryCount, 1u);
}

TEST(SdifText, TypeDeclarations)
{
    startLibrary();
    Target t;
    // The five declarations are read in order: XMAT, a frame type using it and 1GAI, XMAT a second
    // time, an addition to 1FOF, and a frame type naming the unknown matrix type 9ZZZ. The third
    // and the fifth each cause one of the two reports expected below.
    SdifStringSt* s =
        stringOf("1MTD XMAT {Frequency, Amplitude}\n1FTD XFRM { XMAT Partials; 1GAI Gain; }\n"
                 "1MTD XMAT {Phase}\n1MTD 1FOF {Extra}\n1FTD XBAD { 9ZZZ Unknown; }\n");
    SdifFGetAllTypefromSdifString(t.file, s);
    SdifStringFree(s);
    const SdifMatrixTypeSt* m = SdifFGetMatrixType(t.file, sig("XMAT"));
    ASSERT_NE(m, nullptr);
    // Still two columns: the second declaration of XMAT did not add Phase. Modifiable is 0 since a
    // declaration closes its type once read.
    EXPECT_EQ(m->ColumnCount, 2);
    EXPECT_EQ(m->Modifiable, 0);
    const SdifFrameTypeSt* f = SdifFGetFrameType(t.file, sig("XFRM"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ComponentCount, 2);
    // A predefined type is completed by the file's declaration.
    const SdifMatrixTypeSt* fof = SdifFGetMatrixType(t.file, sig("1FOF"));
    ASSERT_NE(fof, nullptr);
    // Seven predefined columns come first, so the file's own column gets number 8.
    EXPECT_EQ(fof->ColumnCount, 8);
    EXPECT_STREQ(SdifMatrixTypeGetColumnName(fof, 8), "Extra");
    // XBAD exists although its only component was refused.
    EXPECT_EQ(SdifFrameTypeGetNbComponents(SdifFGetFrameType(t.file, sig("XBAD"))), 0);
    EXPECT_EQ(recorder::codes(), (std::vector<int>{eSdifUserDefinedTypeTwice, eSdifUnDefined}));

    // Written back: own columns and components only.
    SdifStringSt* out = SdifStringNew();
    SdifFOneMatrixTypeToSdifString(m, out);
    SdifFOneFrameTypeToSdifString(f, out);
    EXPECT_STREQ(out->Text, "  1MTD  XMAT\t{Frequency, Amplitude}\n  1FTD  XFRM\n\t{\n\t  "
                            "XMAT\tPartials;\n\t  1GAI\tGain;\n\t}\n");
    SdifStringFree(out);
}

TEST(SdifText, StreamIDs)
{
    Target t;
    // The tree way holds a colon and a blank on purpose. The source ends at the first colon and
    // the tree way runs to the ';', so both must survive being written and read back.
    SdifStreamIDTablePutSID(t.file->StreamIDsTable, 3, "Sine", "a:b c");
    SdifStringSt* out = SdifStringNew();
    SdifFAllStreamIDToSdifString(t.file, out);
    EXPECT_STREQ(out->Text, " 3 Sine:a:b c;\n");
    Target back;
    // Reads the very text written above, which ties the reader and the writer to one format.
    SdifFGetAllStreamIDfromSdifString(back.file, out);
    SdifStringFree(out);
    ASSERT_NE(SdifStreamIDTableGetSID(back.file->StreamIDsTable, 3), nullptr);
    EXPECT_STREQ(SdifStreamIDTableGetSID(back.file->StreamIDsTable, 3)->TreeWay, "a:b c");
    EXPECT_EQ(back.file->StreamIDChunkSeen, 1);

    // Bad entries are reported and the next one is still read.
    SdifStringSt* bad = stringOf(" 3 Again:x;\n 4,x Src:y;\n 5 NoColon;\n 6 Src:z;\n");
    SdifFGetAllStreamIDfromSdifString(back.file, bad);
    SdifStringFree(bad);
    // One report for each bad entry: stream 3 is already taken, "4,x" is not a number followed by
    // a blank, and the third has no colon. Only stream 6 is added, which with stream 3 makes the
    // two entries counted below.
    EXPECT_EQ(recorder::codes(),
              (std::vector<int>{eSdifReDefined, eSdifSyntaxError, eSdifSyntaxError}));
    EXPECT_NE(SdifStreamIDTableGetSID(back.file->StreamIDsTable, 6), nullptr);
    EXPECT_EQ(SdifStreamIDTableGetNbData(back.file->StreamIDsTable), 2u);
}

TEST(SdifText, TextFileChunksAndMatrices)
{
    startLibrary();
    struct Case
    {
        // The first text puts a second 1TYP behind SDFC, which ends the ASCII chunks, so YMAT must
        // stay unknown. ENDC is reported and stops the scan before XMAT, whereas the unknown name
        // JUNK is reported and the chunk after it is still read. A second 1IDS chunk is refused
        // with a report.
        std::string text;
        std::vector<int> codes;
        bool sawType;
    } cases[] = {
        {"SDIF\n1TYP\n{\n  1MTD\tXMAT\t{a}\n}\nSDFC\n1TYP {1MTD YMAT {b}}\n", {}, true},
        {"SDIF\nENDC\n1TYP\n{\n  1MTD\tXMAT\t{a}\n}\n", {eSdifSyntaxError}, false},
        {"SDIF\nJUNK 1TYP\n{\n  1MTD\tXMAT\t{a}\n}\n", {eSdifSyntaxError}, true},
        {"SDIF\n1IDS\n{\n  1 Src:x;\n}\n1IDS\n{\n  2 Src:y;\n}\n", {eSdifOnlyOneChunkOf}, false},
    };
    for (const Case& c : cases)
    {
        recorder::clear();
        TempPath path(c.text);
        SdifFileSt* file = SdifFOpen("text", eSdifPredefinedTypes);
        // On success the call returns the record it was given.
        ASSERT_EQ(SdifFOpenText(file, path.c_str(), eSdifReadFile), file);
        // Has to come first: it takes the leading "SDIF", which the chunk scan would otherwise
        // meet as a chunk name.
        EXPECT_GT(SdifFScanGeneralHeader(file), 0u);
        SdifFScanAllASCIIChunks(file);
        EXPECT_EQ(recorder::codes(), c.codes) << c.text;
        EXPECT_EQ(SdifFGetMatrixType(file, sig("XMAT")) != nullptr, c.sawType) << c.text;
        EXPECT_EQ(SdifFGetMatrixType(file, sig("YMAT")), nullptr);
        SdifFClose(file);
    }

    // The header gives the signature, data type 32, two rows and three columns; the values follow
    // row by row.
    TempPath matrix("1TRC 32 2 3\n1 2 3\n4 5 6\n");
    SdifFileSt* file = SdifFOpen("text", eSdifPredefinedTypes);
    SdifFOpenText(file, matrix.c_str(), eSdifReadFile);
    // Reading the header also prepares the current row for three values, which the row scans below
    // fill.
    SdifFScanMatrixHeader(file);
    EXPECT_EQ(SdifFCurrDataType(file), eSdifFloat4);
    EXPECT_EQ(SdifFCurrOneRow(file)->NbValues, 3u);
    EXPECT_EQ(SdifFScanOneRow(file), 3u);
    EXPECT_EQ(SdifFScanOneRow(file), 3u);
    // Each scan overwrites the current row, so it now holds 4 5 6. Columns count from 1, which
    // makes column 2 the 5.
    EXPECT_EQ(SdifFCurrOneRowCol(file, 2), 5.0);
    SdifFClose(file);
}

TEST(SdifText, NameValueLines)
{
    struct Case
    {
        std::string text;
        // With 't' a closing ';' and the blanks around it are taken off the value; with 's' the
        // ';' stays part of it.
        int verbose;
        // Empty where the pair must not be stored at all, as with the value of 5000 characters.
        std::string value;
        std::vector<int> codes;
    } cases[] = {
        {"{\nkey\tsome value;  \n}", 't', "some value", {}},
        {"{\r\nkey\tv;\r\n\r\n}", 't', "v", {}},
        {"{\nkey\tv;\n}", 's', "v;", {}},
        {"{\nkey\t" + std::string(5000, 'v') + "\nnext\tn\n}", 's', "", {eSdifTokenLength}},
    };
    for (const Case& c : cases)
    {
        recorder::clear();
        // Made before the Target and so destroyed after it: the file remains until the record is
        // closed.
        TempPath path(c.text);
        Target t;
        StdErrCapture quiet;
        // The two modes read from different streams of the record, so each case has to open the
        // one its mode uses.
        if (c.verbose == 't')
            SdifFOpenText(t.file, path.c_str(), eSdifReadFile);
        else
            t.file->Stream = std::fopen(path.c_str(), "rb");
        SdifFGetNameValueLCurrNVT(t.file, c.verbose);
        const SdifNameValueSt* nv = SdifNameValuesLGetCurrNVT(t.file->NameValues, "key");
        if (c.value.empty())
        {
            EXPECT_EQ(nv, nullptr);
            // The rest of the long line is dropped, the next line read.
            EXPECT_NE(SdifNameValuesLGetCurrNVT(t.file->NameValues, "next"), nullptr);
        }
        else
        {
            ASSERT_NE(nv, nullptr) << c.text;
            EXPECT_EQ(nv->Value, c.value);
        }
        EXPECT_EQ(recorder::codes(), c.codes);
        // A stream opened here is closed here. The field is cleared because the Target's
        // destructor calls SdifFClose later, which must not find a stream already closed.
        if (t.file->Stream)
        {
            std::fclose(t.file->Stream);
            t.file->Stream = nullptr;
        }
    }
}

TEST(SdifText, BuiltInTypeTextParsesCleanly)
{
    // Stopped: no predefined types to derive from.
    SdifGenKill();
    SdifFileSt* file = SdifFOpen("builtin", eSdifPredefinedTypes);
    SdifTakeCodedPredefinedTypesfromString(file);
    // The types parsed from the built-in text land in the record's own tables, 43 matrix and 27
    // frame types, without a single report.
    EXPECT_EQ(SdifHashTableGetNbData(file->MatrixTypesTable), 43u);
    EXPECT_EQ(SdifHashTableGetNbData(file->FrameTypesTable), 27u);
    EXPECT_EQ(recorder::codes(), std::vector<int>{});
    const SdifFrameTypeSt* nrg = SdifFGetFrameType(file, sig("1NRG"));
    ASSERT_NE(nrg, nullptr);
    EXPECT_STREQ(SdifFrameTypeGetNthComponent(nrg, 4)->Name, "Window");
    SdifFClose(file);
    // The types made in code stay apart.
    SdifFileSt* coded = SdifFOpen("coded", eSdifPredefinedTypes);
    SdifTakeCodedPredefinedTypes(coded);
    // Made in code there are five matrix types, against the 43 of the text, so a mix-up of the two
    // sources would show in this count.
    EXPECT_EQ(SdifHashTableGetNbData(coded->MatrixTypesTable), 5u);
    SdifFClose(coded);
}

TEST(SdifText, LongTablesAndDeclarationsReadInAShortWalkPerEntryAndWriteBackInBucketOrder)
{
    // Each entry read costs a few looks at table entries however many came
    // before; what is written back keeps the order of the fixed buckets.
    startLibrary();
    // Large enough to tell the costs apart. Searching 31 fixed buckets one entry at a time would
    // take about 8000 * 8000 / 2 / 31, or a million looks, while the limit below is 16 * 8000 =
    // 128000.
    constexpr int n = 8000;
    struct Case
    {
        const char* what;
        // The texts are functions, so the large strings of a case are built when that case runs.
        std::function<std::string()> text;
        std::function<size_t(SdifFileSt*, SdifStringSt*)> read;
        std::function<std::string(SdifFileSt*)> written;
        // Worked out without the record, as the reference for what written returns.
        std::function<std::string()> expected;
    };
    const Case cases[] = {
        {"name-value table",
         [&]
         {
             std::string t;
             for (int i = 0; i < n; ++i)
                 t += "name" + std::to_string(i) + "\tvalue" + std::to_string(i) + "\n";
             return t;
         },
         [](SdifFileSt* f, SdifStringSt* s)
         { return size_t(SdifFNameValueLCurrNVTfromString(f, s->Text)); },
         [](SdifFileSt* f) {
             return writtenBy([f](SdifStringSt* out)
                              { SdifFNameValueLCurrNVTtoSdifString(f, out); });
         },
         [&]
         {
             // 31 buckets of the names with their zero byte, newest first.
             std::vector<std::pair<std::pair<uint32_t, int>, std::string>> lines;
             // The sort key is the bucket, then -i: within a bucket name40 (-40) comes before
             // name9 (-9), which gives newest first. The hash covers size() + 1 bytes because the
             // zero byte is part of the key.
             for (int i = 0; i < n; ++i)
             {
                 const std::string name = "name" + std::to_string(i);
                 lines.push_back(
                     {{SdifHashChar(name.c_str(), static_cast<uint32_t>(name.size() + 1), 31), -i},
                      name + "\tvalue" + std::to_string(i) + "\n"});
             }
             std::sort(lines.begin(), lines.end());
             std::string t;
             for (const auto& line : lines)
                 t += line.second;
             return t;
         }},
        {"stream IDs, last first",
         [&]
         {
             std::string t;
             // Read from 8000 down to 1 but expected back from 1 up to 8000, so the output cannot
             // simply echo the input.
             for (int i = n; i > 0; --i)
                 t += " " + std::to_string(i) + " Src:tree " + std::to_string(i) + ";\n";
             return t;
         },
         [](SdifFileSt* f, SdifStringSt* s) { return SdifFGetAllStreamIDfromSdifString(f, s); },
         [](SdifFileSt* f)
         { return writtenBy([f](SdifStringSt* out) { SdifFAllStreamIDToSdifString(f, out); }); },
         [&]
         {
             std::string t;
             for (int i = 1; i <= n; ++i)
                 t += " " + std::to_string(i) + " Src:tree " + std::to_string(i) + ";\n";
             return t;
         }},
        {"matrix types and a frame type of as many components",
         [&]
         {
             std::string t;
             // The matrix types are declared ahead of the frame type, since a component naming an
             // unknown matrix type is refused.
             for (int i = 0; i < n; ++i)
                 t += "1MTD " + numberedSignature(i) + " {value}\n";
             t += "1FTD YFRM {\n";
             for (int i = n - 1; i >= 0; --i)
                 t += "  " + numberedSignature(i) + " part" + std::to_string(i) + ";\n";
             return t + "}\n";
         },
         [](SdifFileSt* f, SdifStringSt* s) { return SdifFGetAllTypefromSdifString(f, s); },
         [](SdifFileSt* f)
         {
             return writtenBy(
                 [f](SdifStringSt* out)
                 { SdifFOneFrameTypeToSdifString(SdifFGetFrameType(f, sig("YFRM")), out); });
         },
         [&]
         {
             std::string t = "  1FTD  YFRM\n\t{\n";
             // Components keep the order of their declaration, so the highest number comes first
             // here too.
             for (int i = n - 1; i >= 0; --i)
                 t += "\t  " + numberedSignature(i) + "\tpart" + std::to_string(i) + ";\n";
             return t + "\t}\n";
         }},
    };
    for (const Case& c : cases)
    {
        recorder::clear();
        Target t;
        SdifStringSt* s = stringOf(c.text());
        // The probe counter runs on from case to case, so only the difference counts. It is taken
        // after the text is built and the record opened, which leaves just the reading.
        const uint64_t before = SdifHashProbeCount();
        c.read(t.file, s);
        EXPECT_LE(SdifHashProbeCount() - before, uint64_t{16} * n) << c.what;
        SdifStringFree(s);
        EXPECT_EQ(recorder::codes(), std::vector<int>{}) << c.what;
        EXPECT_EQ(c.written(t.file), c.expected()) << c.what;
    }
}

TEST(SdifText, ALongTokenIsReportedOnceQuotingABoundedPartOfIt)
{
    // However long a token that cannot be read, it costs the same reports,
    // each quoting at most a bounded part of it, and reading goes on after
    // it as after a short one (a brace still ends the declarations, a type
    // declaration cut short ends at its brace).
    startLibrary();
    struct Case
    {
        const char* what;
        // Puts the long token into an otherwise well-formed text that declares YMAT after it.
        std::function<std::string(const std::string&)> text;
        std::function<void(SdifFileSt*, const std::string&)> read;
        // Whether YMAT is still found, that is, whether reading went on past the token.
        bool readsOn;
    };
    auto fromString = [](SdifFileSt* f, const std::string& text)
    {
        SdifStringSt* s = stringOf(text);
        SdifFGetAllTypefromSdifString(f, s);
        SdifStringFree(s);
    };
    auto fromTextFile = [](SdifFileSt* f, const std::string& text)
    {
        // A text file needs its general header read before its chunks, as in a normal open.
        TempPath path(text);
        SdifFOpenText(f, path.c_str(), eSdifReadFile);
        SdifFScanGeneralHeader(f);
        SdifFScanAllASCIIChunks(f);
    };
    const Case cases[] = {
        {"a token where a declaration begins",
         [](const std::string& t) { return "1MTD XMAT {a}\n" + t + "\n1MTD YMAT {b}\n"; },
         fromString, true},
        {"a token ending in a brace",
         [](const std::string& t) { return "1MTD XMAT {a}\n" + t + "}\n1MTD YMAT {b}\n"; },
         fromString, false},
        {"a column name",
         [](const std::string& t) { return "1MTD XMAT {a, " + t + "}\n1MTD YMAT {b}\n"; },
         fromString, false},
        {"a component name",
         [](const std::string& t)
         { return "1MTD XMAT {a}\n1FTD XFRM {XMAT " + t + ";}\n1MTD YMAT {b}\n"; },
         fromString, true},
        {"a chunk name of a text file",
         [](const std::string& t)
         { return "SDIF\n" + t + "\n1TYP\n{\n  1MTD\tYMAT\t{b}\n}\nSDFC\n"; },
         fromTextFile, true},
        {"a declaration of a text file's types",
         [](const std::string& t)
         { return "SDIF\n1TYP\n{\n" + t + "\n  1MTD\tYMAT\t{b}\n}\nSDFC\n"; },
         fromTextFile, false},
    };
    for (const Case& c : cases)
    {
        std::vector<int> codes[2];
        size_t quoted[2] = {0, 0};
        // The same text is run with a token of 20000 and one of 200000 characters. Equal codes and
        // equal quoted totals then show that neither grows with the token.
        for (int k = 0; k < 2; ++k)
        {
            // The texts around the token contain no 'Z', so a run of them in a report can be put
            // down to the token.
            const std::string token(k == 0 ? 20000 : 200000, 'Z');
            recorder::clear();
            Target t;
            c.read(t.file, c.text(token));
            EXPECT_EQ(SdifFGetMatrixType(t.file, sig("YMAT")) != nullptr, c.readsOn) << c.what;
            for (const Report& r : recorder::reports())
            {
                codes[k].push_back(r.code);
                // The longest run of the token's characters the report quotes.
                size_t longest = 0;
                for (size_t at = r.message.find('Z'); at != std::string::npos;)
                {
                    // A run reaching the end of the message makes find_first_not_of return npos;
                    // min turns that into the message's size, so the length stays right and the
                    // next find ends the loop.
                    const size_t end =
                        std::min(r.message.find_first_not_of('Z', at), r.message.size());
                    longest = std::max(longest, end - at);
                    at = r.message.find('Z', end);
                }
                // Adds up one longest run per report, so spreading the token over many reports
                // would show as well.
                quoted[k] += longest;
                EXPECT_LE(longest, 1024u) << c.what;
            }
        }
        EXPECT_EQ(codes[0], codes[1]) << c.what;
        EXPECT_LE(codes[1].size(), 3u) << c.what;
        EXPECT_EQ(quoted[0], quoted[1]) << c.what;
    }
}
