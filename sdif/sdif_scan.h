#pragma once

// Word, string and signature scanners, written once over a character source:
// the stream forms take characters from a FILE, the fromSdifString forms from
// a text string. A source provides get() (EOF at its end) and unget(c).

#include "sdif/sdif_base.h"
#include "sdif/sdif_error.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace sdif_scan
{
inline bool isSpace(int c)
{
    return c != EOF && c >= 0 && c < 256 && std::isspace(c);
}

inline bool isDelimiter(int c, const char* delimiters)
{
    return c > 0 && delimiters && std::strchr(delimiters, c) != nullptr;
}

// A text being read into a caller's buffer of `capacity` bytes, always
// terminated.
struct WordBuffer
{
    char* text;
    size_t capacity;
    size_t length = 0;

    void end()
    {
        if (capacity > 0)
            text[length] = '\0';
    }
    // False, with the text terminated and error 32 reported, when full.
    bool put(int c)
    {
        if (length + 1 >= capacity)
        {
            end();
            SDIF_ERROR(nullptr, eSdifTokenLength, capacity > 0 ? text : "");
            return false;
        }
        text[length++] = static_cast<char>(c);
        return true;
    }
    int finish(int result)
    {
        end();
        return result;
    }
};

// Skips what is left of a token: characters up to a delimiter, white space
// (unless `spaces` belong to the token), a zero byte or the end, which is
// left to be read. That character, or EOF.
template <typename Source>
int skipTokenRest(Source& in, const char* delimiters, bool spaces = false)
{
    for (;;)
    {
        const int c = in.get();
        if (c == EOF)
            return EOF;
        if (c == 0 || isDelimiter(c, delimiters) || (!spaces && isSpace(c)))
        {
            in.unget(c);
            return c;
        }
    }
}

template <typename Source>
int getWordUntil(Source& in, char* buffer, size_t capacity, const char* delimiters)
{
    WordBuffer word{buffer, capacity};
    for (;;)
    {
        int c = in.get();
        if (c == EOF)
            return word.finish(eSdifEof);
        if (isDelimiter(c, delimiters))
            return word.finish(c);
        if (isSpace(c))
        {
            do
                c = in.get();
            while (isSpace(c));
            if (c == EOF)
                return word.finish(eSdifEof);
            return word.finish(isDelimiter(c, delimiters) ? c : -1);
        }
        if (c == 0)
            return word.finish(0);
        // A token too long is reported once: its rest is not read as more words.
        if (!word.put(c))
        {
            skipTokenRest(in, delimiters);
            return eSdifTokenLength;
        }
    }
}

template <typename Source>
int getStringWeakUntil(Source& in, char* buffer, size_t capacity, const char* delimiters)
{
    WordBuffer word{buffer, capacity};
    for (;;)
    {
        const int c = in.get();
        if (c == EOF)
            return word.finish(eSdifEof);
        if (isDelimiter(c, delimiters))
            return word.finish(c);
        if (c == 0)
            return word.finish(0);
        if (!word.put(c))
        {
            skipTokenRest(in, delimiters, true);
            return eSdifTokenLength;
        }
    }
}

template <typename Source> int getString(Source& in, char* buffer, size_t capacity)
{
    WordBuffer word{buffer, capacity};
    int c;
    do
        c = in.get();
    while (isSpace(c));
    for (;;)
    {
        if (c == EOF)
            return word.finish(eSdifEof);
        if (SdifIsAReservedChar(c))
            return word.finish(c);
        if (c == 0)
            return word.finish(0);
        if (isSpace(c))
        {
            // White space may only end the word.
            do
                c = in.get();
            while (isSpace(c));
            if (c == EOF)
                return word.finish(eSdifEof);
            if (SdifIsAReservedChar(c))
                return word.finish(c);
            word.end();
            SDIF_ERROR(nullptr, eSdifWordCut, buffer);
            return -1;
        }
        if (!word.put(c))
        {
            skipTokenRest(in, kSdifReservedChars);
            return eSdifTokenLength;
        }
        c = in.get();
    }
}

// `partialAtEnd`: the end after some characters still gives their signature
// (strings); else the end stores 0 (streams).
template <typename Source> int getSignature(Source& in, SdifSignature* signature, bool partialAtEnd)
{
    int c;
    do
        c = in.get();
    while (isSpace(c));
    char chars[4] = {0, 0, 0, 0};
    int last = c;
    for (int taken = 0;;)
    {
        if (c == EOF)
        {
            if (partialAtEnd && taken > 0)
            {
                *signature = _SdifStringToSignature(chars);
                return last;
            }
            *signature = 0;
            return eSdifEof;
        }
        if (isSpace(c) || SdifIsAReservedChar(c))
            break;
        chars[taken++] = static_cast<char>(c);
        last = c;
        if (taken == 4)
            break;
        c = in.get();
    }
    *signature = _SdifStringToSignature(chars);
    return c;
}

template <typename Source> int skipASCIIUntil(Source& in, const char* delimiters)
{
    for (;;)
    {
        const int c = in.get();
        if (c == EOF)
            return eSdifEof;
        if (isDelimiter(c, delimiters))
            return c;
        // Bytes above 127 belong to UTF-8 text.
        if (c >= 128 || std::isprint(c) || isSpace(c))
            continue;
        return c;
    }
}

// Characters of a stream, counted.
struct StreamChars
{
    FILE* stream;
    size_t* counter;
    int get()
    {
        const int c = std::getc(stream);
        if (c != EOF && counter)
            ++*counter;
        return c;
    }
    void unget(int c)
    {
        if (c != EOF && std::ungetc(c, stream) != EOF && counter && *counter > 0)
            --*counter;
    }
};
} // namespace sdif_scan
