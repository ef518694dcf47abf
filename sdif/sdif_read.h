#pragma once

// Reading a whole file in one call: through callbacks, per matrix, or as a
// query tree that counts what the file holds.

#include "sdif/sdif_file.h"

using SdifOpenFileCallbackT = int (*)(SdifFileSt* file, void* userData);
using SdifFrameCallbackT = int (*)(SdifFileSt* file, void* userData);
using SdifMatrixCallbackT = int (*)(SdifFileSt* file, int matrixIndex, void* userData);
using SdifMatrixDataCallbackT = int (*)(SdifFileSt* file, int matrixIndex, void* userData);
using SdifCloseFileCallbackT = void (*)(SdifFileSt* file, void* userData);

struct SdifQueryTreeNodeSt
{
    SdifSignature Signature;
    int Count;
    int Parent;
    int StreamID;
    double TimeMin, TimeMax;
    double MatrixCountMin, MatrixCountMax;
    double ColsMin, ColsMax;
    double RowsMin, RowsMax;
};

struct SdifQueryTreeSt
{
    int NbNodes;
    int NbMatrixNodes;
    int CurrentNode;
    int NodeCapacity;
    SdifQueryTreeNodeSt* Nodes;
    double StartTime;
    double EndTime;
    // Index of the nodes by signature, parent and stream ID (slots hold
    // node index + 1; 0 is free).
    int* Index;
    uint32_t IndexSlots;
};

using SdifQueryOpenCallbackT = int (*)(SdifFileSt* file, SdifQueryTreeSt* tree);

size_t SdifReadFile(const char* name, SdifOpenFileCallbackT openFile, SdifFrameCallbackT frame,
                    SdifMatrixCallbackT matrix, SdifMatrixDataCallbackT matrixData,
                    SdifCloseFileCallbackT closeFile, void* userData);
size_t SdifReadSimple(const char* name, SdifMatrixDataCallbackT matrixData, void* userData);
size_t SdifQuery(const char* name, SdifQueryOpenCallbackT openFile, SdifQueryTreeSt* tree);
// The same on exactly the named file (no selection, no standard streams).
size_t SdifReadFilePath(const char* path, SdifOpenFileCallbackT openFile, SdifFrameCallbackT frame,
                        SdifMatrixCallbackT matrix, SdifMatrixDataCallbackT matrixData,
                        SdifCloseFileCallbackT closeFile, void* userData);
size_t SdifReadSimplePath(const char* path, SdifMatrixDataCallbackT matrixData, void* userData);
size_t SdifQueryPath(const char* path, SdifQueryOpenCallbackT openFile, SdifQueryTreeSt* tree);

int SdifFReadNextSelectedFrameHeader(SdifFileSt* file);
SdifQueryTreeSt* SdifCreateQueryTree(int capacity);
SdifQueryTreeSt* SdifInitQueryTree(SdifQueryTreeSt* tree);
void SdifFreeQueryTree(SdifQueryTreeSt* tree);
int GetSigIndex(SdifQueryTreeSt* tree, SdifSignature signature, int parent, int streamID);
int SdifQueryCountFrame(SdifFileSt* file, SdifQueryTreeSt* tree);
int SdifQueryCountMatrix(SdifFileSt* file, int matrixIndex, SdifQueryTreeSt* tree);
