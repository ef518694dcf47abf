#include "host/png_writer.h"

#include "filewriter/file_writer.h"
#include "host/console_text.h"

#include <cctype>
#include <cstdio>
#include <new>
#include <png.h>
#include <string>
#include <vector>

namespace host
{

namespace
{
// What libpng says while it writes: its error, and the warnings before it,
// which say why ("Invalid IHDR data" follows "Image width exceeds user limit
// in IHDR").
struct PngSaid
{
    std::string error;
    std::string warnings;
};

// libpng's own words go into the write's one line of failure, never onto a
// line of their own. No exception crosses libpng's C frames: words that find
// no memory are left out.
void keep_png_error(png_structp png, png_const_charp message) noexcept
{
    if (auto* said = static_cast<PngSaid*>(png_get_error_ptr(png)))
    {
        try
        {
            said->error = message != nullptr ? message : "";
        }
        catch (...)
        {
        }
    }
    png_longjmp(png, 1);
}

// A warning of a write that then succeeds is not said at all.
void keep_png_warning(png_structp png, png_const_charp message) noexcept
{
    auto* said = static_cast<PngSaid*>(png_get_error_ptr(png));
    // Bounded: the reason stays one short line, whatever libpng says.
    if (said == nullptr || message == nullptr || *message == '\0' || said->warnings.size() >= 256)
    {
        return;
    }
    try
    {
        said->warnings += (said->warnings.empty() ? "" : "; ") + std::string(message);
    }
    catch (...)
    {
    }
}

// Whether the picture library's error is the system's memory ("Out of memory", "insufficient
// memory"), in whatever case it writes it.
bool short_of_memory(const std::string& error)
{
    std::string lower = error;
    for (char& c : lower)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower.find("out of memory") != std::string::npos ||
           lower.find("insufficient memory") != std::string::npos;
}

std::string png_reason(const PngSaid& said)
{
    if (said.warnings.empty())
    {
        return said.error;
    }
    return said.error.empty() ? said.warnings : said.error + " (" + said.warnings + ")";
}
} // namespace

namespace
{
bool write_picture(const Canvas& canvas, const std::string& path, std::string* error)
{
    auto fail = [error](const std::string& why)
    {
        if (error)
        {
            *error = why;
        }
        return false;
    };
    if (canvas.width <= 0 || canvas.height <= 0)
    {
        return fail("empty canvas");
    }
    // Written as every file of the project is: a picture that fails leaves
    // the file as it was, and a FIFO or link is met as the writer meets it.
    FileWriter file;
    if (!file.open(path.c_str()) || !file.stream())
    {
        // The system's memory is refused in the writer's one wording.
        if (file.why() == "out of memory")
        {
            throw std::bad_alloc();
        }
        return fail("cannot open " + console_text(path) +
                    (file.why().empty() ? "" : ": " + file.why()));
    }
    PngSaid pngSaid;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngSaid, keep_png_error, keep_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_write_struct(&png, &info);
        throw std::bad_alloc();
    }
    const auto w = static_cast<std::size_t>(canvas.width);
    const auto h = static_cast<std::size_t>(canvas.height);
    std::vector<png_byte> rows;
    std::vector<png_bytep> pointers;
    // A picture the system gives no memory to convert is not written, and said so.
    try
    {
        rows.resize(w * h * 4);
        pointers.resize(h);
    }
    catch (const std::bad_alloc&)
    {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    // Canvas pixels are premultiplied; PNG wants straight alpha.
    for (std::size_t i = 0; i < w * h; ++i)
    {
        const std::uint32_t p = canvas.pixels[i];
        const std::uint32_t a = p >> 24;
        const std::uint32_t rgb[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
        for (std::size_t c = 0; c < 3; ++c)
        {
            const std::uint32_t straight =
                a == 0 ? 0 : std::min<std::uint32_t>(255, (rgb[c] * 255 + a / 2) / a);
            rows[i * 4 + c] = static_cast<png_byte>(straight);
        }
        rows[i * 4 + 3] = static_cast<png_byte>(a);
    }
    for (std::size_t y = 0; y < h; ++y)
    {
        pointers[y] = rows.data() + y * w * 4;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        file.abandon();
        // The system's memory is refused in the writer's one wording, whoever found it short.
        if (file.why() == "out of memory" || short_of_memory(pngSaid.error))
        {
            throw std::bad_alloc();
        }
        // The file's reason where its stream failed; else the picture library's.
        const std::string why = !file.why().empty() ? file.why() : png_reason(pngSaid);
        return fail("cannot write " + console_text(path) + (why.empty() ? "" : ": " + why));
    }
    png_init_io(png, file.stream());
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    if (!file.commit())
    {
        if (file.why() == "out of memory")
        {
            throw std::bad_alloc();
        }
        return fail("cannot write " + console_text(path) +
                    (file.why().empty() ? "" : ": " + file.why()));
    }
    return true;
}
} // namespace

bool write_png(const Canvas& canvas, const std::string& path, std::string* error)
{
    // Whatever the system gives no memory for, the picture is refused in one wording, and the
    // file stays as it was (the writer abandons what it began as it goes).
    try
    {
        return write_picture(canvas, path, error);
    }
    catch (const std::bad_alloc&)
    {
    }
    try
    {
        if (error)
        {
            *error = "cannot write " + console_text(path) + ": out of memory";
        }
    }
    catch (const std::bad_alloc&)
    {
        if (error)
        {
            error->clear();
        }
    }
    return false;
}

} // namespace host
