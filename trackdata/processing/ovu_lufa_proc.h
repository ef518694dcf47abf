#pragma once

#include "trackdata/processing/lufa.h"
#include "trackdata/owners/ovu_container.h"
#include "trackdata/processing/ovu_thread.h"
#include "trackdata/core/vost_track_description.h"

// Runs a module or a chain over a source track on a thread of its own and
// writes what the last module outputs into an output track.
class OvuLufaProc : public OvuThread, public Lufa
{
public:
    OvuLufaProc(const LufaChain& chain, int blockSize, VostTrackSt* source,
                OvuContainer::ProgressListener* progressListener);
    OvuLufaProc(Lufa* module, int blockSize, VostTrackSt* source,
                OvuContainer::ProgressListener* progressListener);
    ~OvuLufaProc() override;

    bool threadFun() override;
    void threadFinalize() override;

    // The stream the last module outputs; recorded in the description.
    int streamAttributes(bool hasTimeTags, double rate, double offset, unsigned width,
                         unsigned height, const char** labels, bool hasVarSize, double domain,
                         unsigned maxFrames) override;
    int reset() override;
    int frames(double time, double weight, float* values, unsigned size, unsigned num) override;
    int finalize(double inputEnd) override;

    Lufa* getHead() const { return head; }
    VostTrackSt* getSource() const { return source; }
    VostTrackSt* getOutput() const { return output; }
    // Retains the new output and releases the old one.
    void setOutput(VostTrackSt* track);
    const VostTrackDescriptionSt& getDescription() const { return description; }
    int getBlockSize() const { return blockSize; }
    int getBufferIndex() const { return bufferIndex; }

private:
    void progress(bool finished, double fraction);

    Lufa* head;
    LufaChain chain;
    int bufferIndex;
    VostTrackSt* source;
    VostTrackSt* output;
    VostTrackDescriptionSt description;
    OvuContainer::ProgressListener* progressListener;
    int blockSize;
    int position;
};
