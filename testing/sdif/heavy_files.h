#pragma once
// SDIF files built byte by byte, of the shapes that take an import the most
// memory for their size: many kinds of empty matrices, name-value tables of
// every one-byte name, partial tracks whose row count varies from frame to
// frame. Shared by the tests and the benchmarks.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace testing_sdif
{

class SdifBytes
{
public:
    SdifBytes() { sig("SDIF").u32(8).u32(3).u32(1); }

    SdifBytes& sig(const char* s)
    {
        bytes.append(s, 4);
        return *this;
    }
    SdifBytes& u32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
        return *this;
    }
    SdifBytes& f64(double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        u32(static_cast<uint32_t>(bits >> 32));
        return u32(static_cast<uint32_t>(bits));
    }
    SdifBytes& f32(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
    // A frame header; `data` is the bytes of its matrices.
    SdifBytes& frame(const char* signature, uint32_t data, double time, uint32_t stream, uint32_t matrices)
    {
        return sig(signature).u32(16 + data).f64(time).u32(stream).u32(matrices);
    }
    SdifBytes& matrix(const char* signature, uint32_t type, uint32_t rows, uint32_t cols)
    {
        return sig(signature).u32(type).u32(rows).u32(cols);
    }
    // A 1NVT table written as text with its zero byte, padded to 8 bytes.
    SdifBytes& table(const std::string& text)
    {
        const auto length = static_cast<uint32_t>(text.size() + 1);
        const uint32_t padded = (length + 7) / 8 * 8;
        frame("1NVT", 16 + padded, -1.7976931348623157e308, 0xFFFFFFFDu, 1).matrix("1NVT", 0x0301, length, 1);
        bytes += text;
        bytes.append(padded - length + 1, '\0');
        return *this;
    }

    bool save(const std::string& path) const
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        return std::fclose(file) == 0 && written;
    }

    std::string bytes;
};

// `streams` streams of one 1TRC frame of `matrices` empty matrices each, of
// signatures M000, M001, ... (a kind each): 40 bytes a kind with one matrix,
// 16 more with each other.
inline SdifBytes kindsOfEmptyMatrices(uint32_t streams, uint32_t matrices)
{
    SdifBytes file;
    char signature[5];
    for (uint32_t s = 0; s < streams; ++s)
    {
        file.frame("1TRC", 16 * matrices, 0.0, s, matrices);
        for (uint32_t m = 0; m < matrices; ++m)
        {
            std::snprintf(signature, sizeof signature, "M%03X", m & 0xFFF);
            file.matrix(signature, 0x0004, 0, 0);
        }
    }
    return file;
}

// The one-byte names a name-value table can hold: printable, none of the
// characters the table's text reserves.
inline std::string oneByteNames()
{
    std::string names;
    for (int c = '!'; c < 0x7F; ++c)
        if (std::strchr(",;{}:[]\\", c) == nullptr)
            names.push_back(static_cast<char>(c));
    return names;
}

// `tables` name-value tables, each of every one-byte name with an empty
// value (3 bytes a pair), and a stream of one frame.
inline SdifBytes tablesOfOneByteNames(uint32_t tables)
{
    SdifBytes file;
    std::string text;
    for (char name : oneByteNames())
    {
        text.push_back(name);
        text += "\t\n";
    }
    for (uint32_t t = 0; t < tables; ++t)
        file.table(text);
    file.frame("1TRC", 16 + 8, 0.0, 0, 1).matrix("1TRC", 0x0004, 1, 1).f32(1.f).u32(0);
    return file;
}

// Partials as analysis programs write them: 1TRC frames of four columns
// (index, frequency, amplitude, phase), one of `firstRows` rows, then
// `frames` frames of `rows` rows, 10 ms apart.
inline SdifBytes partials(uint32_t firstRows, uint32_t frames, uint32_t rows)
{
    SdifBytes file;
    for (uint32_t f = 0; f <= frames; ++f)
    {
        const uint32_t n = f == 0 ? firstRows : rows;
        const uint32_t data = n * 4 * 4;
        file.frame("1TRC", 16 + data, f * 0.01, 1, 1).matrix("1TRC", 0x0004, n, 4);
        for (uint32_t r = 0; r < n; ++r)
            file.f32(static_cast<float>(r + 1)).f32(100.f * static_cast<float>(r + 1)).f32(0.5f).f32(0.f);
    }
    return file;
}

} // namespace testing_sdif
