/*
 * Checks the tables of functions through which editors read and edit tracks and containers, and
 * the delayed notices that tell a container's listeners of edits. A test builds a small track
 * inside a container of its own, fetches the record of one kind from the registry by name, calls
 * through its function pointers and compares the floats, time tags, sizes and returned handles
 * with values worked out by hand. The range statistics are also compared with plain loops written
 * here, on random data and through painted snapshots. Listeners are plain functions, so they
 * report into globals that the fixtures or tests reset. Container notices arrive only when the
 * test host runs its idle step, so tests post or edit first, call idle, then look.
 */
#include "box/data_snapshot.h"
#include "box/gui_interfaces.h"

#include "host/testing.h"
#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_hash.h"
#include "trackdata/core/vost_track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A track held by a container of its own (listeners are told only about
// tracks in a container), deleted with it.
class Track
{
public:
    // A null track is accepted and leaves an empty container, so a test can check the object with
    // its bool conversion before it uses the track.
    explicit Track(VostTrackSt* t) : container_(vostContainer_new()), track_(t)
    {
        // The buffer is appended inside the argument list because adding a track needs the
        // buffer's index. Its name "b" is what the summary test later reads back as the buffer
        // name.
        if (track_)
            vostContainer_addTrack(container_, vostContainer_appendBuffer(container_, "b"), track_,
                                   "t");
    }
    ~Track() { vostContainer_delete(container_); }
    // Two copies would each delete the same container. Moving is enough to return a Track from
    // makeTrack, and with assignment gone a test that wants to swap tracks has to hold them
    // through a pointer, as the history test does.
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;
    // Both pointers are taken and the source's are nulled, so that one object alone is left to
    // delete the container.
    Track(Track&& other) noexcept : container_(other.container_), track_(other.track_)
    {
        other.container_ = nullptr;
        other.track_ = nullptr;
    }
    // The pointer is borrowed: it stays good while this object lives, unless the test retains the
    // track or an edit replaces it in the container.
    VostTrackSt* get() const { return track_; }
    VostTrackSt* operator->() const { return track_; }
    explicit operator bool() const { return track_ != nullptr; }
    VostContainerSt* container() const { return container_; }

private:
    VostContainerSt* container_;
    VostTrackSt* track_;
};

// A track of `size` elements of rows x columns, values 0, 1, 2, ... in order
// unless given; time tags 10, 20, 30, ... when tagged.
Track makeTrack(int size, int rows, int cols, bool tagged, std::vector<float> values = {})
{
    // Eight elements of spare capacity let a test insert points into a fresh track. A test that
    // needs a full track appends up to maxSize itself.
    Track t(vostTrack_createEmpty(size + 8, rows, cols, 0, tagged ? 1 : 0, 0));
    // The append only raises the size; the values and time tags are filled in below. Closing it
    // with the silent form calls no listener, which the bpf test relies on when it fills a track
    // that is already being listened to.
    vostTrack_append(t.get(), size);
    vostTrack_changedSilently(t.get());
    const int n = size * rows * cols;
    // An empty vector selects the counting values. A given one must hold at least size * rows *
    // cols floats, as it is indexed without a check.
    for (int i = 0; i < n; ++i)
        t->mxData[i] = values.empty() ? static_cast<float>(i) : values[static_cast<size_t>(i)];
    if (tagged)
        for (int i = 0; i < size; ++i)
            t->timeTags[i] = 10.0 * (i + 1);
    return t;
}

// Copies the floats of the elements in use, not the spare capacity behind them. As a copy it can
// be kept as a "before" picture and compared after an edit.
std::vector<float> valuesOf(const VostTrackSt* t)
{
    return std::vector<float>(t->mxData, t->mxData + t->size * t->mxRows * t->mxCols);
}

// Counts notifications whatever range they name. It is a global because the listener is a plain
// function that is registered here with a null receiver; GuiRecords::SetUp puts it back to zero
// for each test.
int listenerCalls = 0;
void countCall(void*, VostTrackSt*, int, int, int) { ++listenerCalls; }

// Base fixture for the record tests. The suite set-up also runs for each suite derived from it, so
// within one run of the whole program spectrum_install_interfaces is called many times and has to
// bear that.
class GuiRecords : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { spectrum_install_interfaces(); }
    // A derived fixture that overrides this must call it, as BufferChooser does, or the count of
    // an earlier test leaks into the next.
    void SetUp() override { listenerCalls = 0; }

    // The registry hands back a record without its exact type, so the cast trusts the caller: a
    // kind paired with the wrong Record compiles and then reads function pointers from the wrong
    // places. The accessors below fix each pair once. Matrix, info and summary share one record
    // type.
    template <typename Record>
    static Record& record(const char* kind)
    {
        auto* r = static_cast<Record*>(spectrum_get_gui_interface(gensym(kind)));
        EXPECT_NE(r, nullptr) << kind;
        return *r;
    }
    static _dralGuiInterfaceWave& wave() { return record<_dralGuiInterfaceWave>("wave"); }
    static _dralGuiInterfaceMultiwave& multiwave()
    {
        return record<_dralGuiInterfaceMultiwave>("multiwave");
    }
    static _dral_guiInterfaceSono& sono() { return record<_dral_guiInterfaceSono>("sonogram"); }
    static _dral_guiInterfaceBpf& bpf() { return record<_dral_guiInterfaceBpf>("bpf"); }
    static _dral_guiInterfaceMultibpf& multibpf()
    {
        return record<_dral_guiInterfaceMultibpf>("multibpf");
    }
    static _dral_guiInterfaceSpline& spline() { return record<_dral_guiInterfaceSpline>("spline"); }
};

TEST_F(GuiRecords, RegistryKeepsTheFirstRecordOfAKind)
{
    auto* first = spectrum_get_gui_interface(gensym("wave"));
    // Static, so that the pointer stays good for the rest of the run if the registry were to keep
    // it. The check after the call shows that the first record stays in place.
    static _dralGuiInterfaceWave other{};
    spectrum_set_gui_interface(gensym("wave"), &other);
    EXPECT_EQ(spectrum_get_gui_interface(gensym("wave")), first);
    for (const char* kind : {"pixels", "scatterplot", "score", "nothing"})
        EXPECT_EQ(spectrum_get_gui_interface(gensym(kind)), nullptr) << kind;
    // The head every record shares.
    EXPECT_STREQ(wave().name, "wave");
    // This compares addresses, not characters: both fields must point to the same string.
    EXPECT_EQ(wave().name, wave().second_name);
    EXPECT_EQ(wave().lock_data, &spectrum_lock_data);
    EXPECT_STREQ(wave().get_default_config(nullptr, nullptr), "");
    // Entries that a kind does not offer are null, so a caller has to test the pointer before it
    // calls through it.
    EXPECT_EQ(wave().get_num_buffers, nullptr);
    EXPECT_EQ(bpf().get_first_point, nullptr);
    spectrum_lock_data(nullptr, nullptr, 1); // a null handle does nothing
    spectrum_unlock_data(nullptr, nullptr);
}

// One track shape and the kinds expected for it. The order of `possible` matters, because the
// listing is compared as a whole vector.
struct KindCase
{
    const char* name;
    int rows, cols;
    bool tagged, data, label;
    std::vector<std::string> possible;
};

// GuiRecords stays a plain fixture for the TEST_F tests; the parameter comes in through the second
// base only here.
class InterfaceKinds : public GuiRecords, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(InterfaceKinds, FollowTheTrackShape)
{
    const KindCase& c = GetParam();
    // Without data the element gets no rows and no columns, so the labelsOnly and nothing cases
    // really have no values, whatever the case says about its shape.
    Track t(vostTrack_createEmpty(4, c.data ? c.rows : 0, c.data ? c.cols : 0,
                                  c.label ? VostNonNumLabel : 0, c.tagged, 0));
    ASSERT_TRUE(t);
    // The call gets no array length, so the arrays must hold every kind it can list. Sixteen
    // leaves room over the longest list expected here, which has nine names.
    const char* names[16] = {};
    const char* second[16] = {};
    int count = 0;
    spectrum_get_possible_interfaces(t.get(), nullptr, &count, names, second);
    std::vector<std::string> listed(names, names + count);
    EXPECT_EQ(listed, c.possible);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(names[i], second[i]);
    for (const char* kind : {"bpf", "multibpf", "markers", "matrix", "wave", "multiwave",
                             "traces", "sonogram", "spline", "info", "summary", "pixels"})
    {
        // Time tags alone admit markers, even if a list were to leave them out. In the cases below
        // both tagged shapes name markers anyway, so the extra clause changes no result. "pixels"
        // is asked for as a kind that must be refused for each shape.
        const bool expected = std::find(c.possible.begin(), c.possible.end(), kind) !=
                                  c.possible.end() ||
                              (std::string(kind) == "markers" && c.tagged);
        EXPECT_EQ(spectrum_is_interface_possible_for_track(t.get(), gensym(kind)), expected ? 1 : 0)
            << kind;
    }
}

// The pairs of cases show what decides a kind: five columns instead of two add spline, and a track
// without time tags offers wave and multiwave where a tagged one offers bpf and multibpf. The case
// names become part of the test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterfaceKinds,
    ::testing::Values(
        KindCase{"tagged1x2", 1, 2, true, true, false,
                 {"bpf", "multibpf", "matrix", "markers", "traces", "sonogram", "info", "summary"}},
        KindCase{"tagged1x5", 1, 5, true, true, false,
                 {"bpf", "multibpf", "matrix", "markers", "traces", "sonogram", "spline", "info",
                  "summary"}},
        KindCase{"sampled1x1", 1, 1, false, true, false,
                 {"wave", "multiwave", "matrix", "traces", "sonogram", "info", "summary"}},
        KindCase{"labelsOnly", 0, 0, false, false, true, {"matrix", "info", "summary"}},
        KindCase{"nothing", 0, 0, false, false, false, {"info", "summary"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(GuiRecords, WaveRangesClampAndUseNeutralValues)
{
    // The odd start values prove that the call writes its outputs for an empty track: the zeros
    // below cannot be left over.
    double lo = -9;
    double hi = -9;
    auto empty = makeTrack(0, 1, 1, false);
    wave().get_min_max_values(empty.get(), nullptr, 0, 0, 0, &lo, &hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);

    auto t = makeTrack(10, 1, 1, false, {5, 1, 7, 3, 9, 0, 4, 8, 2, 6});
    struct
    {
        int first, count;
        double lo, hi;
    } cases[] = {{0, 0, 0, 9},   // count 0: to the last sample
                 {2, 3, 3, 9},   // samples 2..4
                 {50, 2, 1, 5},  // first past the end starts at 0
                 {-4, 1, 5, 5},  // negative first starts at 0
                 {8, 100, 2, 6}}; // stops at the last sample
    for (const auto& c : cases)
    {
        wave().get_min_max_values(t.get(), nullptr, 0, c.first, c.count, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.first << " " << c.count;
        EXPECT_EQ(hi, c.hi) << c.first << " " << c.count;
    }
    // A column outside the element reads nothing.
    wave().get_min_max_values(t.get(), nullptr, 3, 0, 0, &lo, &hi);
    // The last case above left 2 and 6 in these variables, so the zeros show that a refused column
    // still writes its outputs.
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);

    double s0 = 0;
    double s1 = 0;
    // The first two outputs are the smallest value above the minimum and the largest below the
    // maximum. The samples are the digits 0 to 9, so with the ends 0 and 9 these are 1 and 8.
    wave().get_two_min_max(t.get(), nullptr, 0, 0, 0, &s0, &s1, &lo, &hi);
    EXPECT_EQ(s0, 1.0);
    EXPECT_EQ(s1, 8.0);
    // With one value throughout, nothing lies strictly between the ends. The inner pair then comes
    // back as FLT_MAX and -FLT_MAX, in the wrong order for a range, so a caller can tell that
    // there is none.
    auto flat = makeTrack(4, 1, 1, false, {2, 2, 2, 2});
    wave().get_two_min_max(flat.get(), nullptr, 0, 0, 0, &s0, &s1, &lo, &hi);
    EXPECT_EQ(s0, static_cast<double>(FLT_MAX));
    EXPECT_EQ(s1, -static_cast<double>(FLT_MAX));
    EXPECT_EQ(lo, 2.0);
}

TEST_F(GuiRecords, WaveWritesStayInsideTheTrackAndNotify)
{
    auto t = makeTrack(10, 1, 1, false, std::vector<float>(10, 0.0f));
    vostTrack_addListener(t.get(), nullptr, countCall);

    // A line from a sample to itself has no length to divide by. The start value 4 is written and
    // the end value 8 is dropped.
    wave().interpolate(t.get(), nullptr, 0, 3, 3, 4.0, 8.0);
    EXPECT_EQ(valuesOf(t.get()), (std::vector<float>{0, 0, 0, 4, 0, 0, 0, 0, 0, 0}));
    wave().interpolate(t.get(), nullptr, 0, 5, 3, 1.0, 2.0); // backwards: nothing written
    EXPECT_EQ(t->mxData[5], 0.0f);
    // The backwards line wrote nothing and was still told, so one notification comes per call, not
    // per change.
    EXPECT_EQ(listenerCalls, 2);

    // A line running past both ends writes only the samples inside.
    wave().interpolate(t.get(), nullptr, 0, -2, 11, -2.0, 11.0);
    // The line climbs 13 over 13 samples, so sample i gets the value i. Cutting it to the track
    // must not move its start: sample 0 gets -2 + 2 = 0, not -2.
    EXPECT_EQ(valuesOf(t.get()), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Both ends of the interval count and are cut to the track. The first call reaches samples 8
    // and 9, so 9 becomes 9.5; the second reaches sample 0 alone, which becomes 0.5.
    wave().increment(t.get(), nullptr, 0, 8, 40, 0.5);
    wave().increment(t.get(), nullptr, 0, -10, 0, 0.5);
    EXPECT_EQ(t->mxData[0], 0.5f);
    EXPECT_EQ(t->mxData[9], 9.5f);
    wave().set(t.get(), nullptr, 0, 10, 100.0); // past the end: nothing
    wave().set(t.get(), nullptr, 0, -1, 100.0);
    wave().set(t.get(), nullptr, 0, 1, -1.0);
    EXPECT_EQ(t->mxData[1], -1.0f);

    auto d = makeTrack(10, 1, 1, false);
    // The end is exclusive: samples 2, 3 and 4 go, 5 to 9 close the gap and the last three places
    // become zero. The size stays 10, so the track keeps its length in time.
    wave().delete_interval(d.get(), nullptr, 0, 2, 5);
    EXPECT_EQ(valuesOf(d.get()), (std::vector<float>{0, 1, 5, 6, 7, 8, 9, 0, 0, 0}));
    EXPECT_EQ(d->size, 10);
    wave().delete_interval(d.get(), nullptr, 0, 8, 30); // cut to the track
    EXPECT_EQ(valuesOf(d.get()), (std::vector<float>{0, 1, 5, 6, 7, 8, 9, 0, 0, 0}));

    auto s = makeTrack(6, 1, 1, false);
    // From sample 2 on, each sample takes the value two places before it, and the old 4 and 5 drop
    // off the end. The result shows that old values are read: a copy running forwards in place
    // would read its own output and give 0 1 0 1 0 1.
    wave().shift_data(s.get(), nullptr, 0, 2, 2);
    EXPECT_EQ(valuesOf(s.get()), (std::vector<float>{0, 1, 0, 1, 2, 3}));
    // From below n: nothing is read before the start.
    auto s2 = makeTrack(6, 1, 1, false);
    wave().shift_data(s2.get(), nullptr, 0, 0, 2);
    EXPECT_EQ(valuesOf(s2.get()), (std::vector<float>{0, 1, 0, 1, 2, 3}));
}

TEST_F(GuiRecords, WavePointerUsesTheElementStride)
{
    // Column 2 of the 1x3 elements holds 2, 5, 8 and 11, so a reader steps by three floats from
    // mxData + 2. Column 3 would start in the next element and is answered with a null pointer and
    // a count of 0.
    auto t = makeTrack(4, 1, 3, false);
    float* values = nullptr;
    int count = 0;
    int stride = 0;
    wave().get_ptr(t.get(), nullptr, 2, &values, &count, &stride);
    EXPECT_EQ(values, t->mxData + 2);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(stride, 3);
    wave().get_ptr(t.get(), nullptr, 3, &values, &count, &stride);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(GuiRecords, MultiwaveRangesAndNames)
{
    auto t = makeTrack(5, 1, 3, false);
    EXPECT_EQ(multiwave().get_waves_num(t.get(), nullptr), 3);
    double lo = 0;
    double hi = 0;
    // Column 1 holds 1, 4, 7, 10 and 13. Here the last number counts the samples after the first
    // one, so 0 reads sample 2 alone and 1 reads samples 2 and 3. In the wave record 0 means up to
    // the end.
    multiwave().get_min_max_values(t.get(), nullptr, 1, 2, 0, &lo, &hi); // one sample
    EXPECT_EQ(lo, 7.0);
    EXPECT_EQ(hi, 7.0);
    multiwave().get_min_max_values(t.get(), nullptr, 1, 2, 1, &lo, &hi); // two samples
    EXPECT_EQ(hi, 10.0);
    double s0 = 0;
    double s1 = 0;
    // For a single sample the last two outputs are FLT_MAX and -FLT_MAX. The wave record gives the
    // minimum and maximum in those two places, so the two calls cannot be swapped for each other.
    multiwave().get_two_min_max_values(t.get(), nullptr, 1, 2, 0, &s0, &s1, &lo, &hi);
    EXPECT_EQ(lo, static_cast<double>(FLT_MAX));
    EXPECT_EQ(hi, -static_cast<double>(FLT_MAX));

    // The text is written into room that the caller provides; the pointer passed in must already
    // point at it.
    char buffer[256] = {};
    char* caption = buffer;
    void* object = nullptr;
    _dral_guiInterface* r = nullptr;
    // The wave number is not held against the three columns: the large one still gives a caption,
    // the track itself as the object, and the wave record to show it with.
    multiwave().get_wave(t.get(), nullptr, 12345678, &object, &r, &caption);
    EXPECT_EQ(object, t.get());
    EXPECT_EQ(r, static_cast<void*>(&wave()));
    EXPECT_STREQ(buffer, "wave 12345678");
    EXPECT_STREQ(multiwave().get_wave_name(t.get(), nullptr, 2), "wave 2");

    // There is no column argument: frames 1 and 2 go from all columns. Frames 3 and 4, holding 9
    // to 14, move up, and two frames of zeros, six floats, fill the end.
    multiwave().delete_interval(t.get(), nullptr, 1, 3);
    EXPECT_EQ(valuesOf(t.get()),
              (std::vector<float>{0, 1, 2, 9, 10, 11, 12, 13, 14, 0, 0, 0, 0, 0, 0}));
    // Index 3 is column 0 of frame 1, which holds 9 after the deletion above.
    multiwave().increment(t.get(), nullptr, 0, 0, 1, 0.25);
    EXPECT_EQ(t->mxData[3], 9.25f);
}

TEST_F(GuiRecords, MultiwaveNamesComeFromTheContainer)
{
    auto t = makeTrack(2, 1, 3, false);
    // A column without a name of its own, and one past the last, both fall back to "wave" and the
    // number. Only column 1 has a name to give.
    const char* names[] = {nullptr, "right", nullptr};
    ASSERT_EQ(vostContainer_setTrackMxColNames(t.container(), t->trackIndex, names, 3), 1);
    EXPECT_STREQ(multiwave().get_wave_name(t.get(), t.container(), 1), "right");
    EXPECT_STREQ(multiwave().get_wave_name(t.get(), t.container(), 0), "wave 0");
    EXPECT_STREQ(multiwave().get_wave_name(t.get(), t.container(), 7), "wave 7");
}

TEST_F(GuiRecords, SonogramFramesAndStatistics)
{
    auto t = makeTrack(10, 1, 3, false);
    double lo = 0;
    double hi = 0;
    // Frames are counted here, not floats: two frames from frame 5 on are the floats 15 to 20.
    sono().get_min_max(t.get(), nullptr, 5, 2, &lo, &hi);
    EXPECT_EQ(lo, 15.0);
    EXPECT_EQ(hi, 20.0);
    auto empty = makeTrack(0, 1, 3, false);
    // An empty sonogram answers 0 and 1, where an empty wave answers 0 and 0, so a scale made from
    // these bounds has a width.
    sono().get_min_max(empty.get(), nullptr, 0, 0, &lo, &hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 1.0);
    double s0 = 0;
    double s1 = 0;
    sono().get_two_min_max(empty.get(), nullptr, 0, 0, &s0, &s1, &lo, &hi);
    EXPECT_EQ(std::vector<double>({s0, s1, lo, hi}), std::vector<double>({0, 1, 0, 1}));

    auto m = makeTrack(2, 1, 2, false, {1, 2, 3, 4});
    double mean = 0;
    double sd = 0;
    sono().get_mean_stddev(m.get(), nullptr, &mean, &sd);
    // The mean is 10 / 4. The squared distances add up to 5 and are divided by the count 4, not by
    // 3, which gives the variance 1.25.
    EXPECT_DOUBLE_EQ(mean, 2.5);
    EXPECT_DOUBLE_EQ(sd, std::sqrt(1.25));
    EXPECT_EQ(sono().get_spectrum_size(t.get(), nullptr), 3);
    // Without time tags the duration is the number of frames, here 10. With them it is the last
    // time tag, 30 for three frames, as checked further down.
    EXPECT_EQ(sono().get_duration(t.get(), nullptr), 10.0);
    EXPECT_EQ(sono().is_vector(t.get(), nullptr), 1);
    auto tagged = makeTrack(3, 1, 2, true);
    EXPECT_EQ(sono().get_duration(tagged.get(), nullptr), 30.0);
    EXPECT_EQ(sono().is_vector(tagged.get(), nullptr), 0);
}

// ---- bounds of a history whose frames come in front and leave at the end

// What the sonogram's whole-range bounds are, read plainly: the smallest and
// largest value walking from the first, then the smallest above the one and
// the largest below the other.
std::vector<double> plainBounds(const VostTrackSt* t)
{
    // Needs at least one frame, since it starts from the first value; expectBounds leaves before
    // this for an empty track.
    const float* v = t->mxData;
    const long long n = static_cast<long long>(t->size) * t->mxRows * t->mxCols;
    float lo = v[0], hi = v[0];
    // Comparisons with NaN are false. A NaN in first place therefore stays as both bounds to the
    // end, while one further on is passed over. This order dependence is part of what the record
    // must match.
    for (long long i = 1; i < n; ++i)
    {
        lo = v[i] < lo ? v[i] : lo;
        hi = v[i] > hi ? v[i] : hi;
    }
    // The searches start at FLT_MAX and -FLT_MAX, so an infinity never becomes an inner value. For
    // the values 1 and +inf there is nothing finite above 1 and `above` stays FLT_MAX.
    float above = FLT_MAX, below = -FLT_MAX;
    for (long long i = 0; i < n; ++i)
    {
        above = lo < v[i] && v[i] < above ? v[i] : above;
        below = below < v[i] && v[i] < hi ? v[i] : below;
    }
    // The order is that of the outputs of get_two_min_max: the inner pair first, then minimum and
    // maximum.
    return {above, below, lo, hi};
}

// NaN equals NaN here; 0 and -0 are one value.
void expectSameBounds(const std::vector<double>& got, const std::vector<double>& want,
                      const char* what)
{
    // This leaves the helper alone, not the test, and keeps the loop from reading past a shorter
    // vector.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i])))
            << what << " output " << i << ": " << got[i] << " against " << want[i];
}

// The steps from which a case is put together, each paired with a count. Clear, Edit, EditTop and
// NanFirst ignore the count, and the tables give 0 for them.
enum class HistoryStep
{
    Frames,   // `count` frames, one at a time, the bounds read after each
    Batch,    // `count` frames, then the bounds read once
    Clear,    // every frame goes
    NewTrack, // a history of `count` frames at most takes the track's place
    Edit,     // a value in the middle is written in place and told
    EditTop,  // the values at the largest become one below the smallest, in place, told
    NanFirst, // the newest frame's first value becomes NaN
};

// One random history and the steps it goes through. `historySize` is both the size the track is
// created with and the number of frames after which the oldest leaves.
struct BoundsCase
{
    const char* name;
    int historySize;
    int bands;
    // The share of values drawn from `specials`; the others from `levels`
    // steps (ties when few).
    double share;
    std::vector<float> specials;
    int levels;
    std::vector<std::pair<HistoryStep, int>> steps;
};

// Runs one track as a history with the newest frame in front. After each step it compares the
// bounds read through a snapshot, those read from the track and those of the plain loop. `limit`
// has to follow the track in use, since pushFrame goes by it.
class HistoryBounds : public GuiRecords, public ::testing::WithParamInterface<BoundsCase>
{
protected:
    float nextValue()
    {
        const BoundsCase& c = GetParam();
        // The draw is below 1 and never below 0, so a share of 0 never enters this branch. That is
        // why such cases may leave `specials` empty, where size() - 1 would wrap round.
        if (std::uniform_real_distribution<double>(0.0, 1.0)(random) < c.share)
        {
            const size_t k = std::uniform_int_distribution<size_t>(0, c.specials.size() - 1)(random);
            return c.specials[k];
        }
        // Centres the steps on zero: 3 levels give -1, 0 and 1, and 2000 give -1000 to 999. One
        // level gives 0 each time.
        return static_cast<float>(std::uniform_int_distribution<int>(0, c.levels - 1)(random)) -
               static_cast<float>(c.levels / 2);
    }

    // As the box's history takes a spectrum: the oldest goes when it holds
    // `limit` frames.
    void pushFrame(VostTrackSt* t)
    {
        // The oldest frame must go before the new one comes in, so that the size never passes
        // `limit`: the track is created for that many frames and a refused insert would fail the
        // check below.
        if (t->size > 0 && t->size >= limit)
            vostTrack_remove(t, t->size - 1, 1, 0.0);
        // Inserting at index 0 puts the newest frame at the start of mxData, so the loop below can
        // write mxData[b] directly. The frame is told only after all its bands are written.
        ASSERT_EQ(vostTrack_insert(t, 0, 1, 0.0), 1);
        for (int b = 0; b < t->mxCols; ++b)
            t->mxData[b] = nextValue();
        vostTrack_changed(t);
    }

    // The bounds a painted frame reads, against the same read of the track
    // itself and against the plain reading.
    void expectBounds(VostTrackSt* t)
    {
        if (t->size == 0)
            return;
        // Taken anew for each comparison, as the frames have changed since the last one. The call
        // takes an array of tracks, here of one.
        snapshot.take(&t, 1);
        std::vector<double> painted(4), whole(4), live(4);
        double lo = 0, hi = 0;
        {
            const TrackSnapshotScope scope(&snapshot);
            // The first read leaves the range open with -1 and 0, the second spells out all
            // frames. Both must give the same bounds, however the record arrives at them.
            sono().get_two_min_max(t, nullptr, -1, 0, &painted[0], &painted[1], &painted[2],
                                   &painted[3]);
            sono().get_two_min_max(t, nullptr, 0, t->size, &whole[0], &whole[1], &whole[2],
                                   &whole[3]);
            sono().get_min_max(t, nullptr, -1, 0, &lo, &hi);
        }
        // Read after the inner block has closed, and with it the snapshot scope, so that this call
        // sees the track itself.
        sono().get_two_min_max(t, nullptr, -1, 0, &live[0], &live[1], &live[2], &live[3]);
        const std::vector<double> plain = plainBounds(t);
        expectSameBounds(painted, plain, "painted");
        expectSameBounds(whole, plain, "painted, range given");
        expectSameBounds({lo, hi}, {plain[2], plain[3]}, "painted minimum and maximum");
        expectSameBounds(live, plain, "track");
        snapshot.makeRoom();
    }

    std::mt19937 random{12345};
    TrackSnapshot snapshot;
    int limit = 0;
};

TEST_P(HistoryBounds, APaintedFrameReadsTheBoundsOfEveryFrame)
{
    const BoundsCase& c = GetParam();
    // Each case gets its own sequence of values, the same however the cases are ordered or
    // filtered. std::hash may differ between standard libraries, so a failure need not come back
    // with the same values under another one.
    random.seed(static_cast<unsigned>(std::hash<std::string>()(c.name)));
    // Heard, as the box hears its history: each notification starts a new record.
    auto heard = [](int size, int bands)
    {
        // Held through a pointer because a Track cannot be assigned, and NewTrack has to put
        // another one in its place.
        auto t = std::make_unique<Track>(vostTrack_createEmpty(size, 1, bands, 0, 0, 0));
        vostTrack_addListener(t->get(), nullptr, countCall);
        return t;
    };
    auto history = heard(c.historySize, c.bands);
    limit = c.historySize;
    int step = 0;
    for (const auto& [kind, count] : c.steps)
    {
        // Names the step in a failure message, since the same helper fails for all of them.
        SCOPED_TRACE(::testing::Message() << "step " << step++);
        // Fetched again at each step: NewTrack deletes the old track, and a pointer kept from
        // before would dangle.
        VostTrackSt* t = history->get();
        switch (kind)
        {
        case HistoryStep::Frames:
            for (int i = 0; i < count; ++i)
            {
                pushFrame(t);
                expectBounds(t);
            }
            break;
        case HistoryStep::Batch:
            for (int i = 0; i < count; ++i)
                pushFrame(t);
            expectBounds(t);
            break;
        case HistoryStep::Clear:
            vostTrack_clear(t);
            vostTrack_changed(t);
            expectBounds(t);
            break;
        case HistoryStep::NewTrack:
            // From here on `t` points to a deleted track, so the rest of this step goes through
            // `history`. `limit` is set before the first push, which already depends on it.
            history = heard(count, c.bands);
            limit = count;
            // Fills just over half of the new history: 51 of 100 frames, or 5 of 8. The bounds
            // must come from these frames and not from the old track.
            for (int i = 0; i < count / 2 + 1; ++i)
                pushFrame(history->get());
            expectBounds(history->get());
            break;
        case HistoryStep::Edit:
            if (t->size > 0)
            {
                // A float near the middle of the history. With 24 frames of 5 bands it is 12 * 5 +
                // 2 = 62, band 2 of frame 12. The number of frames does not change, so only the
                // notification tells of the edit.
                t->mxData[(t->size / 2) * c.bands + c.bands / 2] = nextValue();
                vostTrack_changed(t);
            }
            expectBounds(t);
            break;
        case HistoryStep::EditTop:
            if (t->size > 0)
            {
                // Both bounds move, whatever values the frames hold but NaN.
                const std::vector<double> was = plainBounds(t);
                const long long n = static_cast<long long>(t->size) * t->mxRows * t->mxCols;
                // All values tied for the maximum must move, or the maximum would stay. With
                // values from -150 to 149, each 149 becomes -151, which is the new minimum. The
                // one case that uses this step draws no infinities or huge values, so subtracting
                // 1 is exact.
                for (long long i = 0; i < n; ++i)
                    if (t->mxData[i] == static_cast<float>(was[3]))
                        t->mxData[i] = static_cast<float>(was[2]) - 1.0f;
                vostTrack_changed(t);
            }
            expectBounds(t);
            break;
        case HistoryStep::NanFirst:
            if (t->size > 0)
            {
                // The NaN stands first, so both bounds become NaN and the inner pair stays at its
                // start values. The next pushed frame moves it off the first place, and the bounds
                // must then recover.
                t->mxData[0] = NAN;
                vostTrack_changed(t);
            }
            expectBounds(t);
            break;
        }
    }
}

using S = HistoryStep;
// Values that upset a running minimum and maximum: NaN compares false, the infinities lie beyond
// the start values of the inner search, FLT_MAX and -FLT_MAX equal them, and the two zeros compare
// equal.
const std::vector<float> everySpecial{NAN, INFINITY, -INFINITY, FLT_MAX, -FLT_MAX, 0.0f, -0.0f};
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryBounds,
    ::testing::Values(
        BoundsCase{"framesLeaveAFullHistory", 48, 5, 0.0, {}, 2000, {{S::Frames, 200}}},
        BoundsCase{"manyFramesBetweenReads", 48, 7, 0.0, {}, 2000,
                   {{S::Batch, 3}, {S::Batch, 40}, {S::Batch, 47}, {S::Batch, 48}, {S::Batch, 100},
                    {S::Batch, 1}, {S::Batch, 31}, {S::Frames, 20}}},
        BoundsCase{"infinitiesNansAndSignedZeros", 40, 6, 0.3, everySpecial, 50,
                   {{S::Frames, 150}, {S::Batch, 13}, {S::Frames, 30}}},
        // Nothing lies between the finite values and an infinite end.
        BoundsCase{"infiniteEndsAlone", 1, 17, 0.15, {INFINITY, -INFINITY}, 100, {{S::Frames, 30}}},
        BoundsCase{"theNewestFirstValueNan", 20, 3, 0.05, everySpecial, 100,
                   {{S::Frames, 25}, {S::NanFirst, 0}, {S::Frames, 1}, {S::NanFirst, 0},
                    {S::Batch, 5}}},
        BoundsCase{"tiesOfFewValues", 30, 4, 0.0, {}, 3, {{S::Frames, 80}, {S::Batch, 7}}},
        BoundsCase{"oneValueEverywhere", 16, 3, 0.0, {}, 1, {{S::Frames, 40}}},
        BoundsCase{"clearedThenRefilled", 32, 5, 0.1, everySpecial, 500,
                   {{S::Frames, 40}, {S::Clear, 0}, {S::Frames, 10}, {S::Clear, 0},
                    {S::Batch, 33}, {S::Frames, 5}}},
        BoundsCase{"historySizeChanges", 32, 5, 0.05, everySpecial, 500,
                   {{S::Frames, 40}, {S::NewTrack, 100}, {S::Frames, 120}, {S::NewTrack, 8},
                    {S::Frames, 20}}},
        BoundsCase{"editedInPlace", 24, 5, 0.1, everySpecial, 300,
                   {{S::Frames, 30}, {S::Edit, 0}, {S::Frames, 3}, {S::Edit, 0}, {S::Batch, 2}}},
        // Frames rewritten where they stand, not added or dropped: the bounds follow.
        BoundsCase{"editedInPlaceAtTheTop", 24, 5, 0.0, {}, 300,
                   {{S::Frames, 30}, {S::EditTop, 0}, {S::EditTop, 0}, {S::Frames, 3},
                    {S::EditTop, 0}, {S::Batch, 2}, {S::EditTop, 0}}},
        BoundsCase{"growingFromEmpty", 1000, 2, 0.02, everySpecial, 10000,
                   {{S::Frames, 300}, {S::Batch, 400}, {S::Frames, 5}, {S::Batch, 600}}}),
    [](const auto& param) { return std::string(param.param.name); });
// clang-format on

// Frames are walked by handle; the end marker is get_null's answer, and frame 0
// is a handle like any other.
TEST_F(GuiRecords, SonogramWalksTimeTaggedFramesByHandle)
{
    auto t = makeTrack(3, 2, 2, true); // times 10, 20, 30; four values per frame
    auto& r = sono();
    // The walks have to be ended by comparing with this handle, because frame 0 is itself a null
    // pointer.
    void* const none = r.get_null(t.get(), nullptr);
    double time = -5;
    double zero = -5;
    int size = -5;
    int dims = -5;
    float* values = nullptr;

    struct ByTime
    {
        double t;
        long frame;
    };
    // The answer is the last frame at or before the asked time: 19.9 still gives frame 0 and 20.0
    // gives frame 1. Times before the first frame give frame 0, times after the last one frame 2.
    for (const ByTime& c : {ByTime{0.0, 0}, ByTime{10.0, 0}, ByTime{19.9, 0}, ByTime{20.0, 1},
                            ByTime{25.0, 1}, ByTime{1000.0, 2}})
    {
        void* f = r.get_by_time(t.get(), nullptr, &time, &zero, &size, &dims, c.t, &values);
        ASSERT_NE(f, none) << c.t;
        EXPECT_EQ(reinterpret_cast<intptr_t>(f), c.frame) << c.t;
        EXPECT_EQ(time, 10.0 * static_cast<double>(c.frame + 1));
        EXPECT_EQ(zero, 0.0);
        // A 2x2 element is reported as four values in one dimension, so frame n starts n * 4
        // floats into the data.
        EXPECT_EQ(size, 4);
        EXPECT_EQ(dims, 1);
        EXPECT_EQ(values, t->mxData + c.frame * 4);
    }

    void* first = r.get_first(t.get(), nullptr, &time, &size, &dims, &values);
    EXPECT_EQ(first, nullptr); // frame 0 ...
    EXPECT_NE(first, none);    // ... is not the end marker
    void* next = r.get_next(t.get(), nullptr, first, &time, &zero, &size, &dims, &values);
    EXPECT_EQ(reinterpret_cast<intptr_t>(next), 1);
    EXPECT_EQ(time, 20.0);

    // Stepping past either end answers the marker and writes nothing.
    time = -5;
    void* two = reinterpret_cast<void*>(intptr_t{2});
    EXPECT_EQ(r.get_next(t.get(), nullptr, two, &time, &zero, &size, &dims, &values), none);
    EXPECT_EQ(r.get_prev(t.get(), nullptr, first, &time, &zero, &size, &dims, &values), none);
    EXPECT_EQ(time, -5.0);
    // get_next of the marker is the first frame; get_prev of the size the last one.
    EXPECT_EQ(r.get_next(t.get(), nullptr, none, &time, &zero, &size, &dims, &values), first);
    void* three = reinterpret_cast<void*>(intptr_t{3});
    EXPECT_EQ(r.get_prev(t.get(), nullptr, three, &time, &zero, &size, &dims, &values), two);
    EXPECT_EQ(time, 30.0);
    void* four = reinterpret_cast<void*>(intptr_t{4});
    // Only handles up to the size can be stepped back from: 3 gives frame 2, while 4 is answered
    // with the marker.
    EXPECT_EQ(r.get_prev(t.get(), nullptr, four, &time, &zero, &size, &dims, &values), none);

    // Tracks without time tags or frames have no frames to walk.
    auto plain = makeTrack(3, 1, 2, false);
    auto empty = makeTrack(0, 1, 2, true);
    for (VostTrackSt* track : {plain.get(), empty.get()})
    {
        time = -5;
        EXPECT_EQ(r.get_first(track, nullptr, &time, &size, &dims, &values), none);
        EXPECT_EQ(r.get_by_time(track, nullptr, &time, &zero, &size, &dims, 10.0, &values), none);
        EXPECT_EQ(r.get_next(track, nullptr, first, &time, &zero, &size, &dims, &values), none);
        EXPECT_EQ(time, -5.0);
    }
}

// Partials of three frames (rows: partials; columns: value, thickness, Index);
// frame 1 holds the two partials in the other order.
class TracesRecord : public GuiRecords
{
protected:
    // The entries need the column numbers and the two hash tables from get_column_indexes, so the
    // tests reach them mostly through Tables and follow below.
    static _dral_guiInterfaceTraces& traces()
    {
        return record<_dral_guiInterfaceTraces>("traces");
    }

    // The values are 10 * id + frame, so each number names its origin: 11 is partial 1 in frame 1.
    // Untagged or unnamed variants take away what time lookup or following by identity needs.
    static Track partials(bool tagged, bool named = true)
    {
        std::vector<float> v;
        for (int f = 0; f < 3; ++f)
            for (int r = 0; r < 2; ++r)
            {
                // Swaps the rows in frame 1 only. Following an identity and following a row then
                // give different numbers there, 11 against 1 for trace 1.
                const int id = f == 1 ? 1 - r : r;
                v.insert(v.end(), {static_cast<float>(10 * id + f), 2.0f, static_cast<float>(id)});
            }
        Track t = makeTrack(3, 2, 3, tagged, v);
        if (named)
        {
            const char* names[] = {vostSymId("value"), vostSymId("thickness"), vostSymId("Index")};
            EXPECT_EQ(vostContainer_setTrackMxColNames(t.container(), t->trackIndex, names, 3), 1);
        }
        return t;
    }

    // Owns the two tables that get_column_indexes hands out. The destructor passes the track
    // along, so this must be declared after its Track and is then destroyed before it. It is
    // passed by reference, as a copy would release the tables twice.
    struct Tables
    {
        void* lookup = nullptr;
        void* found = nullptr;
        // The start value -5 keeps an output that was never written apart from -1, the answer for
        // a column that does not exist.
        int value = -5, colour = -5, thickness = -5, index = -5;
        VostTrackSt* track;
        explicit Tables(VostTrackSt* t) : track(t)
        {
            traces().get_column_indexes(t, nullptr, "value", "color", "thickness", &value, &colour,
                                        &thickness, &index, &lookup, &found);
        }
        ~Tables()
        {
            traces().release_hashtable(track, nullptr, lookup);
            traces().release_hashtable(track, nullptr, found);
        }
    };

    // get_trace's outputs: time1, time2, value1, value2, colour1, colour2, thickness1, thickness2.
    static std::vector<double> follow(VostTrackSt* t, const Tables& c, int frame, int id, int* found)
    {
        // The outputs start at -9, so an output the call leaves alone does not match any expected
        // value.
        std::vector<double> o(8, -9.0);
        *found = traces().get_trace(t, nullptr, frame, id, c.index, c.value, c.colour, c.thickness,
                                    &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7],
                                    c.lookup, c.found);
        return o;
    }
};

TEST_F(TracesRecord, ColumnsAreLookedUpByName)
{
    auto t = partials(true);
    Tables c(t.get());
    // The track has no column named "color", which gives -1. The Index column is found although
    // the call does not ask for it by name.
    EXPECT_EQ(std::vector<int>({c.value, c.colour, c.thickness, c.index}),
              std::vector<int>({0, -1, 1, 2}));
    EXPECT_NE(c.lookup, nullptr);
    EXPECT_NE(c.found, nullptr);
    auto unnamed = partials(true, false);
    Tables u(unnamed.get());
    // Without names the value falls back to column 0; the other columns are reported as missing.
    EXPECT_EQ(std::vector<int>({u.value, u.colour, u.thickness, u.index}),
              std::vector<int>({0, -1, -1, -1}));
    EXPECT_EQ(traces().get_num_columns, nullptr);
    EXPECT_EQ(traces().is_vector(t.get(), nullptr), 1);
    EXPECT_EQ(traces().get_traces_num(t.get(), nullptr), 2);
}

TEST_F(TracesRecord, TracesAreFollowedByIdentity)
{
    auto t = partials(true);
    Tables c(t.get());
    int found = -1;
    // id 1 sits in row 1 of frame 0 and row 0 of frame 1.
    EXPECT_EQ(follow(t.get(), c, 0, 1, &found),
              std::vector<double>({10, 20, 10, 11, 0, 0, 2, 2}));
    EXPECT_EQ(found, 1);
    // The table now says id 1 is in row 0 of frame 1; from there on to frame 2.
    traces().clear_hashtable(t.get(), nullptr, c.lookup);
    // What one step found is where the next step looks, so the tables trade places after the old
    // one is emptied. A reader walking the frames repeats these two calls for each frame.
    std::swap(const_cast<Tables&>(c).lookup, const_cast<Tables&>(c).found);
    EXPECT_EQ(follow(t.get(), c, 1, 1, &found),
              std::vector<double>({20, 30, 11, 12, 0, 0, 2, 2}));
    EXPECT_EQ(found, 1);
    // A remembered row that no longer holds the identity is looked for again: id 0 is in
    // row 1 of frame 1, not in row 0.
    const VostValSt key{VostValInt, {0}};
    const VostValSt stale{VostValInt, {0}};
    // Plants identity 0 with row 0, while row 0 of frame 1 holds identity 1. Trusting the table
    // would give the value 11 instead of 1.
    vostHash_insert(static_cast<VostHashSt*>(c.lookup), &key, &stale);
    EXPECT_EQ(follow(t.get(), c, 1, 0, &found),
              std::vector<double>({20, 30, 1, 2, 0, 0, 2, 2}));
    EXPECT_EQ(found, 1);
    // Followed by identity, the last frame has no next frame to find it in.
    follow(t.get(), c, 2, 1, &found);
    EXPECT_EQ(found, 0);

    // An identity missing from a frame, a frame outside the track, a track without time
    // tags: times -1, values 0, not found.
    const std::vector<double> none({-1, -1, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(follow(t.get(), c, 0, 7, &found), none);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(follow(t.get(), c, 3, 0, &found), none);
    EXPECT_EQ(follow(t.get(), c, -1, 0, &found), none);
    auto plain = partials(false);
    Tables p(plain.get());
    EXPECT_EQ(follow(plain.get(), p, 0, 0, &found), none);
    EXPECT_EQ(found, 0);
}

TEST_F(TracesRecord, WithoutIdentitiesTheTraceIsTheRow)
{
    auto t = partials(true, false);
    Tables c(t.get());
    int found = -1;
    // Output 3 is the value in the next frame. With no Index column the trace number is taken as
    // the row, so it is 1 here, where following identity 1 gave 11.
    EXPECT_EQ(follow(t.get(), c, 0, 1, &found)[3], 1.0); // row 1 of frame 1 (id 0)
    EXPECT_EQ(found, 1);
    // The last frame leads to itself.
    EXPECT_EQ(follow(t.get(), c, 2, 1, &found),
              std::vector<double>({30, 30, 12, 12, 0, 0, 0, 0}));
    // Contrast with following by identity, where the last frame reports nothing found. Here it is
    // found, with the same time and value for both ends. The thicknesses are 0 because that column
    // has no name to be found by.
    EXPECT_EQ(found, 1);
    EXPECT_EQ(follow(t.get(), c, 0, 2, &found)[0], -1.0); // no third row
    EXPECT_EQ(found, 0);
}

TEST_F(TracesRecord, RangesAndTimes)
{
    auto t = partials(true);
    double lo = 0;
    double hi = 0;
    traces().get_value_range(t.get(), nullptr, 0, 1, -1, 0, &lo, &hi);
    EXPECT_EQ(lo, -1.0); // 0 - 2 / 2
    EXPECT_EQ(hi, 13.0); // 12 + 2 / 2
    // No thickness column and one frame from frame 1 on: its values are 11 and 1, and no half
    // thickness is added.
    traces().get_value_range(t.get(), nullptr, 0, -1, 1, 1, &lo, &hi);
    EXPECT_EQ(lo, 1.0);
    EXPECT_EQ(hi, 11.0);
    traces().get_value_range(t.get(), nullptr, 5, -1, 0, 0, &lo, &hi);
    EXPECT_EQ(std::vector<double>({lo, hi}), std::vector<double>({0, 1}));
    // Column 2 holds the identities 0 and 1, so its true range is the same as the neutral answer
    // that the missing column gets two lines down.
    traces().get_color_range(t.get(), nullptr, 2, &lo, &hi);
    EXPECT_EQ(std::vector<double>({lo, hi}), std::vector<double>({0, 1}));
    traces().get_color_range(t.get(), nullptr, -1, &lo, &hi);
    EXPECT_EQ(std::vector<double>({lo, hi}), std::vector<double>({0, 1}));

    double t1 = 0;
    double t2 = 0;
    // A frame is reported with the time of the one after it. The last frame gets its own time
    // twice, and a frame outside the track gets -1 twice.
    traces().get_trace_time(t.get(), nullptr, 1, &t1, &t2);
    EXPECT_EQ(std::vector<double>({t1, t2}), std::vector<double>({20, 30}));
    traces().get_trace_time(t.get(), nullptr, 2, &t1, &t2);
    EXPECT_EQ(std::vector<double>({t1, t2}), std::vector<double>({30, 30}));
    traces().get_trace_time(t.get(), nullptr, 3, &t1, &t2);
    EXPECT_EQ(std::vector<double>({t1, t2}), std::vector<double>({-1, -1}));

    int size = 0;
    int columns = 0;
    float* values = nullptr;
    traces().get_ptr(t.get(), nullptr, &size, &columns, &values);
    // The size counts rows over all frames, 3 * 2 = 6, not frames.
    EXPECT_EQ(std::vector<int>({size, columns}), std::vector<int>({6, 3}));
    EXPECT_EQ(values, t->mxData);
    EXPECT_EQ(traces().get_duration(t.get(), nullptr), 30.0);
}

TEST_F(TracesRecord, SetTraceWritesTheRowOfTheTrace)
{
    auto t = partials(true);
    vostTrack_addListener(t.get(), nullptr, countCall);
    // Trace 0 of frame 1 lives in row 1.
    traces().set_trace(t.get(), nullptr, 0, 1, 0, -1, 1, 25.0, 7.5, 99.0, 4.0);
    // Frame 1 starts at float 6 and its row 1 at float 9. The call was not given the Index column
    // and still finds the row by identity. The colour 99 has no column, -1, and is written
    // nowhere.
    EXPECT_EQ(t->mxData[1 * 6 + 3 + 0], 7.5f);
    EXPECT_EQ(t->mxData[1 * 6 + 3 + 1], 4.0f);
    EXPECT_EQ(t->mxData[1 * 6 + 0], 11.0f); // row 0 (trace 1) untouched
    // The time tag belongs to the frame, so setting one trace moves the other trace of that frame
    // too.
    EXPECT_EQ(t->timeTags[1], 25.0);
    EXPECT_EQ(listenerCalls, 1);

    // Outside the track, or a trace the frame does not hold: nothing written.
    const std::vector<float> before = valuesOf(t.get());
    traces().set_trace(t.get(), nullptr, 0, 3, 0, -1, 1, 25.0, 1.0, 1.0, 1.0);
    traces().set_trace(t.get(), nullptr, 0, -1, 0, -1, 1, 25.0, 1.0, 1.0, 1.0);
    traces().set_trace(t.get(), nullptr, 9, 0, 0, -1, 1, 25.0, 1.0, 1.0, 1.0);
    // Here the trace and the frame exist, but the columns 7, 8 and 9 lie beyond the three of an
    // element.
    traces().set_trace(t.get(), nullptr, 0, 0, 7, 8, 9, 25.0, 1.0, 1.0, 1.0);
    EXPECT_EQ(valuesOf(t.get()), before);

    // Without time tags the values are written and no time is.
    auto plain = partials(false);
    traces().set_trace(plain.get(), nullptr, 1, 1, 0, -1, 1, 25.0, 6.5, 0.0, 3.0);
    EXPECT_EQ(plain->mxData[1 * 6 + 0], 6.5f); // trace 1 of frame 1 is row 0
    EXPECT_EQ(plain->mxData[1 * 6 + 1], 3.0f);
}

TEST_F(GuiRecords, BpfInsertsAfterEqualTimesAndReportsFullTracks)
{
    auto t = makeTrack(2, 1, 1, true, {1, 2});
    vostTrack_addListener(t.get(), nullptr, countCall);
    // The track has points at 10 and 20. A point at an equal time goes behind the one that is
    // there, so the new index is 1 and the call returns it.
    EXPECT_EQ(bpf().insert_point(t.get(), nullptr, 0, 10.0, 7.0), 1);
    double time = 0;
    double value = 0;
    bpf().get_point(t.get(), nullptr, 0, 1, &time, &value);
    EXPECT_EQ(time, 10.0);
    EXPECT_EQ(value, 7.0);
    EXPECT_EQ(listenerCalls, 1);
    // Full: the index it would have had, nothing changed.
    const int capacity = t->maxSize;
    vostTrack_append(t.get(), capacity - t->size);
    vostTrack_changedSilently(t.get());
    // The appended points need rising times, here 103 and up, because a point's place is found by
    // its time.
    for (int i = 3; i < capacity; ++i)
        t->timeTags[i] = 100.0 + i;
    // The answer 0 is also that of a successful insert at the front, so only the unchanged size
    // tells a caller that a full track refused the point.
    EXPECT_EQ(bpf().insert_point(t.get(), nullptr, 0, 5.0, 3.0), 0);
    EXPECT_EQ(t->size, capacity);
    EXPECT_EQ(listenerCalls, 1);
    bpf().get_point(t.get(), nullptr, 0, capacity, &time, &value); // outside: neutral
    EXPECT_EQ(time, 0.0);
    EXPECT_EQ(value, 0.0);
    // Takes two points from index 0 on, the values 1 and 7, and leaves the 2 in front. The pair is
    // told once.
    bpf().remove_points(t.get(), nullptr, 0, 2);
    EXPECT_EQ(t->size, capacity - 2);
    EXPECT_EQ(t->mxData[0], 2.0f);
    EXPECT_EQ(listenerCalls, 2);
}

TEST_F(GuiRecords, MultibpfInsertFillsTheOtherCurves)
{
    auto t = makeTrack(2, 1, 3, true, {0, 10, 20, 10, 30, 40});
    // Between the points (times 10 and 20): the other curves on the line.
    EXPECT_EQ(multibpf().insert_point(t.get(), nullptr, 1, 15.0, 99.0), 1);
    // Time 15 lies halfway, so curve 0 gets 5 between 0 and 10, and curve 2 gets 30 between 20 and
    // 40. Curve 1 takes the given 99 and not its own midpoint.
    EXPECT_EQ(valuesOf(t.get()),
              (std::vector<float>{0, 10, 20, 5, 99, 30, 10, 30, 40}));
    // Before the first point: every curve gets the value.
    EXPECT_EQ(multibpf().insert_point(t.get(), nullptr, 0, 1.0, 7.0), 0);
    EXPECT_EQ(std::vector<float>(t->mxData, t->mxData + 3), (std::vector<float>{7, 7, 7}));
    // Curve -1 writes all.
    EXPECT_EQ(multibpf().insert_point(t.get(), nullptr, -1, 100.0, 3.0), 4);
    // The fifth point starts at float 4 * 3 = 12.
    EXPECT_EQ(std::vector<float>(t->mxData + 12, t->mxData + 15), (std::vector<float>{3, 3, 3}));

    double lo = 0;
    double hi = 0;
    multibpf().get_min_max_values(t.get(), nullptr, 2, &lo, &hi);
    // Curve 2 now holds 7, 20, 30, 40 and 3 in order of time.
    EXPECT_EQ(lo, 3.0);
    EXPECT_EQ(hi, 40.0);
    auto none = makeTrack(0, 1, 3, true);
    multibpf().get_min_max_values(none.get(), nullptr, 0, &lo, &hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
    EXPECT_STREQ(multibpf().get_bpf_name(t.get(), nullptr, 2), "bpf 2");
}

TEST_F(GuiRecords, SplineFilterTrackHoldsBothControlPoints)
{
    auto t = makeTrack(2, 5, 1, true);
    double x = 0;
    double y = 0;
    double time = 0;
    double value = 0;
    spline().get_point(t.get(), nullptr, 0, 1, &time, &value);
    // Element 1 holds 5 to 9: the value first, then x and y of the first control point, then x and
    // y of the second. For curve c these are the floats c, c + 1 and c + 2, c + 3 and c + 4.
    EXPECT_EQ(value, 5.0);
    spline().get_first_control_point(t.get(), nullptr, 0, 1, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(6.0, 7.0));
    spline().get_second_control_point(t.get(), nullptr, 0, 1, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(8.0, 9.0));
    spline().set_second_control_point(t.get(), nullptr, 0, 0, -3.0, -4.0);
    EXPECT_EQ(t->mxData[3], -3.0f);
    EXPECT_EQ(t->mxData[4], -4.0f);

    // Curve 4's control points would lie in the next element: they read -1
    // and are not written; its value is the element's last float.
    const auto before = valuesOf(t.get());
    spline().get_first_control_point(t.get(), nullptr, 4, 0, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(-1.0, -1.0));
    // For curve 2 the first control point would still fit, in floats 3 and 4, but the second would
    // need 5 and 6 of an element that ends at 4.
    spline().get_second_control_point(t.get(), nullptr, 2, 0, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(-1.0, -1.0));
    spline().set_first_control_point(t.get(), nullptr, 4, 0, 50.0, 50.0);
    spline().set_second_control_point(t.get(), nullptr, 2, 0, 50.0, 50.0);
    spline().set_second_control_point(t.get(), nullptr, 3, 1, 50.0, 50.0);
    EXPECT_EQ(valuesOf(t.get()), before);
    spline().get_point(t.get(), nullptr, 4, 0, &time, &value);
    EXPECT_EQ(value, -4.0);
}

TEST_F(GuiRecords, SplineOnFourColumnsHasNoSecondY)
{
    auto t = makeTrack(1, 1, 4, true, {1, 2, 3, 4});
    double x = 0;
    double y = 0;
    spline().get_second_control_point(t.get(), nullptr, 0, 0, &x, &y);
    // Float 3 exists and is the x, float 4 does not and reads as -1. Each coordinate is held
    // against the element by itself, and the write below likewise stores the 8 and drops the 9.
    EXPECT_EQ(x, 4.0);
    EXPECT_EQ(y, -1.0);
    spline().set_second_control_point(t.get(), nullptr, 0, 0, 8.0, 9.0);
    EXPECT_EQ(valuesOf(t.get()), (std::vector<float>{1, 2, 3, 8}));

    // With three columns neither coordinate of the second control point fits, so both read -1 and
    // nothing is written.
    auto three = makeTrack(1, 1, 3, true, {1, 2, 3});
    spline().get_second_control_point(three.get(), nullptr, 0, 0, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(-1.0, -1.0));
    spline().set_second_control_point(three.get(), nullptr, 0, 0, 8.0, 9.0);
    EXPECT_EQ(valuesOf(three.get()), (std::vector<float>{1, 2, 3}));
}

// One notice as the listener got it. The subject is kept as a plain int to compare with the
// numbers that the tests post.
struct Heard
{
    int buffer, track, subject;
};
// Filled by `hear`. A test that adds the listener outside ContainerNotices has to clear it first,
// since notices of earlier tests stay in it.
std::vector<Heard> heard;
VostContainerSt* postAgainInto = nullptr;

void hear(void*, VostContainerSt*, int buffer, int track, VostContainerListenerSubjectE subject, int,
          VostValSt*)
{
    heard.push_back({buffer, track, static_cast<int>(subject)});
    if (postAgainInto)
    {
        VostContainerSt* c = postAgainInto;
        // Cleared before posting, so that the listener posts once. Otherwise each delivered notice
        // would bring another without end.
        postAgainInto = nullptr;
        spectrum_post_container_notice(c, 5, 5, 9); // must not deadlock
    }
}

// Fixture with a container that has `hear` as its listener. The host stands for the event loop: a
// posted notice waits until idle runs.
class ContainerNotices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        heard.clear();
        container = vostContainer_new();
        vostContainer_addListener(container, nullptr, hear);
    }
    void TearDown() override
    {
        // A notice that a test leaves waiting must be dropped before the container is deleted, or
        // a later idle step would find a dead container.
        spectrum_forget_container_notices(container);
        vostContainer_delete(container);
    }
    host::testing::TestHost host;
    VostContainerSt* container = nullptr;
};

TEST_F(ContainerNotices, LaterNoticeReplacesAnEarlierOne)
{
    spectrum_post_container_notice(container, 1, 2, 3);
    spectrum_post_container_notice(container, 4, -1, 9);
    // Posting must not call the listener directly; the notice waits for idle. The second post then
    // replaces the first, so one notice comes and not two.
    EXPECT_TRUE(heard.empty());
    host.idle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].buffer, 4);
    EXPECT_EQ(heard[0].subject, 9);
}

TEST_F(ContainerNotices, StructureChangeWins)
{
    spectrum_post_container_notice(container, -1, -1, 0);
    spectrum_post_container_notice(container, 1, -1, 8);
    host.idle();
    ASSERT_EQ(heard.size(), 1u);
    // Subject 0 is the exception to the rule that the later notice wins: the 8 posted after it
    // does not replace it.
    EXPECT_EQ(heard[0].subject, 0);
}

TEST_F(ContainerNotices, ForgottenContainerIsNotTold)
{
    spectrum_post_container_notice(container, 1, 1, 3);
    spectrum_forget_container_notices(container);
    host.idle();
    EXPECT_TRUE(heard.empty());
}

TEST_F(ContainerNotices, ListenerMayPostAgain)
{
    postAgainInto = container;
    spectrum_post_container_notice(container, 1, 1, 3);
    host.idle();
    // A second round, for the notice that the listener posted while the first was being delivered.
    host.idle();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].subject, 9);
}
} // namespace

namespace
{
// Accessors for the two marker records and a builder for label tracks. The numbers 0, 1, 2 and 3
// passed in the calls are the columns of duration, offset, cue and cue2.
class MarkerRecords : public GuiRecords
{
protected:
    static _dralGuiInterfaceMarkers& markers()
    {
        return record<_dralGuiInterfaceMarkers>("markers");
    }
    // Its entries take a container where the marker record takes a track: the buffers stand as
    // markers, laid end to end in time.
    static _dralGuiInterfaceBufferChooserMarkers& chooser()
    {
        return record<_dralGuiInterfaceBufferChooserMarkers>("bufferchooser_markers");
    }

    // A label track of markers with four value columns (duration, offset, cue, cue2).
    static Track labelMarkers(std::vector<double> times)
    {
        // Holds up to 16 markers, so `times` must be no longer than that and leave room for those
        // a test adds. The times must be given in rising order.
        Track t(vostTrack_createEmpty(16, 1, 4, VostNonNumLabel, 1, 0));
        vostTrack_append(t.get(), static_cast<int>(times.size()));
        vostTrack_changedSilently(t.get());
        for (size_t i = 0; i < times.size(); ++i)
            t->timeTags[i] = times[i];
        return t;
    }
};

TEST_F(MarkerRecords, AddRoundsToTheGridAndRefusesNearDuplicates)
{
    auto t = labelMarkers({1.003});
    int index = -5;
    markers().add(t.get(), nullptr, "x", &index, 0, 1, 1.004, 0, 0, 0, 0, 2, 3);
    // The time 1.004 lies about 0.001 from the marker at 1.003, so nothing is added and the index
    // of the marker already there comes back.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(t->size, 1);
    markers().add(t.get(), nullptr, "late", &index, 0, 1, 1.237, 5, 6, 7, 8, 2, 3);
    EXPECT_EQ(index, 1);
    // Times go to a grid of 0.01: 1.237 is stored as 1.24.
    EXPECT_DOUBLE_EQ(t->timeTags[1], 1.24);
    double time = 0;
    double v[4] = {};
    const char* label = nullptr;
    markers().get_by_index(t.get(), nullptr, 1, &time, &v[0], &v[1], &v[2], &v[3], &label, 0, 1, 2,
                           3);
    EXPECT_STREQ(label, "late");
    EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{5, 6, 7, 8}));
    // Equal after rounding but more than 0.001 away: goes after it.
    markers().add(t.get(), nullptr, "same", &index, 0, 1, 1.2351, 0, 0, 0, 0, 2, 3);
    // Nearness is judged by the time as given: 1.2351 is 0.0049 away from 1.24 and is taken,
    // although it is stored as 1.24 as well. Comparing the rounded times would refuse it.
    EXPECT_EQ(index, 2);
}

TEST_F(MarkerRecords, MoveKeepsValuesAndLabel)
{
    auto t = labelMarkers({1.0, 2.0, 3.0});
    for (int c = 0; c < 4; ++c)
        t->mxData[c] = static_cast<float>(c + 1);
    vostTrack_setNonNumericSymbol(t.get(), 0, "first");
    // The marker moves from 1.0 to 2.5, between 2.0 and 3.0, and its new index 1 is returned. The
    // label and the four values must travel with it, which the read at the new index checks.
    EXPECT_EQ(markers().move(t.get(), nullptr, nullptr, 0, 0, 1, 2.5, 2, 3), 1);
    double time = 0;
    double v[4] = {};
    const char* label = nullptr;
    markers().get_by_index(t.get(), nullptr, 1, &time, &v[0], &v[1], &v[2], &v[3], &label, 0, 1, 2,
                           3);
    EXPECT_DOUBLE_EQ(time, 2.5);
    EXPECT_STREQ(label, "first");
    EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(markers().move(t.get(), nullptr, nullptr, 9, 0, 1, 2.5, 2, 3), -1);
    EXPECT_EQ(t->size, 3);
}

TEST_F(MarkerRecords, ReadingWithoutLabelsOrDataGivesNeutralValues)
{
    Track t(vostTrack_createEmpty(4, 0, 0, 0, 1, 0));
    vostTrack_append(t.get(), 1);
    vostTrack_changedSilently(t.get());
    t->timeTags[0] = 4.0;
    double time = 0;
    // The start values of 9 show that the missing columns are answered: duration and offset with
    // 0, the two cues with -1.
    double v[4] = {9, 9, 9, 9};
    const char* label = nullptr;
    markers().get_by_index(t.get(), nullptr, 0, &time, &v[0], &v[1], &v[2], &v[3], &label, 0, 1, 2,
                           3);
    EXPECT_STREQ(label, "");
    EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{0, 0, -1, -1}));
    // Without duration and offset columns, passed as -1, the length is the time of the last
    // marker.
    EXPECT_EQ(markers().get_duration(t.get(), nullptr, -1, -1), 4.0);
    EXPECT_EQ(markers().get_time_by_index(t.get(), nullptr, 5), 0.0);
    markers().remove(t.get(), nullptr, nullptr, 3); // outside: nothing
    EXPECT_EQ(t->size, 1);
}

// A container of three buffers a, b and c. Each holds one element at time 2.0, which makes it 2
// long, so they stand at 0, 2 and 4.
class BufferChooser : public MarkerRecords
{
protected:
    void SetUp() override
    {
        // The base set-up has to run too, as it resets the listener count.
        MarkerRecords::SetUp();
        container = vostContainer_new();
        vostContainer_setNumBuffers(container, 3);
        for (int b = 0; b < 3; ++b)
        {
            const char* names[] = {"a", "b", "c"};
            vostContainer_setBufferName(container, b, vostSymId(names[b]));
            VostTrackSt* t = vostTrack_createEmpty(4, 1, 1, 0, 1, 0);
            vostTrack_append(t, 1);
            vostTrack_changedSilently(t);
            t->timeTags[0] = 2.0;
            vostContainer_addTrack(container, b, t, "t");
        }
    }
    void TearDown() override
    {
        spectrum_forget_container_notices(container);
        vostContainer_delete(container);
    }
    const char* nameOf(int b) { return vostContainer_getBufferName(container, b); }
    host::testing::TestHost host;
    VostContainerSt* container = nullptr;
};

TEST_F(BufferChooser, MoveLandsWhereTheMiddleFalls)
{
    EXPECT_EQ(chooser().get_duration(container, nullptr, 0, 0), 6.0);
    EXPECT_EQ(chooser().get_time_by_index(container, nullptr, 2), 4.0);
    // Moved to 5.0, buffer a has its middle at 6.0, behind both others, so it becomes the last.
    EXPECT_EQ(chooser().move(container, nullptr, nullptr, 0, 0, 0, 5.0, 0, 0), 2);
    EXPECT_STREQ(nameOf(2), "a");
    // Now a starts at 1.0 and its middle falls on 2.0, where the second place begins. It lands at
    // index 1, although its start lies inside the first buffer.
    EXPECT_EQ(chooser().move(container, nullptr, nullptr, 2, 0, 0, 1.0, 0, 0), 1);
    EXPECT_STREQ(nameOf(1), "a");
    double time = 0;
    double v[4] = {};
    const char* label = nullptr;
    vostContainer_setBufferName(container, 0, nullptr);
    chooser().get_by_index(container, nullptr, 0, &time, &v[0], &v[1], &v[2], &v[3], &label, 0, 0,
                           0, 0);
    // A buffer without a name is labelled by its number, counted from 1.
    EXPECT_STREQ(label, "[1]");
    EXPECT_EQ(v[0], 2.0);
}

TEST_F(BufferChooser, EditsAreToldOnceLater)
{
    std::vector<int> subjects;
    heard.clear();
    vostContainer_addListener(container, nullptr, hear);
    chooser().set_label(container, nullptr, nullptr, 1, "renamed");
    chooser().remove(container, nullptr, nullptr, 2);
    EXPECT_STREQ(nameOf(1), "renamed");
    EXPECT_EQ(container->numBuffers, 2);
    EXPECT_TRUE(heard.empty());
    host.idle();
    // Two edits gave one notice, since they were merged while waiting. It carries subject 8, and
    // both edits are already in the container by then.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].subject, 8);
}

TEST_F(BufferChooser, MoveOfNoBufferStillPostsAStructureChange)
{
    heard.clear();
    vostContainer_addListener(container, nullptr, hear);
    // There is no buffer 3: the answer is -1 and the order stays. The notice comes all the same,
    // so listeners must bear one that brings no change.
    EXPECT_EQ(chooser().move(container, nullptr, nullptr, 3, 0, 0, 1.0, 0, 0), -1);
    EXPECT_STREQ(nameOf(0), "a");
    host.idle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].subject, 0);
}
} // namespace

namespace
{
class TableRecords : public GuiRecords
{
protected:
    static _dralGuiInterfaceMatrix& matrix() { return record<_dralGuiInterfaceMatrix>("matrix"); }
    static _dralGuiInterfaceMatrix& info() { return record<_dralGuiInterfaceMatrix>("info"); }
    static _dralGuiInterfaceMatrix& summary() { return record<_dralGuiInterfaceMatrix>("summary"); }

    // Copies each name into a string before the next call, so the result does not depend on how
    // long a returned pointer lasts.
    static std::vector<std::string> columnNames(_dralGuiInterfaceMatrix& r, VostTrackSt* t)
    {
        std::vector<std::string> names;
        for (int c = 0; c < r.get_cols(t, nullptr); ++c)
            names.push_back(r.get_column_name(t, nullptr, c));
        return names;
    }
};

TEST_F(TableRecords, ColumnsFollowTheElementShape)
{
    Track labelled(vostTrack_createEmpty(4, 1, 3, VostNonNumLabel, 1, 0));
    // Only the first numbered column says what is counted, "col: " for a row of values and "row: "
    // for a column of them. The time column comes first and the label column last.
    EXPECT_EQ(columnNames(matrix(), labelled.get()),
              (std::vector<std::string>{"[time]", "col: 0", "1", "2", "[label]"}));
    auto columnVector = makeTrack(2, 3, 1, false);
    EXPECT_EQ(columnNames(matrix(), columnVector.get()),
              (std::vector<std::string>{"row: 0", "1", "2"}));
    Track varRows(vostTrack_createEmpty(8, 2, 3, 0, 0, 1));
    // A true matrix takes one cell per element, captioned with columns before rows. The star marks
    // a number of rows that varies from element to element.
    EXPECT_EQ(columnNames(matrix(), varRows.get()), (std::vector<std::string>{"[matrix 3 2*]"}));
    auto m = makeTrack(6, 2, 3, false);
    EXPECT_EQ(columnNames(matrix(), m.get()), (std::vector<std::string>{"[matrix 3 2]"}));
    int numeric = -1;
    int rowBase = -1;
    matrix().get_matrix_config(m.get(), nullptr, &numeric, &rowBase);
    EXPECT_EQ(numeric, 0);
    matrix().get_matrix_config(columnVector.get(), nullptr, &numeric, &rowBase);
    EXPECT_EQ(numeric, 1);
}

TEST_F(TableRecords, CellsReadByKind)
{
    Track t(vostTrack_createEmpty(8, 3, 1, 0, 0, 1));
    vostTrack_append(t.get(), 2);
    vostTrack_changedSilently(t.get());
    // Element 1 uses two of its three rows. Its floats are 4, 5 and 6, and the 6 in the unused row
    // must not be shown.
    t->mxVarRows[1] = 2;
    for (int i = 0; i < 6; ++i)
        t->mxData[i] = static_cast<float>(i + 1);
    double number = -1;
    int integer = -1;
    char buffer[64] = {};
    char* text = buffer;
    // The return value says which output counts: 0 the number, 1 the integer, 2 the text, 3 the
    // caption of a nested matrix, 4 none, for a cell outside the table. The tests of this fixture
    // meet all five.
    EXPECT_EQ(matrix().get_value(t.get(), nullptr, 1, 1, &number, &integer, &text), 0);
    EXPECT_EQ(number, 5.0);
    EXPECT_EQ(matrix().get_value(t.get(), nullptr, 1, 2, &number, &integer, &text), 0);
    EXPECT_EQ(number, 0.0); // beyond the element's own rows
    EXPECT_EQ(matrix().get_value(t.get(), nullptr, 9, 0, &number, &integer, &text), 4);

    auto m = makeTrack(6, 2, 3, false);
    EXPECT_EQ(matrix().get_value(m.get(), nullptr, 0, 0, &number, &integer, &text), 3);
    EXPECT_STREQ(buffer, "[matrix 3 2]");
}

TEST_F(TableRecords, SubTableSharesTheElementAndReleasesCleanly)
{
    auto m = makeTrack(6, 2, 3, false);
    char buffer[1024] = {};
    char* caption = buffer;
    void* view = nullptr;
    void* r = nullptr;
    matrix().get_object(m.get(), nullptr, 4, 0, &view, &r, &caption);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(r, static_cast<void*>(&matrix()));
    // This caption names rows before columns, the other way round from the cell text "[matrix 3
    // 2]" of the same element.
    EXPECT_STREQ(buffer, "[matrix 2 3] at index 4");
    auto* v = static_cast<VostTrackSt*>(view);
    EXPECT_EQ(matrix().get_rows(v, nullptr), 2);
    EXPECT_EQ(matrix().get_cols(v, nullptr), 3);
    matrix().set_float(v, nullptr, 1, 2, -7.0);
    // The view writes into the track's own data: element 4 starts at float 24, and row 1, column 2
    // is the sixth float of it, index 29.
    EXPECT_EQ(m->mxData[4 * 6 + 5], -7.0f);
    // The view keeps a reference to the outer track, so the track stays while the view is open. It
    // must be given back through release_object, which drops exactly one.
    const int refs = m->refCount;
    matrix().release_object(m.get(), nullptr, view);
    EXPECT_EQ(m->refCount, refs - 1);
    EXPECT_EQ(m->mxData[4 * 6 + 5], -7.0f); // the outer data survives the view
}

TEST_F(TableRecords, EditsOfLabelsTimesAndRows)
{
    Track t(vostTrack_createEmpty(8, 1, 1, VostNonNumLabel, 1, 0));
    vostTrack_append(t.get(), 3);
    vostTrack_changedSilently(t.get());
    for (int i = 0; i < 3; ++i)
        t->timeTags[i] = i + 1.0;
    matrix().set_float(t.get(), nullptr, 0, 2, 2.5); // label column
    // A number set in the label column is stored as its text.
    EXPECT_STREQ(vostTrack_getNonNumericSymbol(t.get(), 0), "2.5");
    EXPECT_EQ(matrix().insert_row(t.get(), nullptr, 0), 1);
    // A row inserted at the front gets time 0. One inserted further on takes the time of the row
    // before it, so the times here become 0, 1, 2, 2, 3 and stay in order.
    EXPECT_EQ(t->timeTags[0], 0.0);
    EXPECT_EQ(matrix().insert_row(t.get(), nullptr, 3), 1);
    EXPECT_EQ(t->timeTags[3], t->timeTags[2]);
    matrix().remove_row(t.get(), nullptr, 40); // outside: nothing
    EXPECT_EQ(t->size, 5);
}

TEST_F(TableRecords, InfoRowsAreEntries)
{
    auto t = makeTrack(1, 1, 1, false);
    EXPECT_EQ(info().insert_row(t.get(), nullptr, 0), 1);
    // The second insert also answers 1, yet the count below stays at one row, so a caller cannot
    // add up the answers to know the number of rows.
    EXPECT_EQ(info().insert_row(t.get(), nullptr, 0), 1);
    EXPECT_EQ(info().get_rows(t.get(), nullptr), 1);
    info().set_int(t.get(), nullptr, 0, 1, 3);
    double number = 0;
    int integer = 0;
    char* text = nullptr;
    // Column 1 holds the value and column 0 the name of the entry. An integer set there is read
    // back as a number.
    EXPECT_EQ(info().get_value(t.get(), nullptr, 0, 1, &number, &integer, &text), 0);
    EXPECT_EQ(number, 3.0);
    info().set_string(t.get(), nullptr, 0, 0, "gain");
    EXPECT_EQ(info().get_value(t.get(), nullptr, 0, 0, &number, &integer, &text), 2);
    EXPECT_STREQ(text, "gain");
    EXPECT_EQ(info().get_value(t.get(), nullptr, 5, 0, &number, &integer, &text), 4);
    info().remove_row(t.get(), nullptr, 0);
    EXPECT_EQ(info().get_rows(t.get(), nullptr), 0);
    EXPECT_STREQ(info().get_default_config(t.get(), nullptr),
                 "bgcolor 182 200 218, header bgcolor 169 188 211, header bordercolor 134 154 "
                 "185, header visible columns, grid color 126 166 183, header fontstyle bold");
}

class SummaryRecord : public TableRecords
{
protected:
    host::testing::TestHost host;
};

TEST_F(SummaryRecord, RowsAreBuffersAndShapeEditsAreToldLater)
{
    auto t = makeTrack(3, 1, 2, false);
    // The pointer is kept apart because the edit below replaces the track in this container.
    VostContainerSt* c = t.container();
    vostTrack_retain(t.get()); // as the editor showing it does
    heard.clear();
    vostContainer_addListener(c, nullptr, hear);
    const int rows = summary().get_rows(t.get(), c);
    EXPECT_EQ(rows, c->numBuffers);
    const int b = t->bufferIndex;
    const int index = t->trackIndex;
    int numeric = 0;
    int rowBase = 0;
    summary().get_matrix_config(t.get(), c, &numeric, &rowBase);
    // Rows are counted from 1 in this table, as they stand for buffers.
    EXPECT_EQ(rowBase, 1);
    double number = 0;
    int integer = 0;
    char* text = nullptr;
    // Column 2 is the number of elements, 3 here, and is answered as an integer. Column 0 below is
    // the name of the buffer that Track created.
    EXPECT_EQ(summary().get_value(t.get(), c, b, 2, &number, &integer, &text), 1);
    EXPECT_EQ(integer, 3);
    EXPECT_EQ(summary().get_value(t.get(), c, b, 0, &number, &integer, &text), 2);
    EXPECT_STREQ(text, "b");
    // Sets the number of rows, column 4, from 1 to 4. The shape of a track is changed by putting a
    // new track at the same buffer and index, so the old pointer leaves the container and lives on
    // by the reference taken above.
    summary().set_float(t.get(), c, b, 4, 4.0);
    const VostTrackSt* replaced = vostContainer_getTrackByIndex(c, b, index);
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, t.get());
    EXPECT_EQ(replaced->mxRows, 4);
    EXPECT_TRUE(heard.empty());
    host.idle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].subject, 3);
    EXPECT_STREQ(summary().get_column_name(t.get(), c, 0), "buffername");
    EXPECT_STREQ(summary().get_column_name(t.get(), c, 9), "");
    // Any waiting notice is dropped before the Track deletes the container at the end of the
    // scope; the reference taken at the start is given back last.
    spectrum_forget_container_notices(c);
    vostTrack_release(t.get());
}
} // namespace

namespace
{
// The plain sequential reading of a run: a value replaces the current
// extreme only when it compares beyond it.
void plainTwoMinMax(const std::vector<float>& v, int first, int last, double out[4])
{
    // Both ends of the run count, so `first` must not be greater than `last`. A NaN in first place
    // would stay as both ends of the range; the test below never puts one there.
    float lo = v[static_cast<size_t>(first)];
    float hi = lo;
    for (int i = first + 1; i <= last; ++i)
    {
        const float x = v[static_cast<size_t>(i)];
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    // If nothing lies strictly inside the range, these start values are the result, as the record
    // gives them too.
    float s0 = FLT_MAX;
    float s1 = -FLT_MAX;
    for (int i = first; i <= last; ++i)
    {
        const float x = v[static_cast<size_t>(i)];
        if (lo < x && x < s0)
            s0 = x;
        if (s1 < x && x < hi)
            s1 = x;
    }
    out[0] = s0;
    out[1] = s1;
    out[2] = lo;
    out[3] = hi;
}

TEST_F(GuiRecords, RangeStatisticsMatchThePlainReadingAtEveryLength)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> small(-4, 4);
    // Runs of each length from 1 to 70 meet the short and uneven ends that a loop over blocks of
    // values has to treat apart.
    for (int n = 1; n <= 70; ++n)
        for (int round = 0; round < 4; ++round)
        {
            std::vector<float> values(static_cast<size_t>(n));
            // Nine possible values, -2 to 2 in halves, so ties at both ends are common, and short
            // runs often have no inner value.
            for (auto& x : values)
                x = static_cast<float>(small(random)) * 0.5f;
            // The NaN lands at n / 2, which is at least 1 for these lengths. Never being first, it
            // is passed over and no result is NaN, so the vectors can be compared with plain
            // equality.
            if (round == 3 && n > 2)
                values[static_cast<size_t>(n / 2)] = std::nanf("");
            auto t = makeTrack(n, 1, 1, false, values);
            // Round 1 starts a third of the way in, so that the run begins at uneven places in the
            // data. n / 3 is below n, so at least one value is left.
            const int first = round == 1 ? n / 3 : 0;
            double expected[4];
            plainTwoMinMax(values, first, n - 1, expected);
            double got[4];
            // A count of 0 runs to the last frame, the same run as `first` to n - 1 above.
            sono().get_two_min_max(t.get(), nullptr, first, 0, &got[0], &got[1], &got[2], &got[3]);
            EXPECT_EQ(std::vector<double>(got, got + 4), std::vector<double>(expected, expected + 4))
                << "n " << n << " round " << round;
            sono().get_min_max(t.get(), nullptr, first, 0, &got[2], &got[3]);
            EXPECT_EQ(got[2], expected[2]) << n;
            EXPECT_EQ(got[3], expected[3]) << n;
        }
}
} // namespace
