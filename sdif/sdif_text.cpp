/*
 * Converts SDIF declarations (name-value pairs, matrix and frame types, stream IDs) between the
 * tables of an SdifFileSt and text, and scans the frame headers, matrix headers and rows of text
 * files. The declaration parsers are templates over an input adapter, so one body serves both a
 * string in memory and a stdio stream; the writers likewise share one sink. Public functions pick
 * the adapter, the separator and the surrounding braces. Once the bound on held memory has refused
 * something, names, components, stream IDs and pairs are no longer added. Scans depend on order: a
 * frame header takes its signature from CurrSignature, and a row uses the type and width that the
 * matrix header scan set in CurrOneRow.
 */
#include "sdif/sdif_check.h"
#include "sdif/sdif_error.h"
#include "sdif/sdif_frame_io.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_scan.h"
#include "sdif/sdif_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace
{
// White space is part of the set because it ends the number of an entry, while ':' ends the
// source; the parser looks at which one it got.
constexpr const char* kStreamIDDelimiters = " \t\n\v\f\r,;{}:";
// Characters of the input quoted after a refused signature.
constexpr int kQuotedInput = 64;

FILE* diagnostics()
{
    // SdifStdErr may hold null, so the stream is chosen anew at each call, with stderr as the
    // fallback.
    FILE* stream = SdifStdErr.load();
    return stream ? stream : stderr;
}

// Quiet once a bounded reader of this thread has stopped: what follows a
// block refused or not given is said once, by that reader's caller.
void notice(const char* text)
{
    if (!SdifHeldBoundQuiet())
        std::fprintf(diagnostics(), "*Sdif* %s\n", text);
}

// ---------------------------------------------------------------------------
// Character sources of the parsers

struct StringChars
{
    // Borrowed, not owned. The read position lives in the string itself, so a new adapter on the
    // same string goes on where the last one stopped.
    SdifStringSt* string;
    int get() { return SdifStringIsEOS(string) ? EOF : SdifStringGetC(string); }
    void unget(int c)
    {
        // Reading EOF moved nothing, so stepping back after it would deliver the last character a
        // second time.
        if (c != EOF)
            SdifStringUngetC(string);
    }
};

// What the declaration parsers read: a text string or a stream, with the
// scanners of each.
struct StringIn
{
    SdifStringSt* string;
    // Only skipUntil adds to this. For a string, count() therefore tells how much was skipped, and
    // the full advance is in ReadPos.
    size_t skipped = 0;
    // getStreamID asks this because a '}' closes a list of stream IDs in a stream but not in a
    // string.
    bool fromString() const { return true; }
    bool atEnd() const { return SdifStringIsEOS(string) != 0; }
    int signature(SdifSignature* s) { return SdiffGetSignaturefromSdifString(string, s); }
    int word(char* b, size_t n)
    {
        // Leading white space is passed first, so the word starts at the first other character.
        SdiffReadSpacefromSdifString(string);
        return SdiffGetWordUntilfromSdifString(string, b, n, kSdifReservedChars);
    }
    int stringUntil(char* b, size_t n, const char* d)
    {
        return SdiffGetStringUntilfromSdifString(string, b, n, d);
    }
    int wordUntil(char* b, size_t n, const char* d)
    {
        return SdiffGetWordUntilfromSdifString(string, b, n, d);
    }
    int weakUntil(char* b, size_t n, const char* d)
    {
        return SdiffGetStringWeakUntilfromSdifString(string, b, n, d);
    }
    int readSpace() { return SdiffReadSpacefromSdifString(string); }
    int skipUntil(const char* d)
    {
        // The string scanner takes no counter, so the distance is measured from the read position
        // before and after.
        const int before = string->ReadPos;
        const int c = SdifSkipASCIIUntilfromSdifString(string, d);
        skipped += static_cast<size_t>(string->ReadPos - before);
        return c;
    }
    size_t count() const { return skipped; }
};

// Offers the same method names as StringIn, which is all the parser templates ask for. The
// scanners add to counter through a pointer, so count() is what was consumed through this object
// since it was made; callers with a running total must add it themselves.
struct StreamIn
{
    FILE* stream;
    size_t counter = 0;
    bool fromString() const { return false; }
    bool atEnd()
    {
        // stdio knows of the end only after a read has failed, so one character is read and pushed
        // back. It is not counted, as it will be read again.
        const int c = std::getc(stream);
        if (c == EOF)
            return true;
        std::ungetc(c, stream);
        return false;
    }
    int signature(SdifSignature* s) { return SdiffGetSignature(stream, s, &counter); }
    int word(char* b, size_t n) { return SdiffGetString(stream, b, n, &counter); }
    int stringUntil(char* b, size_t n, const char* d)
    {
        return SdiffGetStringUntil(stream, b, n, &counter, d);
    }
    int wordUntil(char* b, size_t n, const char* d)
    {
        return SdiffGetWordUntil(stream, b, n, &counter, d);
    }
    int weakUntil(char* b, size_t n, const char* d)
    {
        return SdiffGetStringWeakUntil(stream, b, n, &counter, d);
    }
    int readSpace()
    {
        // Running into the end is the caller's concern here.
        int spaces = 0;
        int c;
        while ((c = std::getc(stream)) != EOF && sdif_scan::isSpace(c))
            ++spaces;
        // The first character that is not white space goes back uncounted, so the next scanner
        // sees and counts it.
        if (c != EOF)
            std::ungetc(c, stream);
        counter += static_cast<size_t>(spaces);
        return spaces;
    }
    int skipUntil(const char* d) { return SdifSkipASCIIUntil(stream, &counter, d); }
    size_t count() const { return counter; }
};

// An end of input (the scanners' 4) or a character that cannot go on.
bool ended(int c)
{
    return c == eSdifEof || c == EOF;
}

// ---------------------------------------------------------------------------
// Declarations

template <typename In>
void skipDeclaration(SdifFileSt* file, In& in, const char* skipSet, const char* place)
{
    // The skip may stop at another character of the set than '}', for example a ':' or '[' that
    // belongs to something else. The test then reports that the end of the declaration is missing.
    const int c = in.skipUntil(skipSet);
    SdifTestCharEnd(file, c, '}', "", 0, place);
}

// What differs between matrix and frame type declarations.
struct MatrixKind
{
    using Type = SdifMatrixTypeSt;
    static constexpr const char* place = "Matrix";
    static constexpr const char* skipSet = "}:[];";
    static constexpr const char* skipMissing = "end of matrix type skiped missing";
    static constexpr const char* opening = "Matrix Type";
    // Tells the bound which kind of entry openDeclaration is about to make.
    static constexpr SdifHeldEntryET entry = eSdifHeldMatrixType;
    static SdifHashTableSt* table(const SdifFileSt* f) { return f->MatrixTypesTable; }
    static Type* get(const SdifHashTableSt* t, SdifSignature s) { return SdifGetMatrixType(t, s); }
    static Type* create(SdifSignature s, Type* pre) { return SdifCreateMatrixType(s, pre); }
    static Type* put(SdifHashTableSt* t, Type* type) { return SdifPutMatrixType(t, type); }
    static void kill(Type* type) { SdifKillMatrixType(type); }
    static int modifiable(SdifFileSt* f, const Type* type)
    {
        return SdifTestMatrixTypeModifMode(f, type);
    }
};

// Carries the same member names as MatrixKind, since openDeclaration reaches them through its Kind
// parameter. A member added to one is needed in the other as well.
struct FrameKind
{
    using Type = SdifFrameTypeSt;
    static constexpr const char* place = "Frame";
    // Has no ';', unlike the matrix set: in a frame type a ';' ends each component, so a skip
    // stopping there would leave the rest of the body to be read as new declarations.
    static constexpr const char* skipSet = "}:[]";
    static constexpr const char* skipMissing = "end of frame type skiped missing";
    static constexpr const char* opening = "Frame";
    static constexpr SdifHeldEntryET entry = eSdifHeldFrameType;
    static SdifHashTableSt* table(const SdifFileSt* f) { return f->FrameTypesTable; }
    static Type* get(const SdifHashTableSt* t, SdifSignature s) { return SdifGetFrameType(t, s); }
    static Type* create(SdifSignature s, Type* pre) { return SdifCreateFrameType(s, pre); }
    static Type* put(SdifHashTableSt* t, Type* type) { return SdifPutFrameType(t, type); }
    static void kill(Type* type) { SdifKillFrameType(type); }
    static int modifiable(SdifFileSt* f, const Type* type)
    {
        return SdifTestFrameTypeModifMode(f, type);
    }
};

// The head of a declaration up to its opening brace: the type to complete,
// found or made (from the predefined one), or null when it is skipped.
template <typename Kind, typename In> typename Kind::Type* openDeclaration(SdifFileSt* file, In& in)
{
    SdifSignature signature = 0;
    const int last = in.signature(&signature);
    // An end of input with nothing read is a quiet stop. An end after some letters of a signature
    // goes on to the test below, which can report it.
    if (ended(last) && signature == 0)
        return nullptr;
    if (!SdifTestSignature(file, last, signature, Kind::place))
    {
        // The body of a refused declaration is passed over, so the caller's loop goes on after its
        // '}' and does not take column or component names for signatures.
        skipDeclaration(file, in, Kind::skipSet, Kind::skipMissing);
        return nullptr;
    }
    typename Kind::Type* type = Kind::get(Kind::table(file), signature);
    if (!type)
    {
        // A type new to this file starts from the predefined one of the same signature, if there
        // is one. While the predefined file itself is being filled there is nothing to start from,
        // so it gets null.
        typename Kind::Type* predefined =
            gSdifPredefinedTypes && gSdifPredefinedTypes != file
                ? Kind::get(Kind::table(gSdifPredefinedTypes), signature)
                : nullptr;
        SdifHeldBoundEntry(Kind::entry);
        type = Kind::create(signature, predefined);
        if (!type)
            return nullptr;
        // The table hands back the type it took in. Another result means this one was not
        // accepted, so it still belongs to this function and has to be killed here.
        if (Kind::put(Kind::table(file), type) != type)
        {
            Kind::kill(type);
            return nullptr;
        }
    }
    else if (!Kind::modifiable(file, type))
    {
        // The type exists but takes no more changes, so the new body is read past and the existing
        // entry stays as it was.
        skipDeclaration(file, in, Kind::skipSet, Kind::skipMissing);
        return nullptr;
    }
    char word[kSdifMaxNameLength];
    const int c = in.word(word, sizeof word);
    // Only white space may stand between the signature and '{'; a word found there is passed on as
    // an error of its own. On failure a newly made type stays in the table and is not closed,
    // since only the callers clear Modifiable.
    if (!SdifTestCharEnd(file, c, '{', word, word[0] != '\0', Kind::opening))
        return nullptr;
    return type;
}

// Reads the column names between the braces. For "{Freq, Amp}" the loop adds Freq, because a comma
// ended it, and the code after the loop adds Amp, which '}' ended.
template <typename In> void getMatrixType(SdifFileSt* file, In& in)
{
    SdifMatrixTypeSt* type = openDeclaration<MatrixKind>(file, in);
    if (!type)
        return;
    char name[kSdifMaxNameLength];
    int c;
    // After a refusal by the bound the names are still read, so the input stays in step up to the
    // closing brace, but they are not kept.
    while ((c = in.word(name, sizeof name)) == ',')
        if (!SdifHeldBoundRefused())
            SdifMatrixTypeInsertTailColumnDef(type, name);
    // The last name has no comma after it and is handled apart from the loop. An empty one adds
    // nothing, so "{}" is a valid body without columns.
    if (SdifTestCharEnd(file, c, '}', name, 0, "end of matrix type missing") && name[0] != '\0' &&
        !SdifHeldBoundRefused())
        SdifMatrixTypeInsertTailColumnDef(type, name);
    // Done even when the closing brace was missing: the type is closed with the columns read so
    // far.
    type->Modifiable = 0;
}

// The character that ended the component: '}' ends the list.
template <typename In>
int getComponent(SdifFileSt* file, In& in, SdifSignature* matrixSignature, char* name)
{
    // Cleared before anything is read, so the caller finds a terminated string on each way out,
    // including those that never reach the name.
    name[0] = '\0';
    const int last = in.signature(matrixSignature);
    if (ended(last))
        return eSdifEof;
    // A '}' with no letters before it is the normal end of the list. With letters, as in "1TRC}",
    // a component was begun but not finished, which is reported before the list ends.
    if (last == '}')
    {
        if (*matrixSignature != 0)
            SDIF_ERRORF(file, eSdifSyntaxError, "Incomplete Component : '%s%c'",
                        SdifSignatureToString(*matrixSignature), last);
        return '}';
    }
    if (!SdifTestSignature(file, last, *matrixSignature, "matrix signature of Component"))
    {
        *matrixSignature = 0;
        // The signature is zeroed above so that the caller stores nothing. Stopping at ';' lets
        // the list go on with the next component, and stopping at '}' ends it.
        const int c = in.skipUntil(";}");
        return c;
    }
    const int c = in.word(name, kSdifMaxNameLength);
    if (!SdifTestCharEnd(file, c, ';', name, 0, "Component must be finished by ';'"))
    {
        *matrixSignature = 0;
        // Turns the wrong terminator into one of the results the caller knows: '}' ends the list,
        // an end of input stops it, and another character, such as ',', counts as ';' so that the
        // next component is tried.
        return c == '}' ? '}' : (ended(c) ? static_cast<int>(eSdifEof) : ';');
    }
    return c;
}

// Takes components until '}' or the end of input. One bad component does not spoil the type:
// getComponent marks it with a zero signature, and the loop passes over it and goes on.
template <typename In> void getFrameType(SdifFileSt* file, In& in)
{
    SdifFrameTypeSt* type = openDeclaration<FrameKind>(file, in);
    if (!type)
        return;
    char name[kSdifMaxNameLength];
    for (;;)
    {
        SdifSignature matrixSignature = 0;
        const int end = getComponent(file, in, &matrixSignature, name);
        if (end == '}' || ended(end))
            break;
        // The order of the tests matters: the matrix type is looked up only for a signature that
        // was read well and only while the bound still allows growth.
        if (matrixSignature != 0 && !SdifHeldBoundRefused() && SdifTestMatrixType(file, matrixSignature))
            SdifFrameTypePutComponent(type, matrixSignature, name);
    }
    // Reached on '}' as well as on an early end of input, so the type is closed with whatever
    // components it got.
    type->Modifiable = 0;
}

// One stream ID entry; '}' (streams only) ends the list.
template <typename In> int getStreamID(SdifFileSt* file, In& in)
{
    // Reads an entry such as "5 Chest:a/b;" in three steps: the number up to white space, the
    // source up to ':' and the tree way up to ';'. An entry refused in the first two steps is read
    // on to its ';', so the next call starts at the next entry.
    char word[kSdifMaxNameLength];
    // White space goes first so that blanks or newlines after the last entry lead to the end of
    // input and are not taken for an entry with an empty number.
    in.readSpace();
    if (in.atEnd())
        return eSdifEof;
    int c = in.wordUntil(word, sizeof word, kStreamIDDelimiters);
    // Only a '}' with nothing before it closes the list. In "7}" the brace comes where white space
    // is due, so that entry is reported as an error below.
    if (!in.fromString() && c == '}' && word[0] == '\0')
        return '}';
    if (ended(c) && word[0] == '\0')
        return eSdifEof;
    if (!sdif_scan::isSpace(c))
    {
        SDIF_ERRORF(file, eSdifSyntaxError,
                    "Wait a space_char after NumId '%s', read char: (%d) '%c'", word, c, c);
        // Reads on to the end of the refused entry, unless the scanner already stopped at its ';'
        // or at the end of input.
        if (c != ';' && !ended(c))
            c = in.skipUntil(";");
        if (c != ';')
            SdifTestCharEnd(file, c, ';', "", 0, "end of Stream ID skiped missing");
        return c;
    }
    // Once the bound on what the reader holds has refused a block, the rest
    // is read past, not looked up in a table that may no longer grow.
    if (SdifHeldBoundRefused())
    {
        c = in.skipUntil(";");
        return c;
    }
    char* end = nullptr;
    const unsigned long sid = std::strtoul(word, &end, 10);
    const auto id = static_cast<uint32_t>(sid);
    // The first definition of an ID is kept. A repeated one is reported and its source and tree
    // way are skipped unread.
    if (SdifStreamIDTableGetSID(file->StreamIDsTable, id))
    {
        SDIF_ERRORF(file, eSdifReDefined, "StreamID : %u ", id);
        c = in.skipUntil(";");
        if (c != ';')
            SdifTestCharEnd(file, c, ';', "", 0, "end of Stream ID skiped missing");
        return c;
    }
    char source[kSdifMaxNameLength];
    c = in.stringUntil(source, sizeof source, kStreamIDDelimiters);
    if (!SdifTestCharEnd(file, c, ':', source, 0, "Stream ID Source"))
    {
        // A ';' reached here already ends the entry; skipping again would swallow the next one.
        if (c != ';' && !ended(c))
            c = in.skipUntil(";");
        return c;
    }
    char treeWay[kSdifMaxNameLength];
    // Only ';' ends this part, so a ':' inside the tree way is kept and does not split it.
    c = in.weakUntil(treeWay, sizeof treeWay, ";");
    if (!SdifTestCharEnd(file, c, ';', treeWay, 0, "end of Stream ID TreeWay"))
        return c;
    SdifStreamIDTablePutSID(file->StreamIDsTable, id, source, treeWay);
    return c;
}

// ---------------------------------------------------------------------------
// Writers, once for strings and streams

struct Sink
{
    // The string is the target when it is set, otherwise the stream is. With neither, put() writes
    // nothing and marks the failure.
    SdifStringSt* string;
    FILE* stream;
    // Counts bytes given to a stream and stays 0 for a string. Stream writers return this, string
    // writers return result().
    size_t written = 0;
    bool ok = true;

    void put(const char* text)
    {
        // The append stands left of && so that it runs even after an earlier failure, while ok,
        // once false, stays false.
        if (string)
            ok = SdifStringAppend(string, text) && ok;
        else if (stream)
        {
            const size_t n = std::strlen(text);
            written += std::fwrite(text, 1, n, stream);
        }
        else
            ok = false;
    }
    void put(SdifSignature signature) { put(SdifSignatureToString(signature)); }
    int result() const { return ok ? 1 : 0; }
};

// Keyword separator: two blanks in strings, a tab in text files.
void putMatrixType(Sink& out, const SdifMatrixTypeSt* type, const char* separator)
{
    // With a tab as separator, a type XABC with the own columns A and B gives two blanks, "1MTD",
    // a tab, "XABC", a tab, "{A, B}" and a newline. This is the form getMatrixType reads back once
    // the caller has taken the 1MTD.
    out.put("  ");
    out.put("1MTD");
    out.put(separator);
    out.put(type->Signature);
    out.put("\t{");
    bool first = true;
    // A type may have no list of own columns at all; that writes an empty pair of braces.
    for (const SdifListNodeSt* n = type->OwnColumns ? type->OwnColumns->First : nullptr; n;
         n = n->Next)
    {
        // The comma goes before each name but the first, so none is left in front of the '}'.
        if (!first)
            out.put(", ");
        out.put(static_cast<const SdifColumnDefSt*>(n->Data)->Name);
        first = false;
    }
    out.put("}\n");
}

// Ends each component with ';', which getComponent requires even for the last one before the '}'.
void putComponent(Sink& out, const SdifComponentSt* component)
{
    out.put("\t  ");
    out.put(component->MatrixSignature);
    out.put("\t");
    out.put(component->Name);
    out.put(";\n");
}

void putFrameType(Sink& out, const SdifFrameTypeSt* type, const char* separator)
{
    out.put("  ");
    out.put("1FTD");
    out.put(separator);
    out.put(type->Signature);
    out.put("\n\t{\n");
    // Components are numbered from 1 and the type's own ones come last. With 5 components of which
    // 2 are own, the loop starts at 5 - 2 + 1 = 4 and writes numbers 4 and 5.
    for (int number = type->ComponentCount - type->OwnComponentCount + 1;
         number <= type->ComponentCount; ++number)
        if (const SdifComponentSt* component = SdifFrameTypeGetNthComponent(type, number))
            putComponent(out, component);
    out.put("\t}\n");
}

// Visits the values bucket by bucket, so the written order follows the hash table and not the
// order of declaration. A null table counts as empty. The callback must not remove entries,
// because the link to the next one is read after it returns.
template <typename Each> void forEachValue(const SdifHashTableSt* table, const Each& each)
{
    for (uint32_t b = 0; table && b < table->BucketCount; ++b)
        for (const SdifHashEntrySt* e = table->Buckets[b]; e; e = e->Next)
            if (e->Value)
                each(e->Value);
}

void putAllMatrixTypes(Sink& out, const SdifFileSt* file, const char* separator)
{
    forEachValue(file->MatrixTypesTable,
                 [&](void* v)
                 {
                     const auto* type = static_cast<const SdifMatrixTypeSt*>(v);
                     // A type without own columns has nothing to declare, so it is left out of the
                     // list.
                     if (type->OwnColumns && type->OwnColumns->Count > 0)
                         putMatrixType(out, type, separator);
                 });
}

void putAllFrameTypes(Sink& out, const SdifFileSt* file, const char* separator)
{
    forEachValue(file->FrameTypesTable,
                 [&](void* v)
                 {
                     const auto* type = static_cast<const SdifFrameTypeSt*>(v);
                     // Same rule as for matrix types: without own components there is nothing to
                     // write.
                     if (type->OwnComponentCount != 0)
                         putFrameType(out, type, separator);
                 });
}

// Writes the form that getStreamID reads: number, blank, source, ':', tree way, ';'. A text file
// gets one more blank of indent than a string.
void putStreamID(Sink& out, const SdifStreamIDSt* entry, bool textFile)
{
    // Large enough: two blanks, up to ten digits of a 32-bit number, a blank and the terminator
    // make 14.
    char number[24];
    std::snprintf(number, sizeof number, textFile ? "  %u " : " %u ", entry->SID);
    out.put(number);
    out.put(entry->Source);
    out.put(":");
    out.put(entry->TreeWay);
    out.put(";\n");
}

void putNameValue(Sink& out, const SdifNameValueSt* pair, bool textFile)
{
    out.put(pair->Name);
    out.put("\t");
    out.put(pair->Value);
    // Only text files end a pair with ';'. SdifFGetOneNameValue takes it off again in mode 't',
    // while the string form ends at the newline alone.
    out.put(textFile ? ";\n" : "\n");
}

// Gives null when there is no list or no current table; forEachValue takes that as empty, so the
// writers need no test of their own.
const SdifHashTableSt* currentPairs(const SdifFileSt* file)
{
    return file->NameValues && file->NameValues->Current ? file->NameValues->Current->Pairs
                                                         : nullptr;
}

// Without a text file the sink has no target, and the writers built on it return 0.
Sink textSink(SdifFileSt* file)
{
    return Sink{nullptr, file->TextFile};
}
} // namespace

// ---------------------------------------------------------------------------
// Text string

SdifStringSt* SdifStringNew()
{
    auto* string = static_cast<SdifStringSt*>(SdifMalloc(sizeof(SdifStringSt)));
    // No terminator is stored below; the new string is a valid empty text because SdifCalloc hands
    // out zeroed bytes.
    char* text = string ? static_cast<char*>(SdifCalloc(128, 1)) : nullptr;
    if (!text)
    {
        if (!SdifHeldBoundQuiet())
            std::fprintf(stderr, "SdifStringNew memory allocation: %s\n", std::strerror(errno));
        // Gives back the struct when only the text buffer could not be had.
        SdifFree(string);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "SdifString Memory Allocation");
        return nullptr;
    }
    string->Text = text;
    string->Capacity = 128;
    string->Length = 0;
    string->ReadPos = 0;
    return string;
}

// Appends up to length bytes and returns 1, or 0 when the text cannot grow. Length stays below
// Capacity, which leaves room for the terminator and keeps the subtraction in the size test from
// wrapping.
int SdifStringAppendBytes(SdifStringSt* string, const char* bytes, uint64_t length)
{
    // Stops at the first zero byte, so none gets into the middle of the text. Null bytes count as
    // an empty text.
    const uint64_t n = bytes ? strnlen(bytes, static_cast<size_t>(length)) : 0;
    if (string->Capacity - string->Length < n + 1)
    {
        // At least doubled: a text made of many small appends (the type text
        // of a hundred thousand columns) is copied a few times, not once per
        // 128 bytes. The doubling stops at the largest size; what is needed
        // does not.
        const uint64_t need = (string->Length + n + 1 + 127) / 128 * 128;
        const uint64_t capacity =
            std::max(need, std::min(2 * string->Capacity, uint64_t{INT_MAX}));
        // The read position is an int.
        void* grown = capacity <= uint64_t{INT_MAX}
                          ? SdifRealloc(string->Text, static_cast<size_t>(capacity))
                          : nullptr;
        // On failure Text, Length and Capacity keep their values, so the caller still holds the
        // text as it was before the call.
        if (!grown)
        {
            if (!SdifHeldBoundQuiet())
                std::fprintf(stderr, "No more memory available!!!\n");
            return 0;
        }
        string->Text = static_cast<char*>(grown);
        string->Capacity = capacity;
    }
    if (n > 0)
        std::memcpy(string->Text + string->Length, bytes, static_cast<size_t>(n));
    string->Length += n;
    string->Text[string->Length] = '\0';
    return 1;
}

int SdifStringAppend(SdifStringSt* string, const char* text)
{
    // Null text adds nothing and still succeeds.
    return SdifStringAppendBytes(string, text, text ? std::strlen(text) : 0);
}

int SdifStringGetC(SdifStringSt* string)
{
    if (SdifStringIsEOS(string))
        return EOF;
    // Through unsigned char, so that a byte such as 0xFF comes out as 255 and is not mistaken for
    // EOF.
    return static_cast<unsigned char>(string->Text[string->ReadPos++]);
}

// Only moves the position back. The characters stay in Text, so more than one can be taken back,
// down to the start of the text, where the result is 0.
int SdifStringUngetC(SdifStringSt* string)
{
    if (string->ReadPos <= 0)
        return 0;
    --string->ReadPos;
    return 1;
}

int SdifStringIsEOS(const SdifStringSt* string)
{
    return static_cast<uint64_t>(string->ReadPos) >= string->Length ? 1 : 0;
}

void SdifStringFree(SdifStringSt* string)
{
    if (!string)
        return;
    SdifFree(string->Text);
    SdifFree(string);
}

// ---------------------------------------------------------------------------
// Scanners over a text string

int SdiffReadSpacefromSdifString(SdifStringSt* string)
{
    int count = 0;
    while (!SdifStringIsEOS(string))
    {
        const int c = SdifStringGetC(string);
        if (!sdif_scan::isSpace(c))
        {
            // The character that ended the run is left for the next scanner.
            SdifStringUngetC(string);
            break;
        }
        ++count;
    }
    return count;
}

int SdiffGetWordUntilfromSdifString(SdifStringSt* string, char* buffer, size_t capacity,
                                    const char* delimiters)
{
    StringChars in{string};
    return sdif_scan::getWordUntil(in, buffer, capacity, delimiters);
}

int SdiffGetStringUntilfromSdifString(SdifStringSt* string, char* buffer, size_t capacity,
                                      const char* delimiters)
{
    // Skipping leading white space is the only difference from SdiffGetWordUntilfromSdifString.
    SdiffReadSpacefromSdifString(string);
    return SdiffGetWordUntilfromSdifString(string, buffer, capacity, delimiters);
}

int SdiffGetStringWeakUntilfromSdifString(SdifStringSt* string, char* buffer, size_t capacity,
                                          const char* delimiters)
{
    StringChars in{string};
    return sdif_scan::getStringWeakUntil(in, buffer, capacity, delimiters);
}

int SdiffGetSignaturefromSdifString(SdifStringSt* string, SdifSignature* signature)
{
    StringChars in{string};
    return sdif_scan::getSignature(in, signature, true);
}

int SdifSkipASCIIUntilfromSdifString(SdifStringSt* string, const char* delimiters)
{
    StringChars in{string};
    return sdif_scan::skipASCIIUntil(in, delimiters);
}

// ---------------------------------------------------------------------------
// Writers into a text string

int SdifFNameValueLCurrNVTtoSdifString(SdifFileSt* file, SdifStringSt* string)
{
    Sink out{string, nullptr};
    // Without a current table nothing is appended and the result is still 1.
    forEachValue(currentPairs(file),
                 [&](void* v) { putNameValue(out, static_cast<SdifNameValueSt*>(v), false); });
    return out.result();
}

int SdifFOneStreamIDToSdifString(SdifStringSt* string, const SdifStreamIDSt* entry)
{
    Sink out{string, nullptr};
    putStreamID(out, entry, false);
    return out.result();
}

int SdifFAllStreamIDToSdifString(SdifFileSt* file, SdifStringSt* string)
{
    Sink out{string, nullptr};
    forEachValue(file->StreamIDsTable->Entries,
                 [&](void* v) { putStreamID(out, static_cast<SdifStreamIDSt*>(v), false); });
    return out.result();
}

int SdifFOneComponentToSdifString(const SdifComponentSt* component, SdifStringSt* string)
{
    Sink out{string, nullptr};
    putComponent(out, component);
    return out.result();
}

int SdifFOneFrameTypeToSdifString(const SdifFrameTypeSt* type, SdifStringSt* string)
{
    Sink out{string, nullptr};
    putFrameType(out, type, "  ");
    return out.result();
}

int SdifFAllFrameTypeToSdifString(SdifFileSt* file, SdifStringSt* string)
{
    Sink out{string, nullptr};
    putAllFrameTypes(out, file, "  ");
    return out.result();
}

int SdifFOneMatrixTypeToSdifString(const SdifMatrixTypeSt* type, SdifStringSt* string)
{
    Sink out{string, nullptr};
    putMatrixType(out, type, "  ");
    return out.result();
}

int SdifFAllMatrixTypeToSdifString(SdifFileSt* file, SdifStringSt* string)
{
    Sink out{string, nullptr};
    putAllMatrixTypes(out, file, "  ");
    return out.result();
}

// ---------------------------------------------------------------------------
// Writers into the text stream

size_t SdifFPutSignature(SdifFileSt* file, SdifSignature signature)
{
    Sink out = textSink(file);
    out.put(signature);
    return out.written;
}

size_t SdifFPutOneNameValue(SdifFileSt* file, const SdifNameValueSt* pair)
{
    Sink out = textSink(file);
    putNameValue(out, pair, true);
    return out.written;
}

size_t SdifFPutNameValueLCurrNVT(SdifFileSt* file)
{
    Sink out = textSink(file);
    // The braces match what SdifFGetNameValueLCurrNVT expects around the pairs. No newline follows
    // the closing one.
    out.put("{\n");
    forEachValue(currentPairs(file),
                 [&](void* v) { putNameValue(out, static_cast<SdifNameValueSt*>(v), true); });
    out.put("}");
    return out.written;
}

size_t SdifFPutOneStreamID(SdifFileSt* file, const SdifStreamIDSt* entry)
{
    Sink out = textSink(file);
    putStreamID(out, entry, true);
    return out.written;
}

size_t SdifFPutAllStreamID(SdifFileSt* file)
{
    Sink out = textSink(file);
    out.put("{\n");
    forEachValue(file->StreamIDsTable->Entries,
                 [&](void* v) { putStreamID(out, static_cast<SdifStreamIDSt*>(v), true); });
    out.put("}");
    return out.written;
}

size_t SdifFPutOneComponent(SdifFileSt* file, const SdifComponentSt* component)
{
    Sink out = textSink(file);
    putComponent(out, component);
    return out.written;
}

size_t SdifFPutOneFrameType(SdifFileSt* file, const SdifFrameTypeSt* type)
{
    Sink out = textSink(file);
    putFrameType(out, type, "\t");
    return out.written;
}

size_t SdifFPutAllFrameType(SdifFileSt* file)
{
    Sink out = textSink(file);
    putAllFrameTypes(out, file, "\t");
    return out.written;
}

size_t SdifFPutOneMatrixType(SdifFileSt* file, const SdifMatrixTypeSt* type)
{
    Sink out = textSink(file);
    putMatrixType(out, type, "\t");
    return out.written;
}

size_t SdifFPutAllMatrixType(SdifFileSt* file)
{
    Sink out = textSink(file);
    putAllMatrixTypes(out, file, "\t");
    return out.written;
}

size_t SdifFPutAllType(SdifFileSt* file)
{
    Sink out = textSink(file);
    out.put("{\n");
    // Matrix types go first, so that a reader working from top to bottom has met the file's own
    // matrix types before a frame type's components name them.
    putAllMatrixTypes(out, file, "\t");
    putAllFrameTypes(out, file, "\t");
    out.put("}");
    return out.written;
}

// Writes to Stream, whereas the SdifFPut functions write to TextFile.
size_t SdifFWriteOneMatrixType(SdifFileSt* file, const SdifMatrixTypeSt* type)
{
    Sink out{nullptr, file->Stream};
    putMatrixType(out, type, "\t");
    return out.written;
}

// ---------------------------------------------------------------------------
// Parsers of a text string

int SdifFNameValueLCurrNVTfromString(SdifFileSt* file, const char* text)
{
    return SdifFNameValueLCurrNVTfromString(file, text, text ? std::strlen(text) : 0);
}

// Takes pairs of the form name, tab, value, newline into the current table. When the remaining
// text lacks a tab, or a newline after it, the result is 0, but the pairs before that point stay
// stored. A refusal by the bound ends the loop with 1.
int SdifFNameValueLCurrNVTfromString(SdifFileSt* file, const char* text, size_t length)
{
    if (!text || !file->NameValues || !file->NameValues->Current)
        return 0;
    const char* end = text + strnlen(text, length);
    const char* p = text;
    // Past a refusal of the reader's bound the rest is left: the table of
    // pairs may no longer grow, and its look-ups would only get longer.
    while (p < end && !SdifHeldBoundRefused())
    {
        const char* tab =
            static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(end - p)));
        if (!tab)
            return 0;
        const char* newline = static_cast<const char*>(
            std::memchr(tab + 1, '\n', static_cast<size_t>(end - tab - 1)));
        if (!newline)
            return 0;
        // Both sizes include the terminator. For "ab", tab, "cd", newline, the tab is at 2 and the
        // newline at 5: the name gets 2 + 1 = 3 bytes and the value 5 - 2 = 3 bytes, and the zeros
        // below go to index 2 of each.
        char* name = SdifCreateStrNCpy(p, static_cast<size_t>(tab - p) + 1);
        char* value =
            name ? SdifCreateStrNCpy(tab + 1, static_cast<size_t>(newline - tab)) : nullptr;
        if (value)
        {
            name[tab - p] = '\0';
            value[newline - tab - 1] = '\0';
            // A name already in the current table keeps its first value; the repeated pair is
            // reported and dropped.
            if (SdifNameValuesLGetCurrNVT(file->NameValues, name))
                SDIF_ERRORF(file, eSdifReDefined, "NameValue : %s ", name);
            else
                SdifNameValuesLPutCurrNVT(file->NameValues, name, value);
        }
        // The two working copies belong to this pass of the loop and are freed whether or not the
        // pair was stored.
        SdifFree(name);
        SdifFree(value);
        p = newline + 1;
    }
    return 1;
}

size_t SdifFGetAllTypefromSdifString(SdifFileSt* file, SdifStringSt* string)
{
    StringIn in{string};
    while (!in.atEnd())
    {
        SdifSignature signature = 0;
        const int end = in.signature(&signature);
        // A string carries no enclosing braces, so running out of input is the normal end here; a
        // '}' ends the list too.
        if (end == '}' || ended(end) || (in.atEnd() && signature == 0))
            break;
        if (signature == SdifStringToSignature("1FTD"))
            getFrameType(file, in);
        else if (signature == SdifStringToSignature("1MTD"))
            getMatrixType(file, in);
        else
        {
            // Reported once, with a bounded part of what follows; the rest of
            // the token goes with it.
            const char* rest = string->Text + string->ReadPos;
            SDIF_ERRORF(file, eSdifSyntaxError,
                        "Waiting for signature '%s' or '%s', read '%s' (end char %c=%d) at "
                        "position %d, \nremaining "
                        "input '%.*s'",
                        "1MTD", "1FTD", SdifSignatureToString(signature), end, end, string->ReadPos,
                        kQuotedInput, rest);
            StringChars chars{string};
            sdif_scan::skipTokenRest(chars, kSdifReservedChars);
        }
    }
    return in.count();
}

size_t SdifFGetOneFrameTypefromSdifString(SdifFileSt* file, SdifStringSt* string)
{
    StringIn in{string};
    getFrameType(file, in);
    return in.count();
}

size_t SdifFGetOneMatrixTypefromSdifString(SdifFileSt* file, SdifStringSt* string)
{
    StringIn in{string};
    getMatrixType(file, in);
    return in.count();
}

// A matrixSignature of zero afterwards means that no usable component was read; the result is the
// character that ended it, or eSdifEof.
int SdifFGetOneComponentfromSdifString(SdifFileSt* file, SdifStringSt* string,
                                       SdifSignature* matrixSignature, char* name)
{
    StringIn in{string};
    return getComponent(file, in, matrixSignature, name);
}

size_t SdifFGetAllStreamIDfromSdifString(SdifFileSt* file, SdifStringSt* string)
{
    StringIn in{string};
    // In a string getStreamID does not report '}' as the end of the list, so only the end of input
    // stops this loop.
    while (!in.atEnd())
        if (ended(getStreamID(file, in)))
            break;
    // Set even when the text held no entry, so a stream ID chunk read later by SdifFGetAllStreamID
    // is reported as a second one.
    file->StreamIDChunkSeen = 1;
    return in.count();
}

int SdifFGetOneStreamIDfromSdifString(SdifFileSt* file, SdifStringSt* string)
{
    StringIn in{string};
    return getStreamID(file, in);
}

// ---------------------------------------------------------------------------
// Parsers of a stream

int SdifFGetOneNameValue(SdifFileSt* file, int verbose, size_t* counter)
{
    FILE* stream = SdifFGetFILE_SwitchVerbose(file, verbose);
    // Reported as an end of input, so that a caller looping over the pairs stops.
    if (!stream)
        return eSdifEof;
    // Leaves room for the newline and the terminator that are added after the longest text kept.
    char line[kSdifMaxNameLength + 2];
    size_t length = 0;
    bool cut = false;
    int c = std::getc(stream);
    // Tested on the first character of a line only, so a '}' inside a name or value does not end
    // the table.
    if (c == '}')
    {
        if (counter)
            ++*counter;
        return '}';
    }
    for (; c != EOF; c = std::getc(stream))
    {
        if (counter)
            ++*counter;
        // A carriage return ends a line like a newline does, so files with either ending, or with
        // both, give the same lines.
        if (c == '\r')
            c = '\n';
        if (c == '\n')
            break;
        // A line holds at most 1023 characters; the rest of it is dropped.
        if (length + 1 >= kSdifMaxNameLength)
        {
            if (!cut)
            {
                // The terminator is for the message below; cut makes sure that a long line is
                // reported once and not for each character dropped.
                line[length] = '\0';
                SDIF_ERROR(file, eSdifTokenLength, line);
            }
            cut = true;
            continue;
        }
        line[length++] = static_cast<char>(c);
    }
    const bool atEnd = c == EOF;
    if (!atEnd)
    {
        int next;
        // Takes the second half of a CR LF pair and any empty lines, so that the next call starts
        // on a pair or on the closing '}'.
        while ((next = std::getc(stream)) == '\r' || next == '\n')
            if (counter)
                ++*counter;
        if (next != EOF)
            std::ungetc(next, stream);
    }
    if (verbose == 't')
    {
        // In text form "Name", tab, "Value;" and trailing blanks become "Name", tab, "Value" and a
        // newline. White space must go first, since the ';' is only looked for as the last
        // character.
        while (length > 0 && sdif_scan::isSpace(static_cast<unsigned char>(line[length - 1])))
            --length;
        if (length > 0 && line[length - 1] == ';')
            --length;
        // Added even at the end of input, because the string parser accepts no pair without a
        // newline. In the other modes a last line cut off by the end gets none and is not stored.
        line[length++] = '\n';
    }
    else if (!atEnd)
        line[length++] = '\n';
    line[length] = '\0';
    // A line that was too long is reported but not stored, so no shortened value gets into the
    // table.
    if (!cut)
        SdifFNameValueLCurrNVTfromString(file, line, length);
    return atEnd ? static_cast<int>(eSdifEof) : '\n';
}

size_t SdifFGetNameValueLCurrNVT(SdifFileSt* file, int verbose)
{
    // Two layouts are possible in mode 's'. If the current frame has matrices, the pairs are in
    // their text data and are read matrix by matrix; otherwise a list in braces follows, as in a
    // text file.
    if (verbose == 's' && file->CurrFramH && file->CurrFramH->NbMatrix > 0)
    {
        size_t bytes = 0;
        for (uint32_t i = 0; i < file->CurrFramH->NbMatrix; ++i)
        {
            const size_t header = SdifFReadMatrixHeader(file);
            // A count beyond the matrices there are ends at the first header
            // that cannot be read.
            if (header == 0)
                break;
            bytes += header;
            if (file->CurrMtrxH->NbCol > 1)
                SDIF_ERROR(file, eSdifSyntaxError,
                           "Name-Value Table text matrix must have exactly one column!");
            SdifStringSt* text = SdifStringNew();
            if (!text)
                break;
            const size_t data = SdifFReadTextMatrixData(file, text);
            // Reading no data is fine for a matrix that declares none. If it declares some, the
            // read has failed, and neither padding nor pairs are taken.
            if (data > 0 || SdifSizeOfMatrixData(file->CurrMtrxH) == 0)
            {
                bytes += data;
                // SDIF aligns matrix data on 8 bytes, so only the remainder matters: 13 bytes of
                // text leave 5, and 3 bytes of padding follow. They must be read, or the next
                // matrix header would start at the wrong place.
                const size_t padding = SdifPaddingCalculate(
                    static_cast<size_t>(SdifSizeOfMatrixData(file->CurrMtrxH) % 8));
                bytes += SdifFReadPadding(file, padding);
                SdifFNameValueLCurrNVTfromString(file, text->Text,
                                                 static_cast<size_t>(text->Length));
            }
            SdifStringFree(text);
            // After a failed read the position in the stream is no longer known, so the remaining
            // matrices are not tried. The test comes after the text is freed.
            if (data == 0 && SdifSizeOfMatrixData(file->CurrMtrxH) != 0)
                break;
        }
        return bytes;
    }
    FILE* stream = SdifFGetFILE_SwitchVerbose(file, verbose);
    if (!stream)
        return 0;
    if (verbose == 's')
        notice("Warning, this file uses an intermediate format for the Name-Value Table.  "
               "Portablity with programs "
               "not using the Quolt SDIF library is not guaranteed.  Tip: Use 'quenvert file "
               "newfile' to convert to "
               "compliant format.");
    StreamIn in{stream};
    char word[kSdifMaxNameLength];
    const int c = in.word(word, sizeof word);
    if (!SdifTestCharEnd(file, c, '{', word, word[0] != '\0',
                         "Begin of NameValue Table declarations"))
        return in.count();
    // From here the pairs are read straight from the stream and counted by SdifFGetOneNameValue,
    // so the adapter's total is carried over once and no longer used.
    size_t counter = in.count();
    for (;;)
    {
        const int end = SdifFGetOneNameValue(file, verbose, &counter);
        if (end == '}' || ended(end))
            break;
    }
    return counter;
}

size_t SdifFGetAllType(SdifFileSt* file, int verbose)
{
    FILE* stream = SdifFGetFILE_SwitchVerbose(file, verbose);
    if (!stream)
        return 0;
    if (verbose != 't')
        notice("Warning, this file uses an intermediate format for the user defined types.  "
               "Portablity with "
               "programs not using the Quolt SDIF library is not guaranteed.");
    // A second type chunk is reported but still read; stopping here would leave its body to be
    // taken for chunk names.
    if (file->TypeChunkSeen)
        SDIF_ERROR(file, eSdifOnlyOneChunkOf, "1TYP");
    StreamIn in{stream};
    char word[kSdifMaxNameLength];
    int c = in.word(word, sizeof word);
    if (!SdifTestCharEnd(file, c, '{', word, word[0] != '\0', "Begin of Types declarations"))
        return in.count();
    // Declared outside the loop because the test after it needs to know whether letters stood
    // right before the closing '}'.
    SdifSignature signature = 0;
    for (;;)
    {
        c = in.signature(&signature);
        if (c == '}' || ended(c))
            break;
        if (signature == SdifStringToSignature("1FTD"))
            getFrameType(file, in);
        else if (signature == SdifStringToSignature("1MTD"))
            getMatrixType(file, in);
        else
        {
            SDIF_ERRORF(file, eSdifSyntaxError, "Wait '%s' or '%s' : '%s'", "1MTD", "1FTD",
                        SdifSignatureToString(signature));
            // An unknown definition is passed over up to its '}', so the loop can go on with the
            // next one. If another character or the end of input comes first, the chunk is given
            // up.
            c = in.skipUntil("}:[]");
            if (!SdifTestCharEnd(file, c, '}', "", 0, "end of unknown type def skiped missing") ||
                ended(c))
                break;
        }
    }
    // Letters directly before the closing brace, as in "1FT}", are an unfinished definition; the
    // chunk is then not marked as seen.
    if (c == '}' && signature != 0)
        SDIF_ERROR(file, eSdifSyntaxError, SdifSignatureToString(signature));
    else
        file->TypeChunkSeen = 1;
    return in.count();
}

size_t SdifFGetOneFrameType(SdifFileSt* file, int verbose)
{
    FILE* stream = SdifFGetFILE_SwitchVerbose(file, verbose);
    if (!stream)
        return 0;
    StreamIn in{stream};
    getFrameType(file, in);
    return in.count();
}

size_t SdifFGetOneMatrixType(SdifFileSt* file, int verbose)
{
    FILE* stream = SdifFGetFILE_SwitchVerbose(file, verbose);
    if (!stream)
        return 0;
    StreamIn in{stream};
    getMatrixType(file, in);
    return in.count();
}

int SdifFGetOneComponent(SdifFileSt* file, int verbose, SdifSignature* matrixSignature, char* name,
                         size_t* counter)
{
    FILE* stream = SdifFGetFILE_SwitchVerbose(file, verbose);
    if (!stream)
        return eSdifEof;
    StreamIn in{stream};
    const int c = getComponent(file, in, matrixSignature, name);
    // Added to the caller's counter and not stored over it, so one counter can run through several
    // calls.
    if (counter)
        *counter += in.count();
    return c;
}

int SdifFGetOneStreamID(SdifFileSt* file, int verbose, size_t* counter)
{
    FILE* stream = SdifFGetFILE_SwitchVerbose(file, verbose);
    if (!stream)
        return eSdifEof;
    StreamIn in{stream};
    const int c = getStreamID(file, in);
    if (counter)
        *counter += in.count();
    return c;
}

size_t SdifFGetAllStreamID(SdifFileSt* file, int verbose)
{
    FILE* stream = SdifFGetFILE_SwitchVerbose(file, verbose);
    if (!stream)
        return 0;
    if (verbose != 't')
        notice("Warning, this file uses an intermediate format for the stream ID table.  "
               "Portablity with programs "
               "not using the Quolt SDIF library is not guaranteed.");
    // A second chunk of stream IDs is reported and then read like the first; IDs already in the
    // table are refused one by one in getStreamID.
    if (file->StreamIDChunkSeen)
        SDIF_ERROR(file, eSdifOnlyOneChunkOf, "1IDS");
    StreamIn in{stream};
    char word[kSdifMaxNameLength];
    const int c = in.word(word, sizeof word);
    if (!SdifTestCharEnd(file, c, '{', word, word[0] != '\0', "Begin of StreamID declarations"))
        return in.count();
    for (;;)
    {
        // Errors in an entry do not end the list; only the closing '}' or the end of input does.
        const int end = getStreamID(file, in);
        if (end == '}' || ended(end))
            break;
    }
    file->StreamIDChunkSeen = 1;
    return in.count();
}

// ---------------------------------------------------------------------------
// Text files

size_t SdifFScanGeneralHeader(SdifFileSt* file)
{
    if (!file->TextFile)
        return 0;
    size_t counter = 0;
    SdifSignature signature = 0;
    SdiffGetSignature(file->TextFile, &signature, &counter);
    // On a wrong signature the result is 0 although characters have been consumed: 0 means that
    // the header was refused, not that nothing was read.
    if (signature != SdifStringToSignature("SDIF"))
    {
        SDIF_ERRORF(file, eSdifBadHeader, "'%s' not correctly read\t: '%s'.", "SDIF",
                    SdifSignatureToString(signature));
        return 0;
    }
    return counter;
}

// Reads one chunk name after another and hands each body to its parser, until a name that ends the
// header part, or the end of input, is met. Returns the characters consumed by the names, the
// bodies and the skipped tokens.
size_t SdifFScanAllASCIIChunks(SdifFileSt* file)
{
    if (!file->TextFile)
        return 0;
    size_t counter = 0;
    for (;;)
    {
        SdifSignature signature = 0;
        const int c = SdiffGetSignature(file->TextFile, &signature, &counter);
        if (ended(c) && signature == 0)
            break;
        // Stored before the name is acted on, so when a name ends the loop the caller still finds
        // it here.
        file->CurrSignature = signature;
        if (signature == SdifStringToSignature("1IDS"))
            counter += SdifFGetAllStreamID(file, 't');
        else if (signature == SdifStringToSignature("1NVT"))
        {
            // Each 1NVT chunk gets a table of its own. It has to be made first, because the pairs
            // are put into whichever table is current.
            SdifNameValuesLNewTable(file->NameValues, kSdifNVTStreamID);
            counter += SdifFGetNameValueLCurrNVT(file, 't');
        }
        else if (signature == SdifStringToSignature("1TYP"))
            counter += SdifFGetAllType(file, 't');
        else if (signature == SdifStringToSignature("ENDC"))
        {
            // An ENDC met here has no SDFC before it, so it is an error; ENDF and SDFC below end
            // the scan without a message.
            SDIF_ERROR(file, eSdifSyntaxError, "Attempt to read 'SDFC' failed");
            break;
        }
        else if (signature == SdifStringToSignature("ENDF") ||
                 signature == SdifStringToSignature("SDFC"))
            break;
        else
        {
            SDIF_ERRORF(file, eSdifSyntaxError, "It is not a chunk name : '%s'",
                        SdifSignatureToString(signature));
            // Given the running counter, so the characters of the skipped token are part of the
            // result.
            sdif_scan::StreamChars chars{file->TextFile, &counter};
            sdif_scan::skipTokenRest(chars, kSdifReservedChars);
        }
    }
    return counter;
}

size_t SdifFScanNameValueLCurrNVT(SdifFileSt* file)
{
    // The 't' chooses the text form: no warning about an intermediate format is given, and the ';'
    // at the end of each pair is taken off.
    return SdifFGetNameValueLCurrNVT(file, 't');
}

size_t SdifFScanAllStreamID(SdifFileSt* file)
{
    return SdifFGetAllStreamID(file, 't');
}

size_t SdifFScanAllType(SdifFileSt* file)
{
    return SdifFGetAllType(file, 't');
}

size_t SdifFScanFrameType(SdifFileSt* file)
{
    return SdifFGetOneFrameType(file, 't');
}

size_t SdifFScanMatrixType(SdifFileSt* file)
{
    return SdifFGetOneMatrixType(file, 't');
}

size_t SdifFScanFrameHeader(SdifFileSt* file)
{
    // The frame signature must already be in CurrSignature, since only the three numbers after it
    // are read here.
    if (!file->TextFile || !SdifFCreateCurrFramH(file, file->CurrSignature))
        return 0;
    SdifFrameHeaderSt* h = file->CurrFramH;
    // The text form does not state a size in bytes.
    h->Size = kSdifUnknownSize;
    // The numbers are read into zeroed locals, so a field that cannot be converted is 0 in the
    // header and does not keep a value from the frame before.
    unsigned nbMatrix = 0;
    unsigned numID = 0;
    double time = 0.0;
    // Each good conversion adds 1, so a full header gives 3. At the end of input fscanf returns
    // EOF, which is negative, and the sum can fall below zero; the return statement turns that
    // into 0.
    int converted = std::fscanf(file->TextFile, "%u", &nbMatrix);
    converted += std::fscanf(file->TextFile, "%u", &numID);
    converted += std::fscanf(file->TextFile, "%lg", &time);
    h->NbMatrix = nbMatrix;
    h->NumID = numID;
    h->Time = time;
    file->CurrFramType = SdifTestFrameType(file, h->Signature);
    SdifFReInitMtrxUsed(file);
    return converted > 0 ? static_cast<size_t>(converted) : 0;
}

size_t SdifFScanMatrixHeader(SdifFileSt* file)
{
    if (!file->TextFile || !SdifFCreateCurrMtrxH(file))
        return 0;
    SdifMatrixHeaderSt* h = file->CurrMtrxH;
    size_t counter = 0;
    SdifSignature signature = 0;
    SdiffGetSignature(file->TextFile, &signature, &counter);
    int type = 0;
    unsigned rows = 0;
    unsigned columns = 0;
    // With %i the data type may be written in decimal or, with a leading 0x, in hexadecimal.
    int converted = std::fscanf(file->TextFile, "%i", &type);
    converted += std::fscanf(file->TextFile, "%u", &rows);
    converted += std::fscanf(file->TextFile, "%u", &columns);
    // Other codes are accepted for the two float types: 1 or 32 for float4, and 2 or 64 for
    // float8. They are replaced before the header is filled, so the checks and the row set up
    // below see only the usual ones.
    if (type == 1 || type == 32)
        type = static_cast<int>(eSdifFloat4);
    else if (type == 2 || type == 64)
        type = static_cast<int>(eSdifFloat8);
    *h = SdifMatrixHeaderSt{signature, static_cast<SdifDataTypeET>(type), rows, columns};
    file->CurrMtrxDiskType = h->DataType;
    SdifFTestMatrixHeader(file);
    // A row of text values takes at least two characters per value.
    uint64_t textBytes = kSdifMaxBlockBytes;
    struct stat info;
    // The size of a regular file limits how many values it can hold. A pipe or terminal has no
    // such size, so the largest block size stands in for it.
    if (fstat(fileno(file->TextFile), &info) == 0 && S_ISREG(info.st_mode))
        textBytes = static_cast<uint64_t>(info.st_size);
    // Tests the count before a row is sized by it. A text of 100 bytes allows at most 100 / 2 + 1
    // = 51 columns, the 1 being for a last value with no separator after it. The products are
    // taken in 64 bits, so a large count cannot wrap to a small size.
    if (uint64_t{columns} > textBytes / 2 + 1 ||
        uint64_t{columns} * SdifSizeofDataType(h->DataType) > kSdifMaxBlockBytes)
    {
        SDIF_ERRORF(file, eSdifEof, "Matrix of %u columns in a text of %llu bytes", columns,
                    static_cast<unsigned long long>(textBytes));
        // Leaves a row without values, so that a row scan after this failure asks for none.
        SdifReInitOneRow(file->CurrOneRow, h->DataType, 0);
        return 0;
    }
    SdifReInitOneRow(file->CurrOneRow, h->DataType, columns);
    // The sum of the characters read for the signature and the numbers converted after it, not a
    // count of bytes. Zero is reserved for failure.
    return static_cast<size_t>(converted > 0 ? converted : 0) + counter;
}

// Reads one row of the current matrix into CurrOneRow, whose type and count SdifFScanMatrixHeader
// has set; it is called once per row. The result is that of the scanner used, or 0 without a text
// file.
size_t SdifFScanOneRow(SdifFileSt* file)
{
    SdifOneRowSt* row = file->CurrOneRow;
    FILE* stream = file->TextFile;
    if (!stream)
        return 0;
    const size_t n = row->NbValues;
    // The type chooses both the scanner and the cast of Data. The two must agree, as the scanner
    // writes n values of its own size into the row's buffer.
    switch (row->DataType)
    {
    case eSdifFloat8:
        return SdiffScanFloat8(stream, static_cast<SdifFloat8*>(row->Data), n);
    case eSdifInt1:
        return SdiffScanInt1(stream, static_cast<SdifInt1*>(row->Data), n);
    case eSdifInt2:
        return SdiffScanInt2(stream, static_cast<SdifInt2*>(row->Data), n);
    case eSdifInt4:
        return SdiffScanInt4(stream, static_cast<SdifInt4*>(row->Data), n);
    case eSdifUInt1:
        return SdiffScanUInt1(stream, static_cast<SdifUInt1*>(row->Data), n);
    case eSdifUInt2:
        return SdiffScanUInt2(stream, static_cast<SdifUInt2*>(row->Data), n);
    case eSdifUInt4:
        return SdiffScanUInt4(stream, static_cast<SdifUInt4*>(row->Data), n);
    case eSdifText:
        return SdiffScanChar(stream, static_cast<SdifChar*>(row->Data), n);
    case eSdifFloat4:
        return SdiffScanFloat4(stream, static_cast<SdifFloat4*>(row->Data), n);
    default:
        // An unsupported type is reported, but its values are still read as float4, so the text
        // position moves past the row and the rows after it stay in step.
        SDIF_ERRORF(file, eSdifTypeDataNotSupported,
                    "in text file, OneRow 0x%04x, then Float4 used", row->DataType);
        // The row holds float4 values of the same count after the rewrite.
        if (!SdifReInitOneRow(row, eSdifFloat4, row->NbValues))
            return 0;
        return SdiffScanFloat4(stream, static_cast<SdifFloat4*>(row->Data), n);
    }
}
