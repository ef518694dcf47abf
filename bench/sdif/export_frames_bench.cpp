// The SDIF export's cost per frame against the frames written (1,000,
// 10,000 and 80,000 frames of one 1 x 4 float4 matrix), beside the same
// bytes written with plain stdio in the same run, one fwrite a frame: the
// counter "ratio" is the export's time over that reference. A cost the
// export adds to every frame (a system call, a seek) shows as a ratio that
// grows; the reference's own cost per frame stays flat. Times are the
// thread's CPU time, the system's share included.

#include "bench/sdif/bench_folder.h"
#include "sdif/sdif.h"
#include "sdif/sdif_container.h"
#include "testing/bench/growth_ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace export_frames_bench
{
namespace
{
struct Container
{
    Container() { vostContainer_init(&c); }
    ~Container() { vostContainer_deinit(&c); }
    VostContainerSt c{};
};

// One track of `frames` elements of 1 x 4 values, a stream of its own.
VostContainerSt* framesOf(int frames)
{
    static std::map<int, std::unique_ptr<Container>> made;
    std::unique_ptr<Container>& slot = made[frames];
    if (slot != nullptr)
        return &slot->c;
    slot = std::make_unique<Container>();
    VostTrackSt* track = vostTrack_createEmpty(frames, 1, 4, 0, 1, 0);
    vostTrack_append(track, frames);
    vostTrack_changedSilently(track);
    for (int e = 0; e < frames; ++e)
    {
        track->timeTags[e] = e;
        for (int k = 0; k < 4; ++k)
            track->mxData[4 * e + k] = static_cast<float>(e + k);
    }
    VostValSt v{};
    v.type = VostValInt;
    v.value.i = 1;
    vostTrack_setInfo(track, vostSymId("SDIF.StreamId"), &v);
    v.type = VostValSymbol;
    v.value.s = vostSymId("1TRC");
    vostTrack_setInfo(track, vostSymId("SDIF.FrameSignature"), &v);
    vostContainer_addTrack(&slot->c, 0, track, nullptr);
    return &slot->c;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Argument: frames.
void BM_ExportSdifPerFrame(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    VostContainerSt* c = framesOf(frames);
    const std::string path = sdif_bench::path("export-frames", ".sdif");
    const std::string plain = sdif_bench::path("export-frames-stdio", ".sdif");
    if (vostContainer_exportSDIF(c, -1, -1, path.c_str()) != 0)
    {
        state.SkipWithError("export failed");
        return;
    }
    // The same bytes, in pieces of a frame's size after the header.
    const std::string bytes = readAll(path);
    const size_t frameBytes = 24 + 16 + 16; // frame header, matrix header, 4 float4
    if (bytes.size() < static_cast<size_t>(frames) * frameBytes)
    {
        state.SkipWithError("the file holds less than its frames");
        return;
    }
    const size_t head = bytes.size() - static_cast<size_t>(frames) * frameBytes;
    auto writePlain = [&]
    {
        const growth::Stopwatch watch;
        FILE* f = std::fopen(plain.c_str(), "wb");
        bool ok = f != nullptr && std::fwrite(bytes.data(), 1, head, f) == head;
        for (size_t at = head; ok && at < bytes.size(); at += frameBytes)
            ok = std::fwrite(bytes.data() + at, 1, frameBytes, f) == frameBytes;
        if (f != nullptr)
            ok = std::fclose(f) == 0 && ok;
        const double took = watch.seconds();
        if (!ok)
            state.SkipWithError("plain write failed");
        return took;
    };
    auto exportOnce = [&]
    {
        const growth::Stopwatch watch;
        const int result = vostContainer_exportSDIF(c, -1, -1, path.c_str());
        const double took = watch.seconds();
        if (result != 0)
            state.SkipWithError("export failed");
        return took;
    };
    writePlain();
    exportOnce();
    double exportTotal = 0.0, plainTotal = 0.0;
    for (auto _ : state)
    {
        const double plainTime = writePlain();
        const double exportTime = exportOnce();
        state.SetIterationTime(exportTime);
        exportTotal += exportTime;
        plainTotal += plainTime;
    }
    std::remove(path.c_str());
    std::remove(plain.c_str());
    const double perFrame = 1e9 / static_cast<double>(state.iterations()) / frames;
    state.counters["export_ns_per_frame"] = exportTotal * perFrame;
    state.counters["stdio_ns_per_frame"] = plainTotal * perFrame;
    state.counters["ratio"] = plainTotal > 0 ? exportTotal / plainTotal : 0.0;
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.SetItemsProcessed(state.iterations() * frames);
}
} // namespace

BENCHMARK(BM_ExportSdifPerFrame)->Arg(1000)->Arg(10000)->Arg(80000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace export_frames_bench
