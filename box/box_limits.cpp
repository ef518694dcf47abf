#include "box/box_limits.h"

#include "box/box_morvane.h"
#include "box/data_model.h"
#include "wavelet/wavelets/morlet.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <vector>

const BoxLimit box_limits[] = {
    // Frames per second of an input stream: from a frame every thousand
    // seconds to a million a second, well past audio rates.
    {"framerate", 1e-3, 1e6},
    {"historysize", 1, static_cast<double>(MORVANE_MAX_HISTORY)},
    // off, minmax, reminmax, meanstddev, mainminmax
    {"autobounds", 0, 4},
};
const std::size_t box_limit_count = sizeof box_limits / sizeof box_limits[0];

const BoxLimit* box_limit(const char* attribute)
{
    for (const BoxLimit& l : box_limits)
        if (std::strcmp(l.attribute, attribute) == 0)
            return &l;
    return nullptr;
}

std::string box_number(double value, int digits)
{
    char text[64];
    const double size = std::fabs(value);
    if (std::isfinite(value) && value == std::trunc(value) && size < 1e15)
        std::snprintf(text, sizeof text, "%.0f", value);
    else if (size >= 1e-9 && size < 1e-4)
    {
        // Small numbers in full too ("0.00003869"), trailing zeros dropped.
        const int decimals = digits - 1 - static_cast<int>(std::floor(std::log10(size)));
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        std::string t = text;
        t.erase(t.find_last_not_of('0') + 1);
        return t;
    }
    else
        std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

std::string box_range(double lowest, double highest)
{
    return box_number(lowest) + " to " + box_number(highest);
}

std::string box_refusal(const char* attribute, const std::string& value, const std::string& reason,
                        const std::string& range)
{
    return std::string(attribute) + (value.empty() ? "" : " ") + value + " refused: " + reason +
           "; " + attribute + " takes " + range;
}

namespace
{
thread_local const void* heldBox = nullptr;
} // namespace

BoxRefusalsHeld::BoxRefusalsHeld(const void* box) : previous(heldBox)
{
    heldBox = box;
}

BoxRefusalsHeld::~BoxRefusalsHeld()
{
    heldBox = previous;
}

void box_error(void* box, const std::string& text)
{
    if (box == nullptr || box != heldBox)
        object_error(box, "%s", text.c_str());
}

void box_refuse(void* box, const char* attribute, const std::string& value,
                const std::string& reason, const std::string& range)
{
    box_error(box, box_refusal(attribute, value, reason, range));
}

void box_refuse_out_of_range(vectorhistorySt* x, const BoxLimit& limit, double sent)
{
    std::string range = box_range(limit.lowest, limit.highest);
    // Within its limits a frame rate is taken where the analysis stands with it: the
    // values named are those.
    auto* model = x != nullptr ? dynamic_cast<WaveletDataContainer*>(x->data) : nullptr;
    if (model != nullptr && std::strcmp(limit.attribute, "framerate") == 0)
    {
        VectorHistoryDataLock lock(x);
        range = morvane_analysis_range(*model, limit.attribute);
    }
    box_refuse(x, limit.attribute, box_number(sent), "out of range", range);
}

std::string box_atoms_text(long argc, const atom* argv)
{
    std::string text;
    for (long i = 0; i < argc; ++i)
    {
        if (i > 0)
            text += ' ';
        const atom& a = argv[i];
        if (a.type == ARG_LONG)
            text += box_number(static_cast<double>(a.value.l));
        else if (a.type == ARG_FLOAT)
            text += box_number(a.value.f);
        else if (a.type == ARG_SYM && a.value.s != nullptr)
            text += a.value.s->name;
        else
            text += "?";
    }
    return text;
}

bool box_admit_sides(void* box, const char* attribute, double width, double height)
{
    const char* const names[] = {"width", "height"};
    const double sides[] = {width, height};
    for (int i = 0; i < 2; ++i)
        if (!(sides[i] > 0.0 && sides[i] <= BoxLargestSide))
        {
            object_error(box, "%s",
                         box_refusal(attribute, std::string(names[i]) + " " + box_number(sides[i]),
                                     "out of range",
                                     "a width and a height above 0, up to " +
                                         box_number(BoxLargestSide) + " pixels")
                             .c_str());
            return false;
        }
    return true;
}

namespace
{

using Optimisation = wavelet::Filterbank::Optimisation;

std::string floatText(float v)
{
    return box_number(static_cast<double>(v), 7);
}

// The analysis attributes by name, as the model holds them.
struct AnalysisField
{
    const char* attribute;
    float WaveletDataContainer::*field;
    double lowest;  // raised to it by the setter
    double highest; // the search for the accepted values ends here
    bool whole;
};

const AnalysisField analysisFields[] = {
    {"bandsperoctave", &WaveletDataContainer::bandsPerOctave, 1.0, 16777216.0, true},
    // The library's lowest frequency; 0 is no frequency.
    {"minfreq", &WaveletDataContainer::frequencyMin, 1e-12, FLT_MAX, false},
    {"maxfreq", &WaveletDataContainer::frequencyMax, 1e-12, FLT_MAX, false},
    {"omega0", &WaveletDataContainer::omega0, 0.0, FLT_MAX, false},
    {"delay", &WaveletDataContainer::delay, 0.0, FLT_MAX, false},
};

const AnalysisField* analysisField(const char* attribute)
{
    for (const AnalysisField& f : analysisFields)
        if (std::strcmp(f.attribute, attribute) == 0)
            return &f;
    return nullptr;
}

// The wavelet the size check plans with, kept between checks: a search for
// the values that stand makes many, most changing one value.
const wavelet::MorletWavelet& checkPrototype(double rate, float omega0, float delay)
{
    thread_local std::optional<wavelet::MorletWavelet> prototype;
    const auto r = static_cast<float>(rate);
    // A new rate makes a new one: its scale follows the rate.
    if (!prototype || prototype->samplerate.value != r)
        prototype.emplace(r);
    if (prototype->omega0.value != omega0)
        prototype->setAttribute<float>("omega0", omega0);
    if (prototype->delay.value != delay)
        prototype->setAttribute<float>("delay", delay);
    return *prototype;
}

// Why the model's analysis values, at this frame rate, cannot make a
// filterbank for the streams the model has; empty when they can. The rules, in
// this order: minfreq above 0, minfreq at most maxfreq, maxfreq at most half the
// frame rate, at most WaveletDataContainer::MaxBands bands, the wavelet
// library's size limits, the bound on the history of all the streams (what one
// stream would hold goes to `planned`). The value of `attribute`, when one is
// named, reads as `given`: as it was sent, not as raised or made a float.
std::string analysisFault(const WaveletDataContainer& m, double rate,
                          const char* attribute = nullptr, const std::string& given = {},
                          std::size_t* planned = nullptr)
{
    const float fmin = m.frequencyMin;
    const float fmax = m.frequencyMax;
    auto named = [attribute, &given](const char* name, const std::string& held)
    { return attribute != nullptr && std::strcmp(attribute, name) == 0 ? given : held; };
    const std::string minText = named("minfreq", floatText(fmin));
    const std::string maxText = named("maxfreq", floatText(fmax));
    if (!(fmin > 0.0f))
        return "minfreq " + minText + " is not above 0";
    if (!(fmin <= fmax))
        return "minfreq " + minText + " is above maxfreq " + maxText;
    // As the library holds it: half the rate, in single precision.
    if (!(fmax <= static_cast<float>(rate) * 0.5f))
        return "maxfreq " + maxText + " is above half the frame rate " +
               named("framerate", box_number(rate));
    double bands = 0.0;
    if (m.tooManyBands(&bands))
        return "the analysis would have " + box_number(bands) + " bands (at most " +
               box_number(WaveletDataContainer::MaxBands) + ")";
    std::size_t perStream = 0;
    try
    {
        const wavelet::MorletWavelet& prototype = checkPrototype(rate, m.omega0, m.delay);
        perStream = wavelet::Filterbank::plannedStreamBytes(prototype, fmin, fmax,
                                                            m.bandsPerOctave, m.getOptimisation());
    }
    catch (const std::bad_alloc&)
    {
        return "the system has no memory to plan its filterbank";
    }
    catch (const std::exception& e)
    {
        return std::string("its filterbank would pass a size limit of the wavelet library (") +
               e.what() + ")";
    }
    if (planned != nullptr)
        *planned = perStream;
    // Foreseen, not built: what would pass the bound may be more than the system has.
    return m.boundFault(perStream, std::max(1, m.getInputSize()), rate);
}

constexpr std::size_t NoCeiling = std::numeric_limits<std::size_t>::max();

// Whether the box takes the model's analysis values at this frame rate: they make a
// filterbank whose stream holds at most `ceiling` bytes, and the streams it has now
// keep within the history bound with them.
bool taken(const WaveletDataContainer& m, double rate, std::size_t ceiling = NoCeiling)
{
    std::size_t planned = 0;
    return analysisFault(m, rate, nullptr, {}, &planned).empty() && planned <= ceiling;
}

// Runs `f(rate)` with the attribute at `v` in the model (a frame rate is the
// rate itself), then puts the attribute back.
template <typename F> auto withValue(WaveletDataContainer& model, const char* attribute, double v, F f)
{
    if (std::strcmp(attribute, "optimisation") == 0)
    {
        const Optimisation kept = model.getOptimisation();
        model.setOptimisation(static_cast<Optimisation>(static_cast<int>(v)));
        const auto result = f(model.getFrameRate());
        model.setOptimisation(kept);
        return result;
    }
    const AnalysisField* field = analysisField(attribute);
    if (field == nullptr)
        return f(v);
    const float kept = model.*(field->field);
    model.*(field->field) = static_cast<float>(v);
    const auto result = f(model.getFrameRate());
    model.*(field->field) = kept;
    return result;
}

// The values of one attribute that the box takes, from a value it takes
// (`good`) out to `end`: the last one it takes, made short for the console
// without leaving them.
double lastStanding(double good, double end, bool whole, const std::function<bool(double)>& stands)
{
    if (stands(end))
        return end;
    double in = good;
    double out = end;
    for (int i = 0; i < 200; ++i)
    {
        // Closer than the console's fourth digit is close enough.
        if (!whole && std::fabs(out - in) <= 1e-5 * std::max(std::fabs(in), std::fabs(out)))
            break;
        // Halved in proportion where both are above 0: the ends may lie decades apart.
        double mid = whole                   ? std::trunc(in / 2.0 + out / 2.0)
                     : in > 0.0 && out > 0.0 ? std::sqrt(in) * std::sqrt(out)
                                             : in / 2.0 + out / 2.0;
        if (mid == in || mid == out)
            break;
        (stands(mid) ? in : out) = mid;
    }
    // Rounded toward the standing side, to as few digits as still stand: the
    // last such value lies at or past the one nearest `in`, before `out`.
    for (int digits = 4; digits <= 17 && !whole; ++digits)
    {
        const double scale = std::pow(10.0, digits - 1 - std::floor(std::log10(std::fabs(in))));
        auto toward = [&](double v)
        { return (out > in ? std::floor(v * scale) : std::ceil(v * scale)) / scale; };
        const double shorter = toward(in);
        const double further = toward(out);
        if (further != shorter && further != out && std::isfinite(further) && stands(further))
            return further;
        if (std::isfinite(shorter) && stands(shorter))
            return shorter;
    }
    return in;
}

// The values of `attribute` that the box takes with the others as the model
// holds them, as the console names them (the ends of a range, or words), with
// the values named; empty when even the present value does not stand. Values
// other than the present one hold at most `ceiling` bytes a stream.
std::string standingValues(WaveletDataContainer& model, const char* attribute, std::size_t ceiling,
                           std::vector<double>* named)
{
    const double rate = model.getFrameRate();
    if (std::strcmp(attribute, "optimisation") == 0)
    {
        // The words whose filterbank would stand.
        static const struct
        {
            const char* word;
            Optimisation level;
        } words[] = {{"none", wavelet::Filterbank::NONE},
                     {"standard", wavelet::Filterbank::STANDARD},
                     {"agressive", wavelet::Filterbank::AGGRESSIVE}};
        std::string range;
        for (const auto& w : words)
        {
            const bool present = w.level == model.getOptimisation();
            if (!withValue(model, attribute, w.level, [&](double r)
                           { return taken(model, r, present ? NoCeiling : ceiling); }))
                continue;
            range += (range.empty() ? "" : ", ") + std::string(w.word);
            if (!present)
                named->push_back(w.level);
        }
        return range;
    }
    double present = rate;
    double lowest = 0.0;
    double highest = 0.0;
    bool whole = false;
    std::string (*text)(double) = [](double v) { return box_number(v); };
    if (const AnalysisField* f = analysisField(attribute))
    {
        present = static_cast<double>(model.*(f->field));
        lowest = f->lowest;
        highest = f->highest;
        whole = f->whole;
        text = [](double v) { return floatText(static_cast<float>(v)); };
    }
    else if (const BoxLimit* limit = box_limit(attribute))
    {
        lowest = limit->lowest;
        highest = limit->highest;
    }
    else
        return {};
    const std::function<bool(double)> stands = [&](double v)
    {
        return withValue(model, attribute, v,
                         [&](double r) { return taken(model, r, v == present ? NoCeiling : ceiling); });
    };
    if (!stands(present))
        return {};
    const double ends[] = {lastStanding(present, lowest, whole, stands),
                           lastStanding(present, highest, whole, stands)};
    for (const double end : ends)
        if (end != present)
            named->push_back(end);
    return text(ends[0]) + " to " + text(ends[1]);
}

// The values the refusal of `attribute` names as taken. Where the system had
// no memory for the filterbanks of a value, those named are held to what it
// gives now, each built once to be sure of it.
std::string takenValues(WaveletDataContainer& model, const char* attribute, bool shortOfMemory,
                        std::size_t planned)
{
    const auto streams = static_cast<std::size_t>(std::max(1, model.getInputSize()));
    std::size_t ceiling =
        shortOfMemory ? WaveletDataContainer::memoryGiven(planned * streams) / streams : NoCeiling;
    for (int round = 0;; ++round)
    {
        std::vector<double> named;
        const std::string range = standingValues(model, attribute, ceiling, &named);
        if (!shortOfMemory || round == 7)
            return range;
        // What the largest value named that the system has no room for holds a stream.
        std::size_t failed = 0;
        for (const double v : named)
            withValue(model, attribute, v,
                      [&](double r)
                      {
                          const bool fits = model.templateFits(r);
                          std::size_t bytes = 0;
                          if (!fits)
                              analysisFault(model, r, nullptr, {}, &bytes);
                          failed = std::max(failed, bytes);
                          return fits;
                      });
        if (failed == 0)
            return range;
        ceiling = std::min(ceiling, failed) / 5 * 4;
    }
}

// The range holds for the streams there are: a list of more may be refused
// within it.
std::string withOthers(const std::string& range, const WaveletDataContainer& model)
{
    const int streams = std::max(1, model.getInputSize());
    return (range.empty() ? std::string("no value") : range) +
           " with the other analysis values, for " +
           (streams == 1 ? std::string("one stream") : std::to_string(streams) + " streams");
}

} // namespace

bool morvane_admit_analysis(void* box, WaveletDataContainer& model, const char* attribute,
                            double value, const std::string& given)
{
    const bool isRate = std::strcmp(attribute, "framerate") == 0;
    const AnalysisField* f = analysisField(attribute);
    const Optimisation keptLevel = model.getOptimisation();
    const float keptValue = f != nullptr ? model.*(f->field) : 0.0f;
    const double rate = isRate ? value : model.getFrameRate();
    // The model takes the value; a frame rate is only given to the check.
    if (std::strcmp(attribute, "optimisation") == 0)
        model.setOptimisation(static_cast<Optimisation>(static_cast<int>(value)));
    else if (f != nullptr)
        model.*(f->field) = static_cast<float>(value);
    std::size_t planned = 0;
    std::string fault = analysisFault(model, rate, attribute, given, &planned);
    // Taken values are built once, to measure them and to serve the next rebuild.
    bool shortOfMemory = false;
    if (fault.empty())
    {
        fault = model.prepareTemplate(rate, planned);
        shortOfMemory = !fault.empty();
    }
    if (fault.empty())
        return true;
    model.setOptimisation(keptLevel);
    if (f != nullptr)
        model.*(f->field) = keptValue;
    box_refuse(box, attribute, given, fault,
               withOthers(takenValues(model, attribute, shortOfMemory, planned), model));
    return false;
}

std::string morvane_analysis_range(WaveletDataContainer& model, const char* attribute)
{
    std::vector<double> named;
    return withOthers(standingValues(model, attribute, NoCeiling, &named), model);
}
