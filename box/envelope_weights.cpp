// The filter envelope drawn over the spectrum and the weights sampled from it:
// the envelope step, the filter switch and the envelope and weights files.
#include "box/box_morvane.h"

#include "trackdata/core/vost_textfile.h"
#include "trackdata/owners/mm_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace
{
// Room for a path, and for the volume form's longer rewrite of it.
constexpr long PathChars = HOST_PATH_CHARS;
constexpr std::size_t VolumeRoom = 8;

enum class PathResult
{
    Found,
    Cancelled,
    Failed,
    BadArguments
};

// The file of a file message: the word given, looked up in the search path
// (a new file to write goes to the default folder), else the dialog's answer.
// The path may then be rewritten from the volume form, which needs the
// buffer's extra room.
PathResult file_path(MorvaneSt* x, const char* message, long argc, atom* argv, bool toWrite,
                     char* buffer, std::string* shown)
{
    char* path = nullptr;
    if (argc > 0)
    {
        if (argc != 1 || argv[0].type != ARG_SYM || argv[0].value.s == nullptr)
        {
            vectorhistory_invalid_arguments(&x->vh, message);
            return PathResult::BadArguments;
        }
        const char* name = argv[0].value.s->name;
        *shown = name;
        path = mmFile_findInMaxPath(name, buffer, PathChars);
        if (path == nullptr && toWrite && mmFile_pathIsAbsolute(name) == 0)
            path = mmFile_extendNameWithMaxPath(name, buffer, PathChars);
        if (path == nullptr)
            return PathResult::Failed;
    }
    else
    {
        path = toWrite ? mmFile_getPathFromSavePanel(buffer, PathChars)
                       : mmFile_getPathFromOpenPanel(buffer, PathChars);
        if (path == nullptr)
            return PathResult::Cancelled;
    }
    // Only the volume form is rewritten; any other path stays as it is.
    char* converted = buffer;
    mmFile_fixMacosxVolume(&converted, static_cast<std::size_t>(PathChars) + VolumeRoom);
    *shown = buffer;
    return PathResult::Found;
}

// Where a write goes: the file a path names once its links are followed.
struct WriteTarget
{
    std::string path;      // that file's path, or the link of the process table to it
    bool exists = false;   // a file is there
    bool procLink = false; // `path` is a link of the process table (an open file): opened through it
    int ownFd = -1;        // this process's own descriptor writing that file (its output): written through it
    struct stat st = {};   // what is there, through a link of the process table
    bool regular() const { return exists && S_ISREG(st.st_mode); }
};

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// The lowest descriptor of this process open for writing on the file `st`
// describes, or -1: the program's output is known by what it is, whatever
// name it was given (/dev/stdout, /proc/thread-self/fd/1, a link, its own).
int own_writer(const struct stat& st)
{
    std::vector<int> open;
    if (DIR* folder = opendir("/proc/self/fd"))
    {
        while (const dirent* entry = readdir(folder))
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                open.push_back(std::atoi(entry->d_name));
        closedir(folder);
    }
    else
        open = {1, 2};
    int found = -1;
    for (const int fd : open)
    {
        struct stat s = {};
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && fstat(fd, &s) == 0 &&
            s.st_dev == st.st_dev && s.st_ino == st.st_ino && (found < 0 || fd < found))
            found = fd;
    }
    return found;
}

// The kernel's guard on links, whatever the machine's setting: in a sticky
// folder open to all, a link is followed only when it is the writer's or the
// folder owner's; another user's link there could lead the write anywhere.
bool may_follow(const std::string& link, const struct stat& st)
{
    struct stat folder = {};
    if (stat(folder_of(link).c_str(), &folder) != 0)
        return false;
    const bool openToAll = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !openToAll || st.st_uid == geteuid() || st.st_uid == folder.st_uid;
}

// Follows the links of `path` to the file they name, which need not be there
// yet. A link of the process table (an open file, as /dev/stdout's) names no
// file to replace: it stops there. False for a loop of links, a link that may
// not be followed, or an open file that is gone.
bool write_target(const char* path, WriteTarget* t)
{
    std::string p = path;
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat st = {};
        if (lstat(p.c_str(), &st) != 0)
        {
            t->path = p;
            return true;
        }
        const bool link = S_ISLNK(st.st_mode);
        struct statfs fs = {};
        const bool proc =
            link && statfs(folder_of(p).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
        if (!link || proc)
        {
            t->path = p;
            t->exists = true;
            t->procLink = proc;
            t->st = st;
            if (proc && stat(p.c_str(), &t->st) != 0)
                return false;
            t->ownFd = own_writer(t->st);
            return true;
        }
        if (!may_follow(p, st))
            return false;
        std::vector<char> named(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = readlink(p.c_str(), named.data(), named.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= named.size())
            return false;
        const std::string next(named.data(), static_cast<std::size_t>(n));
        p = next[0] == '/' ? next : folder_of(p) + "/" + next;
    }
    return false;
}

// Makes a new file beside the target, to be written through the descriptor
// and put in its place once whole, with the owner of the file it is to replace
// (its permissions follow once it is written, so that writing it never
// depends on them). A name that is taken, by a file or a link, is never
// opened. -1, making none, where none can be made (a read-only folder, an
// owner this user cannot give).
int make_aside(const WriteTarget& t, std::string* aside)
{
    static std::atomic<unsigned> serial{0};
    int fd = -1;
    // A name of its own length, whatever the target's.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        *aside = folder_of(t.path) + "/.morvane-" + std::to_string(getpid()) + "-" +
                 std::to_string(serial++) + ".part";
        fd = open(aside->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    struct stat made = {};
    if (fd >= 0 && t.exists &&
        (fstat(fd, &made) != 0 || ((made.st_uid != t.st.st_uid || made.st_gid != t.st.st_gid) &&
                                   fchown(fd, t.st.st_uid, t.st.st_gid) != 0)))
    {
        close(fd);
        unlink(aside->c_str());
        return -1;
    }
    return fd;
}

// Puts the aside file in the target's place once whole, with the target's
// permissions. Its name may have been taken from it while it was written (the
// target's owner owns it): then nothing is put in place, and what stands at
// that name now is left alone.
bool put_aside_in_place(int fd, const std::string& aside, const WriteTarget& t, bool whole)
{
    struct stat mine = {};
    struct stat named = {};
    const bool ours = fstat(fd, &mine) == 0 && lstat(aside.c_str(), &named) == 0 &&
                      mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
    bool done = whole && ours && (!t.exists || fchmod(fd, t.st.st_mode & 07777) == 0);
    done = close(fd) == 0 && done && std::rename(aside.c_str(), t.path.c_str()) == 0;
    if (!done && ours)
        unlink(aside.c_str());
    return done;
}

// A file of the temporary folder that a track's text is written to first, for
// a target written in place; nameless once made, known by its descriptor
// alone. -1 when none can be made.
int make_scratch()
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    std::string name = ((ec ? std::filesystem::path("/tmp") : folder) / "morvane-XXXXXX").string();
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

// The whole text of the scratch file; false when it cannot be read.
bool read_scratch(int fd, std::string* text)
{
    if (lseek(fd, 0, SEEK_SET) != 0)
        return false;
    char chunk[4096];
    for (;;)
    {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0)
            return true;
        if (n > 0)
            text->append(chunk, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            return false;
    }
}

// The track's text written through a descriptor, at its place.
bool write_track_text(OvuTrackReference& track, int fd)
{
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE* file = copy >= 0 ? fdopen(copy, "w") : nullptr;
    if (file == nullptr)
    {
        if (copy >= 0)
            close(copy);
        return false;
    }
    const bool written = track.getTrack() != nullptr && track.writeTextStream(file, 0.001) >= 1;
    return std::fclose(file) == 0 && written;
}

// Writes the whole text with the broken-pipe signal held back in this thread:
// a pipe or socket whose reader has gone fails the write as any failure does,
// and the program lives on, whatever its host does with that signal.
bool write_all(int fd, const std::string& text)
{
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigset_t before;
    sigset_t pending;
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);
    const bool pendingBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    std::size_t done = 0;
    bool failed = false;
    bool broken = false;
    while (done < text.size() && !failed)
    {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        failed = n <= 0;
        broken = n < 0 && errno == EPIPE;
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    // The signal this write raised goes with its failure.
    const timespec now = {0, 0};
    while (broken && !pendingBefore && sigtimedwait(&brokenPipe, nullptr, &now) < 0 && errno == EINTR)
    {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return !failed;
}

// Room for the text in a regular file written in place, taken before any of
// it is written: a full disk refuses the write and leaves the file as it was.
bool reserve_room(int fd, const struct stat& st, std::size_t length)
{
    if (length == 0 || posix_fallocate(fd, 0, static_cast<off_t>(length)) == 0)
        return true;
    // An emulated reservation may have lengthened the file: it is refused either way.
    struct stat now = {};
    if (fstat(fd, &now) == 0 && now.st_size != st.st_size)
    {
        const int restored = ftruncate(fd, st.st_size);
        static_cast<void>(restored);
    }
    return false;
}

// Writes the text into the target where it stands: a FIFO, a device, an open
// file of this process (at its place in it), or a regular file that no new
// file can replace (rewritten from its start once the text's room is taken,
// then cut to the text). A FIFO without a reader is refused rather than
// waited for.
bool write_in_place(const WriteTarget& t, const std::string& text)
{
    if (t.ownFd >= 0)
    {
        const int fd = fcntl(t.ownFd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const bool whole = write_all(fd, text);
        return close(fd) == 0 && whole;
    }
    // A name found to be no link is never opened through a link put there since.
    const int fd = open(t.path.c_str(),
                        O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (t.procLink ? 0 : O_NOFOLLOW) |
                            (t.exists ? 0 : O_CREAT | O_EXCL),
                        0666);
    if (fd < 0)
        return false;
    // Once open, written as a pipe is: waiting for room.
    const int flags = fcntl(fd, F_GETFL);
    struct stat st = {};
    bool done = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && fstat(fd, &st) == 0;
    const bool regular = S_ISREG(st.st_mode);
    done = done && (!regular || reserve_room(fd, st, text.size())) && write_all(fd, text) &&
           (!regular || ftruncate(fd, static_cast<off_t>(text.size())) == 0);
    done = close(fd) == 0 && done;
    if (!done && !t.exists)
        unlink(t.path.c_str());
    return done;
}

void write_track_file(MorvaneSt* x, const char* message, long argc, atom* argv, bool weights)
{
    if (!x->vh.display.filter)
    {
        object_error(x, weights ? "Can't write filter weights, filtering is off!"
                                : "Can't write weights, filtering is off!");
        return;
    }
    const char* failure =
        weights ? "cannot write filter weights to file %s" : "cannot write filter config to file %s";
    char buffer[PathChars + VolumeRoom] = "";
    std::string shown;
    const PathResult found = file_path(x, message, argc, argv, true, buffer, &shown);
    if (found == PathResult::Failed)
        object_error(x, failure, shown.c_str());
    if (found != PathResult::Found)
        return;
    // The program's own output, however named, is written at its place. A
    // regular file there, or none, is replaced whole by a file written beside
    // it; a link writes the file it names; a regular file that may not be
    // written is not replaced. What is not a regular file, or has no room for a
    // new file beside it, is written in place, from a text made first: a write
    // with nothing to write leaves it as it was.
    WriteTarget t;
    bool done = write_target(buffer, &t);
    const bool replaced = done && t.ownFd < 0 && !t.procLink && (!t.exists || t.regular());
    done = done && !(replaced && t.exists && access(t.path.c_str(), W_OK) != 0);
    std::string aside;
    const int asideFd = done && replaced ? make_aside(t, &aside) : -1;
    const int scratchFd = done && asideFd < 0 ? make_scratch() : -1;
    done = done && (asideFd >= 0 || scratchFd >= 0);
    if (done)
    {
        // Only the track's reading holds the lists back: a FIFO's reader may
        // take its time, and the scratch file is read back after.
        VectorHistoryDataLock lock(&x->vh);
        OvuTrackReference& track = weights ? morvane_data(x)->weightsTrack() : morvane_data(x)->filterTrack();
        done = write_track_text(track, asideFd >= 0 ? asideFd : scratchFd);
    }
    std::string text;
    if (scratchFd >= 0)
    {
        done = done && read_scratch(scratchFd, &text);
        close(scratchFd);
    }
    if (asideFd >= 0)
        done = put_aside_in_place(asideFd, aside, t, done);
    else if (done)
        done = write_in_place(t, text);
    if (!done)
        object_error(x, failure, buffer);
}

// Reads an envelope file aside: every line the time in seconds and the five
// values of a point. False when the file is not such a file.
bool read_envelope(const char* path, int capacity, std::vector<double>* times,
                   std::vector<float>* values)
{
    VostTextFileSt* reader = nullptr;
    if (vostTextFile_openRead(path, &reader, 0, 1000.0) != 0 || reader == nullptr)
        return false;
    int lines = 0;
    vostTextFile_getDimensions(reader, &lines, nullptr);
    bool good = lines >= 1 && lines <= capacity;
    constexpr int Values = 5;
    for (int i = 0; good && i < lines; ++i)
    {
        // Room for one value more shows a line that has too many.
        float point[Values + 1];
        int count = Values + 1;
        double time = 0.0;
        const int fields = vostTextFile_readLine(reader, &time, point, &count, nullptr);
        good = fields == Values + 1 && count == Values && std::isfinite(time);
        for (int k = 0; good && k < Values; ++k)
            good = std::isfinite(point[k]);
        if (good)
        {
            times->push_back(time);
            values->insert(values->end(), point, point + Values);
        }
    }
    vostTextFile_close(reader);
    return good;
}

} // namespace

void morvane_set_filter_active(MorvaneSt* x, bool on)
{
    {
        VectorHistoryDataLock lock(&x->vh);
        morvane_data(x)->setFilterActive(on);
    }
    vectorhistory_ask(&x->vh, [on](SpectrumDisplay& d) { d.filter = on; });
    vectorhistory_set_dirty(&x->vh);
}

void WaveletGuiListener::setFilterActive(bool active)
{
    morvane_set_filter_active(morvane, active);
}

void morvane_envelope_step(MorvaneSt* x)
{
    SpectrumPanel* panel = x->vh.panel;
    WaveletDataContainer* data = morvane_data(x);
    if (panel == nullptr || data == nullptr)
        return;
    // The envelope's editor samples its own curve: it learns the track's
    // changes first (a file read replaces every point).
    vectorhistory_refresh(&x->vh);
    VectorHistoryDataLock lock(&x->vh);
    // Sampled on the band axis, before the data on the one it will give.
    double end = 0.0;
    bool ofData = false;
    const bool axis = data->envelopeAxis(&end, &ofData);
    data->envelopeSampledOn(end, axis && ofData);
    // An envelope put back since (a rebuild to another number of bands resets it
    // without telling) gives no weights.
    if (!axis || !data->envelopeFollows())
        return;
    const unsigned bands = data->getVectorSize();
    const int half = static_cast<int>(bands / 2);
    std::vector<float> samples;
    if (!panel->sampleEnvelope(half, end, samples) || samples.empty())
        return;
    const std::size_t n = std::min(samples.size(), static_cast<std::size_t>(half));
    std::vector<float>& weights = data->getWeights();
    if (bands >= 2 && weights.size() >= n)
    {
        const auto [low, high] = std::minmax_element(samples.begin(),
                                                     samples.begin() + static_cast<std::ptrdiff_t>(n));
        const float min = *low;
        const float max = *high;
        // A flat envelope gives non-finite weights, which the sum leaves out.
        for (std::size_t i = 0; i < n; ++i)
            weights[i] = (samples[i] - min) / (max - min);
    }
    OvuTrackReference& track = data->weightsTrack();
    track.clear(false, true);
    track.appendSampledFrames(samples.data(), 1, static_cast<unsigned>(n));
}

void morvane_track_callback(void* object, VostTrackSt* track, int buffer, int trackIndex, int flags)
{
    // Every change of the envelope's points (not its information or sample
    // properties) recomputes the weights on the main thread, once the change
    // is complete: an edit or a file read changes several points in a row.
    // The envelope's reset (clear, a new band count) leaves the weights as
    // they are, and an edit before it has no envelope left to give. A new band
    // axis (the spectrum's first data, a new frame rate) samples the envelope
    // again.
    auto* x = static_cast<MorvaneSt*>(object);
    WaveletDataContainer* data = x != nullptr ? morvane_data(x) : nullptr;
    if (data != nullptr && x->envelopeStep != nullptr)
    {
        if (trackIndex == SpectrumDataOwner::FilterTrack && flags != VostTrackInfoChanged &&
            flags != VostTrackSamplePropertiesChanged)
        {
            if (data->resettingEnvelope())
                qelem_unset(x->envelopeStep);
            else
            {
                data->envelopeEdited();
                qelem_set(x->envelopeStep);
            }
        }
        else if (trackIndex == SpectrumDataOwner::VectorTrack && data->envelopeAxisMoved())
            qelem_set(x->envelopeStep);
    }
    vectorhistory_track_callback(object, track, buffer, trackIndex, flags);
}

void writeFilterMethod(MorvaneSt* x, symbol*, long argc, atom* argv)
{
    write_track_file(x, "writefilter", argc, argv, false);
}

void writeWeightsMethod(MorvaneSt* x, symbol*, long argc, atom* argv)
{
    write_track_file(x, "writeweights", argc, argv, true);
}

void readFilterMethod(MorvaneSt* x, symbol*, long argc, atom* argv)
{
    const char* failure = "cannot load filer config from file %s";
    char buffer[PathChars + VolumeRoom] = "";
    std::string shown;
    const PathResult found = file_path(x, "readfilter", argc, argv, false, buffer, &shown);
    if (found == PathResult::Failed)
        object_error(x, failure, shown.c_str());
    if (found != PathResult::Found)
        return;
    WaveletDataContainer* data = morvane_data(x);
    int capacity = 0;
    {
        VectorHistoryDataLock lock(&x->vh);
        capacity = data->filterTrack().getMaxSize();
    }
    // Read aside first: a file that does not fit leaves the envelope and the
    // weights as they were.
    std::vector<double> times;
    std::vector<float> values;
    bool replaced = false;
    if (read_envelope(buffer, capacity, &times, &values))
    {
        VectorHistoryDataLock lock(&x->vh);
        replaced = data->replaceEnvelope(times, values);
    }
    if (!replaced)
        object_error(x, failure, buffer);
    else if (vectorhistory_on_main_thread() && x->envelopeStep != nullptr)
    {
        // The weights of the envelope read go with the next list, whether or
        // not the main loop turns before it.
        qelem_unset(x->envelopeStep);
        morvane_envelope_step(x);
    }
}
