/*
 * Feeds a source track through a module or chain on a worker thread and collects the results in an
 * output track. The object stands at both ends: threadFun sends blocks to the head, and the object
 * is also the receiver at the far end, so results come back through its own frames method on the
 * calling thread. The output must be set before results arrive, as frames fails without one, and
 * that failure can travel back and end the run. Both tracks are retained for as long as they are
 * held here.
 */
#include "trackdata/processing/ovu_lufa_proc.h"

#include <algorithm>
#include <cstdint>

OvuLufaProc::OvuLufaProc(const LufaChain& c, int size, VostTrackSt* track,
                         OvuContainer::ProgressListener* listener)
    : OvuLufaProc(static_cast<Lufa*>(nullptr), size, track, listener)
{
    // Runs on its own copy, so the caller's chain keeps its receivers. The receiver is set after
    // the copy, because copying links the modules anew and leaves the last one without any.
    chain = c;
    head = &chain;
    head->setReceiver(this, false);
}

OvuLufaProc::OvuLufaProc(Lufa* module, int size, VostTrackSt* track,
                         OvuContainer::ProgressListener* listener)
    : head(module), bufferIndex(track != nullptr ? track->bufferIndex : -1), source(track),
      output(nullptr), description(), progressListener(listener), blockSize(size), position(0)
{
    if (source != nullptr)
        vostTrack_retain(source);
    vostTrackDescription_init(&description);
    if (head != nullptr)
        head->setReceiver(this, false);
}

OvuLufaProc::~OvuLufaProc()
{
    // The thread calls into this object: it must end before any member goes.
    join();
    if (source != nullptr)
        vostTrack_release(source);
    if (output != nullptr)
        vostTrack_release(output);
    vostTrackDescription_deinit(&description);
}

void OvuLufaProc::setOutput(VostTrackSt* track)
{
    // Retaining first keeps the track alive when the same one is set again.
    if (track != nullptr)
        vostTrack_retain(track);
    if (output != nullptr)
        vostTrack_release(output);
    output = track;
}

void OvuLufaProc::progress(bool finished, double fraction)
{
    if (progressListener != nullptr)
        progressListener->progress(bufferIndex, finished, fraction);
}

// Sends one block per call and answers whether more remains. With 10 elements, a block size of 4
// and no time tags, position goes 4, 8, 10, and the third call answers false.
bool OvuLufaProc::threadFun()
{
    if (head == nullptr || source == nullptr)
        return false;
    const int n = source->size;
    const int block = std::min(n - position, blockSize);
    const int frameSize = source->mxData != nullptr ? source->mxRows * source->mxCols : 0;
    float* values = source->mxData != nullptr
                        ? source->mxData + static_cast<std::ptrdiff_t>(position) * frameSize
                        : nullptr;
    progress(false, n > 0 ? static_cast<double>(position) / n : 0.0);
    // Nothing to send would never move the position on.
    if (block <= 0)
        return false;
    const auto width = static_cast<unsigned>(frameSize);
    if (source->timeTags != nullptr)
    {
        // One call carries a single time for all its frames, so tagged elements, which may lie at
        // uneven distances, go one by one.
        for (int k = 0; k < block; ++k)
        {
            float* frame =
                values != nullptr ? values + static_cast<std::ptrdiff_t>(k) * frameSize : nullptr;
            if (head->frames(vostTrack_getTime(source, position), 1.0, frame, width, 1) < 0)
                return false;
            ++position;
        }
    }
    else
    {
        if (head->frames(vostTrack_getTime(source, position), 1.0, values, width,
                         static_cast<unsigned>(block)) < 0)
            return false;
        position += block;
    }
    return position < n;
}

void OvuLufaProc::threadFinalize()
{
    // Also reached after a failed block, so the modules are finalized and the listener is told of
    // the end in that case too.
    if (head != nullptr && source != nullptr)
        head->finalize(vostTrack_getEndTime(source));
    progress(true, 1.0);
}

int OvuLufaProc::streamAttributes(bool hasTimeTags, double rate, double offset, unsigned width,
                                  unsigned height, const char** labels, bool hasVarSize, double,
                                  unsigned)
{
    description.timeTagged = hasTimeTags ? 1 : 0;
    description.sampleRate = rate;
    description.sampleOffset = offset;
    description.mxCols = static_cast<int>(std::min<unsigned>(width, INT32_MAX));
    description.mxRows = static_cast<int>(std::min<unsigned>(height, INT32_MAX));
    description.mxVarRows = hasVarSize ? 1 : 0;
    // Drops the names of an earlier call, which the new ones would otherwise follow.
    vostTrackDescription_resetMxColNames(&description);
    if (labels != nullptr)
        for (unsigned c = 0; c < width; ++c)
            vostTrackDescription_appendMxColName(&description, vostSymId(labels[c]));
    return 0;
}

int OvuLufaProc::reset()
{
    if (output != nullptr)
        vostTrack_clear(output);
    return 0;
}

int OvuLufaProc::frames(double time, double, float* values, unsigned size, unsigned num)
{
    if (output == nullptr)
        return VostFailed;
    // Read before the append, so that it gives the index of the first new element.
    const int first = output->writtenSize;
    const int appended =
        vostTrack_append(output, static_cast<int>(std::min<unsigned>(num, INT32_MAX)));
    if (appended <= 0)
        return VostFailed;
    const int cols = output->mxCols;
    const int elementSize = output->mxData != nullptr ? output->mxRows * cols : 0;
    // The smaller size bounds the copy on both sides. A frame of 6 values for elements of 4 gives
    // 4 copied, while the source pointer still moves on by 6.
    const int copied =
        static_cast<int>(std::min<unsigned>(size, static_cast<unsigned>(elementSize)));
    for (int k = 0; k < appended; ++k)
    {
        const int i = first + k;
        if (output->timeTags != nullptr)
            output->timeTags[i] = time;
        if (values != nullptr && copied > 0)
        {
            std::copy_n(values, copied,
                        output->mxData + static_cast<std::ptrdiff_t>(i) * elementSize);
            // Rounds up to count a partly filled row: 5 values in 2 columns make 3 rows.
            if (output->mxVarRows != nullptr && cols > 0)
                output->mxVarRows[i] = (copied + cols - 1) / cols;
        }
        if (values != nullptr)
            values += size;
    }
    vostTrack_changed(output);
    return 0;
}

int OvuLufaProc::finalize(double)
{
    // Frames are stored as they arrive, so nothing is left to write at the end.
    return 0;
}
