#pragma once

// Matrix types (named columns) and frame types (matrix components), their
// tables, and the types the library can build in code.

#include "sdif/sdif_base.h"
#include "sdif/sdif_list.h"

struct SdifColumnDefSt
{
    char* Name;
    int Number;
};

struct SdifMatrixTypeSt
{
    SdifSignature Signature;
    SdifMatrixTypeSt* Predefined;
    SdifListSt* OwnColumns;
    int ColumnCount;
    int Modifiable;
    // Own columns by name (open addressing; null when there are none or the
    // index could not be grown, then lookups walk the list).
    SdifColumnDefSt** NameIndex;
    uint32_t NameIndexSlots;
};

struct SdifComponentSt
{
    SdifSignature MatrixSignature;
    char* Name;
    int Number;
};

struct SdifFrameTypeSt
{
    SdifSignature Signature;
    SdifFrameTypeSt* Predefined;
    SdifHashTableSt* Components;
    int OwnComponentCount;
    int ComponentCount;
    int Modifiable;
    // Own components by name and in the order of their numbers (null when
    // they could not be made or grown: look-ups then walk the components).
    SdifHashTableSt* ComponentNames;
    SdifComponentSt** OwnComponents;
    uint32_t OwnComponentSlots;
};

constexpr uint32_t kSdifTypeTableBuckets = 127;
constexpr uint32_t kSdifComponentBuckets = 13;

SdifMatrixTypeSt* SdifCreateMatrixType(SdifSignature signature, SdifMatrixTypeSt* predefined);
SdifMatrixTypeSt* SdifMatrixTypeInsertTailColumnDef(SdifMatrixTypeSt* type, const char* name);
int SdifMatrixTypeGetNbColumns(const SdifMatrixTypeSt* type);
SdifColumnDefSt* SdifMatrixTypeGetNthColumnDef(const SdifMatrixTypeSt* type, int number);
const char* SdifMatrixTypeGetColumnName(const SdifMatrixTypeSt* type, int number);
SdifColumnDefSt* SdifMatrixTypeGetColumnDef(const SdifMatrixTypeSt* type, const char* name);
int SdifMatrixTypeGetNumColumnDef(const SdifMatrixTypeSt* type, const char* name);
SdifColumnDefSt* SdifCreateColumnDef(const char* name, int number);
void SdifKillColumnDef(SdifColumnDefSt* column);
void SdifKillMatrixType(SdifMatrixTypeSt* type);
// The type stored under the signature afterwards: the given one, or the one
// already there (the given one then stays the caller's).
SdifMatrixTypeSt* SdifPutMatrixType(SdifHashTableSt* table, SdifMatrixTypeSt* type);
SdifMatrixTypeSt* SdifGetMatrixType(const SdifHashTableSt* table, SdifSignature signature);
int SdifExistUserMatrixType(const SdifHashTableSt* table);

SdifFrameTypeSt* SdifCreateFrameType(SdifSignature signature, SdifFrameTypeSt* predefined);
SdifFrameTypeSt* SdifFrameTypePutComponent(SdifFrameTypeSt* type, SdifSignature matrixSignature, const char* name);
int SdifFrameTypeGetNbComponents(const SdifFrameTypeSt* type);
SdifComponentSt* SdifFrameTypeGetComponent_MtrxS(const SdifFrameTypeSt* type, SdifSignature matrixSignature);
SdifComponentSt* SdifFrameTypeGetComponent(const SdifFrameTypeSt* type, const char* name);
SdifComponentSt* SdifFrameTypeGetNthComponent(const SdifFrameTypeSt* type, int number);
SdifSignature SdifFrameTypeGetComponentSignature(const SdifComponentSt* component);
const char* SdifFrameTypeGetComponentName(const SdifComponentSt* component);
SdifComponentSt* SdifCreateComponent(SdifSignature matrixSignature, const char* name, int number);
void SdifKillComponent(SdifComponentSt* component);
void SdifKillFrameType(SdifFrameTypeSt* type);
SdifFrameTypeSt* SdifPutFrameType(SdifHashTableSt* table, SdifFrameTypeSt* type);
SdifFrameTypeSt* SdifGetFrameType(const SdifHashTableSt* table, SdifSignature signature);
int SdifExistUserFrameType(const SdifHashTableSt* table);

// Release functions of type tables.
void SdifKillMatrixTypeEntry(void* type);
void SdifKillFrameTypeEntry(void* type);

void SdifCreatePredefinedTypes(SdifHashTableSt* matrixTypes, SdifHashTableSt* frameTypes);
SdifMatrixTypeSt* CreateM_1FQ0();
SdifMatrixTypeSt* CreateM_1FOF();
SdifMatrixTypeSt* CreateM_1CHA();
SdifMatrixTypeSt* CreateM_1RES();
SdifMatrixTypeSt* CreateM_1DIS();
SdifFrameTypeSt* CreateF_1FOB();
SdifFrameTypeSt* CreateF_1REB();
SdifFrameTypeSt* CreateF_1NOI();
