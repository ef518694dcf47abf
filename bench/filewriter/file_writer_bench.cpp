// The file writer's cost per file and per megabyte, beside the same bytes
// written with plain stdio in the same run (fopen, fwrite, fclose: no aside,
// no rename, nothing kept safe): the counter "ratio" is the writer's time over
// that reference. Per file: a small text replacing a file of the same name,
// or making a new one; per megabyte: 16 MiB replacing a file. Times are the
// thread's CPU time, the system's share included, so that others' work on a
// shared machine counts less. MORVANE_BENCH_DIR chooses the folder (else
// /var/tmp where it is no tmpfs, as a user's files are on a disk).
//
// A write into a folder of 10,000 files, on a file system with nameless files
// and on one without (the aside named from the start): by a process that has
// written there before, and by a process's first write there (a child's, its
// own time). A new process's first write into a folder of 100,000 plain
// files, and into one where another user made 200,000 names of the aside's
// form, beside one into an empty folder. And 10 MB of lines to a FIFO that
// `cat` reads, beside the same bytes given with plain writes of 64 KiB: wall
// time, and the CPU time of the writing thread as a counter.

#include "filewriter/file_writer.h"
#include "testing/bench/growth_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
const std::string& folder()
{
    static const std::string chosen = []
    {
        const char* given = std::getenv("MORVANE_BENCH_DIR");
        std::string base = given != nullptr && given[0] != '\0' && access(given, W_OK) == 0 ? given : "";
        if (base.empty())
        {
            struct statfs info = {};
            base = statfs("/var/tmp", &info) == 0 && info.f_type != 0x01021994 && access("/var/tmp", W_OK) == 0
                       ? "/var/tmp"
                       : "/tmp";
        }
        const std::string made = base + "/morvane-writer-bench-" + std::to_string(getpid());
        mkdir(made.c_str(), 0700);
        static const std::string removed = made;
        std::atexit([] { rmdir(removed.c_str()); });
        return made;
    }();
    return chosen;
}

bool write_plain(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// A write by the writer; one that fails says why on standard error.
bool write_kept(const std::string& path, const std::string& text)
{
    FileWriter writer;
    FILE* stream = writer.open(path.c_str()) ? writer.stream() : nullptr;
    if (stream != nullptr && std::fwrite(text.data(), 1, text.size(), stream) == text.size() && writer.commit())
        return true;
    writer.abandon();
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), writer.why().c_str());
    return false;
}

// Times `count` writes of `text` by each way, alternating; new files are
// removed before each write (not timed).
void compare(benchmark::State& state, const std::string& text, int count, bool fresh)
{
    const std::string plain = folder() + "/plain.txt";
    const std::string kept = folder() + "/kept.txt";
    write_plain(plain, text);
    write_kept(kept, text);
    double plainTotal = 0.0;
    double keptTotal = 0.0;
    for (auto _ : state)
    {
        double plainTime = 0.0;
        double keptTime = 0.0;
        for (int k = 0; k < count; ++k)
        {
            if (fresh)
                unlink(plain.c_str());
            growth::Stopwatch p;
            const bool plainWritten = write_plain(plain, text);
            plainTime += p.seconds();
            if (fresh)
                unlink(kept.c_str());
            growth::Stopwatch w;
            const bool keptWritten = write_kept(kept, text);
            keptTime += w.seconds();
            if (!plainWritten || !keptWritten)
            {
                state.SkipWithError("a write failed");
                return;
            }
        }
        state.SetIterationTime(keptTime);
        plainTotal += plainTime;
        keptTotal += keptTime;
    }
    unlink(plain.c_str());
    unlink(kept.c_str());
    const double writes = static_cast<double>(state.iterations()) * count;
    const double megabytes = static_cast<double>(text.size()) / (1 << 20);
    state.counters["us_per_file"] = 1e6 * keptTotal / writes;
    state.counters["reference_us"] = 1e6 * plainTotal / writes;
    state.counters["MB_per_s"] = keptTotal > 0 ? megabytes * writes / keptTotal : 0.0;
    state.counters["ratio"] = plainTotal > 0 ? keptTotal / plainTotal : 0.0;
}

void BM_WriterPerFileReplaced(benchmark::State& state)
{
    compare(state, std::string(200, 'x') + "\n", 100, false);
}

void BM_WriterPerFileNew(benchmark::State& state)
{
    compare(state, std::string(200, 'x') + "\n", 100, true);
}

void BM_WriterPerMegabyte(benchmark::State& state)
{
    std::string text(16 << 20, 'x');
    for (std::size_t i = 60; i < text.size(); i += 61)
        text[i] = '\n';
    compare(state, text, 1, false);
}
int no_nameless(int, int, mode_t)
{
    errno = EOPNOTSUPP;
    return -1;
}

// A folder of 10,000 files in the bench's folder, made once.
const std::string& crowded()
{
    static const std::string made = []
    {
        const std::string path = folder() + "/crowded";
        mkdir(path.c_str(), 0700);
        for (int k = 0; k < 10000; ++k)
            write_plain(path + "/file-" + std::to_string(k) + ".txt", "x\n");
        static const std::string removed = path;
        std::atexit(
            []
            {
                for (int k = 0; k < 10000; ++k)
                    unlink((removed + "/file-" + std::to_string(k) + ".txt").c_str());
                unlink((removed + "/plain.txt").c_str());
                unlink((removed + "/kept.txt").c_str());
                rmdir(removed.c_str());
            });
        return path;
    }();
    return made;
}

// Writes into the crowded folder by a process that has written there before.
void BM_WriterIntoAFolderOf10000Files(benchmark::State& state)
{
    const bool nameless = state.range(0) != 0;
    fileWriter_seams.openNameless = nameless ? nullptr : no_nameless;
    const std::string text = std::string(200, 'x') + "\n";
    const std::string kept = crowded() + "/kept.txt";
    const std::string plain = crowded() + "/plain.txt";
    write_kept(kept, text);
    double keptTotal = 0.0;
    double plainTotal = 0.0;
    constexpr int Count = 20;
    for (auto _ : state)
    {
        double keptTime = 0.0;
        for (int k = 0; k < Count; ++k)
        {
            growth::Stopwatch p;
            const bool plainWritten = write_plain(plain, text);
            plainTotal += p.seconds();
            growth::Stopwatch w;
            const bool keptWritten = write_kept(kept, text);
            keptTime += w.seconds();
            if (!plainWritten || !keptWritten)
            {
                state.SkipWithError("a write failed");
                fileWriter_seams.openNameless = nullptr;
                return;
            }
        }
        state.SetIterationTime(keptTime / Count);
        keptTotal += keptTime;
    }
    fileWriter_seams.openNameless = nullptr;
    const double writes = static_cast<double>(state.iterations()) * Count;
    state.counters["us_per_file"] = 1e6 * keptTotal / writes;
    state.counters["ratio"] = plainTotal > 0 ? keptTotal / plainTotal : 0.0;
}

// A process's first write into the crowded folder: a child's, timed by itself.
void BM_WriterFirstWriteIntoAFolderOf10000Files(benchmark::State& state)
{
    const bool nameless = state.range(0) != 0;
    const std::string text = std::string(200, 'x') + "\n";
    const std::string kept = crowded() + "/kept.txt";
    write_kept(kept, text);
    double total = 0.0;
    for (auto _ : state)
    {
        int answer[2];
        if (pipe(answer) != 0)
        {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0)
        {
            fileWriter_seams.openNameless = nameless ? nullptr : no_nameless;
            growth::Stopwatch w;
            const bool written = write_kept(kept, text);
            const double seconds = written ? w.seconds() : -1.0;
            const ssize_t n = write(answer[1], &seconds, sizeof seconds);
            _exit(n == sizeof seconds ? 0 : 1);
        }
        close(answer[1]);
        double seconds = -1.0;
        const ssize_t n = read(answer[0], &seconds, sizeof seconds);
        close(answer[0]);
        waitpid(child, nullptr, 0);
        if (n != sizeof seconds || seconds < 0)
        {
            state.SkipWithError("a write failed");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["us_per_file"] = 1e6 * total / static_cast<double>(state.iterations());
}

// A folder for a process's first write, made once: empty (the reference),
// of 100,000 plain files, or where another user (uid 65534) made 200,000
// names of the aside's form (root only: their owner is given).
enum Crowd
{
    Empty,
    PlainFiles,
    OthersAsideNames
};
constexpr int CrowdSizes[] = {0, 100000, 200000};

std::string crowd_name(Crowd crowd, int k)
{
    char name[64];
    if (crowd == PlainFiles)
        std::snprintf(name, sizeof name, "file-%d.txt", k);
    else
        std::snprintf(name, sizeof name, ".morvane-%016llx.part",
                      static_cast<unsigned long long>(k + 1) * 0x9e3779b97f4a7c15ull);
    return name;
}

// The crowd's folder, or empty where it cannot be made.
const std::string& crowd_folder(Crowd crowd)
{
    static std::string made[3];
    static bool tried[3] = {};
    std::string& path = made[crowd];
    if (tried[crowd])
        return path;
    tried[crowd] = true;
    const std::string at = folder() + "/crowd-" + std::to_string(crowd);
    mkdir(at.c_str(), crowd == OthersAsideNames ? 01777 : 0700);
    chmod(at.c_str(), crowd == OthersAsideNames ? 01777 : 0700);
    for (int k = 0; k < CrowdSizes[crowd]; ++k)
    {
        const int fd = open((at + "/" + crowd_name(crowd, k)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool given = fd >= 0 && (crowd != OthersAsideNames || fchown(fd, 65534, 65534) == 0);
        if (fd >= 0)
            close(fd);
        if (!given)
            return path;
    }
    if (!write_kept(at + "/kept.txt", "x\n"))
        return path;
    path = at;
    static const std::string removed[3] = {folder() + "/crowd-0", folder() + "/crowd-1", folder() + "/crowd-2"};
    static bool registered = false;
    if (!registered)
        std::atexit(
            []
            {
                for (int c = Empty; c <= OthersAsideNames; ++c)
                {
                    for (int k = 0; k < CrowdSizes[c]; ++k)
                        unlink((removed[c] + "/" + crowd_name(static_cast<Crowd>(c), k)).c_str());
                    unlink((removed[c] + "/kept.txt").c_str());
                    rmdir(removed[c].c_str());
                }
            });
    registered = true;
    return path;
}

struct FirstWrite
{
    double cpu = -1.0;  // the writing thread's CPU seconds
    double wall = -1.0; // seconds by the clock
};

// A new process's first write into a folder (a child's, timed by itself).
FirstWrite first_write_of_a_new_process(const std::string& target)
{
    FirstWrite took;
    int answer[2];
    if (pipe(answer) != 0)
        return took;
    const pid_t child = fork();
    if (child == 0)
    {
        const auto start = std::chrono::steady_clock::now();
        growth::Stopwatch w;
        FirstWrite mine;
        if (write_kept(target, std::string(200, 'x') + "\n"))
        {
            mine.cpu = w.seconds();
            mine.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        const ssize_t n = write(answer[1], &mine, sizeof mine);
        _exit(n == sizeof mine ? 0 : 1);
    }
    close(answer[1]);
    if (child > 0 && read(answer[0], &took, sizeof took) != sizeof took)
        took = FirstWrite();
    close(answer[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return took;
}

// A new process's first write into a crowded folder, beside one into an
// empty folder in the same run (the reference): "extra_ms" is what the
// crowd adds, "ratio" the crowded write's time over the reference's (CPU
// time of the writing thread; "wall_extra_ms" by the clock).
void BM_WriterFirstWriteOfANewProcess(benchmark::State& state)
{
    const Crowd crowd = static_cast<Crowd>(state.range(0));
    const std::string& empty = crowd_folder(Empty);
    const std::string& crowded = crowd_folder(crowd);
    if (empty.empty() || crowded.empty())
    {
        state.SkipWithError(crowd == OthersAsideNames ? "the folder cannot be made (another user's names need root)"
                                                      : "the folder cannot be made");
        return;
    }
    FirstWrite total;
    FirstWrite reference;
    total.cpu = total.wall = reference.cpu = reference.wall = 0.0;
    for (auto _ : state)
    {
        const FirstWrite r = first_write_of_a_new_process(empty + "/kept.txt");
        const FirstWrite w = first_write_of_a_new_process(crowded + "/kept.txt");
        if (r.cpu < 0 || w.cpu < 0)
        {
            state.SkipWithError("a write failed");
            return;
        }
        state.SetIterationTime(w.cpu);
        total.cpu += w.cpu;
        total.wall += w.wall;
        reference.cpu += r.cpu;
        reference.wall += r.wall;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us_first_write"] = 1e6 * total.cpu / n;
    state.counters["reference_us"] = 1e6 * reference.cpu / n;
    state.counters["extra_ms"] = 1e3 * (total.cpu - reference.cpu) / n;
    state.counters["wall_extra_ms"] = 1e3 * (total.wall - reference.wall) / n;
    state.counters["ratio"] = reference.cpu > 0 ? total.cpu / reference.cpu : 0.0;
}

// 10 MB of lines of 61 bytes to a FIFO that `cat` reads (into /dev/null), by
// the writer or (range 0) by plain writes of 64 KiB.
void BM_TenMegabytesToAFifoReadByCat(benchmark::State& state)
{
    const bool kept = state.range(0) != 0;
    std::string text(10 << 20, 'x');
    for (std::size_t i = 60; i < text.size(); i += 61)
        text[i] = '\n';
    text.back() = '\n';
    const std::string fifo = folder() + "/fifo";
    unlink(fifo.c_str());
    if (mkfifo(fifo.c_str(), 0600) != 0)
    {
        state.SkipWithError("no FIFO");
        return;
    }
    double cpu = 0.0;
    for (auto _ : state)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char cat[] = "cat";
        std::string named = fifo;
        char* argv[] = {cat, named.data(), nullptr};
        pid_t reader = 0;
        // Held open to read until cat has it open too; it reads nothing.
        const int held = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int spawned = posix_spawnp(&reader, "cat", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0 || held < 0)
        {
            state.SkipWithError("no cat");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        growth::Stopwatch w;
        bool written = false;
        if (kept)
            written = write_kept(fifo, text);
        else
        {
            const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            std::size_t done = 0;
            while (fd >= 0 && done < text.size())
            {
                const ssize_t n = write(fd, text.data() + done, std::min<std::size_t>(1 << 16, text.size() - done));
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            written = fd >= 0 && done == text.size() && close(fd) == 0;
        }
        cpu += w.seconds();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // A write that failed before opening the FIFO leaves cat waiting for
        // a writer: one comes and goes, so that it ends.
        if (!written)
            close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        close(held);
        waitpid(reader, nullptr, 0);
        if (!written)
        {
            state.SkipWithError("a write failed");
            return;
        }
    }
    unlink(fifo.c_str());
    state.counters["cpu_ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
}
} // namespace

BENCHMARK(BM_WriterPerFileReplaced)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_WriterPerFileNew)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_WriterPerMegabyte)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriterIntoAFolderOf10000Files)->Arg(1)->Arg(0)->ArgName("nameless")->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_WriterFirstWriteIntoAFolderOf10000Files)->Arg(1)->Arg(0)->ArgName("nameless")->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_WriterFirstWriteOfANewProcess)->Arg(PlainFiles)->Arg(OthersAsideNames)->ArgName("crowd")->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_TenMegabytesToAFifoReadByCat)->Arg(1)->Arg(0)->ArgName("writer")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
