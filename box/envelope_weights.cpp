// The filter envelope drawn over the spectrum and the weights sampled from it:
// the envelope step, the filter switch and the envelope and weights files.
#include "box/box_morvane.h"

#include "trackdata/core/vost_textfile.h"
#include "trackdata/owners/mm_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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

// Writes the track to a new file beside `path` and puts it in the path's
// place only when it is whole: a refused or failed write leaves no file, and
// a file that was there stays as it was. A file there that may not be written
// is not replaced; one that may keeps its permissions, a link its target.
int write_track_aside(OvuTrackReference& track, const char* path)
{
    std::string target = path;
    if (char* real = realpath(path, nullptr))
    {
        target = real;
        std::free(real);
    }
    struct stat before = {};
    const bool existed = stat(target.c_str(), &before) == 0;
    if (existed && access(target.c_str(), W_OK) != 0)
        return -1;
    static std::atomic<unsigned> serial{0};
    std::string aside;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        aside = target + ".part-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        return -1;
    if (existed)
        fchmod(fd, before.st_mode & 07777);
    close(fd);
    const int written = track.writeTextFile(aside.c_str(), 0.001);
    if (written < 1 || std::rename(aside.c_str(), target.c_str()) != 0)
    {
        std::remove(aside.c_str());
        return written < 1 ? written : -1;
    }
    return written;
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
    int written = 0;
    {
        VectorHistoryDataLock lock(&x->vh);
        WaveletDataContainer* data = morvane_data(x);
        OvuTrackReference& track = weights ? data->weightsTrack() : data->filterTrack();
        written = track.getTrack() != nullptr ? write_track_aside(track, buffer) : -1;
    }
    if (written < 1)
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
    // Sampled on the band axis the data gives; before there is one the envelope waits for it.
    double end = 0.0;
    const bool axis = data->envelopeAxis(&end);
    data->envelopeSampledOn(axis ? end : std::numeric_limits<double>::quiet_NaN());
    if (!axis)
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
