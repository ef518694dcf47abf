// The container's SDIF export at two sizes ten times apart, reported as the
// ratio of the larger container's time to the smaller's, both measured in
// the same run: about 10 for an export whose time follows what it writes,
// 100 for one that grows with its square. Containers: n tracks each a stream
// of one frame; n tracks of one stream and frame, each a matrix kind of its
// own, at one time (one frame of n matrices) or each at its own (n frames
// of a matrix each).

#include "bench/sdif/bench_folder.h"
#include "sdif/sdif.h"
#include "sdif/sdif_container.h"
#include "testing/bench/growth_ratio.h"
#include "testing/sdif/numbered_signature.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace
{
enum Shape
{
    OneFrameStreams,
    OneFrameOfManyMatrices,
    FramesOfAMatrixEach
};

void setInfo(VostTrackSt* track, const char* key, const char* symbol, int number)
{
    VostValSt v{};
    if (symbol != nullptr)
    {
        v.type = VostValSymbol;
        v.value.s = vostSymId(symbol);
    }
    else
    {
        v.type = VostValInt;
        v.value.i = number;
    }
    vostTrack_setInfo(track, vostSymId(key), &v);
}

struct Container
{
    Container() { vostContainer_init(&c); }
    ~Container() { vostContainer_deinit(&c); }
    VostContainerSt c{};
};

// n tracks of one 1 x 1 element each.
VostContainerSt* containerOf(Shape shape, int n)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Container>> made;
    std::unique_ptr<Container>& slot = made[{shape, n}];
    if (slot != nullptr)
        return &slot->c;
    slot = std::make_unique<Container>();
    for (int i = 0; i < n; ++i)
    {
        VostTrackSt* track = vostTrack_createEmpty(1, 1, 1, 0, 1, 0);
        vostTrack_append(track, 1);
        vostTrack_changedSilently(track);
        track->mxData[0] = static_cast<float>(i);
        track->timeTags[0] = shape == OneFrameOfManyMatrices ? 0.0 : i;
        setInfo(track, "SDIF.StreamId", nullptr, shape == OneFrameStreams ? i : 1);
        setInfo(track, "SDIF.FrameSignature", shape == OneFrameStreams ? "1TRC" : "XFRM", 0);
        setInfo(track, "SDIF.MatrixSignature",
                shape == OneFrameStreams ? "1TRC" : numberedSignature(i).c_str(), 0);
        vostContainer_addTrack(&slot->c, 0, track, nullptr);
    }
    return &slot->c;
}

double exportSeconds(VostContainerSt* c)
{
    const std::string path = sdif_bench::path("writer-growth", ".sdif");
    const growth::Stopwatch watch;
    const int result = vostContainer_exportSDIF(c, -1, -1, path.c_str());
    const double took = watch.seconds();
    std::remove(path.c_str());
    if (result != 0)
        std::fprintf(stderr, "export failed: %d\n", result);
    return took;
}

// Argument: the smaller number of tracks.
void BM_WriterGrowth(benchmark::State& state, Shape shape)
{
    const int n = static_cast<int>(state.range(0));
    VostContainerSt* small = containerOf(shape, n);
    VostContainerSt* large = containerOf(shape, 10 * n);
    growth::measureRatio(state, [&](bool larger) { return exportSeconds(larger ? large : small); });
}
} // namespace

BENCHMARK_CAPTURE(BM_WriterGrowth, OneFrameStreams, OneFrameStreams)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriterGrowth, OneFrameOfManyMatrices, OneFrameOfManyMatrices)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriterGrowth, FramesOfAMatrixEach, FramesOfAMatrixEach)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
