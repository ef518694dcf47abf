/*
 * Checks matrix and frame types: the set made in code, types derived from it, refused additions,
 * look-up cost, and failed allocations. A derived type points to its predefined type and adds only
 * its own columns or components, numbered on from the inherited ones, so look-ups and refusals
 * cover both levels. A table owns the types put into it, while a type outside a table, or refused
 * by one, is released by the test. Derived types have to go before the coded set they point into,
 * and CodedTypes is therefore the first local in these tests.
 */
#include "sdif_test_support.h"
#include "testing/sdif/one_hash_names.h"

#include <gtest/gtest.h>

namespace
{

// Lists the names by number, counted from 1, with inherited ones first. A number without a name
// yields "?" so that a comparison fails visibly instead of building a string from null.
std::vector<std::string> columnsOf(const SdifMatrixTypeSt* type)
{
    std::vector<std::string> names;
    for (int n = 1; n <= SdifMatrixTypeGetNbColumns(type); ++n)
        names.push_back(SdifMatrixTypeGetColumnName(type, n) ? SdifMatrixTypeGetColumnName(type, n) : "?");
    return names;
}

// Gives one "signature name" entry per component, such as "1FQ0 PitchModeHit", and "?" for a
// number without a component.
std::vector<std::string> componentsOf(const SdifFrameTypeSt* type)
{
    std::vector<std::string> out;
    for (int n = 1; n <= SdifFrameTypeGetNbComponents(type); ++n)
    {
        const SdifComponentSt* c = SdifFrameTypeGetNthComponent(type, n);
        out.push_back(c ? std::string(SdifSignatureToString(SdifFrameTypeGetComponentSignature(c))) + " " +
                              SdifFrameTypeGetComponentName(c)
                        : "?");
    }
    return out;
}
} // namespace

TEST(SdifTypes, CodedPredefinedTypes)
{
    CodedTypes coded;
    EXPECT_EQ(SdifHashTableGetNbData(coded.matrices), 5u);
    EXPECT_EQ(SdifHashTableGetNbData(coded.frames), 3u);
    struct MatrixCase
    {
        const char* signature;
        std::vector<std::string> columns;
    };
    const MatrixCase matrices[] = {
        {"1FQ0", {"Frequency", "Mode", "Hit"}},
        {"1FOF", {"Frequency", "Amplitude", "BandWidth", "Tex", "DebAtt", "Atten", "Phase"}},
        {"1CHA", {"Channel1", "Channel2", "Channel3", "Channel4"}},
        {"1RES", {"Frequency", "Amplitude", "BandWidth", "Saliance", "Correction"}},
        {"1DIS", {"Distribution", "Amplitude"}},
    };
    for (const MatrixCase& c : matrices)
    {
        const SdifMatrixTypeSt* type = coded.matrix(c.signature);
        ASSERT_NE(type, nullptr) << c.signature;
        EXPECT_EQ(columnsOf(type), c.columns);
        // Predefined types are closed to additions and have no further level below them.
        EXPECT_EQ(type->Modifiable, 0);
        EXPECT_EQ(type->Predefined, nullptr);
    }
    struct FrameCase
    {
        const char* signature;
        std::vector<std::string> components;
    };
    const FrameCase frames[] = {
        {"1FOB", {"1FQ0 PitchModeHit", "1FOF Formants", "1CHA FormantsChannels"}},
        {"1REB", {"1RES Filters", "1CHA FiltersChannels"}},
        {"1NOI", {"1DIS NoiseInfo"}},
    };
    for (const FrameCase& c : frames)
    {
        const SdifFrameTypeSt* type = coded.frame(c.signature);
        ASSERT_NE(type, nullptr) << c.signature;
        EXPECT_EQ(componentsOf(type), c.components);
        EXPECT_EQ(type->Modifiable, 0);
        // Nothing is inherited at this level, so every component counts as the type's own.
        EXPECT_EQ(type->OwnComponentCount, static_cast<int>(c.components.size()));
    }
    // The factories make types of their own, outside any table.
    SdifMatrixTypeSt* fof = CreateM_1FOF();
    // Equal in content but a separate object, which the test therefore has to release itself.
    EXPECT_NE(fof, coded.matrix("1FOF"));
    EXPECT_EQ(columnsOf(fof), columnsOf(coded.matrix("1FOF")));
    SdifKillMatrixType(fof);
    SdifFrameTypeSt* noi = CreateF_1NOI();
    EXPECT_EQ(componentsOf(noi), std::vector<std::string>{"1DIS NoiseInfo"});
    SdifKillFrameType(noi);

    // Putting the coded set twice keeps the first types.
    SdifMatrixTypeSt* firstFQ0 = coded.matrix("1FQ0");
    // The second round meets signatures already taken: the stored types stay, the count remains 5
    // and no report is made.
    SdifCreatePredefinedTypes(coded.matrices, coded.frames);
    EXPECT_EQ(coded.matrix("1FQ0"), firstFQ0);
    EXPECT_EQ(SdifHashTableGetNbData(coded.matrices), 5u);
    EXPECT_TRUE(recorder::reports().empty());
}

TEST(SdifTypes, DerivedMatrixTypeAddsColumnsAfterThePredefinedOnes)
{
    CodedTypes coded;
    // The kill function makes the table the owner of its entries, so derived is released along
    // with the table.
    SdifHashTableSt* file = SdifCreateHashTable(kSdifTypeTableBuckets, eSdifHashInt4, SdifKillMatrixTypeEntry);
    SdifMatrixTypeSt* derived = SdifCreateMatrixType(sig("1FOF"), coded.matrix("1FOF"));
    EXPECT_EQ(SdifPutMatrixType(file, derived), derived);
    // A type that merely repeats its predefined columns does not count as a user type; the answer
    // turns to 1 once Extra is added.
    EXPECT_EQ(SdifExistUserMatrixType(file), 0);
    // The inherited columns are counted and found through the derived type although its own list
    // is still empty.
    EXPECT_EQ(SdifMatrixTypeGetNbColumns(derived), 7);
    EXPECT_STREQ(SdifMatrixTypeGetColumnName(derived, 1), "Frequency");
    EXPECT_EQ(SdifMatrixTypeInsertTailColumnDef(derived, "Extra"), derived);
    EXPECT_EQ(SdifMatrixTypeGetNbColumns(derived), 8);
    EXPECT_EQ(SdifMatrixTypeGetNumColumnDef(derived, "Extra"), 8);
    EXPECT_EQ(SdifMatrixTypeGetNumColumnDef(derived, "Phase"), 7);
    // Numbers start at 1, which leaves 0 free for "not found".
    EXPECT_EQ(SdifMatrixTypeGetNumColumnDef(derived, "Nope"), 0);
    EXPECT_EQ(SdifMatrixTypeGetColumnName(derived, 9), nullptr);
    EXPECT_EQ(SdifMatrixTypeGetColumnDef(derived, "Tex")->Number, 4);
    EXPECT_EQ(SdifExistUserMatrixType(file), 1);
    EXPECT_TRUE(recorder::reports().empty());

    // Three refusals with two reasons: a name taken by an inherited or an own column, reported
    // with the column's name, and a closed type, reported with the type's signature.
    struct Refusal
    {
        SdifMatrixTypeSt* type;
        const char* name;
        int code;
        const char* text;
    };
    const Refusal refusals[] = {
        {derived, "Amplitude", eSdifExistYet, "'Amplitude'"},
        {derived, "Extra", eSdifExistYet, "'Extra'"},
        {coded.matrix("1FOF"), "New", eSdifTypeDefinedYet, "'1FOF'"},
    };
    for (const Refusal& r : refusals)
    {
        recorder::clear();
        EXPECT_EQ(SdifMatrixTypeInsertTailColumnDef(r.type, r.name), nullptr);
        // An assertion rather than an expectation, as the next line reads the first report.
        ASSERT_EQ(recorder::codes(), std::vector<int>{r.code}) << r.name;
        EXPECT_NE(recorder::reports()[0].message.find(r.text), std::string::npos) << recorder::reports()[0].message;
    }
    EXPECT_EQ(SdifMatrixTypeGetNbColumns(derived), 8);

    // Lookups leave the cursors of the column lists where a traversal put them.
    SdifListSt* own = derived->OwnColumns;
    SdifListSt* predefined = coded.matrix("1FOF")->OwnColumns;
    // Sets up two traversals in progress: the own list stands before its first entry, and the
    // predefined list has moved on twice, to Amplitude. The look-ups below search both lists'
    // columns, and callers in the middle of a loop rely on the position staying put.
    SdifListInitLoop(own);
    SdifListInitLoop(predefined);
    SdifListGetNext(predefined);
    SdifListGetNext(predefined);
    EXPECT_STREQ(SdifMatrixTypeGetColumnName(derived, 8), "Extra");
    EXPECT_EQ(SdifMatrixTypeGetNumColumnDef(derived, "Phase"), 7);
    EXPECT_EQ(SdifListGetCurr(own), nullptr);
    EXPECT_STREQ(static_cast<SdifColumnDefSt*>(SdifListGetCurr(predefined))->Name, "Amplitude");

    // Any other value of the flag refuses without a report.
    recorder::clear();
    derived->Modifiable = 2;
    EXPECT_EQ(SdifMatrixTypeInsertTailColumnDef(derived, "Other"), nullptr);
    EXPECT_TRUE(recorder::reports().empty());

    // A second type of a taken signature stays the caller's.
    SdifMatrixTypeSt* second = SdifCreateMatrixType(sig("1FOF"), nullptr);
    // The put returns the type already stored, which is how a caller can tell that its own was not
    // taken over.
    EXPECT_EQ(SdifPutMatrixType(file, second), derived);
    SdifKillMatrixType(second);
    // Releases derived while coded, whose 1FOF it points to, still exists.
    SdifKillHashTable(file);
}

TEST(SdifTypes, DerivedFrameTypeRefusesTakenComponents)
{
    CodedTypes coded;
    SdifHashTableSt* file = SdifCreateHashTable(kSdifTypeTableBuckets, eSdifHashInt4, SdifKillFrameTypeEntry);
    SdifFrameTypeSt* derived = SdifCreateFrameType(sig("1FOB"), coded.frame("1FOB"));
    SdifPutFrameType(file, derived);
    EXPECT_EQ(SdifExistUserFrameType(file), 0);
    EXPECT_EQ(SdifFrameTypeGetNbComponents(derived), 3);

    // Within a frame type both the matrix signature and the component name have to be unique. The
    // first case repeats a signature under a new name, the second a name with a new signature, and
    // the report quotes whichever clashed.
    struct Refusal
    {
        const char* matrix;
        const char* name;
        const char* text;
    };
    const Refusal refusals[] = {{"1FOF", "Other", "'1FOF'"}, {"1GAI", "Formants", "'Formants'"}};
    for (const Refusal& r : refusals)
    {
        recorder::clear();
        EXPECT_EQ(SdifFrameTypePutComponent(derived, sig(r.matrix), r.name), nullptr);
        ASSERT_EQ(recorder::codes(), std::vector<int>{eSdifExistYet});
        EXPECT_NE(recorder::reports()[0].message.find(r.text), std::string::npos);
    }
    recorder::clear();
    EXPECT_EQ(SdifFrameTypePutComponent(derived, sig("1GAI"), "Gain"), derived);
    EXPECT_EQ(componentsOf(derived), (std::vector<std::string>{"1FQ0 PitchModeHit", "1FOF Formants",
                                                               "1CHA FormantsChannels", "1GAI Gain"}));
    // One own component, but with number 4, as numbering continues after the three inherited ones.
    EXPECT_EQ(derived->OwnComponentCount, 1);
    EXPECT_EQ(SdifFrameTypeGetComponent_MtrxS(derived, sig("1CHA"))->Number, 3);
    EXPECT_EQ(SdifFrameTypeGetComponent(derived, "Gain")->Number, 4);
    // A look-up that finds nothing makes no report: the list of codes checked further down holds
    // only the refusal.
    EXPECT_EQ(SdifFrameTypeGetComponent(derived, "None"), nullptr);
    EXPECT_EQ(SdifFrameTypeGetNthComponent(derived, 5), nullptr);
    EXPECT_EQ(SdifExistUserFrameType(file), 1);
    // Closes the type by hand, after which even a free signature and name are refused.
    derived->Modifiable = 0;
    EXPECT_EQ(SdifFrameTypePutComponent(derived, sig("1ENV"), "Env"), nullptr);
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifTypeDefinedYet});
    SdifKillHashTable(file);
}

TEST(SdifTypes, ManyColumnsAreFoundByNameAndRefusedTwice)
{
    // Past the first growths of the name lookup, on a type derived from a
    // predefined one: every column keeps its number, repeats are refused, and
    // each insertion or look-up steps over a few names, also for names that
    // a file can choose to share a fixed hash.
    struct Case
    {
        const char* what;
        std::vector<std::string> names;
    };
    // Runs from c0 to c4095, so "c4096" below is a name just outside the set.
    std::vector<std::string> numbered;
    for (int c = 0; c < 4096; ++c)
        numbered.push_back("c" + std::to_string(c));
    const Case cases[] = {{"numbered names", numbered}, {"names of one unseeded hash", one_hash::names(12)}};
    for (const Case& k : cases)
    {
        CodedTypes coded;
        SdifMatrixTypeSt* type = SdifCreateMatrixType(sig("1FOF"), coded.matrix("1FOF"));
        // The sizes may differ between the sets, but each needs more than 1024 names because entry
        // 1024 is repeated below.
        const int own = static_cast<int>(k.names.size());
        // The counter is never reset here, so the cost is the difference from this point on.
        const uint64_t before = SdifHashProbeCount();
        for (int c = 0; c < own; ++c)
            ASSERT_EQ(SdifMatrixTypeInsertTailColumnDef(type, k.names[static_cast<size_t>(c)].c_str()), type)
                << k.what << " " << c;
        EXPECT_EQ(SdifMatrixTypeGetNbColumns(type), 7 + own) << k.what;
        // Own columns start behind the seven inherited ones, so the name at index c has number 8 +
        // c.
        for (int c = 0; c < own; ++c)
            EXPECT_EQ(SdifMatrixTypeGetNumColumnDef(type, k.names[static_cast<size_t>(c)].c_str()), 8 + c)
                << k.what << " " << c;
        // Eight steps on average for each of the two passes, insertion and look-up. For 4096 names
        // that is 65536 in all, whereas comparing each new name with all earlier ones would take
        // over 8 million.
        EXPECT_LE(SdifHashProbeCount() - before, uint64_t{8} * 2 * static_cast<uint64_t>(own)) << k.what;
        EXPECT_EQ(SdifMatrixTypeGetNumColumnDef(type, "Phase"), 7) << k.what;
        EXPECT_EQ(SdifMatrixTypeGetNumColumnDef(type, "c4096"), 0) << k.what;
        recorder::clear();
        // Takes the first name, one from the middle, the last, and an inherited one, so each of
        // the four has to be refused.
        const std::string repeated[] = {k.names[0], k.names[1024], k.names.back(), "Frequency"};
        for (const std::string& name : repeated)
            EXPECT_EQ(SdifMatrixTypeInsertTailColumnDef(type, name.c_str()), nullptr) << k.what << " " << name;
        EXPECT_EQ(recorder::codes(), std::vector<int>(4, eSdifExistYet)) << k.what;
        // The refused names must not have been counted or used up a number.
        EXPECT_EQ(SdifMatrixTypeGetNbColumns(type), 7 + own) << k.what;
        EXPECT_EQ(SdifMatrixTypeGetColumnName(type, 7 + own), k.names.back()) << k.what;
        // This type was never put into a table, so it is released by hand, before coded goes at
        // the end of the round.
        SdifKillMatrixType(type);
    }
}

TEST(SdifTypes, PredefinedTypeOfAnotherSignature)
{
    CodedTypes coded;
    // The signatures differ, so the type is still created but without the link: it starts with no
    // columns, and a report names both signatures.
    SdifMatrixTypeSt* matrix = SdifCreateMatrixType(sig("1PIC"), coded.matrix("1FOF"));
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->Predefined, nullptr);
    EXPECT_EQ(matrix->ColumnCount, 0);
    SdifFrameTypeSt* frame = SdifCreateFrameType(sig("1PIC"), coded.frame("1FOB"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Predefined, nullptr);
    EXPECT_EQ(frame->ComponentCount, 0);
    const std::vector<Report> r = recorder::reports();
    // Both entries are read by index below, so the test stops here if one is absent.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].code, eSdifInvalidPreType);
    EXPECT_NE(r[0].message.find("Invalid Predefined Type : '1FOF'(Pre) != '1PIC'"), std::string::npos);
    EXPECT_NE(r[1].message.find("'1FOB'(Pre) != '1PIC'"), std::string::npos);
    SdifKillMatrixType(matrix);
    SdifKillFrameType(frame);
}

TEST(SdifTypes, AllocationFailuresAndReleases)
{
    {
        // The failure lasts for the whole block: each of the four creators returns null and
        // reports once.
        FailAllocations fail(0);
        EXPECT_EQ(SdifCreateMatrixType(sig("1FOF"), nullptr), nullptr);
        EXPECT_EQ(SdifCreateFrameType(sig("1FOB"), nullptr), nullptr);
        EXPECT_EQ(SdifCreateColumnDef("c", 1), nullptr);
        EXPECT_EQ(SdifCreateComponent(sig("1FOF"), "c", 1), nullptr);
    }
    // Releasing null is reported and otherwise does nothing.
    SdifKillMatrixType(nullptr);
    SdifKillFrameType(nullptr);
    SdifKillColumnDef(nullptr);
    SdifKillComponent(nullptr);
    // The texts are compared in order, first the four failed creations and then the four releases,
    // so the calls above have to keep their sequence.
    EXPECT_EQ(reportTexts(), (std::vector<std::string>{
                         "--> Attempt to allocate memory : 'MatrixType allocation'\n\n",
                         "--> Attempt to allocate memory : 'FrameType allocation'\n\n",
                         "--> Attempt to allocate memory : 'ColumnDef allocation'\n\n",
                         "--> Attempt to allocate memory : 'Component allocation'\n\n",
                         "--> Attempt to free a NULL pointer : 'MatrixType free'\n\n",
                         "--> Attempt to free a NULL pointer : 'FrameType free'\n\n",
                         "--> Attempt to free a NULL pointer : 'ColumnDef free'\n\n",
                         "--> Attempt to free a NULL pointer : 'Component free'\n\n",
                     }));

    // A failed addition leaves the type as it was.
    SdifFrameTypeSt* frame = SdifCreateFrameType(sig("1FOB"), nullptr);
    // Drops the eight reports from above, as the check below expects exactly one.
    recorder::clear();
    {
        FailAllocations fail(2);
        EXPECT_EQ(SdifFrameTypePutComponent(frame, sig("1FOF"), "Formants"), nullptr);
    }
    // The count and the table have to agree after the failure. Had only the count been raised, the
    // next component would get number 2 with nothing at number 1.
    EXPECT_EQ(frame->ComponentCount, 0);
    EXPECT_EQ(SdifHashTableGetNbData(frame->Components), 0u);
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifAllocationFailed});
    SdifKillFrameType(frame);
}
