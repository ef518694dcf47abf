#include "trackdata/core/vost_textfile.h"

#include "trackdata/core/vost_container_internal.h"
#include "filewriter/file_writer.h"
#include "trackdata/core/vost_memory.h"
#include "trackdata/core/vost_track_internal.h"
#include "trackdata/core/vost_util_internal.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// Why a file gave no text where a read of it failed, in the file writer's manner.
std::string textFileUnread(int error)
{
    switch (error)
    {
    case EISDIR:
        return "it is a folder";
    case ENOMEM:
        return "out of memory";
    case EIO:
        return "reading it failed: an input or output error";
    default:
        // A kernel's file that takes writes only, or no read from its start.
        return "reading it failed: the system refuses to read it";
    }
}

int nextChar(VostTextFileSt* r)
{
    if (r->bufferPosition >= r->bufferLength)
    {
        const std::size_t n = std::fread(r->buffer, 1, sizeof r->buffer, r->file);
        r->bufferLength = static_cast<int>(n);
        r->bufferPosition = 0;
        if (n == 0 && std::ferror(r->file) != 0)
            r->readError = errno;
        if (n == 0)
            return EOF;
    }
    const char c = r->buffer[r->bufferPosition++];
    // The lines a reader of the file sees, for the line a text names: a lone CR ends one
    // too (CR LF is one end), though only LF ends a line of the track.
    r->lineFeedsBefore = r->lineFeeds;
    r->afterCRBefore = r->afterCR;
    if (c == '\r' || (c == '\n' && r->afterCR == 0))
        ++r->lineFeeds;
    r->afterCR = c == '\r' ? 1 : 0;
    if (c == '\0' && r->nulLine == 0)
        r->nulLine = r->lineFeeds + 1;
    return static_cast<unsigned char>(c);
}

// Only ever called right after nextChar returned a character.
void unreadChar(VostTextFileSt* r)
{
    if (r->bufferPosition <= 0)
        return;
    --r->bufferPosition;
    r->lineFeeds = r->lineFeedsBefore;
    r->afterCR = r->afterCRBefore;
}

constexpr int notWhitespace = -1;

int whitespaceClass(int c)
{
    switch (c)
    {
    case '\n':
        return VostTextFileSepLF;
    case '\t':
        return VostTextFileSepTab;
    case '\r':
        return VostTextFileSepCR;
    case ' ':
    case '\0':
        return VostTextFileSepSpace;
    default:
        return notWhitespace;
    }
}

bool isBreakChar(int c)
{
    return c == '"' || c == '$' || c == '\'' || c == ',' || c == ';';
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

enum TokenKind
{
    KindInt,
    KindFloat,
    KindWord,
    KindQuoted
};

bool isNumber(const VostValSt& v)
{
    return v.type == VostValInt || v.type == VostValFloat;
}

double numberOf(const VostValSt& v)
{
    return v.type == VostValInt ? static_cast<double>(v.value.i) : static_cast<double>(v.value.f);
}

// The significant figures of a number's text: those of its mantissa from the first
// that is not 0.
int significantFigures(const char* text)
{
    int figures = 0;
    for (const char* p = text; *p != '\0' && *p != 'e' && *p != 'E'; ++p)
        if (isDigit(*p) && (*p != '0' || figures > 0))
            ++figures;
    return figures;
}

// The most figures a time is written with that reads as a 32-bit float: a time written
// with more came from a double and reads as one.
constexpr int floatFigures = 9;

// The power of ten a scale is, if it is one.
bool powerOfTen(double scale, int* exponent)
{
    if (!(scale > 0.0) || !std::isfinite(scale))
        return false;
    const double k = std::round(std::log10(scale));
    *exponent = static_cast<int>(k);
    return std::fabs(k) < 300.0 && std::pow(10.0, k) == scale;
}

// A number's text with its decimal exponent moved by `shift`: the number times a power of
// ten, in decimal, so that reading it rounds once.
std::string shifted(const char* text, int shift)
{
    const char* e = std::strpbrk(text, "eE");
    const std::string mantissa = e != nullptr ? std::string(text, e) : std::string(text);
    const long exponent = e != nullptr ? std::strtol(e + 1, nullptr, 10) : 0;
    return mantissa + "e" + std::to_string(exponent + shift);
}

// A time's number, times the reader's scale: a float's, as every number reads, unless it
// was written in more figures than a float holds; then the double it was written from, by
// a scale that is a power of ten exactly.
double scaledTime(const VostTextFileSt* r, const VostValSt& token)
{
    int k = 0;
    if (token.type != VostValFloat || significantFigures(r->token) <= floatFigures)
        return numberOf(token) * r->timeScale;
    if (powerOfTen(r->timeScale, &k))
        return std::strtod(shifted(r->token, k).c_str(), nullptr);
    return std::strtod(r->token, nullptr) * r->timeScale;
}

bool isWord(const VostValSt& v)
{
    return v.type == VostValSymbol && v.value.s != nullptr;
}

void rewindReader(VostTextFileSt* r)
{
    std::clearerr(r->file);
    std::fseek(r->file, 0, SEEK_SET);
    r->bufferLength = 0;
    r->bufferPosition = 0;
    r->atEnd = 0;
    r->lineFeeds = 0;
    r->afterCR = 0;
    r->tokenLine = 0;
}

void scan(VostTextFileSt* r)
{
    VostValSt token;
    int separator = 0;
    int column = 0;
    bool hasLineTime = false;
    double lineTime = 0.0;
    bool labelled = false;
    bool havePrevious = false;
    double previousTime = 0.0;
    bool stepsValid = true;
    long long steps = 0;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    int columnsOfKind[2] = {0, 0};
    r->firstTime = 0.0;

    while (textfile_read(r, &token, &separator) != 0 && r->tokenTooLong == 0)
    {
        if (isNumber(token))
        {
            if (r->timeColumn == -1 || r->timeColumn == column)
            {
                r->timeColumn = column;
                lineTime = numberOf(token) * r->timeScale;
                hasLineTime = true;
            }
        }
        else if (isWord(token))
        {
            r->labelColumn = column;
            labelled = true;
        }
        if (column < INT_MAX)
            ++column;
        r->numColumns = std::max(r->numColumns, column);
        if (separator != VostTextFileSepLF)
            continue;

        ++r->numLines;
        if (r->numLines == 1)
            r->firstTime = hasLineTime ? lineTime : 0.0;
        else if (hasLineTime && havePrevious && stepsValid)
        {
            const double step = lineTime - previousTime;
            if (step < 0.0)
                stepsValid = false;
            else
            {
                ++steps;
                sum += step;
                sumOfSquares += step * step;
            }
        }
        if (hasLineTime)
        {
            previousTime = lineTime;
            havePrevious = true;
        }
        const int kind = labelled ? 1 : 0;
        if (r->numLines > 1 && columnsOfKind[kind] != r->numColumns)
            r->irregular = 1;
        columnsOfKind[kind] = r->numColumns;
        column = 0;
        hasLineTime = false;
        labelled = false;
    }

    if (steps > 0)
    {
        r->meanPeriod = sum / static_cast<double>(steps);
        const double variance =
            sumOfSquares / static_cast<double>(steps) - r->meanPeriod * r->meanPeriod;
        r->periodVariance = variance > 0.0 ? variance : 0.0;
    }
    else
    {
        r->firstTime = 0.0;
        r->meanPeriod = -1.0;
        r->periodVariance = 0.0;
    }
}

// readLine that also tells how many tokens the line had (0 only at the end of
// the file), so that a line of skipped words does not look like the end.
int readLineCounted(VostTextFileSt* r, double* timeOut, float* values, int* countInOut,
                    const char** labelOut, int* tokensOut, VostTextFileLineSt* line = nullptr)
{
    const int room = values != nullptr && countInOut != nullptr ? std::max(*countInOut, 0) : 0;
    const int timeColumn = timeOut != nullptr ? r->timeColumn : -1;
    const int k = r->durationColumnOffset;
    const int extraColumn = timeColumn >= 0 && k != 0 && k != INT_MIN
                                ? static_cast<int>(std::min<long long>(
                                      static_cast<long long>(timeColumn) + std::abs(k), INT_MAX))
                                : -1;
    int stored = 0;
    int tokens = 0;
    double time = 0.0;
    bool gotTime = false;
    const char* label = nullptr;
    VostValSt token;
    int separator = 0;
    int column = 0;

    while (r->tokenTooLong == 0 && textfile_read(r, &token, &separator) != 0)
    {
        if (r->tokenTooLong != 0)
            break;
        ++tokens;
        const bool number = isNumber(token);
        if (line != nullptr)
        {
            if (tokens == 1)
                line->fileLine = r->tokenLine;
            line->lastLine = r->tokenLine;
            if (line->oddColumn < 0 && !(number && std::isfinite(numberOf(token))))
            {
                line->odd = r->token;
                line->oddColumn = column;
                line->oddLine = r->tokenLine;
                line->oddNumber = number;
            }
        }
        if (column == timeColumn)
        {
            if (number)
            {
                time = scaledTime(r, token);
                gotTime = true;
            }
        }
        else if (stored < room && column == extraColumn)
        {
            double v = 0.0;
            if (number)
                v = k > 0 ? numberOf(token) * r->timeScale : numberOf(token) * r->timeScale - time;
            values[stored++] = static_cast<float>(v);
        }
        else if (labelOut != nullptr && column == r->labelColumn)
        {
            if (isWord(token))
                label = token.value.s;
        }
        else if (stored < room)
        {
            if (number)
                values[stored++] = static_cast<float>(numberOf(token));
            else if (isWord(token) && (std::strcmp(token.value.s, "NaN") == 0 ||
                                       std::strcmp(token.value.s, "nan") == 0))
                values[stored++] = std::numeric_limits<float>::quiet_NaN();
        }
        if (column < INT_MAX)
            ++column;
        if (separator == VostTextFileSepLF)
            break;
    }

    if (countInOut != nullptr)
        *countInOut = stored;
    if (timeOut != nullptr)
        *timeOut = time;
    if (labelOut != nullptr)
        *labelOut = label;
    if (tokensOut != nullptr)
        *tokensOut = tokens;
    if (line != nullptr)
        line->tokens = tokens;
    return stored + (gotTime ? 1 : 0) + (label != nullptr ? 1 : 0);
}

int ceilDiv(int a, int b)
{
    return b > 0 ? static_cast<int>((static_cast<long long>(a) + b - 1) / b) : 0;
}

int grownMaxSize(int lines, int base)
{
    const double n = std::ceil(lines * 1.2) + base;
    return n >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

const char* fileNameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Whether the reader would take the label, unquoted, for a number rather than
// a word. ("()" reads as an empty value, quoted or not.)
bool readsAsNumber(const char* label)
{
    if (label[0] != '+' && label[0] != '-' && label[0] != '.')
        return false;
    TokenKind kind = label[0] == '.' ? KindFloat : KindInt;
    for (const char* p = label + 1; *p != '\0' && kind != KindWord; ++p)
    {
        const int c = static_cast<unsigned char>(*p);
        if (kind == KindInt)
            kind = c == '.' ? KindFloat : (isDigit(c) ? KindInt : KindWord);
        else if (!(isDigit(c) || c == '+' || c == '-' || c == 'e'))
            kind = KindWord;
    }
    return kind != KindWord && std::strcmp(label, "-") != 0;
}

// Writes a label in the reader's form; false on a write error. Besides the
// characters that always need quotes, a label is quoted when it would
// otherwise read back as something else: split at a dollar sign, apostrophe,
// comma or semicolon, or taken for a number.
bool writeLabel(FILE* file, const char* label)
{
    bool quote = readsAsNumber(label);
    for (const char* p = label; *p != '\0'; ++p)
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '"' || *p == '\\' ||
            isDigit(static_cast<unsigned char>(*p)) || isBreakChar(static_cast<unsigned char>(*p)))
            quote = true;
    if (quote && std::fputc('"', file) == EOF)
        return false;
    for (const char* p = label; *p != '\0'; ++p)
    {
        if ((*p == '"' || *p == '\\') && std::fputc('\\', file) == EOF)
            return false;
        if (std::fputc(static_cast<unsigned char>(*p), file) == EOF)
            return false;
    }
    return !quote || std::fputc('"', file) != EOF;
}

// The shortest text the reader takes back as the same float: a point in it
// makes it a float to the reader (an integer past 32 bits would be cut, an
// exponent without one be a word, a negative zero lose its sign).
std::string floatText(float value)
{
    if (std::isnan(value))
        return "nan";
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    std::string t(text, r.ptr);
    if (t.find('.') == std::string::npos)
    {
        const std::size_t e = t.find('e');
        t.insert(e == std::string::npos ? t.size() : e, ".");
    }
    return t;
}

// The number of a text "d.ddde±x" times 10^shift, in the same figures, written with its
// point where the exponent is small ("0.1000000000"), else with an exponent.
std::string pointed(const char* text, int shift)
{
    const char* e = std::strchr(text, 'e');
    std::string digits;
    for (const char* p = text; p != e; ++p)
        if (isDigit(*p))
            digits += *p;
    const std::string sign = text[0] == '-' ? "-" : "";
    const long exponent = std::strtol(e + 1, nullptr, 10) + shift;
    const long n = static_cast<long>(digits.size());
    if (exponent < -5 || exponent >= n)
        return sign + digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
    if (exponent < 0)
        return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    const auto point = static_cast<std::size_t>(exponent + 1);
    return sign + digits.substr(0, point) + "." + digits.substr(point);
}

// A time in the fewest figures that read back as itself at the reciprocal of the scale it
// is written at: a float's where the reader's float gives it back, else ten or more, which
// the reader reads as a double. At a scale that is a power of ten the figures are the
// time's own, the exponent moved: read back, they give the time exactly.
std::string timeText(double time, double timeScale)
{
    const double value = time * timeScale;
    const double back = 1.0 / timeScale;
    const std::string shortest = floatText(static_cast<float>(value));
    if (static_cast<double>(std::strtof(shortest.c_str(), nullptr)) * back == time)
        return shortest;
    int k = 0;
    const bool decimal = powerOfTen(timeScale, &k);
    char text[40];
    for (int figures = floatFigures + 1; figures <= 17; ++figures)
    {
        if (decimal)
        {
            std::snprintf(text, sizeof text, "%.*e", figures - 1, time);
            if (std::strtod(text, nullptr) == time || figures == 17)
                return pointed(text, k);
        }
        else
        {
            std::snprintf(text, sizeof text, "%#.*g", figures, value);
            if (std::strtod(text, nullptr) * back == time)
                return text;
        }
    }
    return text;
}

bool writeNumber(FILE* file, double value, char separator, VostTextFileDigitsE digits)
{
    // The reader's word for a NaN, whatever its sign: "-nan" would be a word it
    // skips, and the values after it would move a column down.
    if (std::isnan(value))
        return std::fprintf(file, "nan%c", separator) >= 0;
    // "inf" would read as a word and be skipped; a float too large for any
    // float type reads back as the infinity it was.
    if (std::isinf(value) || (digits == VostTextFileFloatDigits &&
                              std::isinf(static_cast<float>(value)) && std::isfinite(value)))
        return std::fprintf(file, "%s1.00000e+999%c", value < 0.0 ? "-" : "", separator) >= 0;
    if (digits == VostTextFileFloatDigits)
        return std::fprintf(file, "%s%c", floatText(static_cast<float>(value)).c_str(),
                            separator) >= 0;
    return std::fprintf(file, "%#g%c", value, separator) >= 0;
}

bool writeElement(FILE* file, const VostTrackSt* track, int i, double timeScale,
                  VostTextFileDigitsE digits)
{
    const bool hasLabel = track->nonNumItems != nullptr && track->nonNumType != VostNonNumNone;
    const int cols = colsOf(track);
    int rows = rowsOf(track);
    if (track->mxVarRows != nullptr)
        rows = std::min(std::max(track->mxVarRows[i], 0), rows);
    const int values = rows * cols;
    int fields = values + (track->timeTags != nullptr ? 1 : 0);
    if (fields == 0 && !hasLabel)
        return true;

    auto separatorAfter = [&]() { return --fields > 0 || hasLabel ? ' ' : '\n'; };
    if (track->timeTags != nullptr)
    {
        const double time = track->timeTags[i];
        const char after = separatorAfter();
        const bool exact = digits == VostTextFileFloatDigits && std::isfinite(time) &&
                           std::isfinite(time * timeScale) && timeScale != 0.0;
        if (!(exact ? std::fprintf(file, "%s%c", timeText(time, timeScale).c_str(), after) >= 0
                    : writeNumber(file, time * timeScale, after, digits)))
            return false;
    }
    const float* element = track->mxData + static_cast<std::ptrdiff_t>(i) * rowsOf(track) * cols;
    bool wroteNan = false;
    for (int v = 0; v < values; ++v)
    {
        wroteNan = wroteNan || std::isnan(element[v]);
        if (!writeNumber(file, static_cast<double>(element[v]), separatorAfter(), digits))
            return false;
    }
    if (!hasLabel)
        return true;
    const char* label = vostTrack_getNonNumericSymbol(track, i);
    const bool writesLabel = (label != nullptr && label[0] != '\0') || wroteNan;
    // The reader finds labels in one column: shorter elements of a
    // variable-rows track are padded with empty values, which read as nothing.
    if (writesLabel)
        for (int v = values; v < rowsOf(track) * cols; ++v)
            if (std::fputs("() ", file) == EOF)
                return false;
    if (label != nullptr && label[0] != '\0')
    {
        if (!writeLabel(file, label))
            return false;
    }
    // A nan is a word to the reader, which takes the last word of a line for
    // the label: an empty label keeps the label column where it belongs.
    else if (wroteNan && std::fputs("\"\"", file) == EOF)
        return false;
    return std::fputc('\n', file) != EOF;
}

// Index rules of the exporter: negative means 0 when there is exactly one,
// past the end means the last.
int resolveIndex(int index, int count)
{
    if (index < 0)
        return count == 1 ? 0 : -1;
    return index >= count ? count - 1 : index;
}
} // namespace

int textfile_read(VostTextFileSt* r, VostValSt* tokenOut, int* separatorOut)
{
    if (r == nullptr || r->file == nullptr || r->atEnd != 0)
        return 0;
    int c = 0;
    bool escaped = false;
    for (;;)
    {
        c = nextChar(r);
        if (c == EOF)
        {
            r->atEnd = 1;
            return 0;
        }
        if (c == '\\')
        {
            const int d = nextChar(r);
            if (d == EOF)
            {
                r->atEnd = 1;
                return 0;
            }
            if (whitespaceClass(d) != notWhitespace)
                continue;
            c = d;
            escaped = true;
            break;
        }
        if (whitespaceClass(c) == notWhitespace)
            break;
    }
    r->tokenLine = r->lineFeeds + 1;

    int length = 0;
    auto put = [&](int ch)
    {
        if (length < vostTextFileMaxToken)
            r->token[length++] = static_cast<char>(ch);
        else
            r->tokenTooLong = 1;
    };

    TokenKind kind;
    bool ended = false; // the token ran into a character that starts the next one
    if (!escaped && c == '"')
    {
        kind = KindQuoted;
        for (;;)
        {
            int ch = nextChar(r);
            if (ch == EOF)
                break;
            if (ch == '\\')
            {
                ch = nextChar(r);
                if (ch == EOF)
                    break;
                put(ch);
                continue;
            }
            if (ch == '"')
                break;
            put(ch);
        }
    }
    else if (!escaped && isBreakChar(c))
    {
        kind = KindWord;
        put(c);
    }
    else
    {
        if (isDigit(c) || c == '+' || c == '-')
            kind = KindInt;
        else if (c == '.')
            kind = KindFloat;
        else
            kind = KindWord;
        put(c);
        for (;;)
        {
            int ch = nextChar(r);
            if (ch == EOF)
                break;
            if (ch == '\\')
            {
                ch = nextChar(r);
                if (ch == EOF)
                    break;
            }
            else if (whitespaceClass(ch) != notWhitespace)
            {
                unreadChar(r);
                break;
            }
            else if (isBreakChar(ch))
            {
                unreadChar(r);
                ended = true;
                break;
            }
            if (kind == KindInt)
            {
                if (ch == '.')
                    kind = KindFloat;
                else if (!isDigit(ch))
                    kind = KindWord;
            }
            else if (kind == KindFloat && !(isDigit(ch) || ch == '+' || ch == '-' || ch == 'e'))
                kind = KindWord;
            put(ch);
        }
    }
    r->token[length] = '\0';

    int separator = VostTextFileSepNone;
    if (!ended)
        for (;;)
        {
            const int ch = nextChar(r);
            if (ch == EOF)
                break;
            const int cls = whitespaceClass(ch);
            if (cls == notWhitespace)
            {
                unreadChar(r);
                break;
            }
            separator = std::max(separator, cls);
        }

    VostValSt token{};
    if (kind == KindInt && length == 1 && r->token[0] == '-')
        kind = KindWord;
    if (kind == KindInt)
    {
        errno = 0;
        char* end = nullptr;
        const long value = std::strtol(r->token, &end, 10);
        token.type = VostValInt;
        if (end == r->token)
            token.value.i = 0;
        else
            token.value.i =
                static_cast<int32_t>(std::min<long>(std::max<long>(value, INT_MIN), INT_MAX));
    }
    else if (kind == KindFloat)
    {
        char* end = nullptr;
        const float value = std::strtof(r->token, &end);
        token.type = VostValFloat;
        token.value.f = end == r->token ? 0.0f : value;
    }
    else if (std::strcmp(r->token, "()") == 0)
        token.type = VostValNone;
    else
    {
        const char* symbol = vostSymId(r->token);
        token.type = symbol != nullptr ? VostValSymbol : VostValNone;
        token.value.s = symbol;
    }
    if (tokenOut != nullptr)
        *tokenOut = token;
    if (separatorOut != nullptr)
        *separatorOut = separator;
    return 1;
}

int vostTextFile_openRead(const char* path, VostTextFileSt** readerOut, int durationColumnOffset,
                          double timeScale)
{
    return vostTextFile_openReadSaying(path, readerOut, durationColumnOffset, timeScale, nullptr);
}

int vostTextFile_openReadSaying(const char* path, VostTextFileSt** readerOut,
                                int durationColumnOffset, double timeScale, std::string* why)
{
    if (path == nullptr || readerOut == nullptr)
        return VostTextFileCannotOpen;
    FILE* file = fileWriter_openRead(path, vostTextFileMaxStream, why);
    if (file == nullptr)
        return VostTextFileCannotOpen;
    auto* r = static_cast<VostTextFileSt*>(vostMem_calloc(1, sizeof(VostTextFileSt)));
    if (r == nullptr)
    {
        std::fclose(file);
        return VostTextFileCannotOpen;
    }
    r->path = path;
    r->file = file;
    r->timeColumn = -1;
    r->labelColumn = -1;
    r->durationColumnOffset = durationColumnOffset;
    r->timeScale = timeScale;

    const std::size_t head = std::fread(r->buffer, 1, sizeof r->buffer, file);
    if (std::ferror(file) != 0)
    {
        if (why != nullptr)
            *why = textFileUnread(errno);
        vostTextFile_close(r);
        return VostTextFileCannotOpen;
    }
    if (const void* nul = std::memchr(r->buffer, '\0', head))
    {
        if (why != nullptr)
        {
            // Its line, as the reader counts lines for the texts.
            long long line = 1;
            for (const char* p = r->buffer; p != nul; ++p)
                line += *p == '\r' || (*p == '\n' && (p == r->buffer || p[-1] != '\r')) ? 1 : 0;
            *why = "line " + std::to_string(line) + " holds a NUL byte: it is not a text file";
        }
        vostTextFile_close(r);
        return VostTextFileBinary;
    }
    rewindReader(r);
    scan(r);
    if (r->tokenTooLong != 0)
    {
        // The scan stops at the long word: a NUL read before it is the first fault.
        if (why != nullptr && r->nulLine != 0)
            *why = "line " + std::to_string(r->nulLine) + " holds a NUL byte: it is not a text file";
        else if (why != nullptr)
            *why = "line " + std::to_string(r->tokenLine) + " holds a word of more than " +
                   std::to_string(vostTextFileMaxToken) + " characters";
        vostTextFile_close(r);
        return VostTextFileTokenTooLong;
    }
    if (std::ferror(file) != 0)
    {
        if (why != nullptr)
            *why = textFileUnread(r->readError);
        vostTextFile_close(r);
        return VostTextFileCannotOpen;
    }
    rewindReader(r);
    *readerOut = r;
    return 0;
}

int vostTextFile_readLine(VostTextFileSt* reader, double* timeOut, float* values, int* countInOut,
                          const char** labelOut)
{
    if (reader == nullptr)
    {
        if (countInOut != nullptr)
            *countInOut = 0;
        if (timeOut != nullptr)
            *timeOut = 0.0;
        if (labelOut != nullptr)
            *labelOut = nullptr;
        return 0;
    }
    return readLineCounted(reader, timeOut, values, countInOut, labelOut, nullptr);
}

int vostTextFile_readLineSaying(VostTextFileSt* reader, double* timeOut, float* values,
                                int* countInOut, const char** labelOut, VostTextFileLineSt* line)
{
    if (line != nullptr)
        *line = VostTextFileLineSt{};
    if (reader == nullptr)
        return vostTextFile_readLine(reader, timeOut, values, countInOut, labelOut);
    return readLineCounted(reader, timeOut, values, countInOut, labelOut, nullptr, line);
}

int vostTextFile_holdsData(const VostTextFileSt* reader)
{
    return reader != nullptr && reader->numLines > 0 && reader->numColumns > 0 ? 1 : 0;
}

void vostTextFile_close(VostTextFileSt* reader)
{
    if (reader == nullptr)
        return;
    if (reader->file != nullptr)
        std::fclose(reader->file);
    vostMem_free(reader);
}

int vostTextFile_getDimensions(const VostTextFileSt* reader, int* linesOut, int* columnsOut)
{
    if (linesOut != nullptr)
        *linesOut = reader->numLines;
    if (columnsOut != nullptr)
        *columnsOut = reader->numColumns;
    return reader->numColumns;
}

void vostTextFile_getTiming(const VostTextFileSt* reader, double* firstTimeOut,
                            double* meanPeriodOut, double* varianceOut)
{
    if (firstTimeOut != nullptr)
        *firstTimeOut = reader->firstTime;
    if (meanPeriodOut != nullptr)
        *meanPeriodOut = reader->meanPeriod;
    if (varianceOut != nullptr)
        *varianceOut = reader->periodVariance;
}

int vostTextFile_hasLabels(const VostTextFileSt* reader)
{
    return reader->labelColumn >= 0 ? 1 : 0;
}

namespace
{
int importPlainText(VostContainerSt* container, int bufferIndex, int trackIndex, const char* path,
                    int durationColumnOffset, VostTrackDescriptionSt* description, double timeScale,
                    int append);
} // namespace

int vostContainer_importPlainText(VostContainerSt* container, int bufferIndex, int trackIndex,
                                  const char* path, int durationColumnOffset,
                                  VostTrackDescriptionSt* description, double timeScale, int append)
{
    // A failure for memory the system did not give reads like any other by
    // its code alone (the track could not be made: -8): said, in one line.
    const unsigned long failures = vostMem_failures();
    const int result = importPlainText(container, bufferIndex, trackIndex, path, durationColumnOffset,
                                       description, timeScale, append);
    if (result < 0 && vostMem_failures() != failures)
        std::fprintf(stderr, "Vost text file error: out of memory reading %s: nothing was changed\n",
                     path != nullptr ? path : "");
    return result;
}

namespace
{
int importPlainText(VostContainerSt* container, int bufferIndex, int trackIndex, const char* path,
                    int durationColumnOffset, VostTrackDescriptionSt* description, double timeScale,
                    int append)
{
    if (container == nullptr)
        return VostTextFileNoTrack;
    VostTextFileSt* reader = nullptr;
    const int opened = vostTextFile_openRead(path, &reader, durationColumnOffset, timeScale);
    if (opened != 0)
        return opened;
    if (vostTextFile_holdsData(reader) == 0)
    {
        vostTextFile_close(reader);
        return VostTextFileNoData;
    }
    const int lines = reader->numLines;
    int maxSize = grownMaxSize(lines, 0);
    int rows = -1;
    int cols = -1;
    int varRows = reader->irregular;
    int timeTagged = 0;
    int nonNumType = 0;
    const char* trackName = nullptr;

    // Nothing is changed before every step that can fail has been taken, so
    // that a failed import leaves the container as it was; a buffer appended
    // for the import is removed again when it fails.
    bool clearContainer = false;
    bool appendedBuffer = false;
    int buffer = bufferIndex;
    if (buffer < 0)
    {
        if (append != 0)
        {
            const int buffersBefore = container->numBuffers;
            buffer = vostContainer_getOnlyOrAppendBuffer(container);
            appendedBuffer = container->numBuffers > buffersBefore;
        }
        else if (trackIndex < 0)
            clearContainer = true;
        buffer = std::max(buffer, 0);
    }
    auto dropAppendedBuffer = [&]
    {
        if (appendedBuffer)
            vostContainer_removeBuffer(container, container->numBuffers - 1);
        appendedBuffer = false;
    };

    const bool existing = trackIndex >= 0;
    if (existing)
    {
        const VostTrackSt* old = vostContainer_getTrackByIndex(container, buffer, trackIndex);
        if (old != nullptr && append != 0)
        {
            rows = rowsOf(old);
            cols = colsOf(old);
            varRows = old->mxVarRows != nullptr;
            timeTagged = old->timeTags != nullptr;
            nonNumType = old->nonNumType;
            maxSize = std::max(grownMaxSize(lines, old->size), old->maxSize);
        }
    }
    else if (description != nullptr)
    {
        void* name = nullptr;
        if (vostTrackDescription_getPtr(description, VostPropTrackName, &name) != 0)
            trackName = static_cast<const char*>(name);
    }
    if (description != nullptr)
    {
        vostTrackDescription_getInt(description, VostPropMaxSize, &maxSize);
        vostTrackDescription_getInt(description, VostPropMxRows, &rows);
        vostTrackDescription_getInt(description, VostPropMxCols, &cols);
        vostTrackDescription_getInt(description, VostPropMxVarRows, &varRows);
        vostTrackDescription_getInt(description, VostPropTimeTagged, &timeTagged);
        vostTrackDescription_getInt(description, VostPropNonNumType, &nonNumType);
    }

    int valueColumns = reader->numColumns;
    if (timeTagged != 0 && reader->timeColumn >= 0)
        --valueColumns;
    if (nonNumType == VostNonNumLabel && reader->labelColumn >= 0)
        --valueColumns;
    if (rows == 0 || cols == 0)
        rows = cols = 0;
    else if (rows < 0 && cols < 0)
    {
        rows = 1;
        cols = valueColumns;
    }
    else if (rows < 0)
        rows = ceilDiv(valueColumns, cols);
    else if (cols < 0)
        cols = ceilDiv(valueColumns, rows);

    float* values = nullptr;
    auto fail = [&](int code)
    {
        dropAppendedBuffer();
        vostMem_free(values);
        vostTextFile_close(reader);
        return code;
    };
    const long long room = static_cast<long long>(rows) * cols;
    if (room > INT_MAX / 4)
        return fail(VostTextFileNoTrack);
    if (room > 0)
    {
        values = static_cast<float*>(vostMem_calloc(static_cast<std::size_t>(room), sizeof(float)));
        if (values == nullptr)
            return fail(VostTextFileCannotOpen);
    }

    VostTrackSt* track = nullptr;
    if (existing)
    {
        if (vostContainer_modifyTrack(container, buffer, trackIndex, maxSize, rows, cols,
                                      nonNumType, timeTagged, varRows) == nullptr)
            return fail(VostTextFileNoTrack);
        track = vostContainer_getTrackByIndex(container, buffer, trackIndex);
        if (track == nullptr)
            return fail(VostTextFileNoTrack);
        if (append == 0)
            vostTrack_clear(track);
    }
    else
    {
        track = vostTrack_createEmpty(maxSize, rows, cols, nonNumType, timeTagged, varRows);
        if (track == nullptr)
            return fail(VostTextFileNoTrack);
        const VostValSt fileName = vostSymbolVal(vostSymId(fileNameOf(path)));
        if (fileName.value.s != nullptr)
            vostTrack_setInfo(track, vostSymId("FileName"), &fileName);
        if (clearContainer)
            vostContainer_clear(container);
        trackIndex = vostContainer_addTrack(container, buffer, track, trackName);
        if (trackIndex < 0)
        {
            vostTrack_delete(track);
            return fail(VostTextFileNoTrack);
        }
        buffer = track->bufferIndex;
    }

    if (description != nullptr)
    {
        void* names = nullptr;
        const int n = vostTrackDescription_getPtr(description, VostPropMxColNames, &names);
        if (n > 0)
            vostContainer_setTrackMxColNames(container, trackIndex,
                                             static_cast<const char**>(names), n);
        double rate = 0.0;
        if (vostTrackDescription_getFloat(description, VostPropSampleRate, &rate) != 0)
            vostTrack_setSampleRate(track, rate);
        double offset = 0.0;
        if (vostTrackDescription_getFloat(description, VostPropSampleOffset, &offset) != 0)
            vostTrack_setSampleOffset(track, offset);
        void* info = nullptr;
        if (vostTrackDescription_getPtr(description, VostPropInfo, &info) > 0)
            vostHash_insertFromHash(&track->info, static_cast<const VostHashSt*>(info));
    }

    // An emptied track keeps the end time it once had; times read into it must
    // not follow that, nor later appends.
    if (track->size <= 0 && track->timeTags != nullptr)
        vostTrack_setEndTime(track, 0.0);
    reader->appendTimeOffset = append != 0 && track->size > 0 ? vostTrack_getEndTime(track) : 0.0;

    const bool timeTags = track->timeTags != nullptr;
    const bool labels = vostTrackIsLabel(track);
    const int trackCols = colsOf(track);
    const int stride = rowsOf(track) * trackCols;
    const int capacity = static_cast<int>(std::min<long long>(room, stride));
    int count = 0;
    for (;;)
    {
        double time = 0.0;
        const char* label = nullptr;
        int read = capacity;
        int tokens = 0;
        readLineCounted(reader, timeTags ? &time : nullptr, values, &read,
                        labels ? &label : nullptr, &tokens);
        if (tokens == 0 || reader->tokenTooLong != 0)
            break;
        if (vostTrack_append(track, 1) == 0)
            break;
        const int i = track->writtenSize - 1;
        if (timeTags)
            vostTrack_setTimeTag(track, i, time + reader->appendTimeOffset);
        if (labels && label != nullptr)
            vostTrack_setLabel(track, i, label);
        if (read > 0 && track->mxData != nullptr)
            std::memcpy(track->mxData + static_cast<std::ptrdiff_t>(i) * stride, values,
                        static_cast<std::size_t>(read) * sizeof(float));
        if (track->mxVarRows != nullptr)
            track->mxVarRows[i] = std::min(ceilDiv(read, trackCols), track->mxRows);
        vostTrack_changedSilently(track);
        ++count;
    }
    vostMem_free(values);
    vostTextFile_close(reader);
    return count;
}
} // namespace

namespace
{
// The track an export writes, or 0 with the export's result in `result`.
const VostTrackSt* exportedTrack(VostContainerSt* container, int bufferIndex, int trackIndex,
                                 int* result)
{
    *result = 0;
    if (container == nullptr || container->numTracks <= 0 || container->numBuffers <= 0)
    {
        *result = VostTextFileNoData;
        return nullptr;
    }
    const int buffer = resolveIndex(bufferIndex, container->numBuffers);
    const int index = resolveIndex(trackIndex, container->numTracks);
    if (buffer < 0 || index < 0)
    {
        *result = VostTextFileBadIndex;
        return nullptr;
    }
    return vostContainer_getTrackByIndex(container, buffer, index);
}

// Why the file writer refused the target or failed, on one line of standard
// error: the export answers a code only.
void sayWriterFailure(const char* path, const FileWriter& writer)
{
    if (!writer.why().empty())
        std::fprintf(stderr, "Vost text file error: cannot write %s: %s\n", path != nullptr ? path : "",
                     writer.why().c_str());
}

// Writes every element of the track into the stream and flushes it.
int writeTrack(FILE* file, const VostTrackSt* track, double timeScale, VostTextFileDigitsE digits)
{
    bool written = true;
    for (int i = 0; i < track->size && written; ++i)
        written = writeElement(file, track, i, timeScale, digits);
    written = std::fflush(file) == 0 && std::ferror(file) == 0 && written;
    if (!written)
        return VostTextFileWriteFailed;
    return track->size > 0 ? track->size : VostTextFileNoData;
}
} // namespace

int vostContainer_exportPlainText(VostContainerSt* container, int bufferIndex, int trackIndex,
                                  const char* path, double timeScale)
{
    // No file is made where there is no track to write.
    int result = 0;
    if (exportedTrack(container, bufferIndex, trackIndex, &result) == nullptr)
        return result;
    FileWriter writer;
    FILE* file = writer.open(path) ? writer.stream() : nullptr;
    if (file == nullptr)
    {
        sayWriterFailure(path, writer);
        return VostTextFileCannotOpen;
    }
    const int written =
        vostContainer_exportPlainTextToStream(container, bufferIndex, trackIndex, file, timeScale);
    // An empty track makes an empty file; the file stays as it was unless
    // the whole text reached it.
    const bool whole = written >= 0 || written == VostTextFileNoData;
    if (!whole)
    {
        writer.abandon();
        sayWriterFailure(path, writer);
        return written;
    }
    if (writer.commit())
        return written;
    sayWriterFailure(path, writer);
    return VostTextFileWriteFailed;
}

int vostContainer_exportPlainTextToStream(VostContainerSt* container, int bufferIndex,
                                          int trackIndex, FILE* file, double timeScale,
                                          VostTextFileDigitsE digits)
{
    int result = 0;
    const VostTrackSt* track = exportedTrack(container, bufferIndex, trackIndex, &result);
    if (track == nullptr)
        return result;
    if (file == nullptr)
        return VostTextFileCannotOpen;
    return writeTrack(file, track, timeScale, digits);
}
