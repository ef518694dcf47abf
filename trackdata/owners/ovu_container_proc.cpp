/*
 * Runs a processing module or chain over one track of the container and writes the result to an
 * output track found or created by name. An applyLufa call gets the source from lufaSource, wraps
 * it in a run object and passes that to startLufa, which puts it in place of the last run and
 * calls runProc. There the source's format goes to the head of the run, the resulting description
 * shapes the output, and the thread starts last. waitForLufa joins that thread.
 */
#include "trackdata/owners/ovu_container.h"

#include "trackdata/processing/ovu_lufa_proc.h"
#include "trackdata/core/vost_container_internal.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

VostTrackSt* OvuContainer::lufaSource(int buffer, int index, int* bufferOut)
{
    // A run still at work keeps its output track to itself.
    if (lufaThread != nullptr && lufaThread->isWorking())
        return nullptr;
    vostContainer_lockShared(container);
    VostTrackSt* source = nullptr;
    // Without buffers there is no index to clamp to: *bufferOut stays as the caller set it, and
    // the null source makes applyLufa fail.
    if (container->numBuffers > 0)
    {
        *bufferOut = vostClampBuffer(container, buffer);
        source = vostContainer_getTrackByIndex(container, *bufferOut, index);
    }
    vostContainer_unlock(container);
    return source;
}

int OvuContainer::applyLufa(LufaChain* chain, int blockSize, int buffer, int index,
                            const char* outputName, ProgressListener* progressListener,
                            double domain)
{
    int b = 0;
    VostTrackSt* source = chain != nullptr ? lufaSource(buffer, index, &b) : nullptr;
    if (source == nullptr)
        return VostFailed;
    return startLufa(new OvuLufaProc(*chain, blockSize, source, progressListener), b, index,
                     outputName, domain);
}

int OvuContainer::applyLufa(Lufa* module, int blockSize, int buffer, int index,
                            const char* outputName, ProgressListener* progressListener,
                            double domain)
{
    int b = 0;
    VostTrackSt* source = module != nullptr ? lufaSource(buffer, index, &b) : nullptr;
    if (source == nullptr)
        return VostFailed;
    return startLufa(new OvuLufaProc(module, blockSize, source, progressListener), b, index,
                     outputName, domain);
}

int OvuContainer::startLufa(OvuLufaProc* run, int buffer, int index, const char* outputName,
                            double domain)
{
    // The previous run has finished its work; its destructor joins it.
    delete lufaThread;
    // The container owns the run from here on, even if runProc refuses it; it then stays here
    // unstarted until a later startLufa deletes it.
    lufaThread = run;
    return runProc(container, run->getSource(), buffer, index, outputName, domain);
}

int OvuContainer::runProc(VostContainerSt* target, VostTrackSt* source, int buffer, int sourceIndex,
                          const char* outputName, double domain)
{
    OvuLufaProc* run = lufaThread;
    // Preparing the output of a run that was started and not joined would
    // write under its thread.
    if (run == nullptr || target == nullptr || source == nullptr ||
        run->getState() != OvuThread::Idle || run->getHead() == nullptr)
        return VostFailed;
    // Must come before the description is used below, since the output's rate, shape and names are
    // taken from it. A domain of 0 stands for the source's own sample period.
    run->getHead()->streamAttributes(
        source->timeTags != nullptr, vostTrack_getSampleRate(source),
        vostTrack_getSampleOffset(source), static_cast<unsigned>(std::max(source->mxCols, 0)),
        static_cast<unsigned>(std::max(source->mxRows, 0)), nullptr, source->mxVarRows != nullptr,
        domain != 0.0 ? domain : vostTrack_getSamplePeriod(source),
        static_cast<unsigned>(std::max(run->getBlockSize(), 0)));
    const VostTrackDescriptionSt& d = run->getDescription();

    vostContainer_lockExclusive(target);
    const int outputIndex = vostContainer_getTrackIndexByName(target, vostSymId(outputName));
    // A run cannot write into the track it reads, so an output name that leads back to the source
    // is refused.
    if (outputIndex == sourceIndex)
    {
        vostContainer_unlock(target);
        return VostFailed;
    }
    // Converts the source's length to output frames, rounded up: 1000 frames with a period of 10
    // and an output rate of 50 give 1000 * 0.001 * 10 * 50 = 500.
    const double wanted =
        std::ceil(source->size * 0.001 * vostTrack_getSamplePeriod(source) * d.sampleRate);
    // Converting a NaN or too large double to int is undefined, so both are caught before the
    // cast.
    int n = std::isnan(wanted) || wanted <= 0.0      ? 0
            : wanted >= static_cast<double>(INT_MAX) ? INT_MAX
                                                     : static_cast<int>(wanted);
    const int rows = std::max(d.mxRows, 0);
    const int cols = std::max(d.mxCols, 0);
    const int timeTagged = d.timeTagged > 0 ? 1 : 0;
    const int varRows = d.mxVarRows > 0 ? 1 : 0;
    VostTrackSt* output = nullptr;
    int index = outputIndex;
    if (VostTrackSt* old = vostContainer_getTrackByIndex(target, buffer, outputIndex))
    {
        // An existing output keeps at least its old capacity. The returned pointer is used from
        // here on, not the old one.
        n = std::max(n, old->maxSize);
        vostTrack_clear(old);
        output = vostContainer_modifyTrack(target, buffer, outputIndex, n, rows, cols, 0,
                                           timeTagged, varRows);
    }
    else if ((output = vostTrack_createEmpty(n, rows, cols, 0, timeTagged, varRows)) != nullptr)
    {
        index = vostContainer_addTrack(target, buffer, output, vostSymId(outputName));
        if (index < 0)
        {
            // A track that was not added still belongs to this function.
            vostTrack_delete(output);
            output = nullptr;
        }
    }
    if (output == nullptr)
    {
        vostContainer_unlock(target);
        return VostFailed;
    }
    if (d.sampleRate > 0.0)
        vostTrack_setSampleRate(output, d.sampleRate);
    // An offset of -DBL_MAX counts as not set and leaves the track's own.
    if (d.sampleOffset > -DBL_MAX)
        vostTrack_setSampleOffset(output, d.sampleOffset);
    if (d.mxColNamesCount > 0)
        vostContainer_setTrackMxColNames(target, index, d.mxColNames, d.mxColNamesCount);
    vostContainer_unlock(target);

    run->setOutput(output);
    // Emptying the output, telling its listeners and resetting the head all happen before start(),
    // while no run thread is writing.
    vostTrack_clear(output);
    vostTrack_changed(output);
    run->getHead()->reset();
    run->start();
    return index;
}

bool OvuContainer::waitForLufa()
{
    return lufaThread != nullptr && lufaThread->join();
}
