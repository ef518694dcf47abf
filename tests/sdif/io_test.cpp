/*
 * Checks the layers below the frame readers: typed values and signatures on disk, size and padding
 * arithmetic, the text scanners and the string and stream helpers. Binary values are written
 * through the library, compared with bytes encoded here on their own, then read back and compared
 * bit for bit. The scanner tests go through tables of inputs and look at the result, the token and
 * the text left in the stream, since the next scan starts there. Failures are checked through the
 * codes in the shared recorder, which some tests clear between steps to tell one step's reports
 * from another's.
 */
#include "sdif_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
// Makes a float from its bit pattern, for values a literal cannot spell, such as a NaN with a
// given payload. Copying the bytes keeps the bits; a numeric conversion would not.
float floatOf(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

double doubleOf(uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// The expected disk bytes, made without the library's writers, so that a swap missing from both
// writer and reader cannot cancel out.
template <typename T>
std::string encode(const std::vector<T>& values)
{
    std::string out;
    for (T v : values)
    {
        uint64_t bits = 0;
        // On a little-endian host the value lands in the low bytes of the zeroed word, from which
        // bigEndian takes sizeof v bytes. The uint2 258 is 0x0102 and becomes 01 02.
        std::memcpy(&bits, &v, sizeof v);
        out += bigEndian(bits, sizeof v);
    }
    return out;
}

// Writes the values, compares the bytes with the encoder's, reads them back
// and compares bit patterns.
template <typename T, typename Write, typename Read>
void roundTrip(const char* name, const std::vector<T>& values, Write write, Read read)
{
    TempFile temp;
    EXPECT_EQ(write(values.data(), values.size(), temp.file()), values.size()) << name;
    EXPECT_EQ(temp.bytes(), encode(values)) << name;
    // The reader works from the stream's current position, which is past the data after the write.
    std::rewind(temp.stream());
    std::vector<T> back(values.size());
    EXPECT_EQ(read(back.data(), back.size(), temp.file()), values.size()) << name;
    // Bits are compared rather than values: a NaN differs from itself, and -0.0 equals 0.0, so ==
    // would fail on the one and miss the other.
    EXPECT_EQ(std::memcmp(back.data(), values.data(), values.size() * sizeof(T)), 0) << name;
}
} // namespace

// The lists hold the ends of each range and numbers whose bytes all differ, such as 0x01020304 or
// 66051, which is 0x00010203; a wrong byte order shows in those.
TEST(SdifTypedIO, NineTypesAreBigEndianOnDisk)
{
    roundTrip<SdifChar>("char", {'a', '\0', 'z'}, SdiffWriteChar, SdiffReadChar);
    roundTrip<SdifInt1>("int1", {-128, 127, 0, -1}, SdiffWriteInt1, SdiffReadInt1);
    roundTrip<SdifUInt1>("uint1", {255, 0, 128}, SdiffWriteUInt1, SdiffReadUInt1);
    roundTrip<SdifInt2>("int2", {-128, 32767, -32768, 1}, SdiffWriteInt2, SdiffReadInt2);
    roundTrip<SdifUInt2>("uint2", {65535, 0, 258}, SdiffWriteUInt2, SdiffReadUInt2);
    roundTrip<SdifInt4>("int4", {INT_MIN, INT_MAX, -1, 66051}, SdiffWriteInt4, SdiffReadInt4);
    roundTrip<SdifUInt4>("uint4", {0xFFFFFFFFu, 1, 0x01020304}, SdiffWriteUInt4, SdiffReadUInt4);
    // Beside both zeros and infinities come the smallest and the largest subnormal and two NaNs.
    // The last one, 0xFF800123, has its quiet bit clear, which arithmetic on the value could set.
    roundTrip<SdifFloat4>("float4",
                          {1.0f, 0.0f, -0.0f, floatOf(0x00000001), floatOf(0x007FFFFF),
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           floatOf(0x7FC00001), floatOf(0xFF800123)},
                          SdiffWriteFloat4, SdiffReadFloat4);
    roundTrip<SdifFloat8>("float8",
                          {1.0, 0.0, -0.0, doubleOf(1), doubleOf(0x000FFFFFFFFFFFFF),
                           std::numeric_limits<double>::infinity(), doubleOf(0x7FF8000000000001),
                           doubleOf(0xFFF0000000000123), -1.7976931348623157e308},
                          SdiffWriteFloat8, SdiffReadFloat8);

    // One float4 of 1.0 on disk.
    TempFile temp;
    // A check against bytes spelled out by hand, independent of encode. The length 4 is needed
    // because the literal contains zero bytes.
    const float one = 1.0f;
    SdiffWriteFloat4(&one, 1, temp.file());
    EXPECT_EQ(temp.bytes(), std::string("\x3f\x80\x00\x00", 4));
    EXPECT_TRUE(recorder::reports().empty());
}

// Sizes well past a small block, so that the swapping has to work across the borders of pieces.
TEST(SdifTypedIO, LargeWritesLeaveTheCallersValuesAlone)
{
    std::vector<double> values(3000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<double>(i) * 0.25 - 7.0;
    // Kept for comparison: a writer that swapped bytes in the caller's array would leave it
    // changed.
    const std::vector<double> copy = values;
    TempFile temp;
    EXPECT_EQ(SdiffWriteFloat8(values.data(), values.size(), temp.file()), 3000u);
    EXPECT_EQ(values, copy);
    EXPECT_EQ(temp.bytes(), encode(values));
    // The same block written twice gives the same bytes twice.
    EXPECT_EQ(SdiffwriteLittleEndian8(values.data(), values.size(), temp.file()), 3000u);
    // The second block is appended behind the first. Had the first write left the array swapped,
    // the two halves would differ.
    EXPECT_EQ(temp.bytes(), encode(values) + encode(values));

    // Readers larger than one piece.
    std::vector<float> floats(100000);
    // Whole numbers up to 99999 are exact in a float, so each position has its own value and a
    // lost or repeated piece shows.
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = static_cast<float>(i);
    TempFile big;
    SdiffWriteFloat4(floats.data(), floats.size(), big.file());
    std::rewind(big.stream());
    std::vector<float> back(floats.size());
    EXPECT_EQ(SdiffReadFloat4(back.data(), back.size(), big.file()), floats.size());
    EXPECT_EQ(back, floats);
}

// A short transfer returns the number of whole values moved and reports the end of the file; it
// does not return bytes.
TEST(SdifTypedIO, ShortTransfersReportEndOfFile)
{
    TempFile temp;
    // One whole float4, 1.0, and two bytes of a second: the count must be 1 although 6 bytes were
    // there.
    temp.putBytes(std::string("\x3f\x80\x00\x00\x01\x02", 6));
    float values[2] = {0, 0};
    EXPECT_EQ(SdiffReadFloat4(values, 2, temp.file()), 1u);
    EXPECT_EQ(values[0], 1.0f);
    ASSERT_EQ(recorder::codes(), std::vector<int>{eSdifEof});
    EXPECT_NE(recorder::reports()[0].message.find("--> End of file : Sdiffread 6\n"), std::string::npos);
    EXPECT_EQ(SdifFNumErrors(temp.file(), eSdifFatal), 1u);

    // Every short chunk is reported and the next one still tried.
    recorder::clear();
    // A stream opened for reading refuses each write, which makes every piece come up short.
    FILE* readOnly = std::fopen("/dev/null", "r");
    ASSERT_NE(readOnly, nullptr);
    SdifFileSt* file = SdifFCreateOnStream(readOnly, "ro", eSdifWriteFile);
    std::vector<double> many(3000, 1.0);
    EXPECT_EQ(SdiffWriteFloat8(many.data(), many.size(), file), 0u);
    // Six reports for 3000 values: the block goes out in six pieces, and a failed one does not
    // stop the rest. Changing the piece size would change this number.
    EXPECT_EQ(recorder::codes(), std::vector<int>(6, eSdifEof));
    recorder::clear();
    EXPECT_EQ(SdiffWriteChar("abc", 3, file), 0u);
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifEof});
    // The stream was opened by the test, so the test closes it, after the file built on it is
    // gone.
    SdifFKillOnStream(file);
    std::fclose(readOnly);
}

TEST(SdifTypedIO, SignaturesOnDisk)
{
    // Fewer than four bytes give the end of file, signature 0 and a count of 0, even when some
    // bytes were there. Bytes after the fourth do not matter.
    struct Case
    {
        std::string bytes;
        int result;
        SdifSignature signature;
        size_t counted;
    };
    const Case cases[] = {
        {"", eSdifEof, 0, 0},         {"1", eSdifEof, 0, 0},           {"1T", eSdifEof, 0, 0},
        {"1TY", eSdifEof, 0, 0},      {"1TYP", 1, 0x31545950, 4},      {"SDIFxx", 1, 0x53444946, 4},
    };
    for (const Case& c : cases)
    {
        TempFile temp;
        temp.putBytes(c.bytes);
        // Starts as a value no case expects, so a signature left unset by the reader would be
        // noticed.
        SdifSignature signature = 0xDEADBEEF;
        size_t counter = 0;
        EXPECT_EQ(SdiffReadSignature(&signature, temp.file(), &counter), c.result) << c.bytes;
        EXPECT_EQ(signature, c.signature) << c.bytes;
        EXPECT_EQ(counter, c.counted) << c.bytes;
    }
    // Unlike the typed readers, a cut signature is told by the result alone; running out of bytes
    // here is how a file normally ends.
    EXPECT_TRUE(recorder::reports().empty());

    TempFile temp;
    // The signature writer counts signatures, so 1 for four bytes, while the string writer counts
    // characters.
    EXPECT_EQ(SdiffWriteSignature(sig("SDIF"), temp.file()), 1u);
    EXPECT_EQ(SdiffWriteString("text", temp.file()), 4u);
    EXPECT_EQ(temp.bytes(), "SDIFtext");
}

TEST(SdifLayout, SignatureTexts)
{
    EXPECT_EQ(sig("SDIF"), 0x53444946u);
    EXPECT_EQ(sig("1TYP"), 0x31545950u);
    // A short text is filled up with zero bytes at the low end, and a longer one, as in the next
    // check, is cut after four characters.
    EXPECT_EQ(sig("ab"), 0x61620000u);
    EXPECT_EQ(sig("1FQ0 and more"), 0x31465130u);
    // This variant takes four bytes as they stand and does not stop at a zero: 61 62 00 63.
    EXPECT_EQ(_SdifStringToSignature("ab\0c"), 0x61620063u);
    EXPECT_STREQ(SdifSignatureToString(0x53444946u), "SDIF");

    // The returned texts live in eight buffers used in turn. The ninth call gets the first buffer
    // again, so texts[0] now reads AAA8; a caller must copy a text it wants to keep longer.
    const char* texts[9];
    for (int i = 0; i < 9; ++i)
        texts[i] = SdifSignatureToString(sig("AAA0") + static_cast<SdifSignature>(i));
    // Compares the pointers, not the characters: the same buffer came back.
    EXPECT_EQ(texts[0], texts[8]);
    EXPECT_STREQ(texts[0], "AAA8");
    EXPECT_STREQ(texts[1], "AAA1");

    // Returns 1 for a match, unlike strcmp. Signatures that differ only in the fourth character
    // match; a different third one does not.
    EXPECT_EQ(SdifSignatureCmpNoVersion(sig("1FQ0"), sig("1FQ1")), 1);
    EXPECT_EQ(SdifSignatureCmpNoVersion(sig("1FQ0"), sig("1FR0")), 0);
    for (char c : std::string(",;{}:"))
        EXPECT_EQ(SdifIsAReservedChar(c), 1) << c;
    EXPECT_EQ(SdifIsAReservedChar('a'), 0);
    // Zero needs its own check, as a strchr over the reserved characters would find the zero that
    // ends them.
    EXPECT_EQ(SdifIsAReservedChar(0), 0);
    // An array, because the text is changed in place. Tab and newline become spaces while the
    // carriage return stays.
    char nv[] = "a\tb\nc\rd";
    EXPECT_STREQ(SdifStringToNV(nv), "a b c\rd");
}

TEST(SdifLayout, SizesAndPadding)
{
    // Padding fills up to the next multiple of 8: 13 leaves 5, so 3 more bytes; a multiple of 8
    // gets none.
    const std::pair<size_t, size_t> padding[] = {{0, 0}, {5, 3}, {8, 0}, {13, 3}, {15, 1}};
    for (const auto& [bytes, pad] : padding)
        EXPECT_EQ(SdifPaddingCalculate(bytes), pad) << bytes;
    // A 16-byte header plus 3 x 5 x 4 = 60 bytes is 76, padded to 80. The text matrix is 16 + 5 =
    // 21, padded to 24.
    EXPECT_EQ(SdifSizeOfMatrix(eSdifFloat4, 3, 5), 80u);
    EXPECT_EQ(SdifSizeOfMatrix(eSdifText, 5, 1), 24u);
    // The largest size accepted here: 2^15 x 2^14 x 4 is exactly 2 GiB of values, plus the 16-byte
    // header.
    EXPECT_EQ(SdifSizeOfMatrix(eSdifFloat4, 0x8000, 0x4000), 0x80000010u);
    EXPECT_EQ(SdifSizeOfFrameHeader(), 16u);
    EXPECT_EQ(SdifSizeofDataType(eSdifFloat8), 8u);
    EXPECT_EQ(SdifSizeofDataType(eSdifUInt2), 2u);
    EXPECT_TRUE(recorder::reports().empty());

    // Sizes that wrap in 32 bits, or pass 2 GiB, are refused.
    struct Refused
    {
        SdifDataTypeET type;
        uint32_t rows;
        uint32_t columns;
    };
    // In 32 bits the second product, 2^35, would come out as 0. The third fits in 32 bits but is
    // one column past 2 GiB. The first and last do not even fit in 64 bits, so a plain 64-bit
    // product would not be enough to refuse them.
    const Refused refused[] = {{eSdifFloat4, 0xFFFFFFFF, 0xFFFFFFFF},
                               {eSdifFloat8, 0x10000, 0x10000},
                               {eSdifFloat4, 0x8000, 0x4001},
                               {0x01FF, 0xFFFFFFFF, 0xFFFFFFFF}};
    for (const Refused& r : refused)
    {
        // Cleared for each case, so that the single expected code belongs to this call.
        recorder::clear();
        EXPECT_EQ(SdifSizeOfMatrix(r.type, r.rows, r.columns), 0u);
        EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifAllocationFailed});
    }

    StdErrCapture capture;
    for (SdifDataTypeET known : {eSdifFloat4, eSdifFloat8, eSdifInt1, eSdifInt2, eSdifInt4, eSdifUInt1, eSdifUInt2,
                                 eSdifUInt4, eSdifText})
        EXPECT_EQ(SdifDataTypeKnown(known), 1) << known;
    // An unknown type is refused without printing anything, whereas Int8 below is refused with a
    // message; the empty capture in between tells the two apart.
    EXPECT_EQ(SdifDataTypeKnown(0x0FFF), 0);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(SdifDataTypeKnown(eSdifInt8), 0);
    EXPECT_EQ(capture.text(), "*Sdif* standard datatypes Int8, UInt8 not yet handled\n");

    // The pair brackets the tolerance: a difference of 1e-7 still counts as equal, 1.2e-7 no
    // longer does.
    EXPECT_EQ(SdifFloat8Equ(1.0, 1.0 + 1e-7), 1);
    EXPECT_EQ(SdifFloat8Equ(1.0, 1.0 + 1.2e-7), 0);
    EXPECT_EQ(SdifInitMachineType(), 4);
    EXPECT_EQ(SdifGetMachineType(), 4);
}

TEST(SdifScanners, Signatures)
{
    // The result is the last character taken. Four characters end a signature without a look at
    // the next, so the brace after 1TYP stays in the stream; a shorter one is ended by a
    // delimiter, which is consumed.
    struct Case
    {
        const char* input;
        int result;
        const char* signature; // as text, up to four characters
        const char* rest;
    };
    const Case cases[] = {
        {"  1FQ0 ", '0', "1FQ0", " "},
        {"ab;x", ';', "ab", "x"},
        {"\n\t1TYP{", 'P', "1TYP", "{"},
        {"1NVTX", 'T', "1NVT", "X"},
        {"x y", ' ', "x", "y"},
        {"   ", eSdifEof, "", ""},
        {"ab", eSdifEof, "", ""},
    };
    for (const Case& c : cases)
    {
        TextStream in(c.input);
        // Set to 1 so that the zero expected at the end of the file has to come from the scanner,
        // also when two characters had been read already.
        SdifSignature s = 1;
        size_t counter = 0;
        EXPECT_EQ(SdiffGetSignature(in.get(), &s, &counter), c.result) << c.input;
        EXPECT_EQ(s, sig(c.signature)) << c.input;
        EXPECT_EQ(in.rest(), c.rest) << c.input;
    }
}

TEST(SdifScanners, Words)
{
    // The result is the delimiter found, consumed with the word. White space after a word is
    // skipped in search of one; when something else follows, as in "abc  d;", the result is -1 and
    // that character is gone from the stream too.
    struct Case
    {
        const char* function;
        // A std::string with its own length, as one input has a zero byte inside.
        std::string input;
        const char* delimiters;
        int result;
        const char* word;
        const char* rest;
    };
    const char* reserved = kSdifReservedChars;
    // With white space among the delimiters the first space ends the word and is the result,
    // instead of being skipped.
    const char* streamIDs = " \t\n\r\f\v,;{}:";
    const Case cases[] = {
        {"word", "abc  }", reserved, '}', "abc", ""},
        {"word", "abc  d;", reserved, -1, "abc", ";"},
        {"word", "abc,d", reserved, ',', "abc", "d"},
        {"word", "abc def", streamIDs, ' ', "abc", "def"},
        {"word", "abc", reserved, eSdifEof, "abc", ""},
        {"word", std::string("ab\0c", 4), reserved, 0, "ab", "c"},
        {"string", "  name  :x", reserved, ':', "name", "x"},
        {"weak", "two words;", ";", ';', "two words", ""},
        {"weak", "no end", ";", eSdifEof, "no end", ""},
        {"get", "  word  {", nullptr, '{', "word", ""},
        {"get", " two words;", nullptr, -1, "two", "ords;"},
        {"get", "last", nullptr, eSdifEof, "last", ""},
    };
    for (const Case& c : cases)
    {
        TextStream in(c.input);
        char buffer[64];
        // Filled with a letter so that a missing terminator makes the text comparison fail.
        std::memset(buffer, 'x', sizeof buffer);
        size_t counter = 0;
        const std::string f = c.function;
        int result;
        if (f == "word")
            result = SdiffGetWordUntil(in.get(), buffer, sizeof buffer, &counter, c.delimiters);
        else if (f == "string")
            result = SdiffGetStringUntil(in.get(), buffer, sizeof buffer, &counter, c.delimiters);
        else if (f == "weak")
            result = SdiffGetStringWeakUntil(in.get(), buffer, sizeof buffer, &counter, c.delimiters);
        else
            result = SdiffGetString(in.get(), buffer, sizeof buffer, &counter);
        EXPECT_EQ(result, c.result) << f << " " << c.input;
        EXPECT_STREQ(buffer, c.word) << f << " " << c.input;
        const std::string rest = in.rest();
        EXPECT_EQ(rest, c.rest) << f << " " << c.input;
        // Each character consumed is counted once, skipped spaces and the delimiter included. For
        // "abc  d;" that is 6, with 1 left of 7.
        EXPECT_EQ(counter + rest.size(), c.input.size()) << f << " " << c.input;
    }
    // "get" with inner white space reported a cut word.
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifWordCut});
}

TEST(SdifScanners, TooLongWordsAreCutAndReported)
{
    // One character too many: a buffer of 1024 holds 1023 and the terminating zero.
    const std::string word(1024, 'w');
    TextStream in(word + "}");
    std::vector<char> buffer(1024);
    size_t counter = 0;
    EXPECT_EQ(SdiffGetWordUntil(in.get(), buffer.data(), buffer.size(), &counter, kSdifReservedChars),
              eSdifTokenLength);
    EXPECT_EQ(std::string(buffer.data()), std::string(1023, 'w'));
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifTokenLength});

    TextStream small("abcdef");
    char four[4];
    // The size passed is that of the whole buffer, so four bytes carry "abc" and the zero.
    EXPECT_EQ(SdiffGetString(small.get(), four, sizeof four, &counter), eSdifTokenLength);
    EXPECT_STREQ(four, "abc");
}

TEST(SdifScanners, SpaceAndSkipping)
{
    TextStream spaces(" \t\n x");
    // Returns the number of spaces skipped and leaves the first other character in the stream.
    EXPECT_EQ(SdiffReadSpace(spaces.get()), 4);
    EXPECT_EQ(spaces.rest(), "x");
    TextStream end("  ");
    // At the end of the file the count is still right, but the end is reported as well.
    EXPECT_EQ(SdiffReadSpace(end.get()), 2);
    ASSERT_EQ(recorder::codes(), std::vector<int>{eSdifEof});
    EXPECT_NE(recorder::reports()[0].message.find("End of file : SdiffReadSpace"), std::string::npos);

    // Skipping ends at a delimiter or at a control character, zero included, and consumes it. A
    // space does not end it, nor do bytes above 0x7F such as the two of the accented letter, which
    // a signed char would make negative.
    struct Case
    {
        std::string input;
        const char* delimiters;
        int result;
        const char* rest;
    };
    const Case cases[] = {
        {"skip this }x", "}:[]", '}', "x"},
        {"a\x01z", "}", 1, "z"},
        {std::string("ab\0c", 4), "}", 0, "c"},
        {"caf\xc3\xa9 ;", ";", ';', ""},
        {"no end", "}", eSdifEof, ""},
    };
    for (const Case& c : cases)
    {
        TextStream in(c.input);
        size_t counter = 0;
        EXPECT_EQ(SdifSkipASCIIUntil(in.get(), &counter, c.delimiters), c.result) << c.input;
        EXPECT_EQ(in.rest(), c.rest) << c.input;
    }
}

TEST(SdifScanners, Numbers)
{
    // Integers take the C prefixes: 0x10 is 16, and 017 is octal and gives 15.
    TextStream ints(" -5 0x10 017 300 x");
    SdifInt4 i4[3];
    EXPECT_EQ(SdiffScanInt4(ints.get(), i4, 3), 3u);
    EXPECT_EQ(i4[0], -5);
    EXPECT_EQ(i4[1], 16);
    EXPECT_EQ(i4[2], 15);
    // The number is read whole and cut to the low byte: 300 & 0xFF is 44, with no report. The x
    // then ends the scan, so the count is 1 of 2.
    SdifUInt1 u1[2];
    EXPECT_EQ(SdiffScanUInt1(ints.get(), u1, 2), 1u);
    EXPECT_EQ(u1[0], 300 & 0xFF);

    TextStream floats("1.5 -2.25e3 nope");
    SdifFloat4 f4;
    SdifFloat8 f8[2];
    EXPECT_EQ(SdiffScanFloat4(floats.get(), &f4, 1), 1u);
    EXPECT_EQ(f4, 1.5f);
    EXPECT_EQ(SdiffScanFloat8(floats.get(), f8, 2), 1u);
    EXPECT_EQ(f8[0], -2250.0);

    // One stream read by four types in turn; each scan goes on where the one before stopped. The
    // first two numbers are at the ends of their ranges.
    TextStream shorts("-32768 65535 -1 200");
    SdifInt2 i2;
    SdifUInt2 u2;
    SdifInt1 i1;
    SdifUInt4 u4;
    EXPECT_EQ(SdiffScanInt2(shorts.get(), &i2, 1), 1u);
    EXPECT_EQ(SdiffScanUInt2(shorts.get(), &u2, 1), 1u);
    EXPECT_EQ(SdiffScanInt1(shorts.get(), &i1, 1), 1u);
    EXPECT_EQ(SdiffScanUInt4(shorts.get(), &u4, 1), 1u);
    EXPECT_EQ(i2, -32768);
    EXPECT_EQ(u2, 65535);
    EXPECT_EQ(i1, -1);
    EXPECT_EQ(u4, 200u);
    // A scan that meets no number tells it by its count only.
    EXPECT_TRUE(recorder::reports().empty());
}

TEST(SdifScanners, CharTokensTakeSevenCharacters)
{
    // A token is at most seven characters and its second one is the value, so 'a' in quotes gives
    // a and bc gives c. The long word is taken as defghij and gives e; its remainder is skipped,
    // since the fourth value is z and not l.
    TextStream in("'a' bc defghijklmnop 'z'");
    SdifChar values[4] = {0, 0, 0, 0};
    EXPECT_EQ(SdiffScanChar(in.get(), values, 4), 4u);
    EXPECT_EQ(values[0], 'a');
    EXPECT_EQ(values[1], 'c');
    EXPECT_EQ(values[2], 'e');
    EXPECT_EQ(values[3], 'z');
    ASSERT_EQ(recorder::codes(), std::vector<int>{eSdifTokenLength});
    EXPECT_NE(recorder::reports()[0].message.find("'defghij'"), std::string::npos);
}

TEST(SdifStrings, CopiesAndStreams)
{
    char* copy = SdifCreateStrNCpy("abcdef", 4);
    // Compared by length, because a copy cut at 4 characters has no room for a terminating zero.
    // Shorter texts are filled up with zeros, as the next copy shows.
    EXPECT_EQ(std::string(copy, 4), "abcd");
    SdifKillStr(copy);
    char* padded = SdifCreateStrNCpy("ab", 8);
    EXPECT_STREQ(padded, "ab");
    EXPECT_EQ(padded[7], '\0');
    SdifKillStr(padded);
    SdifKillStr(nullptr);
    {
        // Makes the allocation fail within this block only; the copy must then be null and the
        // failure reported.
        FailAllocations fail(0);
        EXPECT_EQ(SdifCreateStrNCpy("lost", 5), nullptr);
    }
    // In order: the release of a null string, then the failed allocation. The two ordinary
    // releases added nothing.
    EXPECT_EQ(recorder::codes(), (std::vector<int>{eSdifFreeNull, eSdifAllocationFailed}));
    EXPECT_EQ(SdifStrEq("a", "a"), 1);
    EXPECT_EQ(SdifStrEq("a", "b"), 0);
    EXPECT_EQ(SdifStrLen("abc"), 3u);

    // Modes 4, 5 and 6 return the standard streams whatever the name is; an unknown mode gives
    // null, as does a file that cannot be opened.
    EXPECT_EQ(SdiffBinOpen("x", 4), stdin);
    EXPECT_EQ(SdiffBinOpen("x", 5), stdout);
    EXPECT_EQ(SdiffBinOpen("x", 6), stderr);
    EXPECT_EQ(SdiffBinOpen("x", 7), nullptr);
    EXPECT_EQ(SdiffBinOpen("/nonexistent/dir/file.sdif", 2), nullptr);
    // Whether stdin can seek depends on how the test is started, so only the form of the answer, 0
    // or 1, is checked.
    EXPECT_EQ(SdifStreamIsSeekable(stdin) == 0 || SdifStreamIsSeekable(stdin) == 1, true);
    // A pipe is a stream that surely cannot seek. It has to be closed with pclose, not fclose.
    FILE* pipeEnd = popen("true", "r");
    ASSERT_NE(pipeEnd, nullptr);
    EXPECT_EQ(SdifStreamIsSeekable(pipeEnd), 0);
    pclose(pipeEnd);
    FILE* temp = std::tmpfile();
    EXPECT_EQ(SdifStreamIsSeekable(temp), 1);
    // This closes the temporary file, which also deletes it, so no fclose may follow.
    EXPECT_EQ(SdiffBinClose(temp), 0);
}
