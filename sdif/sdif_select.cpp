/*
 * Turns the text after the last "::" of a file name into six lists of values and ranges, then
 * answers whether frames, matrices, rows and columns fall inside them. SdifGetFilenameAndSelection
 * splits the name, and SdifParseSelection runs a Parser that appends elements to the lists and
 * then builds masks from the stream, row and column lists. Frame, row and column tests read those
 * masks, so elements added to such a list by hand count only once its mask is built again. A null
 * or empty list sets no limit. The selection owns its file name, lists and masks.
 */
#include "sdif/sdif_error.h"
#include "sdif/sdif_file.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_select.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Indexed by SdifSelectTokens. symbolAt takes the first entry that fits, so "::" has to stand
// before ":"; the other way round it would be read as two frame symbols.
const char* const SdifSelectSeparators[sst_num] = {"::", "#", ":", "/", ".",
                                                   "_",  "@", ",", "-", "+"};
// First character of each separator; readValue uses the set to find where a signature ends. It is
// not const because SdifInitSelect writes it.
char sdifSelectSeparatorChars[sst_num + 1] = ":#:/._@,-+";

namespace
{
// These lengths equal what SdifInitSelect computes, so parsing gives the same result before that
// call. Keep them in step with SdifSelectSeparators.
size_t gSeparatorLength[sst_num] = {2, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Indexed by token number; the empty entry fills the place of sst_specsep, so sst_stream to
// sst_time need no offset.
const char* const kKindNames[] = {"", "stream", "frame", "matrix", "column", "row", "time"};

bool isSelectSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* skipSpace(const char* p)
{
    // The closing zero is not a space, so the walk cannot pass the end of the text.
    while (isSelectSpace(*p))
        ++p;
    return p;
}

// The symbol at p (tried in number order), or sst_num.
int symbolAt(const char* p)
{
    // strncmp stops at a closing zero, so comparing "::" with a lone ":" at the end of the text
    // reads nothing beyond it.
    for (int i = 0; i < sst_num; ++i)
        if (std::strncmp(p, SdifSelectSeparators[i], gSeparatorLength[i]) == 0)
            return i;
    return sst_num;
}

SdifSelectElementSt* newElement()
{
    auto* element = static_cast<SdifSelectElementSt*>(SdifCalloc(1, sizeof(SdifSelectElementSt)));
    if (!element)
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "SelectElement allocation");
    return element;
}

// Stores a heap copy of value, so callers may pass a local. Once in the list the copy belongs to
// it; an element that SdifListPutTail does not take is freed here. Nothing is returned, so callers
// go on either way.
void append(SdifListSt* list, const SdifSelectElementSt& value)
{
    SdifSelectElementSt* element = newElement();
    if (!element)
        return;
    *element = value;
    if (!SdifListPutTail(list, element))
        SdifFree(element);
}

enum class Kind
{
    Int,
    Real,
    Signature
};

// The parse of one selection text; messages go to the process's standard
// error stream.
struct Parser
{
    // begin stays at the start of the text for the messages, while p moves past each value and
    // symbol taken.
    const char* begin;
    const char* p;
    // What is being parsed, for the messages only; SdifParseSelection sets it again before each
    // list.
    const char* name;

    void message(const char* at, const char* detail)
    {
        // at has to point into the text that starts at begin: their distance limits how much of
        // begin is printed, so just the part already read is shown.
        std::fprintf(stderr,
                     "ERROR: SDIF selection: can't parse %s from '%s'\n(recently read: '%.*s'):\n",
                     name, at, static_cast<int>(at - begin), begin);
        std::fprintf(stderr, "%s\n\n", detail);
    }

    // A detail line with one text in it.
    void message(const char* at, const char* before, const char* text, const char* after)
    {
        // Without memory for the line, its parts one after the other.
        try
        {
            std::string detail = std::string(before) + text + after;
            message(at, detail.c_str());
        }
        catch (...)
        {
            message(at, before);
        }
    }

    // One value at p; false when none could be read.
    bool readValue(Kind kind, SdifSelectValueT* out)
    {
        // p moves only when a value is taken. After a failure it still stands before the white
        // space, and out is unchanged.
        const char* start = skipSpace(p);
        switch (kind)
        {
        case Kind::Int:
        {
            char* end = nullptr;
            // strtol sets errno on overflow but does not clear it on success, so an old ERANGE
            // would reject a good number.
            errno = 0;
            const long v = std::strtol(start, &end, 10);
            // Numbers index masks: keep them small and not negative.
            if (end == start || errno == ERANGE || v < 0 || v > kSdifSelectMaxIndex)
                return false;
            out->integer = static_cast<int>(v);
            p = end;
            return true;
        }
        case Kind::Real:
        {
            char* end = nullptr;
            // strtod takes the dot of "0.5" as part of the number, so it is not seen as the column
            // symbol. In "1-5" it stops after the 1 and leaves the '-' for takeSymbol.
            const double v = std::strtod(start, &end);
            if (end == start)
                return false;
            out->real = v;
            p = end;
            return true;
        }
        case Kind::Signature:
        {
            // Reads up to the next separator or the end of the text. Four characters at most form
            // the signature, but p skips the whole word: "1TRCxy,1HRM" gives 1TRC and stops at the
            // comma.
            const size_t length = std::strcspn(start, sdifSelectSeparatorChars);
            if (length == 0)
                return false;
            // The fifth byte stays zero, so the string is closed even after four characters are
            // copied.
            char chars[5] = {0, 0, 0, 0, 0};
            std::memcpy(chars, start, length < 4 ? length : 4);
            out->signature = SdifStringToSignature(chars);
            p = start + length;
            return true;
        }
        }
        return false;
    }

    // Takes the symbol at p (after white space); sst_num when none.
    int takeSymbol()
    {
        // White space is skipped even when no symbol follows. When sst_num comes back, *p is
        // therefore either the end of the text or a character that does not belong there, and
        // parseList tells the two apart by it.
        p = skipSpace(p);
        const int symbol = symbolAt(p);
        if (symbol != sst_num)
            p += gSeparatorLength[symbol];
        return symbol;
    }

    // One value list; `next` becomes the element symbol that follows.
    int parseList(SdifListSt* list, Kind kind, bool ranges, int* next)
    {
        *next = sst_num;
        // Each pass reads one value with its optional range and appends it at once, so elements
        // before an error stay in the list when 0 is returned. "1,3-5#2" appends 1, then 3 with
        // range end 5, and returns 1 with *next set to sst_stream and p at the 2.
        for (;;)
        {
            SdifSelectElementSt element{};
            const char* valueAt = skipSpace(p);
            if (!readValue(kind, &element.value))
            {
                message(valueAt, "Can't read value from '", valueAt, "'");
                return 0;
            }
            const char* afterValue = skipSpace(p);
            int symbol = takeSymbol();
            if (symbol == sst_list)
            {
                // A comma calls for another value: "1," appends the 1 and then fails on the empty
                // rest.
                append(list, element);
                continue;
            }
            if (symbol == sst_range || symbol == sst_delta)
            {
                // '-' and '+' also end a signature, so "1TRC-1HRM" arrives here and is refused.
                if (!ranges)
                {
                    message(valueAt, "Range only permitted with numerical values");
                    return 0;
                }
                const char* rangeAt = skipSpace(p);
                if (!readValue(kind, &element.range))
                {
                    // A number out of bounds is no number here.
                    const bool outOfBounds =
                        kind == Kind::Int &&
                        (*rangeAt == '-' || std::isdigit(static_cast<unsigned char>(*rangeAt)));
                    // For ints, "3-2000000" is reported as an unreadable value and "3-x" as a
                    // malformed range.
                    if (outOfBounds)
                        message(rangeAt, "Can't read value from '", rangeAt, "'");
                    else
                        message(rangeAt, "Malformed range expression");
                    return 0;
                }
                // The token number itself is the range kind, which lets SdifPrintSelection look up
                // the symbol with it.
                element.rangekind = symbol;
                append(list, element);
                afterValue = skipSpace(p);
                symbol = takeSymbol();
                if (symbol == sst_list)
                    continue;
                // "1-3-5" ends here, with 1-3 already in the list.
                if (symbol == sst_range || symbol == sst_delta)
                {
                    message(afterValue, "Another range symbol '", SdifSelectSeparators[symbol],
                            "' after complete range");
                    return 0;
                }
                if (symbol == sst_num)
                {
                    if (*p == '\0')
                        return 1;
                    message(afterValue, "No separator after value '", afterValue, "'");
                    return 0;
                }
                *next = symbol;
                return 1;
            }
            append(list, element);
            if (symbol == sst_num)
            {
                if (*p == '\0')
                    return 1;
                message(afterValue, "No separator after value '", afterValue, "'");
                return 0;
            }
            *next = symbol;
            return 1;
        }
    }
};

// Frees first, because SdifInitIntMask overwrites the pointer without freeing it. The mask must
// have been zeroed or initialised before, or marks would be a stray pointer.
void resetMask(SdifSelectIntMaskSt* mask)
{
    SdifFree(mask->marks);
    SdifInitIntMask(mask);
}

// Only the int lists have masks; frame, matrix and time are tested by walking their lists.
void rebuildMasks(SdifSelectionSt* selection)
{
    SdifSelectGetIntMask(selection->stream, &selection->streammask);
    SdifSelectGetIntMask(selection->row, &selection->rowmask);
    SdifSelectGetIntMask(selection->column, &selection->colmask);
}

SdifSelectElementSt* elementAt(const SdifListNodeSt* node)
{
    return static_cast<SdifSelectElementSt*>(node->Data);
}

// Low and high end of an int element.
void intBounds(const SdifSelectElementSt& e, long long* low, long long* high)
{
    // Worked out in long long so that v plus or minus r cannot overflow an int. 9-4 gives 4 and 9,
    // 5+2 gives 3 and 7, and 1+3 gives -2 and 4: a negative low end is left for the caller to deal
    // with.
    const long long v = e.value.integer;
    const long long r = e.range.integer;
    switch (e.rangekind)
    {
    case sst_range:
        *low = v < r ? v : r;
        *high = v < r ? r : v;
        break;
    case sst_delta:
        *low = v - std::llabs(r);
        *high = v + std::llabs(r);
        break;
    default:
        *low = *high = v;
        break;
    }
}
} // namespace

// Derives both lookup tables from SdifSelectSeparators, so they follow that table when it is
// edited. It writes globals that the parser reads, so it must not run while another thread is
// parsing.
void SdifInitSelect()
{
    for (int i = 0; i < sst_num; ++i)
    {
        gSeparatorLength[i] = std::strlen(SdifSelectSeparators[i]);
        sdifSelectSeparatorChars[i] = SdifSelectSeparators[i][0];
    }
    sdifSelectSeparatorChars[sst_num] = '\0';
}

// Returns a pointer into path, not a copy, so it lives as long as path does. "dir/" gives an empty
// string; path must not be null.
const char* SdifBaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

const char* SdifSelectFindSelection(const char* filename)
{
    const char* found = nullptr;
    // Stepping on by one character, not two, also finds overlapping pairs: in "a:::b" the last
    // pair starts at index 2, which leaves "a:" as the file name.
    for (const char* p = std::strstr(filename, "::"); p; p = std::strstr(p + 1, "::"))
        found = p;
    return found;
}

// All fields are zero, and a zeroed mask has others = 0, which turns every number away.
// SdifInitSelection or SdifInitSelectionLists has to run before the selection is used in tests.
SdifSelectionSt* SdifCreateSelection()
{
    auto* selection = static_cast<SdifSelectionSt*>(SdifCalloc(1, sizeof(SdifSelectionSt)));
    if (!selection)
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "Selection allocation");
    return selection;
}

// Overwrites the list and mask pointers without freeing them, so call it on a new selection or
// after SdifFreeSelectionLists. Each list is given SdifKillSelectElement as the function that
// frees its elements.
int SdifInitSelectionLists(SdifSelectionSt* selection)
{
    for (SdifListSt** list : {&selection->stream, &selection->frame, &selection->matrix,
                              &selection->column, &selection->row, &selection->time})
        *list = SdifCreateList(SdifKillSelectElement);
    SdifInitIntMask(&selection->streammask);
    SdifInitIntMask(&selection->rowmask);
    SdifInitIntMask(&selection->colmask);
    return 1;
}

int SdifInitSelection(SdifSelectionSt* selection, const char* name, size_t length)
{
    selection->filename = SdifCreateStrNCpy(name ? name : "", name ? length + 1 : 1);
    // name may go on past length: for "a.sdif::1TRC" length is 6 and the character copied to index
    // 6 is a ':', which the zero replaces.
    if (selection->filename)
        selection->filename[name ? length : 0] = '\0';
    // Points into filename, so it must not be freed by itself and is invalid once filename is
    // freed.
    selection->basename =
        selection->filename ? const_cast<char*>(SdifBaseName(selection->filename)) : nullptr;
    return SdifInitSelectionLists(selection);
}

// The returned name still belongs to the selection. Without "::" the whole name is the file name
// and the parser gets null, which leaves the lists empty; a null name is stored as an empty one.
char* SdifGetFilenameAndSelection(const char* name, SdifSelectionSt* selection)
{
    const char* at = name ? SdifSelectFindSelection(name) : nullptr;
    SdifInitSelection(selection, name,
                      at ? static_cast<size_t>(at - name) : (name ? std::strlen(name) : 0));
    SdifParseSelection(selection, at ? at + 2 : nullptr);
    return selection->filename;
}

int SdifParseSelection(SdifSelectionSt* selection, const char* text)
{
    // 2 means there was nothing to parse, 1 that the text was read and 0 that an error was
    // reported. The lists are not cleared first, so a second call adds to what they hold.
    int result = 2;
    if (text && *skipSpace(text) != '\0' && selection->stream)
    {
        Parser parser{text, text, ""};
        int symbol = parser.takeSymbol();
        result = 1;
        bool first = true;
        while (result != 0 && *parser.p != '\0')
        {
            if (symbol < sst_stream || symbol > sst_time)
            {
                // Only the first list may do without its symbol; "::" ends.
                if (!first)
                    break;
                // "1TRC" starts with no symbol, so takeSymbol gives sst_num and the word is read
                // as a frame signature.
                symbol = sst_frame;
            }
            first = false;
            parser.name = kKindNames[symbol];
            int next = sst_num;
            switch (symbol)
            {
            case sst_stream:
                result = parser.parseList(selection->stream, Kind::Int, true, &next);
                break;
            case sst_frame:
                result = parser.parseList(selection->frame, Kind::Signature, false, &next);
                break;
            case sst_matrix:
                result = parser.parseList(selection->matrix, Kind::Signature, false, &next);
                break;
            case sst_column:
                result = parser.parseList(selection->column, Kind::Int, true, &next);
                break;
            case sst_row:
                result = parser.parseList(selection->row, Kind::Int, true, &next);
                break;
            default:
                result = parser.parseList(selection->time, Kind::Real, true, &next);
                break;
            }
            // next is still sst_num at the end of the text and after an error, so both leave the
            // loop here.
            if (next == sst_specsep || next == sst_num)
                break;
            symbol = next;
        }
    }
    // Also done after an error or without text, so the masks match whatever the lists hold by now.
    if (selection->stream)
        rebuildMasks(selection);
    return result;
}

// Leaves null lists and reset masks, which the tests take as no limit. As the pointers are
// cleared, a second call finds no list to kill.
int SdifFreeSelectionLists(SdifSelectionSt* selection)
{
    for (SdifListSt** list : {&selection->stream, &selection->frame, &selection->matrix,
                              &selection->column, &selection->row, &selection->time})
    {
        if (*list)
            SdifKillList(*list);
        *list = nullptr;
    }
    resetMask(&selection->streammask);
    resetMask(&selection->rowmask);
    resetMask(&selection->colmask);
    return 1;
}

void SdifReplaceSelection(const char* text, SdifSelectionSt* selection)
{
    // Has to come before SdifInitSelectionLists, which would otherwise overwrite the old pointers
    // and leak the lists. The file name is kept, and a null text just clears the selection.
    SdifFreeSelectionLists(selection);
    SdifInitSelectionLists(selection);
    if (text)
        SdifParseSelection(selection, text);
}

// Returns 0 for a null selection. basename needs no call of its own, since it lies inside
// filename.
int SdifFreeSelection(SdifSelectionSt* selection)
{
    if (!selection)
        return 0;
    if (selection->filename)
        SdifFree(selection->filename);
    else
        SDIF_ERROR(nullptr, eSdifFreeNull, "Selection->filename");
    SdifFreeSelectionLists(selection);
    SdifFree(selection);
    return 1;
}

// Appends to list and returns 1, or 0 after an error or for a null text. Only one list is read: in
// "1TRC,1HRM:X" the ':' ends it, and the rest is left unread without a message.
int SdifParseSignatureList(SdifListSt* list, const char* text)
{
    if (!text)
        return 0;
    Parser parser{text, text, "signature-list"};
    int next = sst_num;
    return parser.parseList(list, Kind::Signature, false, &next);
}

// Frees the element alone. A string value is only pointed to, so its owner has to free it.
void SdifKillSelectElement(void* element)
{
    SdifFree(element);
}

// ---------------------------------------------------------------------------
// Lists

void SdifSelectAddInt(SdifListSt* list, int value)
{
    // Range kind 0 marks a single value; no range symbol has that number, as it belongs to
    // sst_specsep.
    SdifSelectAddIntRange(list, value, 0, 0);
}
void SdifSelectAddReal(SdifListSt* list, double value)
{
    SdifSelectAddRealRange(list, value, 0, 0.0);
}
void SdifSelectAddSignature(SdifListSt* list, SdifSignature value)
{
    SdifSelectAddSignatureRange(list, value, 0, 0);
}
void SdifSelectAddString(SdifListSt* list, const char* value)
{
    SdifSelectAddStringRange(list, value, 0, nullptr);
}

void SdifSelectAddIntRange(SdifListSt* list, int value, int rangekind, int range)
{
    SdifSelectElementSt e{};
    e.value.integer = value;
    e.range.integer = range;
    e.rangekind = rangekind;
    append(list, e);
}

void SdifSelectAddRealRange(SdifListSt* list, double value, int rangekind, double range)
{
    SdifSelectElementSt e{};
    e.value.real = value;
    e.range.real = range;
    e.rangekind = rangekind;
    append(list, e);
}

void SdifSelectAddSignatureRange(SdifListSt* list, SdifSignature value, int rangekind,
                                 SdifSignature range)
{
    SdifSelectElementSt e{};
    e.value.signature = value;
    e.range.signature = range;
    e.rangekind = rangekind;
    append(list, e);
}

// Stores the pointers, not the characters: both strings have to outlive the list and any list its
// elements are copied to.
void SdifSelectAddStringRange(SdifListSt* list, const char* value, int rangekind, const char* range)
{
    SdifSelectElementSt e{};
    e.value.string = value;
    e.range.string = range;
    e.rangekind = rangekind;
    append(list, e);
}

SdifListSt* SdifSelectAppendList(SdifListSt* list, SdifListSt* second)
{
    SdifListNodeSt* node = second->First;
    // The count is taken before anything is appended, so appending a list to itself doubles it
    // once and does not chase its own growing tail.
    for (uint32_t n = second->Count; n > 0 && node; --n, node = node->Next)
        append(list, *elementAt(node));
    return list;
}

namespace
{
const SdifSelectElementSt* firstElement(SdifListSt* list)
{
    // Restarts the list's loop. The position between calls is not held by the caller, so only one
    // walk over a list can be under way at a time.
    SdifListInitLoop(list);
    return list->First ? elementAt(list->First) : nullptr;
}

const SdifSelectElementSt* nextElement(SdifListSt* list)
{
    if (!SdifListIsNext(list))
        return nullptr;
    return static_cast<const SdifSelectElementSt*>(SdifListGetNext(list));
}
} // namespace

int SdifSelectGetFirstInt(SdifListSt* list, int defaultValue)
{
    const SdifSelectElementSt* e = firstElement(list);
    return e ? e->value.integer : defaultValue;
}
double SdifSelectGetFirstReal(SdifListSt* list, double defaultValue)
{
    const SdifSelectElementSt* e = firstElement(list);
    return e ? e->value.real : defaultValue;
}
SdifSignature SdifSelectGetFirstSignature(SdifListSt* list, SdifSignature defaultValue)
{
    const SdifSelectElementSt* e = firstElement(list);
    return e ? e->value.signature : defaultValue;
}
const char* SdifSelectGetFirstString(SdifListSt* list, const char* defaultValue)
{
    const SdifSelectElementSt* e = firstElement(list);
    return e ? e->value.string : defaultValue;
}
SdifSignature SdifSelectGetNextSignature(SdifListSt* list)
{
    const SdifSelectElementSt* e = nextElement(list);
    // 0 signals the end, so a stored signature of 0 looks the same to the caller.
    return e ? e->value.signature : 0;
}
const char* SdifSelectGetNextString(SdifListSt* list)
{
    const SdifSelectElementSt* e = nextElement(list);
    return e ? e->value.string : nullptr;
}

int SdifSelectGetNextIntRange(SdifListSt* list, SdifSelectIntRangeSt* range, int normalise)
{
    const SdifSelectElementSt* e = nextElement(list);
    if (!e)
        return 0;
    // Without normalise the element is handed out as stored: 5+2 gives 5, 2 and sst_delta. With
    // it, value and range become the low and high end, here 3 and 7, and the kind is sst_range
    // even for a single value.
    if (!normalise)
    {
        *range = SdifSelectIntRangeSt{e->value.integer, e->range.integer, e->rangekind};
        return 1;
    }
    long long low = 0;
    long long high = 0;
    intBounds(*e, &low, &high);
    *range = SdifSelectIntRangeSt{static_cast<int>(low), static_cast<int>(high), sst_range};
    return 1;
}

int SdifSelectGetNextRealRange(SdifListSt* list, SdifSelectRealRangeSt* range, int normalise)
{
    const SdifSelectElementSt* e = nextElement(list);
    if (!e)
        return 0;
    if (!normalise)
    {
        *range = SdifSelectRealRangeSt{e->value.real, e->range.real, e->rangekind};
        return 1;
    }
    const double v = e->value.real;
    const double r = e->range.real;
    // The same rules as in intBounds, for doubles: 2.0-1.5 becomes 1.5 to 2.0, and 1.0+0.25
    // becomes 0.75 to 1.25.
    switch (e->rangekind)
    {
    case sst_range:
        *range = SdifSelectRealRangeSt{std::fmin(v, r), std::fmax(v, r), sst_range};
        break;
    case sst_delta:
        *range = SdifSelectRealRangeSt{v - std::fabs(r), v + std::fabs(r), sst_range};
        break;
    default:
        *range = SdifSelectRealRangeSt{v, v, sst_range};
        break;
    }
    return 1;
}

// With others = 1 and no marks every number passes, which is the state for "no selection". Old
// marks are not freed here; resetMask does that.
void SdifInitIntMask(SdifSelectIntMaskSt* mask)
{
    mask->marked = 0;
    mask->top = 0;
    mask->marks = nullptr;
    mask->others = 1;
}

// Works in two passes: the first finds the highest number, which sizes the array, and the second
// marks. For "1-3,2-5" top is 5, six ints are allocated, 1 to 5 are marked and marked is 5. An
// empty list leaves the mask letting all numbers through.
void SdifSelectGetIntMask(SdifListSt* list, SdifSelectIntMaskSt* mask)
{
    resetMask(mask);
    if (!list || !list->First)
        return;
    long long top = 0;
    for (const SdifListNodeSt* n = list->First; n; n = n->Next)
    {
        long long low = 0;
        long long high = 0;
        intBounds(*elementAt(n), &low, &high);
        if (high > top)
            top = high;
    }
    // Lists made by hand may hold any int: a mask beyond the parser's bounds
    // would be a huge block, so such a list selects nothing it cannot mark.
    if (top > 2LL * kSdifSelectMaxIndex)
        top = 2LL * kSdifSelectMaxIndex;
    // One more than top, because the marks are indexed from 0 up to and including top. The limit
    // above is twice the parser's because a delta may reach that far: 1000000+1000000 ends at
    // 2000000.
    int* marks = static_cast<int*>(SdifCalloc(static_cast<size_t>(top) + 1, sizeof(int)));
    if (!marks)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "Selection mask");
        return;
    }
    uint32_t marked = 0;
    for (const SdifListNodeSt* n = list->First; n; n = n->Next)
    {
        long long low = 0;
        long long high = 0;
        intBounds(*elementAt(n), &low, &high);
        // low is raised to 0 since 1+3 starts at -2, and i is held to top because high can lie
        // above it once top has been cut. Testing the mark first counts numbers in overlapping
        // ranges once.
        for (long long i = low < 0 ? 0 : low; i <= high && i <= top; ++i)
            if (!marks[i])
            {
                marks[i] = 1;
                ++marked;
            }
    }
    mask->marks = marks;
    mask->marked = marked;
    mask->top = static_cast<uint32_t>(top);
    // Set only now that the marks are in place: from here on, numbers beyond top are refused.
    mask->others = 0;
}

// ---------------------------------------------------------------------------
// Tests

namespace
{
// Single value, range (either way round) or delta; `distance` measures a
// delta's reach.
template <typename T, typename Distance>
int testRange(int rangekind, T value, T range, T number, const Distance& distance)
{
    // distance is a callable so that it runs only for a delta, and so that the unsigned and the
    // double version can each measure in their own way.
    switch (rangekind)
    {
    case 0:
        return value == number;
    case sst_range:
        return value <= range ? (value <= number && number <= range)
                              : (range <= number && number <= value);
    case sst_delta:
        return distance();
    default:
        return 0;
    }
}
} // namespace

int SdifSelectTestIntRange(const SdifSelectElementSt* element, uint32_t number)
{
    if (!element)
        return 0;
    const auto v = static_cast<uint32_t>(element->value.integer);
    const auto r = static_cast<uint32_t>(element->range.integer);
    return testRange(element->rangekind, v, r, number,
                     [&]
                     {
                         // The unsigned difference wraps and is then read as signed: v = 5 and
                         // number = 7 give -2, so the distance is 2. Negating in unsigned avoids
                         // the overflow that the lowest int32_t would cause.
                         const auto difference = static_cast<int32_t>(v - number);
                         const uint32_t distance = difference < 0
                                                       ? 0u - static_cast<uint32_t>(difference)
                                                       : static_cast<uint32_t>(difference);
                         return distance <= r;
                     });
}

int SdifSelectTestRealRange(const SdifSelectElementSt* element, double number)
{
    if (!element)
        return 0;
    const double v = element->value.real;
    const double r = element->range.real;
    return testRange(element->rangekind, v, r, number,
                     [&] { return std::fabs(v - number) <= std::fabs(r); });
}

// Walks the list itself and so needs no mask; it sees added elements at once.
int SdifSelectTestInt(SdifListSt* list, uint32_t number)
{
    if (!list || !list->First)
        return 1;
    for (const SdifListNodeSt* n = list->First; n; n = n->Next)
        if (SdifSelectTestIntRange(elementAt(n), number))
            return 1;
    return 0;
}

int SdifSelectTestReal(SdifListSt* list, double number)
{
    if (!list || !list->First)
        return 1;
    // Successive frames mostly fall in the range that matched last.
    if (list->Cursor && SdifSelectTestRealRange(elementAt(list->Cursor), number))
        return 1;
    for (SdifListNodeSt* n = list->First; n; n = n->Next)
        if (SdifSelectTestRealRange(elementAt(n), number))
        {
            // Remembers the match for the next call, so this test changes the list it is given.
            list->Cursor = n;
            return 1;
        }
    return 0;
}

int SdifSelectTestString(SdifListSt* list, const char* text)
{
    if (!list || !list->First)
        return 1;
    for (const SdifListNodeSt* n = list->First; n; n = n->Next)
    {
        const char* s = elementAt(n)->value.string;
        // Null values and a null text match nothing, but an empty list has already let even a null
        // text through.
        if (s && text && std::strcmp(s, text) == 0)
            return 1;
    }
    return 0;
}

int SdifFCurrFrameIsSelected(SdifFileSt* file)
{
    // No current header gives 0, whereas a null Selection counts as selected inside
    // SdifFrameIsSelected.
    return file->CurrFramH ? SdifFrameIsSelected(file->CurrFramH, file->Selection) : 0;
}

int SdifFCurrMatrixIsSelected(SdifFileSt* file)
{
    return file->CurrMtrxH ? SdifMatrixIsSelected(file->CurrMtrxH, file->Selection) : 0;
}

uint32_t SdifFNumStreamsSelected(const SdifFileSt* file)
{
    // 0 means that no stream is marked, as with an empty stream list; unlike rows and columns,
    // there is no header count to fall back on.
    return file->Selection ? file->Selection->streammask.marked : 0;
}

uint32_t SdifFNumRowsSelected(const SdifFileSt* file)
{
    const uint32_t marked = file->Selection ? file->Selection->rowmask.marked : 0;
    // With nothing marked, all rows of the current matrix count, or 0 when there is no matrix
    // header.
    return marked != 0 ? marked : (file->CurrMtrxH ? file->CurrMtrxH->NbRow : 0);
}

uint32_t SdifFNumColumnsSelected(const SdifFileSt* file)
{
    const uint32_t marked = file->Selection ? file->Selection->colmask.marked : 0;
    return marked != 0 ? marked : (file->CurrMtrxH ? file->CurrMtrxH->NbCol : 0);
}

int SdifFRowIsSelected(const SdifFileSt* file, uint32_t row)
{
    return file->Selection ? SdifSelectTestIntMask(&file->Selection->rowmask, row) : 1;
}

int SdifFColumnIsSelected(const SdifFileSt* file, uint32_t column)
{
    return file->Selection ? SdifSelectTestIntMask(&file->Selection->colmask, column) : 1;
}

// ---------------------------------------------------------------------------
// Printing

void SdifPrintSelection(FILE* out, const SdifSelectionSt* selection, int options)
{
    // Bit 0 of options prints every number as low and high end: 5+2 comes out as "3 - 7" and a
    // single 5 as "5 - 5".
    const bool normalise = (options & 1) != 0;
    std::fprintf(out, "selection: file %s  basename %s\n",
                 selection->filename ? selection->filename : "",
                 selection->basename ? selection->basename : "");
    // In token order, so that k + 1 is the token number and the index into kKindNames.
    SdifListSt* lists[] = {selection->stream, selection->frame, selection->matrix,
                           selection->column, selection->row,   selection->time};
    for (int k = 0; k < 6; ++k)
    {
        SdifListSt* list = lists[k];
        std::fprintf(out, "   %-6s:%s", kKindNames[k + 1], !list || !list->First ? " any\n" : " ");
        if (!list || !list->First)
            continue;
        for (const SdifListNodeSt* n = list->First; n; n = n->Next)
        {
            const SdifSelectElementSt& e = *elementAt(n);
            const char* tail = n->Next ? ", " : "\n";
            if (k == 1 || k == 2)
            {
                if (e.value.signature == 0)
                    break;
                std::fprintf(out, "%s%s", SdifSignatureToString(e.value.signature), tail);
            }
            else if (k == 5)
            {
                double low = e.value.real;
                double high = e.range.real;
                int kind = e.rangekind;
                if (normalise)
                {
                    if (kind == sst_delta)
                    {
                        low = e.value.real - std::fabs(e.range.real);
                        high = e.value.real + std::fabs(e.range.real);
                    }
                    else if (kind == sst_range)
                    {
                        low = std::fmin(e.value.real, e.range.real);
                        high = std::fmax(e.value.real, e.range.real);
                    }
                    else
                        high = low;
                    kind = sst_range;
                }
                if (kind == 0)
                    std::fprintf(out, "%g%s", low, tail);
                else
                    std::fprintf(out, "%g %s %g%s", low, SdifSelectSeparators[kind], high, tail);
            }
            else
            {
                long long low = e.value.integer;
                long long high = e.range.integer;
                int kind = e.rangekind;
                if (normalise)
                {
                    intBounds(e, &low, &high);
                    kind = sst_range;
                }
                if (kind == 0)
                    std::fprintf(out, "%d%s", static_cast<int>(low), tail);
                else
                    std::fprintf(out, "%d %s %d%s", static_cast<int>(low),
                                 SdifSelectSeparators[kind], static_cast<int>(high), tail);
            }
        }
    }
}
