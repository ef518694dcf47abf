/*
 * Reads an SDIF file from front to back, passing selected frames and matrices to callbacks, and
 * builds on this a query that sums up the contents in a tree. The read and query entry points open
 * a file and hand it to one shared loop, driven by CurrSignature: it is fetched ahead of each
 * frame, and 0 ends the reading. A query plugs counting callbacks into that loop; a frame sets the
 * tree's current node, and the matrices after it are counted beneath that node. Nodes lie in a
 * growing array, name their parent by position, and are found through a hash index.
 */
#include "sdif/sdif_error.h"
#include "sdif/sdif_frame_io.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_read.h"
#include "sdif/sdif_select.h"
#include "trackdata/core/vost_hash.h"

#include <algorithm>
#include <cstring>

namespace
{
// The largest finite double. Minima start here and maxima at its negative, so the first value
// passed to widen replaces both.
constexpr double kHuge = 1.7976931348623157e308;
constexpr int kNodeGrowth = 1024;

// A null callback means carry on. A zero result reaches differently far: from openFile no frame is
// read, from frame that frame is skipped, from matrix its data is skipped, and from matrixData the
// whole reading stops. The closeFile callback still runs after each of these.
struct Callbacks
{
    SdifOpenFileCallbackT openFile;
    SdifFrameCallbackT frame;
    SdifMatrixCallbackT matrix;
    SdifMatrixDataCallbackT matrixData;
    SdifCloseFileCallbackT closeFile;
    void* userData;
};

// Frame headers up to the next selected frame; false at the end or when a
// frame could not be read or skipped.
bool nextSelectedFrame(SdifFileSt* file, size_t* bytes)
{
    // Expects the signature of the coming frame to be fetched already. On true, the frame's header
    // has been read and its matrices come next; bytes then includes the frames skipped on the way.
    while (file->CurrSignature != 0)
    {
        const size_t header = SdifFReadFrameHeader(file);
        if (header == 0)
            return false;
        *bytes += header;
        if (SdifFrameIsSelected(file->CurrFramH, file->Selection))
            return true;
        const SdifFrameHeaderSt* h = file->CurrFramH;
        const size_t skipped = SdifFSkipFrameData(file);
        // Skipping nothing is a failure unless the frame has nothing after its header, which is
        // the case for size 16, or for an unknown size with no matrices.
        const bool empty = h->Size == 16 || (h->Size == kSdifUnknownSize && h->NbMatrix == 0);
        if (skipped == 0 && !empty)
            return false;
        *bytes += skipped;
        SdifFGetSignature(file, bytes);
    }
    return false;
}

// Takes over the file and closes it on every path; a null file gives 0. Errors in the general
// header or the ASCII chunks also give 0, and no callback is called. A failure further on ends the
// loop, but closeFile is still called and the bytes counted so far are returned.
size_t readFile(SdifFileSt* file, const Callbacks& c)
{
    if (!file)
        return 0;
    size_t bytes = SdifFReadGeneralHeader(file);
    if (bytes == 0 || SdifFLastError(file))
    {
        SdifFClose(file);
        return 0;
    }
    bytes += SdifFReadAllASCIIChunks(file);
    if (SdifFLastError(file))
    {
        SdifFClose(file);
        return 0;
    }
    int go = c.openFile ? c.openFile(file, c.userData) : 1;
    while (go && file->CurrSignature != 0)
    {
        if (!nextSelectedFrame(file, &bytes))
            break;
        const SdifFrameHeaderSt* h = file->CurrFramH;
        if (c.frame && !c.frame(file, c.userData))
        {
            // A refused frame must still be skipped in full, so that the next signature is read
            // from the right place.
            const size_t skipped = SdifFSkipFrameData(file);
            if (skipped == 0 && h->Size != 16 && !(h->Size == kSdifUnknownSize && h->NbMatrix == 0))
                break;
            bytes += skipped;
        }
        else
        {
            for (uint32_t i = 0; i < h->NbMatrix && go; ++i)
            {
                const size_t header = SdifFReadMatrixHeader(file);
                if (header == 0)
                {
                    go = 0;
                    break;
                }
                bytes += header;
                const int index = static_cast<int>(i);
                // The selection is tested first, so the matrix callback sees selected matrices
                // only. Refusing one leaves go alone and the frame's other matrices are still
                // offered.
                if (!SdifMatrixIsSelected(file->CurrMtrxH, file->Selection) ||
                    (c.matrix && !c.matrix(file, index, c.userData)))
                {
                    const size_t skipped = SdifFSkipMatrixData(file);
                    // An empty matrix skips nothing.
                    if (skipped == 0 && SdifFCurrMatrixDiskBytes(file) != 0)
                    {
                        go = 0;
                        break;
                    }
                    bytes += skipped;
                    continue;
                }
                const size_t data = SdifFReadMatrixData(file);
                // Zero bytes are an error only if the matrix occupies space on disk; an empty one
                // still reaches matrixData.
                if (data == 0 && SdifFCurrMatrixDiskBytes(file) != 0)
                {
                    go = 0;
                    break;
                }
                bytes += data;
                go = c.matrixData ? c.matrixData(file, index, c.userData) : 1;
            }
        }
        if (!go)
            break;
        SdifFGetSignature(file, &bytes);
    }
    if (c.closeFile)
        c.closeFile(file, c.userData);
    SdifFClose(file);
    return bytes;
}

// Travels as userData through readFile, so that the counting callbacks reach both the tree and the
// caller's open callback.
struct Query
{
    SdifQueryOpenCallbackT openFile;
    SdifQueryTreeSt* tree;
};

int queryOpen(SdifFileSt* file, void* data)
{
    auto* query = static_cast<Query*>(data);
    return query->openFile ? query->openFile(file, query->tree) : 1;
}

int queryFrame(SdifFileSt* file, void* data)
{
    return SdifQueryCountFrame(file, static_cast<Query*>(data)->tree);
}

int queryMatrix(SdifFileSt* file, int index, void* data)
{
    return SdifQueryCountMatrix(file, index, static_cast<Query*>(data)->tree);
}

// Seeded: stream numbers and signatures a file chooses cannot be made to
// fill a run of slots.
uint32_t slotOf(SdifSignature signature, int parent, int streamID, uint32_t slots)
{
    // The mask replaces a modulo and works only if slots is a power of two; 1024 slots keep the
    // low ten bits of the hash.
    const uint32_t key[3] = {signature, static_cast<uint32_t>(parent), static_cast<uint32_t>(streamID)};
    return static_cast<uint32_t>(vostHash_bytes(key, sizeof key)) & (slots - 1);
}

// All three parts identify a node. Frame nodes have parent -1; matrix nodes have their frame's
// position as parent and stream -1.
bool sameNode(const SdifQueryTreeNodeSt& n, SdifSignature signature, int parent, int streamID)
{
    return n.Signature == signature && n.Parent == parent && n.StreamID == streamID;
}

// Slot of the node, or of the free slot where it belongs.
uint32_t probe(const SdifQueryTreeSt* tree, SdifSignature signature, int parent, int streamID)
{
    // Linear probing that wraps at the end: after slot 1023 of 1024 comes slot 0. Slots hold the
    // node position plus one, leaving 0 to mean free. The walk needs a free slot to end a failed
    // search, which is why reindex makes at least twice as many slots as there is room for nodes.
    uint32_t slot = slotOf(signature, parent, streamID, tree->IndexSlots);
    SdifCountHashProbe();
    while (tree->Index[slot] != 0 &&
           !sameNode(tree->Nodes[tree->Index[slot] - 1], signature, parent, streamID))
    {
        SdifCountHashProbe();
        slot = (slot + 1) & (tree->IndexSlots - 1);
    }
    return slot;
}

// A node found without hashing where files mostly have it: a frame of the
// stream and signature counted last, a matrix among the first nodes after its
// frame's (those its first frame made). -1 when it is not there.
int nearbyNode(const SdifQueryTreeSt* tree, SdifSignature signature, int parent, int streamID)
{
    // With parent 5, nodes 6 to 9 are tried, as far as they exist; for a frame only CurrentNode
    // is. In an empty tree end is 0 and nothing is compared.
    const int first = parent == -1 ? tree->CurrentNode : parent + 1;
    const int end = std::min(tree->NbNodes, parent == -1 ? first + 1 : first + 4);
    for (int i = first; i < end; ++i)
        if (sameNode(tree->Nodes[i], signature, parent, streamID))
            return i;
    return -1;
}

// An index of at least twice the node capacity, holding every node.
bool reindex(SdifQueryTreeSt* tree)
{
    // Doubling from 1024 keeps the count a power of two, as slotOf needs. Room for 1024 nodes
    // gives 2048 slots, and 3072 gives 8192.
    uint32_t slots = 1024;
    while (slots < 2u * static_cast<uint32_t>(tree->NodeCapacity))
        slots *= 2;
    // Growing from 3072 to 4096 nodes still needs 8192 slots, so the index can stay as it is.
    if (tree->Index && slots == tree->IndexSlots)
        return true;
    auto* index = static_cast<int*>(SdifCalloc(slots, sizeof(int)));
    if (!index)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "QueryTree index");
        return false;
    }
    SdifFree(tree->Index);
    tree->Index = index;
    tree->IndexSlots = slots;
    // Slots depend on the table size, so each node is placed anew. The new Index and IndexSlots
    // must be set by now, because probe reads both.
    for (int i = 0; i < tree->NbNodes; ++i)
    {
        const SdifQueryTreeNodeSt& n = tree->Nodes[i];
        tree->Index[probe(tree, n.Signature, n.Parent, n.StreamID)] = i + 1;
    }
    return true;
}

// Two separate tests, not an else: the first value has to set both bounds. NaN fails both
// comparisons and changes nothing.
void widen(double value, double* low, double* high)
{
    if (value < *low)
        *low = value;
    if (value > *high)
        *high = value;
}
} // namespace

size_t SdifReadFile(const char* name, SdifOpenFileCallbackT openFile, SdifFrameCallbackT frame,
                    SdifMatrixCallbackT matrix, SdifMatrixDataCallbackT matrixData,
                    SdifCloseFileCallbackT closeFile, void* userData)
{
    return readFile(SdifFOpen(name, eSdifReadFile),
                    Callbacks{openFile, frame, matrix, matrixData, closeFile, userData});
}

size_t SdifReadFilePath(const char* path, SdifOpenFileCallbackT openFile, SdifFrameCallbackT frame,
                        SdifMatrixCallbackT matrix, SdifMatrixDataCallbackT matrixData,
                        SdifCloseFileCallbackT closeFile, void* userData)
{
    return readFile(SdifFOpenPath(path, eSdifReadFile),
                    Callbacks{openFile, frame, matrix, matrixData, closeFile, userData});
}

// Without a frame or matrix callback, each selected matrix is read in full and passed to
// matrixData.
size_t SdifReadSimple(const char* name, SdifMatrixDataCallbackT matrixData, void* userData)
{
    return readFile(SdifFOpen(name, eSdifReadFile),
                    Callbacks{nullptr, nullptr, nullptr, matrixData, nullptr, userData});
}

size_t SdifReadSimplePath(const char* path, SdifMatrixDataCallbackT matrixData, void* userData)
{
    return readFile(SdifFOpenPath(path, eSdifReadFile),
                    Callbacks{nullptr, nullptr, nullptr, matrixData, nullptr, userData});
}

// The tree is not reset here, so querying several files into one tree adds their counts together
// unless SdifInitQueryTree is called in between.
size_t SdifQuery(const char* name, SdifQueryOpenCallbackT openFile, SdifQueryTreeSt* tree)
{
    Query query{openFile, tree};
    return readFile(SdifFOpen(name, eSdifReadFile),
                    Callbacks{queryOpen, queryFrame, queryMatrix, nullptr, nullptr, &query});
}

size_t SdifQueryPath(const char* path, SdifQueryOpenCallbackT openFile, SdifQueryTreeSt* tree)
{
    Query query{openFile, tree};
    return readFile(SdifFOpenPath(path, eSdifReadFile),
                    Callbacks{queryOpen, queryFrame, queryMatrix, nullptr, nullptr, &query});
}

int SdifFReadNextSelectedFrameHeader(SdifFileSt* file)
{
    size_t bytes = 0;
    if (!nextSelectedFrame(file, &bytes))
        return 0;
    // The count is held at INT32_MAX, as a long run of skipped frames could exceed an int.
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int>(bytes);
}

// The capacity is only a starting size; with 0 or less, the first node added brings the first
// allocation. The index stays null until GetSigIndex needs it.
SdifQueryTreeSt* SdifCreateQueryTree(int capacity)
{
    if (capacity < 0)
        capacity = 0;
    auto* tree = static_cast<SdifQueryTreeSt*>(SdifCalloc(1, sizeof(SdifQueryTreeSt)));
    auto* nodes = tree && capacity > 0
                      ? static_cast<SdifQueryTreeNodeSt*>(
                            SdifCalloc(static_cast<size_t>(capacity), sizeof(SdifQueryTreeNodeSt)))
                      : nullptr;
    if (!tree || (capacity > 0 && !nodes))
    {
        SdifFree(tree);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "QueryTree allocation");
        return nullptr;
    }
    tree->Nodes = nodes;
    tree->NodeCapacity = capacity;
    return SdifInitQueryTree(tree);
}

// Empties the tree but keeps its memory for reuse. StartTime above EndTime marks a tree in which
// no frame has been counted.
SdifQueryTreeSt* SdifInitQueryTree(SdifQueryTreeSt* tree)
{
    tree->NbNodes = 0;
    tree->NbMatrixNodes = 0;
    tree->CurrentNode = 0;
    tree->StartTime = kHuge;
    tree->EndTime = -kHuge;
    // Slots left from before would refer to nodes that no longer count.
    if (tree->Index)
        std::memset(tree->Index, 0, sizeof(int) * tree->IndexSlots);
    return tree;
}

void SdifFreeQueryTree(SdifQueryTreeSt* tree)
{
    if (!tree)
        return;
    SdifFree(tree->Nodes);
    SdifFree(tree->Index);
    SdifFree(tree);
}

// Finds the node or adds it, trying the nearby nodes before hashing. Returns its position, or -1
// if memory ran out. Adding can move the node array, so a reference to a node must be taken after
// this call, as both counting functions do.
int GetSigIndex(SdifQueryTreeSt* tree, SdifSignature signature, int parent, int streamID)
{
    const int near = nearbyNode(tree, signature, parent, streamID);
    if (near >= 0)
        return near;
    if (!tree->Index && !reindex(tree))
        return -1;
    uint32_t slot = probe(tree, signature, parent, streamID);
    if (tree->Index[slot] != 0)
        return tree->Index[slot] - 1;
    if (tree->NbNodes >= tree->NodeCapacity)
    {
        const int capacity = tree->NodeCapacity + kNodeGrowth;
        auto* nodes = static_cast<SdifQueryTreeNodeSt*>(
            SdifRealloc(tree->Nodes, sizeof(SdifQueryTreeNodeSt) * static_cast<size_t>(capacity)));
        if (!nodes)
        {
            SDIF_ERROR(nullptr, eSdifAllocationFailed, "QueryTree nodes");
            return -1;
        }
        std::memset(nodes + tree->NodeCapacity, 0, sizeof(SdifQueryTreeNodeSt) * kNodeGrowth);
        tree->Nodes = nodes;
        tree->NodeCapacity = capacity;
        if (!reindex(tree))
            return -1;
        // The rebuilt index can have another size, which makes the slot found earlier meaningless.
        slot = probe(tree, signature, parent, streamID);
    }
    const int index = tree->NbNodes;
    // The four pairs of bounds start reversed, ready for widen.
    tree->Nodes[index] = SdifQueryTreeNodeSt{signature, 0,      parent, streamID, kHuge, -kHuge,
                                             kHuge,     -kHuge, kHuge,  -kHuge,   kHuge, -kHuge};
    tree->Index[slot] = index + 1;
    if (parent != -1)
        ++tree->NbMatrixNodes;
    ++tree->NbNodes;
    return index;
}

// Returns 1 so that readFile goes on to the frame's matrix headers.
int SdifQueryCountFrame(SdifFileSt* file, SdifQueryTreeSt* tree)
{
    const SdifFrameHeaderSt* h = file->CurrFramH;
    const int node = GetSigIndex(tree, file->CurrSignature, -1, static_cast<int>(h->NumID));
    if (node < 0)
        return 1;
    SdifQueryTreeNodeSt& n = tree->Nodes[node];
    ++n.Count;
    widen(h->Time, &tree->StartTime, &tree->EndTime);
    widen(h->Time, &n.TimeMin, &n.TimeMax);
    widen(h->NbMatrix, &n.MatrixCountMin, &n.MatrixCountMax);
    // SdifQueryCountMatrix uses this as the parent, and nearbyNode tries it first for the next
    // frame.
    tree->CurrentNode = node;
    return 1;
}

// Returns 0 so that readFile skips the matrix data: a query needs the headers alone. The key is
// the signature beneath the current frame node, so the same signature under two frame nodes is
// counted separately.
int SdifQueryCountMatrix(SdifFileSt* file, int, SdifQueryTreeSt* tree)
{
    const SdifMatrixHeaderSt* h = file->CurrMtrxH;
    const int node = GetSigIndex(tree, h->Signature, tree->CurrentNode, -1);
    if (node < 0)
        return 0;
    SdifQueryTreeNodeSt& n = tree->Nodes[node];
    ++n.Count;
    widen(h->NbRow, &n.RowsMin, &n.RowsMax);
    widen(h->NbCol, &n.ColsMin, &n.ColsMax);
    return 0;
}
