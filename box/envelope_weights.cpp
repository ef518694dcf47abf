// The filter envelope drawn over the spectrum and the weights sampled from it:
// the envelope step, the filter switch and the messages that write the
// envelope and the weights to files (through the one file writer,
// filewriter/) and read the envelope back.
#include "box/box_morvane.h"
#include "box/box_limits.h"

#include "filewriter/file_writer.h"
#include "trackdata/core/vost_textfile.h"
#include "trackdata/owners/mm_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Room for any path the file writer takes (the system's longest), and for
// the volume form's longer rewrite of it.
constexpr long PathChars = PATH_MAX;
constexpr std::size_t VolumeRoom = 8;

enum class PathResult
{
    Found,
    Cancelled,
    Failed,
    // A path longer than the system takes: the name given or chosen is in `shown`.
    TooLong,
    // A dialog's answer longer than the system takes, judged whole by the host:
    // `shown` holds only its start, which is not judged again.
    AnswerTooLong,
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
    errno = 0;
    if (argc > 0)
    {
        if (argc != 1 || !box_is_word(argv[0]))
        {
            box_refuse_message(x, std::string("invalid arguments for ") + message, message, argc, argv,
                               argc != 1 ? std::to_string(argc) + " values given, where it takes one"
                                         : box_atoms_text(1, argv) + ": not a word");
            return PathResult::BadArguments;
        }
        const char* name = argv[0].value.s->name;
        *shown = name;
        path = mmFile_findInMaxPath(name, buffer, PathChars);
        // A file found where its path is too long is not written anew elsewhere.
        if (path == nullptr && errno == ENAMETOOLONG)
            return PathResult::TooLong;
        if (path == nullptr && toWrite && mmFile_pathIsAbsolute(name) == 0)
            path = mmFile_extendNameWithMaxPath(name, buffer, PathChars);
        if (path == nullptr)
            return errno == ENAMETOOLONG ? PathResult::TooLong : PathResult::Failed;
    }
    else
    {
        path = toWrite ? mmFile_getPathFromSavePanel(buffer, PathChars)
                       : mmFile_getPathFromOpenPanel(buffer, PathChars);
        if (path == nullptr && errno == ENAMETOOLONG)
        {
            *shown = buffer;
            return PathResult::AnswerTooLong;
        }
        if (path == nullptr)
            return PathResult::Cancelled;
    }
    // Only the volume form is rewritten; any other path stays as it is.
    char* converted = buffer;
    mmFile_fixMacosxVolume(&converted, static_cast<std::size_t>(PathChars) + VolumeRoom);
    *shown = buffer;
    return PathResult::Found;
}

// Why a name to read finds nothing (a name with a folder is looked up where it
// points, and says why there), or why its path cannot be given to the system.
std::string unfound(const std::string& name, PathResult found)
{
    if (found == PathResult::AnswerTooLong)
        return fileWriter_pathTooLong();
    const std::string refused = fileWriter_refusedName(name.c_str());
    if (!refused.empty())
        return refused;
    if (found == PathResult::TooLong)
        return fileWriter_pathTooLong();
    return "no such file in the search path";
}

// The failure's text ("... to file %s"), and why when the writer or reader says more.
void post_failure(MorvaneSt* x, const char* failure, const char* path, const std::string& why)
{
    std::string text = failure;
    text.replace(text.find("%s"), 2, path);
    if (!why.empty())
        text += ": " + why;
    object_error(x, "%s", box_console_text(text).c_str());
}

// Why a track of the envelope wrote no line: it has none to write.
std::string nothing_to_write(WaveletDataContainer* data, bool weights)
{
    // A box whose filterbanks the system had no memory for has no band axis yet, for the
    // envelope's starting point or the weights.
    if (data->getFilterBanks().empty())
        return "nothing to write: no stream has a filterbank";
    if (!weights)
        return "nothing to write: the envelope has no point";
    const unsigned bands = data->getVectorSize();
    return bands == 0 ? "nothing to write: the analysis has no band"
                      : "nothing to write: the analysis has one band, and a sample is written for "
                        "each band of the first half";
}

void write_track_file(MorvaneSt* x, const char* message, long argc, atom* argv, bool weights)
{
    if (!x->vh.display.filter)
    {
        object_error(x, weights ? "Can't write filter weights, filtering is off!"
                                : "Can't write weights, filtering is off!");
        return;
    }
    const char* failure = weights ? "cannot write filter weights to file %s"
                                  : "cannot write filter config to file %s";
    char buffer[PathChars + VolumeRoom] = "";
    std::string shown;
    const PathResult found = file_path(x, message, argc, argv, true, buffer, &shown);
    // A name too long to hold is one the writer would refuse: its reason.
    if (found == PathResult::Failed || found == PathResult::TooLong)
    {
        const std::string refused = fileWriter_refusedName(shown.c_str());
        post_failure(x, failure, shown.c_str(),
                     refused.empty() && found == PathResult::TooLong ? fileWriter_pathTooLong()
                                                                     : refused);
    }
    if (found == PathResult::AnswerTooLong)
        post_failure(x, failure, shown.c_str(), fileWriter_pathTooLong());
    if (found != PathResult::Found)
        return;
    // The file to write is made before the lists are held back: a FIFO's
    // reader may take its time, and only the track's reading needs the data.
    FileWriter writer;
    FILE* file = writer.open(buffer) ? writer.stream() : nullptr;
    bool done = file != nullptr;
    std::string empty;
    if (done)
    {
        VectorHistoryDataLock lock(&x->vh);
        OvuTrackReference& track =
            weights ? morvane_data(x)->weightsTrack() : morvane_data(x)->filterTrack();
        // The envelope is read back: it keeps every digit of its floats. The weights
        // are written as they always were.
        done = track.getTrack() != nullptr &&
               track.writeTextStream(file, 0.001,
                                     weights ? VostTextFileSixDigits : VostTextFileFloatDigits) >= 1;
        if (!done && track.getTrack() != nullptr && track.getSize() == 0)
            empty = nothing_to_write(morvane_data(x), weights);
    }
    // With nothing to write, the target stays as it was.
    if (done)
        done = writer.commit();
    else
        writer.abandon();
    if (!done)
        post_failure(x, failure, buffer, writer.why().empty() ? empty : writer.why());
}

// A token of a file as the console shows it: short, on one line, and UTF-8.
std::string shown_token(const std::string& token)
{
    constexpr std::size_t Longest = 40;
    return box_console_text(token, Longest);
}

// Why a line that holds something other than finite numbers is no point.
std::string odd_line(const VostTextFileLineSt& line)
{
    const std::string at = "line " + std::to_string(line.oddLine);
    // What some editors put before the text of a file saved as UTF-8.
    if (line.fileLine == 1 && line.oddColumn == 0 && line.odd.rfind("\xEF\xBB\xBF", 0) == 0)
        return at + " begins with a UTF-8 byte-order mark";
    return at + " holds " + shown_token(line.odd) +
           (line.oddNumber ? ", not a finite number" : ", not a number");
}

// Reads an envelope file aside: every line the time in seconds and the five
// values of a point. False, and why in `why`, when the file is not such a
// file. The lines are those the track data's import reads (its reader and
// its end of file), so that the two take the same files.
bool read_envelope(const char* path, int capacity, std::vector<double>* times,
                   std::vector<float>* values, std::string* why)
{
    VostTextFileSt* reader = nullptr;
    if (vostTextFile_openReadSaying(path, &reader, 0, 1000.0, why) != 0 || reader == nullptr)
        return false;
    bool good = vostTextFile_holdsData(reader) != 0 && reader->nulLine == 0;
    // A NUL byte anywhere is no text, not only among the first 512 bytes the
    // reader looks at first.
    if (reader->nulLine != 0)
        *why = "line " + std::to_string(reader->nulLine) + " holds a NUL byte: it is not a text file";
    else if (!good)
    {
        int columns = 0;
        vostTextFile_getDimensions(reader, nullptr, &columns);
        *why = columns > 0 ? "no line ends with a line feed (LF), which a file of one line needs"
                           : "it holds no point";
    }
    constexpr int Values = 5;
    for (int points = 0; good; ++points)
    {
        // Room for one value more shows a line that has too many.
        float point[Values + 1];
        int count = Values + 1;
        double time = 0.0;
        VostTextFileLineSt line;
        vostTextFile_readLineSaying(reader, &time, point, &count, nullptr, &line);
        if (line.tokens == 0)
            break;
        const std::string at = "line " + std::to_string(line.fileLine);
        // A point over several lines of the file (a CR alone ends none) is named by both ends.
        const std::string over = line.lastLine > line.fileLine
                                     ? "lines " + std::to_string(line.fileLine) + " to " +
                                           std::to_string(line.lastLine) + " have "
                                     : at + " has ";
        if (line.oddColumn >= 0)
            *why = odd_line(line);
        else if (line.tokens != Values + 1 || count != Values || !std::isfinite(time))
            *why = over + std::to_string(line.tokens) +
                   (line.tokens == 1 ? " number" : " numbers") + ", where a point has " +
                   std::to_string(Values + 1) + " (its time and " + std::to_string(Values) +
                   " values)";
        else if (points >= capacity)
            *why = at + " is a point past the " + std::to_string(capacity) + " the envelope holds";
        else
        {
            times->push_back(time);
            values->insert(values->end(), point, point + Values);
            continue;
        }
        good = false;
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
        const auto [low, high] =
            std::minmax_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n));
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
    if (found == PathResult::Failed || found == PathResult::TooLong ||
        found == PathResult::AnswerTooLong)
        post_failure(x, failure, shown.c_str(), unfound(shown, found));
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
    std::string why;
    if (read_envelope(buffer, capacity, &times, &values, &why))
    {
        VectorHistoryDataLock lock(&x->vh);
        replaced = data->replaceEnvelope(times, values);
    }
    if (!replaced)
        post_failure(x, failure, buffer, why);
    else if (vectorhistory_on_main_thread() && x->envelopeStep != nullptr)
    {
        // The weights of the envelope read go with the next list, whether or
        // not the main loop turns before it.
        qelem_unset(x->envelopeStep);
        morvane_envelope_step(x);
    }
}
