#pragma once

#include "trackdata/core/vost_textfile.h"
#include "trackdata/owners/ovu_container.h"

#include <cstdio>

class OvuTrackReference;

// Follows an OvuTrackReference; implemented outside the library.
class OvuTrackReferenceListener
{
public:
    virtual ~OvuTrackReferenceListener() = default;
    virtual void trackReferenceChanged(OvuTrackReference* reference) = 0;
    OvuTrackReference* getReference() const { return reference; }

private:
    friend class OvuTrackReference;
    OvuTrackReference* reference = nullptr;
    OvuTrackReferenceListener* next = nullptr;
};

// Handle on one track of an OvuContainer, bound by buffer index and a track
// index or name. Shape changes put a new track in the cell; the reference
// looks it up again.
class OvuTrackReference
{
public:
    OvuTrackReference();
    OvuTrackReference(OvuContainer* container, int buffer, int trackIndex);
    OvuTrackReference(OvuContainer* container, int buffer, const char* name);
    OvuTrackReference(const OvuTrackReference& other);
    OvuTrackReference& operator=(const OvuTrackReference& other);
    ~OvuTrackReference();

    // Binding.
    bool refer(OvuContainer* container, int buffer, int trackIndex);
    bool refer(int buffer, int trackIndex);
    bool refer(OvuContainer* container, int buffer, const char* name);
    bool refer(int buffer, const char* name);
    void release();
    void updateReference(VostContainerSt* container);
    int getBufferIndex() const { return bufferIndex; }
    int getTrackIndex() const { return trackIndex; }
    VostTrackSt* getTrack() const { return track; }
    OvuContainer* getContainer() const { return container; }

    // Listeners.
    static void trackCallback(void* object, VostTrackSt* track, int buffer, int trackIndex,
                              int flags);
    void addListener(OvuTrackReferenceListener* listener);
    void removeListener(OvuTrackReferenceListener* listener);
    void callListeners();

    // Writes; each does nothing without a track.
    void clear(bool clearInfo, bool notify);
    int setSize(int size, bool notify);
    bool setMaxSize(int maxSize, bool notify);
    bool setMxDimensions(int rows, int columns, bool notify);
    bool setMaxSizeAndMxDimensions(int maxSize, int rows, int columns, bool notify);
    void setSampleRate(double rate, bool notify);
    void setSamplePeriod(double period, bool notify);
    void setSampleOffset(double offset, bool notify);
    void setTrackInfo(const char* key, int value, bool notify);
    void setTrackInfo(const char* key, double value, bool notify);
    void setTrackInfo(const char* key, const char* text, bool notify);
    void setMxData(int index, const float* values, int count);
    void zeroMxData();
    void setMxVal(int index, int column, int row, float value);
    void setTimeTag(int index, double time);
    void setLabel(int index, const char* text);
    int insert(double time, const float* values, unsigned count, const char* label);
    int append(double time, const float* values, unsigned count, const char* label);
    int insertSampledFrames(int index, const float* values, unsigned frameSize, unsigned count);
    int appendSampledFrames(const float* values, unsigned frameSize, unsigned count);
    int appendSampledFrameRepeat(const float* values, unsigned frameSize, unsigned count);
    // The whole track becomes count elements of the given frames, written in
    // place: what clear and appendSampledFrames do, with the listeners told
    // once, of the removal and the append. Answers the elements written.
    int rewriteSampledFrames(const float* values, unsigned frameSize, unsigned count);
    // One element of the frame goes in at index 0, after the last element is
    // removed when the track holds limit elements or more (a history, newest
    // first); the listeners are told once. 1 when inserted.
    int pushSampledFrame(const float* values, unsigned frameSize, int limit);
    int remove(unsigned index, unsigned count, bool notify);
    void changed();
    void enableLabelTable(bool enable);

    // Reads; 0, -1 or NULL without a track.
    int getSize() const;
    int getMaxSize() const;
    int getMxCols() const;
    int getMxRows() const;
    double getSampleRate() const;
    double getSamplePeriod() const;
    double getSampleOffset() const;
    double getEndTime() const;
    float* getMxData(int index) const;
    double* getTimeTags(int index) const;
    void** getLabels(int index) const;
    float getMxVal(int index, int column, int row) const;
    double getTime(int index) const;
    const char* getLabel(int index) const;
    int getCurrentIndex(double time, int hint) const;
    int getNextIndex(double time, int hint) const;
    int getNearestIndex(double time, int hint) const;
    int getIndexByLabel(const char* text) const;
    int getTrackInfoInt(const char* key, int* value) const;
    int getTrackInfoFloat(const char* key, double* value) const;
    int getTrackInfoString(const char* key, const char** text) const;

    // Plain-text track files; results are the library's or FileError codes.
    // Files are read and written as vostTextFile_openRead and the one file
    // writer (filewriter/file_writer.h) do: a write that fails leaves the file as
    // it was.
    int readTextFile(const char* path, double timeScale, int durationColumnOffset, bool append);
    int writeTextFile(const char* path, double timeScale);
    // The same text into an open stream (flushed, left open).
    int writeTextStream(FILE* file, double timeScale,
                        VostTextFileDigitsE digits = VostTextFileSixDigits);

    static int mapReadResult(int code);
    static int mapWriteResult(int code);

private:
    // Into the stream when there is one, else into the file at the path.
    int writeText(const char* path, FILE* file, double timeScale, VostTextFileDigitsE digits);
    void resolve();
    void commit(bool notify);
    bool reshape(int maxSize, int rows, int columns, bool notify, int which);
    int elementPosition(int index, int writtenBefore) const;
    void copyValues(int element, const float* values, unsigned count);
    void copyFrames(int element, int count, const float* values, unsigned frameSize);

    OvuContainer* container;
    int bufferIndex;
    int trackIndex;
    const char* trackName;
    VostTrackSt* track;
    OvuTrackReferenceListener* listeners;
};
