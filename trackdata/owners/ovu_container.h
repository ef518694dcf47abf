#pragma once

#include "trackdata/core/vost_container.h"

class OvuContainerReference;
class OvuLufaProc;
class Lufa;
class LufaChain;

// Reads audio files for OvuContainer::loadAudioFile; implemented outside the
// library.
class OvuAudioFileLoader
{
public:
    virtual ~OvuAudioFileLoader() = default;
    // The caller sets the counts to 0 and the rate to 1 before the call.
    virtual bool openFile(const char* path, int* frames, int* channels, double* sampleRate) = 0;
    virtual const char* getFilePath() = 0;
    // Reads up to frames x channels values; returns the frames read.
    virtual int readFrames(float* data, int frames, int channels) = 0;
    virtual void closeFile() = 0;
};

// The name of a buffer made for a file: the file name without its folder and
// its last extension (interned), or NULL without a path.
const char* ovuBufferNameOfPath(const char* path);

// Owner of one track container; forwards its changes to OvuContainerReference
// objects.
class OvuContainer
{
public:
    enum FileError
    {
        GenericFileError = -1,
        FileSizeOutOfMemory = -2,
        InvalidPath = -3,
        CannotOpenFile = -4,
        InvalidFile = -5,
        NoData = -6,
        NoAudioTrack = -7
    };
    typedef int WhatChanged;

    class ProgressListener
    {
    public:
        virtual void progress(int bufferIndex, bool finished, double fraction) = 0;
        virtual ~ProgressListener() = default;
    };

    OvuContainer();
    ~OvuContainer();
    OvuContainer(const OvuContainer&) = delete;
    OvuContainer& operator=(const OvuContainer&) = delete;

    static void containerCallback(void* object, VostContainerSt* container, int buffer, int track,
                                  VostContainerListenerSubjectE subject, int i, VostValSt* value);
    void muteListeners(bool mute) { muted = mute; }
    void callListeners(WhatChanged what, bool force);
    void addListener(OvuContainerReference* reference);
    void removeListener(OvuContainerReference* reference);
    VostContainerSt* lock();
    void unlock();
    VostContainerSt* getVostContainer() const { return container; }

    // Buffers and tracks.
    void clear();
    int insertBuffer(int index, const char* name);
    int removeBuffer(int index);
    int removeBuffer(const char* name);
    int getNumBuffers() const;
    int getNumTracks() const;
    int getTrackIndexByName(const char* name) const;
    int insertTrack(const char* name, int maxSize, bool timeTagged, bool hasLabels, int columns,
                    int rows, const char** columnNames, bool varRows);
    VostTrackSt* getTrack(int buffer, int index);
    VostTrackSt* getTrack(int buffer, const char* name);
    void releaseTrack(VostTrackSt* track);
    void releaseTrack(int buffer, int index);
    int moveTrack(int from, int to);
    int removeTrack(int index);
    const char* getTrackName(int index) const;
    const char* getBufferName(int index) const;
    int getTrackSize(int buffer, int index) const;
    int getTrackCapacity(int buffer, int index) const;
    double getTrackEndTime(int buffer, int index) const;
    int getTrackMxSize(int buffer, int index) const;
    const char* getTrackMxColName(int index, int column) const;
    const char* getTrackFileName(int buffer, int index) const;
    int getTrackIndexBySdifSelection(int streamId, const char* frameSignature,
                                     const char* matrixSignature) const;

    // Files.
    int loadAudioFile(OvuAudioFileLoader* loader, const char* path, int buffer,
                      const char* trackName);
    // SDIF files and container files. Defined by the sdif library (link it to
    // use them): the track data does not depend on it.
    int loadSdifFile(const char* path, int buffer, const char* trackName, const char* selection);
    int loadVostFile(const char* path, int buffer, const char* trackName, bool insert);
    int exportSDIFile(const char* path, int buffer, int index);
    int exportFile(const char* path, int buffer, int index);
    static const char* FileErrorStr(FileError code);
    static const char* FileErrorStr(int code);

    // Processing. A run writes its output track on a thread of its own; the
    // container keeps the last run and deletes it when a new one replaces it.
    int applyLufa(LufaChain* chain, int blockSize, int buffer, int index, const char* outputName,
                  ProgressListener* progressListener, double domain);
    int applyLufa(Lufa* module, int blockSize, int buffer, int index, const char* outputName,
                  ProgressListener* progressListener, double domain);
    int runProc(VostContainerSt* target, VostTrackSt* source, int buffer, int sourceIndex,
                const char* outputName, double domain);
    bool waitForLufa();
    OvuLufaProc* getLufaThread() const { return lufaThread; }

private:
    // The source track of a new run; NULL while the last run is at work.
    VostTrackSt* lufaSource(int buffer, int index, int* bufferOut);
    int startLufa(OvuLufaProc* run, int buffer, int index, const char* outputName, double domain);

    VostContainerSt* container;
    OvuContainerReference* references;
    bool muted;
    OvuLufaProc* lufaThread;
};

// Base of objects that follow an OvuContainer.
class OvuContainerReference
{
public:
    explicit OvuContainerReference(OvuContainer* container = nullptr);
    virtual ~OvuContainerReference();
    OvuContainerReference(const OvuContainerReference&) = delete;
    OvuContainerReference& operator=(const OvuContainerReference&) = delete;

    virtual void containerChanged(OvuContainer::WhatChanged what);
    void setContainer(OvuContainer* container);
    OvuContainer* getContainer() const { return container; }

private:
    friend class OvuContainer;
    OvuContainer* container;
    OvuContainerReference* next;
};
