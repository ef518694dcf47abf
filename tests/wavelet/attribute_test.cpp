// Attributes: range checks and their messages, writes and owner notification,
// default construction.

#include "wavelet/core/attribute.h"
#include "wavelet/core/filterbank.h"
#include "wavelet/core/wavelet.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

using namespace wavelet;

namespace
{

// The message of a std::domain_error thrown by `f`, or "" when none is thrown.
std::string domainMessage(const std::function<void()>& f)
{
    try
    {
        // Only std::domain_error is caught, so an exception of another type escapes to the test
        // framework and fails the test instead of passing for a range message.
        f();
    }
    catch (const std::domain_error& error)
    {
        return error.what();
    }
    return "";
}

struct RangeCase
{
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique there and hold only letters, digits and underscores.
    const char* name;
    // Deferred so that a throwing check runs inside domainMessage, not while the table is being
    // built.
    std::function<void()> check;
    const char* message; // "" when the value is accepted
};

// CTest shows the case's name rather than a byte dump.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class CheckLimitsTable : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(CheckLimitsTable, AcceptsOrRefusesWithTheRangeText)
{
    EXPECT_EQ(domainMessage(GetParam().check), GetParam().message);
}

// std::to_string writes a double with six decimals, here after 39 digits, so the expected text is
// computed rather than spelled out.
const std::string FLOAT_MAX_TEXT = std::to_string(static_cast<double>(FLT_MAX));

// The limits are inclusive: 22050 passes in [0 ; 22050] and 22050.5 is refused. A NaN compares
// false with both limits and is expected to pass. In the messages floating-point limits have six
// decimals, while characters and enumerators appear as numbers, so 'a' to 'c' reads [97 ; 99].
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckLimitsTable,
    ::testing::Values(
        RangeCase{"lower_limit", [] { checkLimits(0.0f, 0.0f, 22050.0f); }, ""},
        RangeCase{"upper_limit", [] { checkLimits(22050.0f, 0.0f, 22050.0f); }, ""},
        RangeCase{"float_nan_passes", [] { checkLimits(NAN, 0.0f, 1.0f); }, ""},
        RangeCase{"double_nan_passes",
                  [] { checkLimits(std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0); }, ""},
        RangeCase{"float_above", [] { checkLimits(22050.5f, 0.0f, 22050.0f); },
                  "Attribute value out of range. Range: [0.000000 ; 22050.000000]"},
        RangeCase{"float_below", [] { checkLimits(-1.0f, 0.0f, 22050.0f); },
                  "Attribute value out of range. Range: [0.000000 ; 22050.000000]"},
        RangeCase{"double", [] { checkLimits(2.0, 0.0, 1.0); },
                  "Attribute value out of range. Range: [0.000000 ; 1.000000]"},
        RangeCase{"int", [] { checkLimits(0, 1, INT_MAX); },
                  "Attribute value out of range. Range: [1 ; 2147483647]"},
        RangeCase{"int_negative", [] { checkLimits(-5, -3, 3); },
                  "Attribute value out of range. Range: [-3 ; 3]"},
        RangeCase{"unsigned", [] { checkLimits(0u, 1u, 4294967295u); },
                  "Attribute value out of range. Range: [1 ; 4294967295]"},
        RangeCase{"long", [] { checkLimits(5L, -2L, 2L); },
                  "Attribute value out of range. Range: [-2 ; 2]"},
        RangeCase{"unsigned_long", [] { checkLimits(0ul, 1ul, ULONG_MAX); },
                  "Attribute value out of range. Range: [1 ; 18446744073709551615]"},
        RangeCase{"char_as_int", [] { checkLimits('z', 'a', 'c'); },
                  "Attribute value out of range. Range: [97 ; 99]"},
        RangeCase{"unsigned_char_as_int",
                  []
                  {
                      // Without the casts the literals would be ints and the case would exercise
                      // the int check, whose text is the same.
                      checkLimits(static_cast<unsigned char>(9), static_cast<unsigned char>(1),
                                  static_cast<unsigned char>(3));
                  },
                  "Attribute value out of range. Range: [1 ; 3]"},
        RangeCase{"optimisation",
                  []
                  {
                      // 3 is one past AGGRESSIVE, the upper limit, which the message shows as 2.
                      checkLimits(static_cast<Filterbank::Optimisation>(3), Filterbank::NONE,
                                  Filterbank::AGGRESSIVE);
                  },
                  "Attribute value out of range. Range: [0 ; 2]"},
        RangeCase{"family", [] { checkLimits(static_cast<Family>(2), MORLET, PAUL); },
                  "Attribute value out of range. Range: [0 ; 1]"},
        RangeCase{"domain",
                  [] {
                      checkLimits(static_cast<Wavelet::WaveletDomain>(7), Wavelet::TEMPORAL,
                                  Wavelet::SPECTRAL);
                  },
                  "Attribute value out of range. Range: [0 ; 1]"},
        RangeCase{"bool_never_throws", [] { checkLimits(true, false, false); }, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The float maximum's text is long; checked apart.
TEST(CheckLimits, LargestFloatLimitIsWrittenAsDouble)
{
    // The value breaks the lower limit, since no finite float lies above FLT_MAX; the message
    // still has to show both limits.
    EXPECT_EQ(domainMessage([] { checkLimits(-1.0f, 0.0f, FLT_MAX); }),
              "Attribute value out of range. Range: [0.000000 ; " + FLOAT_MAX_TEXT + "]");
}

// An owner that records its notifications and what it saw.
struct Recorder : AttributeHandler
{
    int calls = 0;
    bool changedSeen = false;
    double valueSeen = 0.0;
    // Lets the handler read the typed value, as it is handed only an AttributeBase. Not owned;
    // while null, valueSeen keeps its old value.
    Attribute<double>* watched = nullptr;
    bool fail = false;

    // The order matters: the state is recorded first, then the optional failure is thrown, and the
    // flag is cleared last. A failing owner therefore counts the call but leaves the attribute
    // marked as changed.
    void onAttributeChange(AttributeBase* attribute) override
    {
        ++calls;
        changedSeen = attribute->changed;
        if (watched != nullptr)
            valueSeen = watched->value;
        if (fail)
            throw std::runtime_error("rebuild failed");
        attribute->changed = false;
    }
};

TEST(Attribute, ConstructionChecksTheInitialValueAndLeavesItUnchanged)
{
    // Declared before the attribute, here and in the tests below, so that it outlives the
    // attribute that points to it.
    Recorder owner;
    Attribute<double> a(0.5, 0.0, 1.0, &owner);
    EXPECT_EQ(a.value, 0.5);
    EXPECT_FALSE(a.changed);
    // The initial value is checked but not announced: only a later write reaches the owner.
    EXPECT_EQ(owner.calls, 0);
    EXPECT_EQ(a.owner, &owner);
    EXPECT_THROW(Attribute<double>(2.0, 0.0, 1.0, &owner), std::domain_error);
}

TEST(Attribute, WriteStoresMarksAndNotifiesSynchronously)
{
    Recorder owner;
    Attribute<double> a(0.5, 0.0, 1.0, &owner);
    owner.watched = &a;
    a.set(1.0); // a limit is accepted
    EXPECT_EQ(owner.calls, 1);
    EXPECT_TRUE(owner.changedSeen);
    // The handler already saw 1.0 during the call, so the value is stored before the owner is
    // notified.
    EXPECT_EQ(owner.valueSeen, 1.0);
    EXPECT_FALSE(a.changed); // cleared by the owner
    EXPECT_EQ(a.value, 1.0);
}

TEST(Attribute, RefusedWriteChangesNothing)
{
    Recorder owner;
    Attribute<double> a(0.5, 0.0, 1.0, &owner);
    EXPECT_EQ(domainMessage([&] { a.set(1.5); }),
              "Attribute value out of range. Range: [0.000000 ; 1.000000]");
    // The range check comes before the store: 1.5 is refused, 0.5 stays, and neither the flag nor
    // the owner is touched.
    EXPECT_EQ(a.value, 0.5);
    EXPECT_FALSE(a.changed);
    EXPECT_EQ(owner.calls, 0);
}

TEST(Attribute, OwnerFailurePropagatesAfterTheValueIsStored)
{
    Recorder owner;
    owner.fail = true;
    Attribute<double> a(0.5, 0.0, 1.0, &owner);
    EXPECT_THROW(a.set(0.25), std::runtime_error);
    // There is no rollback: the new 0.25 stays although set() threw, and the flag remains set
    // because the owner threw before clearing it.
    EXPECT_EQ(a.value, 0.25);
    EXPECT_TRUE(a.changed);
}

TEST(Attribute, WriteWithoutOwner)
{
    Attribute<int> a;
    a.set(42);
    EXPECT_EQ(a.value, 42);
    // With no owner to clear it, the flag stays set after the write.
    EXPECT_TRUE(a.changed);
}

TEST(Attribute, NanIsStored)
{
    Attribute<float> a(0.0f, 0.0f, 1.0f, nullptr);
    a.set(NAN);
    // A NaN is unequal even to itself, so an equality check could not confirm the stored value.
    EXPECT_TRUE(std::isnan(a.value));
}

TEST(Attribute, DefaultConstructionSpansTheType)
{
    Attribute<float> f;
    // The lowest float is -FLT_MAX; FLT_MIN is the smallest positive normal value and would shut
    // out zero and negatives.
    EXPECT_EQ(f.minimum, -FLT_MAX);
    EXPECT_EQ(f.maximum, FLT_MAX);
    EXPECT_EQ(f.value, 0.0f);
    EXPECT_EQ(f.owner, nullptr);
    EXPECT_FALSE(f.changed);

    Attribute<double> d;
    EXPECT_EQ(d.minimum, -DBL_MAX);
    EXPECT_EQ(d.maximum, DBL_MAX);

    Attribute<int> i;
    EXPECT_EQ(i.minimum, INT_MIN);
    EXPECT_EQ(i.maximum, INT_MAX);

    Attribute<unsigned int> u;
    EXPECT_EQ(u.minimum, 0u);
    EXPECT_EQ(u.maximum, UINT_MAX);

    Attribute<unsigned long> ul;
    EXPECT_EQ(ul.minimum, 0ul);
    EXPECT_EQ(ul.maximum, ULONG_MAX);

    Attribute<bool> b;
    EXPECT_FALSE(b.minimum);
    EXPECT_TRUE(b.maximum);
    EXPECT_FALSE(b.value);

    // For an enumeration the default range ends at its last enumerator, not at the largest value
    // its byte can hold.
    EXPECT_EQ(Attribute<Wavelet::WaveletDomain>().maximum, Wavelet::SPECTRAL);
    EXPECT_EQ(Attribute<Family>().maximum, PAUL);
    EXPECT_EQ(Attribute<Filterbank::Optimisation>().maximum, Filterbank::AGGRESSIVE);
    EXPECT_EQ(Attribute<Filterbank::Optimisation>().minimum, Filterbank::NONE);
    EXPECT_EQ(Attribute<Family>::default_limit_max(), PAUL);
    EXPECT_EQ(Attribute<Wavelet::WaveletDomain>::default_limit_max(), Wavelet::SPECTRAL);
    EXPECT_EQ(Attribute<Filterbank::Optimisation>::default_limit_max(), Filterbank::AGGRESSIVE);
}

TEST(Attribute, EnumerationsAreOneUnsignedByte)
{
    EXPECT_EQ(sizeof(Family), 1u);
    EXPECT_EQ(sizeof(Filterbank::Optimisation), 1u);
    EXPECT_EQ(sizeof(Wavelet::WaveletDomain), 1u);
    EXPECT_TRUE(std::is_unsigned_v<std::underlying_type_t<Family>>);
}

} // namespace
