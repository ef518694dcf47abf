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
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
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
    std::string path;     // that file's path, or the link to an open file
    bool exists = false;  // a file is there
    bool regular = false; // a regular file reached by name: replaced whole
    int ownFd = -1;       // an open file of this process (/dev/stdout): written through it
    struct stat st = {};
};

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// The descriptor of this process that an entry of the process table names
// (/proc/self/fd/1, which /dev/stdout names), or -1.
int own_descriptor(const std::string& entry)
{
    char* folder = realpath(folder_of(entry).c_str(), nullptr);
    if (folder == nullptr)
        return -1;
    const bool ours = std::string(folder) == "/proc/" + std::to_string(getpid()) + "/fd";
    std::free(folder);
    const std::string name = entry.substr(entry.rfind('/') + 1);
    if (!ours || name.empty() || name.size() > 9 ||
        name.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(name.c_str());
}

// Follows the links of `path` to the file they name, which need not be there
// yet. A link of the process table (an open file, as /dev/stdout's) names no
// file to replace: it stops there. False for a loop of links.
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
        if (!link || (statfs(folder_of(p).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC))
        {
            t->path = p;
            t->exists = true;
            t->regular = S_ISREG(st.st_mode);
            t->ownFd = link ? own_descriptor(p) : -1;
            t->st = st;
            return true;
        }
        std::vector<char> named(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = readlink(p.c_str(), named.data(), named.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= named.size())
            return false;
        const std::string next(named.data(), static_cast<std::size_t>(n));
        p = next[0] == '/' ? next : folder_of(p) + "/" + next;
    }
    return false;
}

// Makes a new file beside the target, to be written and put in its place
// once whole, with the owner of the file it is to replace (its permissions
// follow once it is written, so that writing it never depends on them). -1,
// making none, where none can be made (a read-only folder, an owner this user
// cannot give).
int make_aside(const WriteTarget& t, std::string* aside)
{
    static std::atomic<unsigned> serial{0};
    int fd = -1;
    // A name of its own length, whatever the target's.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        *aside = folder_of(t.path) + "/.morvane-" + std::to_string(getpid()) + "-" +
                 std::to_string(serial++) + ".part";
        fd = open(aside->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    struct stat made = {};
    if (fd >= 0 && t.exists &&
        (fstat(fd, &made) != 0 || ((made.st_uid != t.st.st_uid || made.st_gid != t.st.st_gid) &&
                                   fchown(fd, t.st.st_uid, t.st.st_gid) != 0)))
    {
        close(fd);
        std::remove(aside->c_str());
        return -1;
    }
    return fd;
}

// A file of the temporary folder that a track's text is written to first, for a
// target written in place; -1 when none can be made.
int make_scratch(std::string* name)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    *name = ((ec ? std::filesystem::path("/tmp") : folder) / "morvane-XXXXXX").string();
    return mkostemp(name->data(), O_CLOEXEC);
}

// The scratch file's text when `written`; the file goes either way. False when it
// cannot be read.
bool read_scratch(int fd, const std::string& name, bool written, std::string* text)
{
    bool done = written;
    char chunk[4096];
    while (done)
    {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n > 0)
            text->append(chunk, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            done = false;
    }
    close(fd);
    unlink(name.c_str());
    return done;
}

bool write_all(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the text into the target where it stands: a FIFO, a device, an open
// file of this process (at its place in it), or a regular file that no new
// file can replace (made anew, as a new write of it). A FIFO without a reader
// is refused rather than waited for.
bool write_in_place(const WriteTarget& t, const std::string& text)
{
    int fd = -1;
    if (t.ownFd >= 0)
        fd = fcntl(t.ownFd, F_DUPFD_CLOEXEC, 0);
    else
    {
        fd = open(t.path.c_str(),
                  O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (t.exists ? 0 : O_CREAT | O_EXCL),
                  0666);
        // Once open, written as a pipe is: waiting for room.
        const int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
        struct stat st = {};
        if (fd >= 0 && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
                        fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)))
        {
            close(fd);
            return false;
        }
    }
    if (fd < 0)
        return false;
    const bool whole = write_all(fd, text);
    return close(fd) == 0 && whole;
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
    // A regular file there, or none, is replaced whole by a file written beside
    // it; a link writes the file it names; a regular file that may not be
    // written is not replaced. What is not a regular file, or has no room for a
    // new file beside it, is written in place, from a text made first: a write
    // with nothing to write leaves it as it was.
    WriteTarget t;
    bool done = write_target(buffer, &t) &&
                !(t.exists && t.regular && access(t.path.c_str(), W_OK) != 0);
    std::string aside;
    const int asideFd = done && (!t.exists || t.regular) ? make_aside(t, &aside) : -1;
    std::string scratch;
    const int scratchFd = done && asideFd < 0 ? make_scratch(&scratch) : -1;
    done = done && (asideFd >= 0 || scratchFd >= 0);
    if (done)
    {
        // Only the track's reading holds the lists back: a FIFO's reader may
        // take its time, and the scratch file is read back after.
        VectorHistoryDataLock lock(&x->vh);
        OvuTrackReference& track = weights ? morvane_data(x)->weightsTrack() : morvane_data(x)->filterTrack();
        done = track.getTrack() != nullptr &&
               track.writeTextFile(asideFd >= 0 ? aside.c_str() : scratch.c_str(), 0.001) >= 1;
    }
    std::string text;
    if (scratchFd >= 0)
        done = read_scratch(scratchFd, scratch, done, &text);
    if (asideFd >= 0)
    {
        // The permissions of the file it replaces, once whole.
        done = done && (!t.exists || fchmod(asideFd, t.st.st_mode & 07777) == 0);
        done = close(asideFd) == 0 && done && std::rename(aside.c_str(), t.path.c_str()) == 0;
        if (!done)
            std::remove(aside.c_str());
    }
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
}
