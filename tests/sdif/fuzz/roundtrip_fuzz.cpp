// Fuzzes the SDIF round trip: the input is an SDIF file. When the container
// imports it (one track per kind), the export of what was imported must
// succeed and import again to the same data: the same tracks (in any order:
// the export writes frames in time order), shapes, information, times (as
// seconds can carry them), labels, row counts, values and the names of the
// columns the data has; a second round trip must then change nothing at all.
#include "fuzz_common.h"

#include "sdif/sdif_container.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string valueText(const VostValSt& v)
{
    char text[64];
    switch (v.type)
    {
    case VostValInt:
    case VostValFloat:
    {
        // Numbers are written as text: 3.0 may read back as the int 3.
        const double d = v.type == VostValInt ? v.value.i : static_cast<double>(v.value.f);
        if (d != d)
            return "nan";
        std::snprintf(text, sizeof text, "%.9g", d);
        return text;
    }
    case VostValSymbol:
    case VostValString:
        return std::string("'") + (v.value.s != nullptr ? v.value.s : "") + "'";
    default:
        return "?";
    }
}

std::string bitsOf(const void* p, size_t n)
{
    return std::string(static_cast<const char*>(p), n);
}

bool anyLabel(const VostTrackSt* k)
{
    for (int e = 0; k->nonNumType == VostNonNumLabel && e < k->size; ++e)
    {
        const char* label = vostTrack_getNonNumericSymbol(k, e);
        if (label != nullptr && label[0] != '\0')
            return true;
    }
    return false;
}

// A time as the file carries it: the ms that its seconds read back as. Times
// shifted so as not to go back within a track may lie between those.
double carried(double ms)
{
    return ms / 1000.0 * 1000.0;
}

// One track index of buffer 0 as text; times as the file carries them, or
// exactly.
std::string trackText(const VostContainerSt* c, int t, bool asCarried)
{
    const VostTrackSt* k = vostContainer_getTrackByIndex(c, 0, t);
    if (k == nullptr)
        return "-";
    const bool labels = anyLabel(k);
    std::string s = "rows " + std::to_string(k->mxRows) + " cols " + std::to_string(k->mxCols) + " data " +
                    std::to_string(k->mxData != nullptr) + " var " + std::to_string(k->mxVarRows != nullptr) +
                    " labels " + std::to_string(labels) + " tt " + std::to_string(k->timeTags != nullptr) +
                    " size " + std::to_string(k->size) + "\ninfo";
    // Entry by entry: by index, each step would walk from the first.
    for (const VostHashEntrySt* e = vostHash_first(&k->info); e != nullptr; e = vostHash_next(&k->info, e))
    {
        if (std::strcmp(e->key.value.s, "FileName") == 0)
            continue;
        s += std::string(" ") + e->key.value.s + "=" + valueText(e->value);
    }
    // Names of the columns the data has; unnamed ones at the end are as none
    // (the export declares a name for every column of the data).
    s += "\ncolumns";
    int named = std::min(vostContainer_getTrackNumMxColNames(c, t), k->mxCols);
    while (named > 0 && vostContainer_getTrackMxColName(c, t, named - 1) == nullptr)
        --named;
    for (int col = 0; col < named; ++col)
    {
        const char* name = vostContainer_getTrackMxColName(c, t, col);
        s += std::string(" ") + (name != nullptr ? name : "-");
    }
    for (int e = 0; e < k->size; ++e)
    {
        s += "\n";
        if (k->timeTags != nullptr)
        {
            const double time = asCarried ? carried(k->timeTags[e]) : k->timeTags[e];
            s += bitsOf(&time, sizeof(double));
        }
        if (k->mxVarRows != nullptr)
            s += " r" + std::to_string(k->mxVarRows[e]);
        if (labels)
        {
            const char* label = vostTrack_getNonNumericSymbol(k, e);
            s += std::string(" '") + (label != nullptr ? label : "") + "'";
        }
        if (k->mxData != nullptr)
        {
            const int rows = k->mxVarRows != nullptr ? std::min(std::max(k->mxVarRows[e], 0), k->mxRows) : k->mxRows;
            const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(k->mxCols);
            s += " " + bitsOf(k->mxData + static_cast<size_t>(e) * static_cast<size_t>(k->mxRows * k->mxCols),
                              cells * sizeof(float));
        }
    }
    return s;
}

// The tracks as texts, sorted.
std::vector<std::string> tracksOf(const VostContainerSt* c, bool asCarried)
{
    std::vector<std::string> tracks;
    for (int t = 0; t < c->numTracks; ++t)
        tracks.push_back(trackText(c, t, asCarried));
    std::sort(tracks.begin(), tracks.end());
    return tracks;
}

std::string printable(const std::string& text)
{
    std::string out;
    for (const char ch : text)
    {
        const auto c = static_cast<unsigned char>(ch);
        char part[8];
        std::snprintf(part, sizeof part, c == '\n' || (c >= ' ' && c < 0x7F) ? "%c" : "\\x%02X", c);
        out += part;
    }
    return out;
}

// The first track that differs, for the one who replays the input.
void showDifference(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
    {
        const std::string x = i < a.size() ? a[i] : "<none>";
        const std::string y = i < b.size() ? b[i] : "<none>";
        if (x != y)
        {
            std::fprintf(stdout, "imported:\n%s\nafter the round trip:\n%s\n", printable(x).c_str(),
                         printable(y).c_str());
            return;
        }
    }
}

const std::string& exportPath()
{
    static const std::string path = sdif_fuzz::scratchPath() + ".out.sdif";
    return path;
}

[[noreturn]] void fail(const char* what, int result)
{
    std::fprintf(stdout, "round trip: %s (%d)\n", what, result);
    std::fflush(stdout);
    std::abort();
}

// Imports a file; false when that fails.
bool importInto(VostContainerSt* c, const std::string& path)
{
    vostContainer_init(c);
    return vostContainer_importSDIF(c, -1, -1, path.c_str(), nullptr, nullptr, 0) == 0;
}

// The export of a container read back into another; aborts when either fails.
void exportAndReadBack(VostContainerSt* from, VostContainerSt* to)
{
    const int exported = vostContainer_exportSDIF(from, -1, -1, exportPath().c_str());
    if (exported != 0)
        fail("the export of an import failed", exported);
    if (!importInto(to, exportPath()))
        fail("the import of an export failed", -1);
    std::remove(exportPath().c_str());
}

void expectSame(const std::vector<std::string>& a, const std::vector<std::string>& b, const char* what)
{
    if (a == b)
        return;
    showDifference(a, b);
    fail(what, 0);
}
} // namespace

// The first round trip keeps everything but what the format cannot tell
// apart (times between those seconds carry); from then on everything is kept.
// Each kind is paid for by the file that holds it: past what the storage
// bound's first mebibyte pays for (about 600 kinds), an export that leaves out
// the bytes that paid for them may be refused, so larger ones are not tried.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sdif_fuzz::start();
    if (!sdif_fuzz::writeScratch(data, size))
        return 0;
    VostContainerSt first{};
    if (importInto(&first, sdif_fuzz::scratchPath()) && first.numTracks <= 512)
    {
        VostContainerSt second{}, third{};
        exportAndReadBack(&first, &second);
        expectSame(tracksOf(&first, true), tracksOf(&second, false), "the import of the export differs");
        exportAndReadBack(&second, &third);
        expectSame(tracksOf(&second, false), tracksOf(&third, false), "a second round trip differs");
        vostContainer_deinit(&third);
        vostContainer_deinit(&second);
    }
    vostContainer_deinit(&first);
    return 0;
}
