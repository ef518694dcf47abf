/*
 * Builds, extends, searches and frees matrix types with their columns and frame types with their
 * components, and registers both in hash tables keyed by signature. A type may point to a
 * predefined type of the same signature, which is searched first and whose numbering its own
 * entries continue. Columns are owned by a list and components by a hash table; the indexes beside
 * them only borrow pointers and may be dropped when memory runs out, after which searches walk the
 * owner. An addition checks for duplicates, then for a completed type, and only then creates,
 * stores and counts the entry.
 */
#include "sdif/sdif_error.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_types.h"
#include "trackdata/core/vost_hash.h"

#include <cstring>
#include <initializer_list>

namespace
{
// The list stores untyped pointers, so this adapter restores the type. SdifCreateMatrixType passes
// it to SdifCreateList, which makes the list the owner of its columns.
void killColumnEntry(void* column)
{
    SdifKillColumnDef(static_cast<SdifColumnDefSt*>(column));
}

void killComponentEntry(void* component)
{
    SdifKillComponent(static_cast<SdifComponentSt*>(component));
}

// Seeded: column names a file declares cannot be chosen to share a slot.
uint32_t nameHash(const char* name)
{
    return static_cast<uint32_t>(vostHash_text(name, SIZE_MAX));
}

// Slot of the own column of that name, or the empty slot where it belongs.
uint32_t indexSlot(const SdifMatrixTypeSt* type, const char* name)
{
    // The slot count is a power of two (16, doubled as needed), so masking equals taking the
    // remainder: with 16 slots a hash of 35 gives 35 & 15 = 3.
    const uint32_t mask = type->NameIndexSlots - 1;
    uint32_t slot = nameHash(name) & mask;
    SdifCountHashProbe();
    // Linear probing that wraps from the last slot to 0. It ends because indexColumn keeps at
    // least half of the slots empty; in a full index the search for an absent name would never
    // stop.
    while (type->NameIndex[slot] && std::strcmp(type->NameIndex[slot]->Name, name) != 0)
    {
        SdifCountHashProbe();
        slot = (slot + 1) & mask;
    }
    return slot;
}

// Enters a column that is about to be added; an index that cannot grow is
// dropped (lookups then walk the list).
void indexColumn(SdifMatrixTypeSt* type, SdifColumnDefSt* column)
{
    const uint32_t own = type->OwnColumns ? type->OwnColumns->Count : 0;
    // The new column is not in the list yet, hence own + 1. The first column gets 16 slots, the
    // eighth still fits (2 * 8 = 16), and the ninth needs 18, which moves the index to 32.
    if (type->NameIndexSlots < 2 * (own + 1))
    {
        uint32_t slots = type->NameIndexSlots ? type->NameIndexSlots : 16;
        while (slots < 2 * (own + 1))
            slots *= 2;
        auto* grown = static_cast<SdifColumnDefSt**>(SdifCalloc(slots, sizeof(SdifColumnDefSt*)));
        // The old index goes even when no new one could be had. A null index with 0 slots is a
        // valid state: findColumn walks the list, and the next addition tries again, starting at
        // 16 slots and doubling until the whole list fits.
        SdifFree(type->NameIndex);
        type->NameIndex = grown;
        type->NameIndexSlots = grown ? slots : 0;
        if (!grown)
            return;
        // A column's slot depends on the mask, so a larger index has to be refilled from the list
        // and cannot be copied from the old one.
        for (const SdifListNodeSt* node = type->OwnColumns ? type->OwnColumns->First : nullptr; node;
             node = node->Next)
            if (auto* c = static_cast<SdifColumnDefSt*>(node->Data))
                type->NameIndex[indexSlot(type, c->Name)] = c;
    }
    type->NameIndex[indexSlot(type, column->Name)] = column;
}

// Lookups walk the nodes themselves: predefined types are shared by every
// thread, so their lists' cursors must not move.
SdifColumnDefSt* findColumn(const SdifMatrixTypeSt* type, const char* name, int number)
{
    if (!type)
        return nullptr;
    // Predefined columns answer first, so the duplicate check made before an insertion also sees
    // inherited names.
    if (SdifColumnDefSt* found = findColumn(type->Predefined, name, number))
        return found;
    // For an unknown name indexSlot returns an empty slot, whose null pointer is the "not found"
    // answer. Lookups by number have no index and go on to the list.
    if (name && type->NameIndex)
        return type->NameIndex[indexSlot(type, name)];
    for (const SdifListNodeSt* node = type->OwnColumns ? type->OwnColumns->First : nullptr; node; node = node->Next)
    {
        SdifCountHashProbe();
        auto* column = static_cast<SdifColumnDefSt*>(node->Data);
        if (!column)
            continue;
        // A non-null name decides alone and number is ignored; number counts only when name is
        // null.
        if (name ? std::strcmp(column->Name, name) == 0 : column->Number == number)
            return column;
    }
    return nullptr;
}

// Lookups go through the predefined chain first, deepest type first; each
// type answers from its own index when it has one.
template <typename Own, typename Match>
SdifComponentSt* findComponent(const SdifFrameTypeSt* type, const Own& own, const Match& match)
{
    if (!type)
        return nullptr;
    if (SdifComponentSt* found = findComponent(type->Predefined, own, match))
        return found;
    // The own callback sets indexed when the type has an index to ask. Its answer is then final
    // for this type, even a null one, and the walk below is left to types whose indexes were
    // dropped.
    bool indexed = false;
    if (SdifComponentSt* found = own(*type, &indexed); found || indexed)
        return found;
    const SdifHashTableSt* table = type->Components;
    for (uint32_t b = 0; table && b < table->BucketCount; ++b)
        for (const SdifHashEntrySt* e = table->Buckets[b]; e; e = e->Next)
        {
            SdifCountHashProbe();
            auto* component = static_cast<SdifComponentSt*>(e->Value);
            if (component && match(*component))
                return component;
        }
    return nullptr;
}

// The caller names Type because the table keeps its values untyped. The search stops at the first
// value that passes the test, and a null table gives 0.
template <typename Type, typename Test>
int anyType(const SdifHashTableSt* table, const Test& test)
{
    for (uint32_t b = 0; table && b < table->BucketCount; ++b)
        for (const SdifHashEntrySt* e = table->Buckets[b]; e; e = e->Next)
            if (e->Value && test(*static_cast<const Type*>(e->Value)))
                return 1;
    return 0;
}

// Both indexes go together, while the components stay alive in type->Components, where
// findComponent then looks for them. indexComponent does not build dropped indexes again, so such
// a type keeps using the walk.
void dropComponentIndexes(SdifFrameTypeSt* type)
{
    if (type->ComponentNames)
        SdifKillHashTable(type->ComponentNames);
    type->ComponentNames = nullptr;
    SdifFree(type->OwnComponents);
    type->OwnComponents = nullptr;
    type->OwnComponentSlots = 0;
}

// The terminating zero is part of the key, so "Filters" has length 8. Storing and searching must
// use the same length or names would not be found.
uint32_t nameKeyLength(const char* name)
{
    return static_cast<uint32_t>(std::strlen(name) + 1);
}

// Enters a component just added; indexes that cannot take it are dropped.
void indexComponent(SdifFrameTypeSt* type, SdifComponentSt* component)
{
    // SdifFrameTypePutComponent raises OwnComponentCount only after this call, so here it is still
    // the position of the new component in OwnComponents.
    const auto own = static_cast<uint32_t>(type->OwnComponentCount);
    // There are 4 slots at first, so the fifth own component (own = 4) doubles them to 8.
    if (type->OwnComponents && own >= type->OwnComponentSlots)
    {
        const uint32_t slots = type->OwnComponentSlots * 2;
        auto* grown = static_cast<SdifComponentSt**>(
            SdifRealloc(type->OwnComponents, sizeof(SdifComponentSt*) * slots));
        // The result is kept apart from type->OwnComponents, so a failure does not lose the old
        // pointer and dropComponentIndexes can still release it.
        if (!grown)
        {
            dropComponentIndexes(type);
            return;
        }
        type->OwnComponents = grown;
        type->OwnComponentSlots = slots;
    }
    const uint32_t named = type->ComponentNames ? type->ComponentNames->EntryCount : 0;
    if (type->ComponentNames)
        SdifHashTablePutChar(type->ComponentNames, component->Name, nameKeyLength(component->Name),
                             component);
    // An unchanged entry count shows that the name did not get in. A partly filled index cannot be
    // kept, because findComponent takes a null from it as proof that the component is absent.
    if (!type->OwnComponents || !type->ComponentNames || type->ComponentNames->EntryCount == named)
    {
        dropComponentIndexes(type);
        return;
    }
    type->OwnComponents[own] = component;
}

// Addition refused on a completed type: 27 for 0, silently for other values.
bool refusedAsComplete(int modifiable, SdifSignature signature)
{
    // New types start with 1; the types built in code are set to 0 once they are filled.
    if (modifiable == 1)
        return false;
    if (modifiable == 0)
        SDIF_ERROR(nullptr, eSdifTypeDefinedYet, SdifSignatureToString(signature));
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Matrix types

SdifColumnDefSt* SdifCreateColumnDef(const char* name, int number)
{
    auto* column = static_cast<SdifColumnDefSt*>(SdifMalloc(sizeof(SdifColumnDefSt)));
    // The copy stays null when the column itself could not be allocated, so the single test below
    // covers both failures. The column owns this copy, and SdifKillColumnDef frees it.
    char* copy = column ? SdifStrDup(name) : nullptr;
    if (!copy)
    {
        SdifFree(column);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "ColumnDef allocation");
        return nullptr;
    }
    column->Name = copy;
    column->Number = number;
    return column;
}

void SdifKillColumnDef(SdifColumnDefSt* column)
{
    if (!column)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "ColumnDef free");
        return;
    }
    SdifFree(column->Name);
    SdifFree(column);
}

// The new type refers to predefined without owning it: SdifKillMatrixType leaves it alone, so the
// predefined type must outlive every type built on it.
SdifMatrixTypeSt* SdifCreateMatrixType(SdifSignature signature, SdifMatrixTypeSt* predefined)
{
    auto* type = static_cast<SdifMatrixTypeSt*>(SdifMalloc(sizeof(SdifMatrixTypeSt)));
    SdifListSt* columns = type ? SdifCreateList(killColumnEntry) : nullptr;
    if (!columns)
    {
        SdifFree(type);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "MatrixType allocation");
        return nullptr;
    }
    type->Signature = signature;
    type->Predefined = nullptr;
    type->OwnColumns = columns;
    type->ColumnCount = 0;
    type->Modifiable = 1;
    type->NameIndex = nullptr;
    type->NameIndexSlots = 0;
    if (predefined)
    {
        if (predefined->Signature == signature)
        {
            type->Predefined = predefined;
            // Own columns continue this count: a type built on 1FQ0, which has 3 columns, numbers
            // its first own column 4 although OwnColumns then holds one entry. The count is copied
            // once, so the predefined type should be complete by now.
            type->ColumnCount = predefined->ColumnCount;
        }
        else
        {
            // A mismatch is reported but does not fail the call: the type is still returned,
            // standing alone, with its columns numbered from 1.
            const char* pre = SdifSignatureToString(predefined->Signature);
            SDIF_ERRORF(nullptr, eSdifInvalidPreType, "'%s'(Pre) != '%s'", pre, SdifSignatureToString(signature));
        }
    }
    return type;
}

// Returns the type itself on success and null on a refusal or failure, in which case the type has
// the same columns as before.
SdifMatrixTypeSt* SdifMatrixTypeInsertTailColumnDef(SdifMatrixTypeSt* type, const char* name)
{
    if (findColumn(type, name, 0))
    {
        SDIF_ERROR(nullptr, eSdifExistYet, name);
        return nullptr;
    }
    if (refusedAsComplete(type->Modifiable, type->Signature))
        return nullptr;
    SdifHeldBoundEntry(eSdifHeldColumn);
    // The count is raised only after the column is stored, so a failed addition leaves no gap in
    // the numbering.
    SdifColumnDefSt* column = SdifCreateColumnDef(name, type->ColumnCount + 1);
    if (!column)
        return nullptr;
    // This must come before the list takes the column, since indexColumn sizes the index for the
    // listed columns plus this one.
    indexColumn(type, column);
    if (!SdifListPutTail(type->OwnColumns, column))
    {
        // Out of the index again: rebuilt from the list on the next addition.
        SdifFree(type->NameIndex);
        type->NameIndex = nullptr;
        type->NameIndexSlots = 0;
        // Freed only now that the index is gone; a remaining index would keep a pointer to the
        // dead column.
        SdifKillColumnDef(column);
        return nullptr;
    }
    ++type->ColumnCount;
    return type;
}

int SdifMatrixTypeGetNbColumns(const SdifMatrixTypeSt* type)
{
    return type->ColumnCount;
}

// Numbers start at 1 and run through the predefined columns first. A number that no column bears
// gives null.
SdifColumnDefSt* SdifMatrixTypeGetNthColumnDef(const SdifMatrixTypeSt* type, int number)
{
    return findColumn(type, nullptr, number);
}

const char* SdifMatrixTypeGetColumnName(const SdifMatrixTypeSt* type, int number)
{
    const SdifColumnDefSt* column = SdifMatrixTypeGetNthColumnDef(type, number);
    return column ? column->Name : nullptr;
}

SdifColumnDefSt* SdifMatrixTypeGetColumnDef(const SdifMatrixTypeSt* type, const char* name)
{
    // findColumn would read a null name as a search by number, so null is answered here.
    return name ? findColumn(type, name, 0) : nullptr;
}

int SdifMatrixTypeGetNumColumnDef(const SdifMatrixTypeSt* type, const char* name)
{
    const SdifColumnDefSt* column = SdifMatrixTypeGetColumnDef(type, name);
    // Since numbering starts at 1, 0 can only mean that there is no such column.
    return column ? column->Number : 0;
}

void SdifKillMatrixType(SdifMatrixTypeSt* type)
{
    if (!type)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "MatrixType free");
        return;
    }
    // Killing the list also frees the columns through killColumnEntry. The index only borrowed
    // them, so just its array is freed.
    SdifKillList(type->OwnColumns);
    SdifFree(type->NameIndex);
    SdifFree(type);
}

// Has the untyped signature that a container needs to destroy its entries, as killColumnEntry does
// for the column list.
void SdifKillMatrixTypeEntry(void* type)
{
    SdifKillMatrixType(static_cast<SdifMatrixTypeSt*>(type));
}

SdifMatrixTypeSt* SdifPutMatrixType(SdifHashTableSt* table, SdifMatrixTypeSt* type)
{
    SdifHashTablePutInt4(table, type->Signature, type);
    // Looks up what the table now holds under the signature, which need not be the type passed in.
    // A caller compares the two to learn whether its type was taken and, if not, disposes of it,
    // as SdifCreatePredefinedTypes does.
    return SdifGetMatrixType(table, type->Signature);
}

SdifMatrixTypeSt* SdifGetMatrixType(const SdifHashTableSt* table, SdifSignature signature)
{
    return static_cast<SdifMatrixTypeSt*>(SdifHashTableSearchInt4(table, signature));
}

// Tells whether some type in the table has columns of its own; a type that merely inherits them
// does not count. Types built in code have no predefined type, so their columns count as own here.
int SdifExistUserMatrixType(const SdifHashTableSt* table)
{
    return anyType<SdifMatrixTypeSt>(table,
                                     [](const SdifMatrixTypeSt& t) { return t.OwnColumns && t.OwnColumns->Count > 0; });
}

// ---------------------------------------------------------------------------
// Frame types

SdifComponentSt* SdifCreateComponent(SdifSignature matrixSignature, const char* name, int number)
{
    auto* component = static_cast<SdifComponentSt*>(SdifMalloc(sizeof(SdifComponentSt)));
    char* copy = component ? SdifStrDup(name) : nullptr;
    if (!copy)
    {
        SdifFree(component);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "Component allocation");
        return nullptr;
    }
    component->MatrixSignature = matrixSignature;
    component->Name = copy;
    component->Number = number;
    return component;
}

void SdifKillComponent(SdifComponentSt* component)
{
    if (!component)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "Component free");
        return;
    }
    SdifFree(component->Name);
    SdifFree(component);
}

SdifFrameTypeSt* SdifCreateFrameType(SdifSignature signature, SdifFrameTypeSt* predefined)
{
    constexpr uint32_t kFirstOwnSlots = 4;
    auto* type = static_cast<SdifFrameTypeSt*>(SdifMalloc(sizeof(SdifFrameTypeSt)));
    // Each allocation is tried only if the one before succeeded, so testing the last pointer is
    // enough to detect any failure, and the cleanup releases what was obtained.
    SdifHashTableSt* components =
        type ? SdifCreateHashTable(kSdifComponentBuckets, eSdifHashInt4, killComponentEntry) : nullptr;
    // Created without a function to destroy entries: the components belong to the other table, and
    // a second owner would free them twice.
    SdifHashTableSt* names = components ? SdifCreateHashTable(1, eSdifHashChar, nullptr) : nullptr;
    auto** own =
        names
            ? static_cast<SdifComponentSt**>(SdifMalloc(sizeof(SdifComponentSt*) * kFirstOwnSlots))
            : nullptr;
    if (!own)
    {
        if (names)
            SdifKillHashTable(names);
        if (components)
            SdifKillHashTable(components);
        SdifFree(type);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "FrameType allocation");
        return nullptr;
    }
    type->Signature = signature;
    type->Predefined = nullptr;
    type->Components = components;
    type->OwnComponentCount = 0;
    type->ComponentCount = 0;
    type->Modifiable = 1;
    type->ComponentNames = names;
    type->OwnComponents = own;
    type->OwnComponentSlots = kFirstOwnSlots;
    if (predefined)
    {
        if (predefined->Signature == signature)
        {
            type->Predefined = predefined;
            // As with columns, own components are numbered on from this count, which is copied
            // only once.
            type->ComponentCount = predefined->ComponentCount;
        }
        else
        {
            const char* pre = SdifSignatureToString(predefined->Signature);
            SDIF_ERRORF(nullptr, eSdifInvalidPreType, "'%s'(Pre) != '%s'", pre, SdifSignatureToString(signature));
        }
    }
    return type;
}

SdifFrameTypeSt* SdifFrameTypePutComponent(SdifFrameTypeSt* type, SdifSignature matrixSignature, const char* name)
{
    // Both the matrix signature and the name must be new in the whole predefined chain, because
    // either one alone identifies a component in lookups.
    if (SdifFrameTypeGetComponent_MtrxS(type, matrixSignature))
    {
        SDIF_ERROR(nullptr, eSdifExistYet, SdifSignatureToString(matrixSignature));
        return nullptr;
    }
    if (SdifFrameTypeGetComponent(type, name))
    {
        SDIF_ERROR(nullptr, eSdifExistYet, name);
        return nullptr;
    }
    if (refusedAsComplete(type->Modifiable, type->Signature))
        return nullptr;
    SdifHeldBoundEntry(eSdifHeldComponent);
    SdifComponentSt* component = SdifCreateComponent(matrixSignature, name, type->ComponentCount + 1);
    if (!component)
        return nullptr;
    const uint32_t before = type->Components->EntryCount;
    SdifHashTablePutInt4(type->Components, matrixSignature, component);
    // Duplicates were ruled out above, so an unchanged entry count means that the table did not
    // store the component. It then still belongs to this function and is freed here.
    if (type->Components->EntryCount == before)
    {
        SdifKillComponent(component);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "Component allocation");
        return nullptr;
    }
    // Must precede the increments, since indexComponent uses the old OwnComponentCount as the
    // position. A failure in it costs only the indexes; the component remains added.
    indexComponent(type, component);
    ++type->OwnComponentCount;
    ++type->ComponentCount;
    return type;
}

int SdifFrameTypeGetNbComponents(const SdifFrameTypeSt* type)
{
    return type->ComponentCount;
}

SdifComponentSt* SdifFrameTypeGetComponent_MtrxS(const SdifFrameTypeSt* type, SdifSignature matrixSignature)
{
    // Components are keyed by their matrix signature: one look-up per type.
    if (!type)
        return nullptr;
    if (SdifComponentSt* found = SdifFrameTypeGetComponent_MtrxS(type->Predefined, matrixSignature))
        return found;
    return static_cast<SdifComponentSt*>(SdifHashTableSearchInt4(type->Components, matrixSignature));
}

SdifComponentSt* SdifFrameTypeGetComponent(const SdifFrameTypeSt* type, const char* name)
{
    if (!name)
        return nullptr;
    auto own = [name](const SdifFrameTypeSt& t, bool* indexed)
    {
        *indexed = t.ComponentNames != nullptr;
        return *indexed ? static_cast<SdifComponentSt*>(
                              SdifHashTableSearchChar(t.ComponentNames, name, nameKeyLength(name)))
                        : nullptr;
    };
    return findComponent(
        type, own, [name](const SdifComponentSt& c) { return std::strcmp(c.Name, name) == 0; });
}

SdifComponentSt* SdifFrameTypeGetNthComponent(const SdifFrameTypeSt* type, int number)
{
    // Own components are numbered on from the predefined ones, in order.
    auto own = [number](const SdifFrameTypeSt& t, bool* indexed)
    {
        *indexed = t.OwnComponents != nullptr;
        // Subtracts the inherited components to get a position from 0. With 3 predefined and 1
        // own, number 4 gives 4 - (4 - 1) - 1 = 0, while number 2 gives -2 and falls outside; the
        // predefined type, asked earlier, has already answered that one.
        const int at = number - (t.ComponentCount - t.OwnComponentCount) - 1;
        return *indexed && at >= 0 && at < t.OwnComponentCount ? t.OwnComponents[at] : nullptr;
    };
    return findComponent(type, own,
                         [number](const SdifComponentSt& c) { return c.Number == number; });
}

SdifSignature SdifFrameTypeGetComponentSignature(const SdifComponentSt* component)
{
    return component->MatrixSignature;
}

const char* SdifFrameTypeGetComponentName(const SdifComponentSt* component)
{
    return component->Name;
}

void SdifKillFrameType(SdifFrameTypeSt* type)
{
    if (!type)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "FrameType free");
        return;
    }
    // This table owns the components and frees them through killComponentEntry. The indexes hold
    // the same pointers and only give up their own storage, and the predefined type is left alone.
    SdifKillHashTable(type->Components);
    dropComponentIndexes(type);
    SdifFree(type);
}

void SdifKillFrameTypeEntry(void* type)
{
    SdifKillFrameType(static_cast<SdifFrameTypeSt*>(type));
}

SdifFrameTypeSt* SdifPutFrameType(SdifHashTableSt* table, SdifFrameTypeSt* type)
{
    SdifHashTablePutInt4(table, type->Signature, type);
    // Returns the type held under this signature after the put, with the same meaning for
    // ownership as in SdifPutMatrixType.
    return SdifGetFrameType(table, type->Signature);
}

SdifFrameTypeSt* SdifGetFrameType(const SdifHashTableSt* table, SdifSignature signature)
{
    return static_cast<SdifFrameTypeSt*>(SdifHashTableSearchInt4(table, signature));
}

int SdifExistUserFrameType(const SdifHashTableSt* table)
{
    // Inherited components are left out by using OwnComponentCount, not ComponentCount.
    return anyType<SdifFrameTypeSt>(table, [](const SdifFrameTypeSt& t) { return t.OwnComponentCount != 0; });
}

// ---------------------------------------------------------------------------
// Types built in code

namespace
{
SdifMatrixTypeSt* codedMatrixType(const char* signature, std::initializer_list<const char*> columns)
{
    SdifMatrixTypeSt* type = SdifCreateMatrixType(SdifStringToSignature(signature), nullptr);
    if (!type)
        return nullptr;
    for (const char* name : columns)
        SdifMatrixTypeInsertTailColumnDef(type, name);
    // Closed only after filling: with 0 set earlier, refusedAsComplete would reject each column
    // with an error.
    type->Modifiable = 0;
    return type;
}

struct CodedComponent
{
    const char* matrix;
    const char* name;
};

SdifFrameTypeSt* codedFrameType(const char* signature, std::initializer_list<CodedComponent> components)
{
    SdifFrameTypeSt* type = SdifCreateFrameType(SdifStringToSignature(signature), nullptr);
    if (!type)
        return nullptr;
    // A component stores just the signature of its matrix type, so that matrix type need not be
    // registered beforehand.
    for (const CodedComponent& c : components)
        SdifFrameTypePutComponent(type, SdifStringToSignature(c.matrix), c.name);
    type->Modifiable = 0;
    return type;
}
} // namespace

SdifMatrixTypeSt* CreateM_1FQ0()
{
    // The order of the names sets the column numbers: Frequency is 1, Mode 2 and Hit 3. Reordering
    // them would change what lookups by number return.
    return codedMatrixType("1FQ0", {"Frequency", "Mode", "Hit"});
}

SdifMatrixTypeSt* CreateM_1FOF()
{
    return codedMatrixType("1FOF", {"Frequency", "Amplitude", "BandWidth", "Tex", "DebAtt", "Atten", "Phase"});
}

SdifMatrixTypeSt* CreateM_1CHA()
{
    return codedMatrixType("1CHA", {"Channel1", "Channel2", "Channel3", "Channel4"});
}

SdifMatrixTypeSt* CreateM_1RES()
{
    return codedMatrixType("1RES", {"Frequency", "Amplitude", "BandWidth", "Saliance", "Correction"});
}

SdifMatrixTypeSt* CreateM_1DIS()
{
    return codedMatrixType("1DIS", {"Distribution", "Amplitude"});
}

SdifFrameTypeSt* CreateF_1FOB()
{
    // Numbered in this order as well: PitchModeHit is 1, Formants 2 and FormantsChannels 3.
    return codedFrameType("1FOB", {{"1FQ0", "PitchModeHit"}, {"1FOF", "Formants"}, {"1CHA", "FormantsChannels"}});
}

SdifFrameTypeSt* CreateF_1REB()
{
    // 1CHA also appears in 1FOB; a matrix signature has to be unique only within one frame type
    // and its predefined chain.
    return codedFrameType("1REB", {{"1RES", "Filters"}, {"1CHA", "FiltersChannels"}});
}

SdifFrameTypeSt* CreateF_1NOI()
{
    return codedFrameType("1NOI", {{"1DIS", "NoiseInfo"}});
}

void SdifCreatePredefinedTypes(SdifHashTableSt* matrixTypes, SdifHashTableSt* frameTypes)
{
    // A type that the table did not take, for instance because its signature was already held by
    // another, is killed at once so that it does not leak. A maker that returned null is skipped
    // and the remaining types are still registered.
    for (SdifMatrixTypeSt* (*make)() : {CreateM_1FQ0, CreateM_1FOF, CreateM_1CHA, CreateM_1RES, CreateM_1DIS})
        if (SdifMatrixTypeSt* type = make(); type && SdifPutMatrixType(matrixTypes, type) != type)
            SdifKillMatrixType(type);
    for (SdifFrameTypeSt* (*make)() : {CreateF_1FOB, CreateF_1REB, CreateF_1NOI})
        if (SdifFrameTypeSt* type = make(); type && SdifPutFrameType(frameTypes, type) != type)
            SdifKillFrameType(type);
}
