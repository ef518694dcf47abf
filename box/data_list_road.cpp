// The list road: each list a frame of input values, one filterbank per
// element, the averaged spectrum and the filtered value out of the outlets.
#include "box/box_morvane.h"

#include "box/box_limits.h"
#include "box/box_symbols.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
// A hint to the processor that this thread waits on another.
inline void spin_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
} // namespace

void vectorhistory_enter_for_list(critical_region* region)
{
    if (critical_tryenter(region) == 0)
        return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + VECTORHISTORY_LIST_SPIN_LIMIT;
    do
    {
        for (int i = 0; i < VECTORHISTORY_LIST_SPIN_PAUSES; ++i)
            spin_pause();
        if (critical_tryenter(region) == 0)
            return;
    } while (Clock::now() < until);
    critical_enter(region);
}

void morvane_rebuild_filterbanks(MorvaneSt* x)
{
    WaveletDataContainer* data = morvane_data(x);
    // An envelope read or drawn while the filterbanks kept from a rebuild the system had
    // no memory for ran is on their bands: a new number of bands when that rebuild comes
    // puts it back to its start, as any rebuild does, but later than the user would
    // look for it, so that is said.
    const bool envelopeGiven = data->anyRebuildOwed() && !data->envelopeAtStart();
    const unsigned had = data->getVectorSize();
    const auto bands = static_cast<unsigned>(data->initFilterBank(data->getInputSize()));
    data->setVectorSize(bands);
    if (envelopeGiven && bands != had)
        object_post(x,
                    "filterbanks rebuilt, no longer those kept for want of memory: %u bands where "
                    "those had %u, so the envelope is back to its one starting point and every "
                    "weight to 1",
                    bands, had);
}

bool morvane_set_input_size(MorvaneSt* x, int n)
{
    VectorHistoryDataLock lock(&x->vh);
    WaveletDataContainer* data = morvane_data(x);
    if (!data->admitStreams(n))
        return false;
    const int had = data->getInputSize();
    vectorhistory_reallocInputVector(&x->vh, static_cast<unsigned>(n));
    data->setInputSize(n);
    morvane_rebuild_filterbanks(x);
    if (data->getFilterBanks().size() >= static_cast<std::size_t>(n))
        return true;
    // A stream without a filterbank would be averaged in as a silent one: the list is
    // refused (the rebuild said why), and the box keeps the streams it had, so that the
    // next list of this length tries the rebuild again.
    data->setInputSize(had);
    vectorhistory_reallocInputVector(&x->vh, static_cast<unsigned>(had));
    return false;
}

namespace
{
// The sample of an element that is no number of the host's own (a number past its
// integers, 99999999999999999999); NaN for one that is no number.
float list_sample(const atom& a)
{
    double v = 0.0;
    return box_not_a_number(a, &v).empty() ? static_cast<float>(v)
                                           : std::numeric_limits<float>::quiet_NaN();
}

// Elements that keep their streams' last values, said once for the list: the first of
// them, why, and how many more.
void refuse_elements(MorvaneSt* x, long argc, const atom* argv, long first, long count)
{
    double v = 0.0;
    std::string why = box_not_a_number(argv[first], &v);
    if (why.empty())
        why = "past a 32-bit float's range";
    std::string text = "invalid arguments for list: element " + std::to_string(first + 1) + " of " +
                       std::to_string(argc) + ", " + box_atoms_text(1, argv + first) + ", refused: " +
                       why + ", its stream keeps its last value";
    if (count > 1)
        text += " (and " + std::to_string(count - 1) + " more element" + (count > 2 ? "s" : "") + ")";
    box_error(x, text + "; list takes " + box_message_takes("list"));
}
} // namespace

void morvane_listMethod(MorvaneSt* x, symbol*, long argc, atom* argv)
{
    if (argc > MORVANE_MAX_LIST)
    {
        object_error(x, "list of %ld elements refused (at most %ld)", argc, MORVANE_MAX_LIST);
        return;
    }
    VectorHistoryListLock lock(&x->vh);
    VectorHistoryInput& input = x->vh.input;
    // The first list builds with the analysis values as they then stand,
    // whatever was admitted since the box was made, and so does a list of the
    // length whose rebuild the system had no memory for. A rebuild that left the
    // streams without filterbanks (the system had no memory even for those
    // there were) is tried again by every list, one of no element too: for the
    // streams the box has, also where it was made without a filterbank.
    WaveletDataContainer* data = morvane_data(x);
    const long streams = argc > 0 ? argc : data->getInputSize();
    if (((argc > 0 && (argc != input.size || !data->hasRun() || data->rebuildOwed(argc))) ||
         data->getFilterBanks().size() < static_cast<std::size_t>(streams)) &&
        !morvane_set_input_size(x, static_cast<int>(streams)))
        return;
    const long n = input.size;
    const long given = std::min(argc, n);
    long invalid = 0;
    long first = 0;
    for (long i = 0; i < given; ++i)
    {
        // A word (but a whole number past the host's integers, which it keeps
        // as a word), or a number whose float (the sample the filterbank takes)
        // is NaN or infinite, leaves the previous value: a float past the
        // float range would poison the low-pass filters for good.
        if (argv[i].type == ARG_LONG)
            input.values[i] = static_cast<float>(argv[i].value.l);
        else if (argv[i].type == ARG_FLOAT && std::isfinite(static_cast<float>(argv[i].value.f)))
            input.values[i] = static_cast<float>(argv[i].value.f);
        else if (const float sample = list_sample(argv[i]); std::isfinite(sample))
            input.values[i] = sample;
        else if (invalid++ == 0)
            first = i;
    }
    for (long i = std::max(argc, 0L); i < n; ++i)
        input.values[i] = 0.0f;
    if (invalid > 0)
        refuse_elements(x, argc, argv, first, invalid);
    morvane_data(x)->inputFrame(input.values, static_cast<int>(n));
}

namespace
{
// The one number of an int or float message; nothing, a word or more numbers
// in its place are refused, as the host refuses a word in a number method.
const atom* one_number(MorvaneSt* x, const char* message, long argc, const atom* argv, atom* read)
{
    if (argc == 1 && argv != nullptr && (argv[0].type == ARG_LONG || argv[0].type == ARG_FLOAT))
        return argv;
    double v = 0.0;
    std::string why = argc < 1 ? std::string("no value given")
                      : argc > 1 ? std::to_string(argc) + " values given, where it takes one"
                                 : box_not_a_number(argv[0], &v);
    // A number past the host's integers is the number it writes.
    if (why.empty())
    {
        atom_setfloat(read, v);
        return read;
    }
    box_refuse_message(x, std::string("bad arguments for message \"") + message + "\"", message, argc,
                       argv, why);
    return nullptr;
}
} // namespace

void morvane_floatMethod(MorvaneSt* x, symbol*, long argc, atom* argv)
{
    atom read;
    const atom* number = one_number(x, "float", argc, argv, &read);
    if (number == nullptr)
        return;
    atom a;
    atom_setfloat(&a, atom_getfloat(number));
    morvane_listMethod(x, nullptr, 1, &a);
}

void morvane_intMethod(MorvaneSt* x, symbol*, long argc, atom* argv)
{
    atom read;
    const atom* number = one_number(x, "int", argc, argv, &read);
    if (number == nullptr)
        return;
    // A float's whole part, still a float: one past the float range is refused
    // as the list refuses it, not cut to the largest integer.
    atom a = *number;
    if (a.type == ARG_FLOAT)
        atom_setfloat(&a, std::trunc(a.value.f));
    morvane_listMethod(x, nullptr, 1, &a);
}

void morvane_outputFiltered(MorvaneSt* x, double value)
{
    if (x->filtered == nullptr)
        return;
    atom_setfloat(x->filtered, value);
    outlet_list(x->vh.outlets[VECTORHISTORY_OUTLET_FILTERED], spectrum_s_list, 1, x->filtered);
}

void morvane_outputData(MorvaneSt* x, float* values, int count, int id)
{
    vectorhistory_assureOutputListSize(&x->vh, count);
    if (id == SpectrumDataOwner::FilteredOutlet)
    {
        if (count >= 1)
            morvane_outputFiltered(x, static_cast<double>(values[0]));
    }
    else if (id == SpectrumDataOwner::VectorOutlet)
        vectorhistory_outputData(&x->vh, values, count, id);
}

void WaveletDataListener::sendData(float* values, int count, SpectrumDataOwner::DataOutletIds id)
{
    morvane_outputData(morvane, values, count, id);
}

void WaveletDataListener::sendFilteredValue(double value)
{
    morvane_outputFiltered(morvane, value);
}

void WaveletDataListener::reallocInputVector(unsigned)
{
    // One input value per filterbank, whatever the number of bands.
    const WaveletDataContainer* data = morvane_data(morvane);
    vectorhistory_reallocInputVector(box, static_cast<unsigned>(data != nullptr ? data->getInputSize() : 1));
}
