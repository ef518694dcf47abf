/*
 * Declares the description record and the calls that fill it, query it and turn it into a track.
 */
#pragma once

#include "trackdata/core/vost_track.h"

// How a track that an importer or a processing chain makes should look.
// Properties are numbered 1 to 15 in the order of the getters (VostTrackPropertyE).
struct VostTrackDescriptionSt
{
    // For the integer properties here a negative value means unset, with -1 as the initial value.
    int maxSize;         // 1
    int size;            // 2
    int mxRows;          // 3
    int mxCols;          // 4
    int mxVarRows;       // 5
    // Unset is exactly -1 here; other negative numbers are real types.
    int nonNumType;      // 10
    int timeTagged;      // 6
    // The three times and rates use -DBL_MAX for unset, since 0 and negative numbers are usable
    // values.
    double sampleRate;   // 7
    double sampleOffset; // 8
    double endTime;      // 9
    VostHashSt info;     // 11
    int property12;
    int property13;
    // Borrowed: copying a description copies this pointer, not the text.
    const char* trackName;   // 14
    const char** mxColNames; // 15
    int mxColNamesCapacity;
    int mxColNamesCount;
    // Indexed by property number, so slot 0 stays spare.
    int asked[VostPropMxColNames + 1];
};

int vostTrackDescription_init(VostTrackDescriptionSt* desc);
void vostTrackDescription_reset(VostTrackDescriptionSt* desc);
void vostTrackDescription_deinit(VostTrackDescriptionSt* desc);
void vostTrackDescription_copy(VostTrackDescriptionSt* dest, const VostTrackDescriptionSt* source);
int vostTrackDescription_appendMxColName(VostTrackDescriptionSt* desc, const char* name);
void vostTrackDescription_resetMxColNames(VostTrackDescriptionSt* desc);
int vostTrackDescription_getInt(VostTrackDescriptionSt* desc, int n, int* intOut);
int vostTrackDescription_getFloat(VostTrackDescriptionSt* desc, int n, double* doubleOut);
int vostTrackDescription_getPtr(VostTrackDescriptionSt* desc, int n, void** ptrOut);
int vostTrackDescription_getSize(const VostTrackDescriptionSt* desc, int n);
int vostTrackDescription_check(const VostTrackDescriptionSt* desc, int n);

VostTrackSt* vostTrack_createFromDescription(VostTrackDescriptionSt* desc);
