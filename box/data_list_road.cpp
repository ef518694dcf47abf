// The list road: each list a frame of input values, one filterbank per
// element, the averaged spectrum and the filtered value out of the outlets.
#include "box/box_morvane.h"

#include "box/box_limits.h"
#include "box/box_symbols.h"

#include <algorithm>
#include <chrono>
#include <cmath>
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
    data->setVectorSize(static_cast<unsigned>(data->initFilterBank(data->getInputSize())));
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
    // whatever was admitted since the box was made.
    if (argc > 0 && (argc != input.size || !morvane_data(x)->hasRun()) &&
        !morvane_set_input_size(x, static_cast<int>(argc)))
        return;
    const long n = input.size;
    const long given = std::min(argc, n);
    bool invalid = false;
    for (long i = 0; i < given; ++i)
    {
        // A word, or a number whose float (the sample the filterbank takes)
        // is NaN or infinite, leaves the previous value: a float past the
        // float range would poison the low-pass filters for good.
        if (argv[i].type == ARG_LONG)
            input.values[i] = static_cast<float>(argv[i].value.l);
        else if (argv[i].type == ARG_FLOAT && std::isfinite(static_cast<float>(argv[i].value.f)))
            input.values[i] = static_cast<float>(argv[i].value.f);
        else
            invalid = true;
    }
    for (long i = std::max(argc, 0L); i < n; ++i)
        input.values[i] = 0.0f;
    if (invalid)
        vectorhistory_invalid_arguments(&x->vh, "list");
    morvane_data(x)->inputFrame(input.values, static_cast<int>(n));
}

namespace
{
// The one number of an int or float message; nothing, a word or more numbers
// in its place are refused, as the host refuses a word in a number method.
const atom* one_number(MorvaneSt* x, const char* message, long argc, const atom* argv)
{
    if (argc == 1 && argv != nullptr && (argv[0].type == ARG_LONG || argv[0].type == ARG_FLOAT))
        return argv;
    box_error(x, std::string("bad arguments for message \"") + message + "\"");
    return nullptr;
}
} // namespace

void morvane_floatMethod(MorvaneSt* x, symbol*, long argc, atom* argv)
{
    const atom* number = one_number(x, "float", argc, argv);
    if (number == nullptr)
        return;
    atom a;
    atom_setfloat(&a, atom_getfloat(number));
    morvane_listMethod(x, nullptr, 1, &a);
}

void morvane_intMethod(MorvaneSt* x, symbol*, long argc, atom* argv)
{
    const atom* number = one_number(x, "int", argc, argv);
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
