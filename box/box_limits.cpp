#include "box/box_limits.h"

#include "box/box_morvane.h"
#include "box/data_model.h"
#include "host/console_text.h"
#include "wavelet/wavelets/morlet.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <vector>

const BoxLimit box_limits[] = {
    {"patching_rect", BoxForm::Rectangle, BoxPast::Refused, 0, BoxLargestSide, nullptr, false, false},
    {"presentation_rect", BoxForm::Rectangle, BoxPast::Free, 0, 0,
     "four numbers: x, y, width and height", false, false},
    // Frames per second of an input stream: from a frame every thousand
    // seconds to a million a second, well past audio rates.
    {"framerate", BoxForm::Number, BoxPast::Refused, 1e-3, 1e6, nullptr, true, true},
    // Cut to the most bands a box shows; a morvane box's bands are the analysis's.
    {"vectorsize", BoxForm::Number, BoxPast::Raised, 1, 2048, nullptr, false, false},
    // Milliseconds between refreshes, as a 32-bit float holds them.
    {"displayupdate", BoxForm::Number, BoxPast::Raised, 40, 1e30,
     "0 (no refresh), or milliseconds between refreshes (below 40 raised to 40)", false, false},
    {"bgcolor", BoxForm::Colour, BoxPast::Free, 0, 0, nullptr, false, false},
    {"vectorcolor", BoxForm::Colour, BoxPast::Free, 0, 0, nullptr, false, false},
    {"shape", BoxForm::Word, BoxPast::Free, 0, 0, "lines, points, peaks, zeropeaks, envelope",
     false, false},
    {"historymode", BoxForm::Word, BoxPast::Free, 0, 0, "colors, grayscale", false, false},
    {"historysize", BoxForm::Number, BoxPast::Refused, 1, static_cast<double>(MORVANE_MAX_HISTORY),
     nullptr, false, false},
    // off, minmax, reminmax, meanstddev, mainminmax
    {"autobounds", BoxForm::Number, BoxPast::Refused, 0, 4, nullptr, false, false},
    {"historyvisible", BoxForm::Number, BoxPast::Free, 0, 0,
     "a number: 0 hides the history, any other shows it", false, false},
    // A share of the height: past the whole of it the layout has nothing to give.
    {"editorPercSize", BoxForm::Number, BoxPast::Refused, -HUGE_VAL, 1,
     "0 to 1 (the spectrum's share of the height), or below 0 for an even split", false, false},
    {"toolbar", BoxForm::Number, BoxPast::Free, 0, 0,
     "a number: 0 hides the toolbar, any other shows it", false, false},
    {"scrollbar", BoxForm::Number, BoxPast::Free, 0, 0,
     "a number: 0 hides the region strip, any other shows it", false, false},
    {"tabs_visible", BoxForm::Number, BoxPast::Free, 0, 0,
     "a number: 1 shows the views' tabs, 0 or -1 hides them", false, false},
    {"toolbar_visible", BoxForm::NumberOrWord, BoxPast::Free, 0, 0,
     "0 or invisible, 1 or visible, 2 or any other word (retractable), -1 (not set)", false, false},
    {"domainruler_visible", BoxForm::Number, BoxPast::Free, 0, 0,
     "a number: 1 shows the history's time ruler, 0 hides it", false, false},
    {"rangeruler_visible", BoxForm::Number, BoxPast::Free, 0, 0,
     "a number: 1 shows the value rulers, 0 hides them", false, false},
    // The floors the analysis values are raised to; the analysis limits them further.
    {"bandsperoctave", BoxForm::Number, BoxPast::Raised, 1, 16777216, nullptr, true, true},
    {"minfreq", BoxForm::Number, BoxPast::Raised, 0, FLT_MAX, nullptr, true, true},
    {"maxfreq", BoxForm::Number, BoxPast::Raised, 0, FLT_MAX, nullptr, true, true},
    {"omega0", BoxForm::Number, BoxPast::Raised, 0, FLT_MAX, nullptr, true, true},
    {"delay", BoxForm::Number, BoxPast::Raised, 0, FLT_MAX, nullptr, true, true},
    {"optimisation", BoxForm::Word, BoxPast::Free, 0, 0, "none, standard, agressive, aggressive",
     false, true},
    // Any word but magnitude selects power: mode takes no word it knows.
    {"mode", BoxForm::Word, BoxPast::Free, 0, 0,
     "a word: magnitude, or power (as any other word)", false, false},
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

std::string box_given_number(double value)
{
    for (int digits = 1; digits < 17; ++digits)
    {
        std::string text = box_number(value, digits);
        if (std::strtod(text.c_str(), nullptr) == value)
            return text;
    }
    return box_number(value, 17);
}

std::string box_range(double lowest, double highest)
{
    return box_number(lowest) + " to " + box_number(highest);
}

std::string box_refusal(const char* attribute, const std::string& value, const std::string& reason,
                        const std::string& range)
{
    // As the refusals read before they said more, where no analysis value limits it.
    const BoxLimit* limit = box_limit(attribute);
    const std::string first =
        limit != nullptr && limit->limited ? "" : std::string("invalid arguments for ") + attribute + ": ";
    return first + attribute + (value.empty() ? "" : " ") + value + " refused: " + reason + "; " +
           attribute + " takes " + range;
}

namespace
{
thread_local const void* heldBox = nullptr;

const char* const ColourTakes = "red, green and blue as integers 0 to 255 or floats 0 to 1, then an "
                                "alpha 0 to 1; or a colour name, or default";

// The row of an attribute; one that is no attribute of the box takes anything it is given.
const BoxLimit& row_of(const char* attribute)
{
    static const BoxLimit none{"", BoxForm::Number, BoxPast::Free, 0, 0, "a number", false, false};
    const BoxLimit* limit = box_limit(attribute);
    return limit != nullptr ? *limit : none;
}

// Why a word is no number, or "" where it is a number the host keeps as a word:
// then *value holds it. The host reads a number as decimal digits, with a point or
// an exponent for a float; so a word it would have read as one was given as a word
// (a quoted "5"), a whole number past its 64-bit integers is a number, and one past
// a double's range or nearer 0 than its least is refused for that. Other words
// that name numbers (inf, nan, 0x10) are no numbers but for infinity.
std::string word_not_number(const char* word, double* value)
{
    const std::size_t length = std::strlen(word);
    const std::size_t sign = length > 0 && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    bool digits = length > sign;
    bool decimal = length > sign;
    for (std::size_t i = sign; i < length; ++i)
    {
        const bool digit = word[i] >= '0' && word[i] <= '9';
        digits = digits && digit;
        decimal = decimal && (digit || word[i] == '.' || word[i] == 'e' || word[i] == 'E' ||
                              ((word[i] == '-' || word[i] == '+') && (word[i - 1] == 'e' || word[i - 1] == 'E')));
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(word, &end);
    const bool underflow = errno == ERANGE && v == 0.0;
    const bool whole = end != word && *end == '\0';
    if (!whole || std::isnan(v))
        return "not a number";
    if (std::isinf(v))
        return "not a finite number";
    if (!decimal)
        return "not a number";
    if (underflow)
        return "a number nearer 0 than a double holds";
    if (!digits)
        return "a word, not a number";
    errno = 0;
    static_cast<void>(std::strtoll(word, nullptr, 10));
    if (errno != ERANGE)
        return "a word, not a number";
    *value = v;
    return {};
}

// Why there are not `wanted` values among the atoms, or "" when there are (a comma
// and a semicolon are no values, but part a message).
std::string not_values(long argc, const atom* argv, long wanted)
{
    if (argc <= 0 || argv == nullptr)
        return "no value given";
    long values = 0;
    for (long i = 0; i < argc; ++i)
        values += argv[i].type != ARG_COMMA && argv[i].type != ARG_SEMI ? 1 : 0;
    const std::string takes = wanted == 1 ? "one" : "four";
    if (values != wanted)
        return values == 0 ? std::string("no value given")
                           : std::to_string(values) + (values == 1 ? " value" : " values") +
                                 " given, where it takes " + takes;
    if (argc != wanted)
        return "a comma or semicolon given with " + std::string(wanted == 1 ? "it" : "them") +
               ", where it takes " + takes;
    return {};
}

// Why the atoms are not one number, or "" when they are: then *value holds it.
std::string not_one_number(long argc, const atom* argv, double* value)
{
    std::string why = not_values(argc, argv, 1);
    if (!why.empty())
        return why;
    const atom& a = argv[0];
    if (a.type == ARG_LONG)
    {
        *value = static_cast<double>(a.value.l);
        return {};
    }
    double v = a.type == ARG_FLOAT ? a.value.f : 0.0;
    if (a.type == ARG_SYM && a.value.s != nullptr)
    {
        why = word_not_number(a.value.s->name, &v);
        if (!why.empty())
            return why;
    }
    else if (a.type != ARG_FLOAT || std::isnan(v))
        return "not a number";
    if (std::isinf(v))
        return "not a finite number";
    *value = v;
    return {};
}

// Why the atoms are not one word, or "" when they are.
std::string not_one_word(long argc, const atom* argv)
{
    std::string why = not_values(argc, argv, 1);
    if (!why.empty())
        return why;
    return box_is_word(argv[0]) ? std::string() : "not a word";
}

// The refusal of atoms not in an attribute's form.
void refuse_form(vectorhistorySt* x, const BoxLimit& limit, long argc, const atom* argv,
                 const std::string& why, const char* takes = nullptr)
{
    box_refuse(x, limit.attribute, box_atoms_text(argc, argv), why,
               takes != nullptr ? std::string(takes) : box_takes(x, limit));
}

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
        object_error(box, "%s", box_console_text(text).c_str());
}

std::string box_console_text(const std::string& text, std::size_t longest)
{
    return host::console_text(text, longest);
}

void box_refuse(void* box, const char* attribute, const std::string& value,
                const std::string& reason, const std::string& range)
{
    box_error(box, box_refusal(attribute, value, reason, range));
}

std::string box_takes(vectorhistorySt* x, const BoxLimit& limit)
{
    // Within its limits an analysis value is taken where the analysis stands with it:
    // the values named are those.
    auto* model = x != nullptr ? dynamic_cast<WaveletDataContainer*>(x->data) : nullptr;
    if (limit.analysis && model != nullptr)
    {
        AnalysisValues values;
        {
            VectorHistoryDataLock lock(x);
            values = model->analysisValues();
        }
        return morvane_analysis_range(values, limit.attribute);
    }
    if (limit.takes != nullptr)
        return limit.takes;
    if (limit.form == BoxForm::Colour)
        return ColourTakes;
    if (limit.form == BoxForm::Rectangle)
        return "four numbers: x, y, and a width and a height above " + box_number(limit.lowest) +
               ", up to " + box_number(limit.highest) + " pixels";
    return box_range(limit.lowest, limit.highest);
}

void box_refuse_out_of_range(vectorhistorySt* x, const BoxLimit& limit, const std::string& given)
{
    box_refuse(x, limit.attribute, given, "out of range", box_takes(x, limit));
}

bool box_one_number(vectorhistorySt* x, const char* attribute, long argc, const atom* argv,
                    double* value, const char* takes, std::string* given)
{
    double v = 0.0;
    const std::string why = not_one_number(argc, argv, &v);
    if (why.empty())
    {
        *value = v;
        if (given != nullptr)
            *given = box_atoms_text(argc, argv);
        return true;
    }
    refuse_form(x, row_of(attribute), argc, argv, why, takes);
    return false;
}

bool box_one_word(vectorhistorySt* x, const char* attribute, long argc, const atom* argv,
                  symbol** word)
{
    const std::string why = not_one_word(argc, argv);
    if (why.empty())
    {
        *word = argv[0].value.s;
        return true;
    }
    refuse_form(x, row_of(attribute), argc, argv, why);
    return false;
}

bool box_number_or_word(vectorhistorySt* x, const char* attribute, long argc, const atom* argv,
                        double* value, symbol** word)
{
    *word = nullptr;
    if (not_one_word(argc, argv).empty())
    {
        *word = argv[0].value.s;
        return true;
    }
    return box_one_number(x, attribute, argc, argv, value);
}

bool box_four_numbers(vectorhistorySt* x, const char* attribute, long argc, const atom* argv,
                      double* four)
{
    std::string why = not_values(argc, argv, 4);
    for (long i = 0; i < argc && why.empty(); ++i)
    {
        const std::string not_one = not_one_number(1, argv + i, four + i);
        if (!not_one.empty())
            why = box_atoms_text(1, argv + i) + ": " + not_one;
    }
    if (why.empty())
        return true;
    refuse_form(x, row_of(attribute), argc, argv, why);
    return false;
}

bool box_known_word(vectorhistorySt* x, const char* attribute, const symbol* word)
{
    const BoxLimit& limit = row_of(attribute);
    const std::string words = limit.takes != nullptr ? limit.takes : "";
    for (std::size_t at = 0; at <= words.size();)
    {
        std::size_t end = words.find(", ", at);
        if (end == std::string::npos)
            end = words.size();
        if (words.compare(at, end - at, word->name) == 0)
            return true;
        at = end + 2;
    }
    atom given;
    atom_setsym(&given, const_cast<symbol*>(word));
    box_refuse(x, attribute, box_atoms_text(1, &given), "not a word it knows", words);
    return false;
}

std::string box_not_a_number(const atom& a, double* value)
{
    return not_one_number(1, &a, value);
}

bool box_is_number(const atom& a)
{
    double v = 0.0;
    return a.type == ARG_LONG || a.type == ARG_FLOAT ||
           (a.type == ARG_SYM && a.value.s != nullptr &&
            word_not_number(a.value.s->name, &v).empty());
}

bool box_is_word(const atom& a)
{
    return a.type == ARG_SYM && a.value.s != nullptr && !box_is_number(a);
}

namespace
{
// What each message, and each word of a message that names what its values are
// for, takes.
struct MessageForm
{
    const char* message;
    const char* word; // null: the message's own
    const char* takes;
};

const MessageForm messageForms[] = {
    {"list", nullptr, "numbers within a 32-bit float's range, one for each stream, at most 4096"},
    {"float", nullptr, "one number"},
    {"int", nullptr, "one number, of which it takes the whole part"},
    {"reset", nullptr, "no value"},
    {"clear", nullptr, "no value"},
    {"forceredraw", nullptr, "no value"},
    {"writefilter", nullptr, "a file name, or none for the save dialog's"},
    {"writeweights", nullptr, "a file name, or none for the save dialog's"},
    {"readfilter", nullptr, "a file name, or none for the open dialog's"},
    {"displaywindow", nullptr,
     "min, max, bounds, center, range or reset and the numbers it takes, or numbers alone (as "
     "bounds)"},
    {"displaywindow", "min", "a start, then a width or not"},
    {"displaywindow", "max", "an end"},
    {"displaywindow", "bounds", "a start, then an end or not"},
    {"displaywindow", "center", "a centre, then a width or not (-1 keeps the one shown)"},
    {"displaywindow", "range", "a width (-1 keeps the width shown)"},
    {"displaywindow", "reset", "one number, which it leaves unread"},
    {"domainruler", nullptr,
     "visible and a number (0 hides the history's time ruler, any other shows it)"},
    {"domainruler", "visible", "a number: 0 hides the history's time ruler, any other shows it"},
};

std::string counted_values(long n)
{
    return std::to_string(n) + (n == 1 ? " value" : " values");
}

std::string wanted_values(long n)
{
    static const char* const words[] = {"none", "one", "two"};
    return n >= 0 && n <= 2 ? words[n] : std::to_string(n);
}

std::string message_text(const char* message, long argc, const atom* argv)
{
    const std::string atoms = box_atoms_text(argc, argv);
    return std::string(message) + (atoms.empty() ? "" : " ") + atoms;
}

// "<word> takes ..." where a word of the message takes the values, else "<message> takes ...".
std::string takes_text(const char* message, const char* word)
{
    return std::string(word != nullptr ? word : message) + " takes " +
           box_message_takes(message, word);
}
} // namespace

std::string box_message_takes(const char* message, const char* word)
{
    for (const MessageForm& f : messageForms)
        if (std::strcmp(f.message, message) == 0 &&
            (f.word == nullptr ? word == nullptr : word != nullptr && std::strcmp(f.word, word) == 0))
            return f.takes;
    return "nothing";
}

void box_refuse_message(void* box, const std::string& first, const char* message, long argc,
                        const atom* argv, const std::string& why, const char* word)
{
    box_error(box, first + ": " + message_text(message, argc, argv) + " refused: " + why + "; " +
                       takes_text(message, word));
}

void box_message_left_out(void* box, const std::string& first, const char* message, long argc,
                          const atom* argv, long taken, long values, long wanted, const char* word)
{
    box_error(box, first + ": " + message_text(message, argc, argv) + " taken as " +
                       message_text(message, taken, argv) + ": " + counted_values(values) +
                       " given, where it takes " + wanted_values(wanted) + "; " +
                       takes_text(message, word));
}

std::string box_atoms_text(long argc, const atom* argv)
{
    std::string text;
    for (long i = 0; i < argc && argv != nullptr; ++i)
    {
        const atom& a = argv[i];
        const bool separator = a.type == ARG_COMMA || a.type == ARG_SEMI;
        if (i > 0 && !separator)
            text += ' ';
        if (a.type == ARG_LONG)
            text += std::to_string(a.value.l);
        else if (a.type == ARG_FLOAT)
            text += box_given_number(a.value.f);
        else
        {
            // As the host writes it, so that it reads back as what was sent.
            char* written = nullptr;
            long size = 0;
            text += atom_gettext(1, &a, &size, &written, 0) == 0 && written != nullptr ? written : "?";
            sysmem_freeptr(written);
        }
    }
    return text;
}

bool box_admit_sides(vectorhistorySt* x, const char* attribute, double width, double height,
                     const atom* given)
{
    const char* const names[] = {"width", "height"};
    const double sides[] = {width, height};
    for (int i = 0; i < 2; ++i)
        if (!(sides[i] > 0.0 && sides[i] <= BoxLargestSide))
        {
            // Named as sent where the side is the one sent (a whole number in every digit).
            double sent = 0.0;
            const bool asSent =
                given != nullptr && box_not_a_number(given[i], &sent).empty() && sent == sides[i];
            object_error(
                x, "%s",
                box_console_text(box_refusal(attribute,
                                             std::string(names[i]) + " " +
                                                 (asSent ? box_atoms_text(1, given + i)
                                                         : box_given_number(sides[i])),
                                             "out of range", box_takes(x, row_of(attribute))))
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

// The analysis attributes by name, as the model holds them. Their ends are those of
// the box's table: the search for the values accepted runs between them.
struct AnalysisField
{
    const char* attribute;
    float AnalysisValues::*field;
    bool aboveFloor; // the floor itself is no value of it
    bool whole;
};

const AnalysisField analysisFields[] = {
    {"bandsperoctave", &AnalysisValues::bandsPerOctave, false, true},
    // 0 is no frequency: the search starts at the library's lowest.
    {"minfreq", &AnalysisValues::frequencyMin, true, false},
    {"maxfreq", &AnalysisValues::frequencyMax, true, false},
    {"omega0", &AnalysisValues::omega0, false, false},
    {"delay", &AnalysisValues::delay, false, false},
};

// The library's lowest frequency.
constexpr double LowestFrequency = 1e-12;

const AnalysisField* analysisField(const char* attribute)
{
    for (const AnalysisField& f : analysisFields)
        if (std::strcmp(f.attribute, attribute) == 0)
            return &f;
    return nullptr;
}

// Why the model's analysis values, at this frame rate, cannot make a
// filterbank for the streams the model has; empty when they can. The rules, in
// this order: minfreq above 0, minfreq at most maxfreq, maxfreq at most half the
// frame rate, at most WaveletDataContainer::MaxBands bands, the wavelet
// library's size limits, the bound on the samples of the wavelets a rebuild
// sums, the bound on the filter steps the streams' first samples run, the bound on
// the history of all the streams (what one stream would hold goes to `planned`). The
// value of `attribute`, when one is named, reads as `given`: as it was sent, not as
// raised or made a float.
std::string analysisFault(const AnalysisValues& m, const char* attribute = nullptr,
                          const std::string& given = {}, std::size_t* planned = nullptr)
{
    const double rate = m.rate;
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
    if (WaveletDataContainer::tooManyBands(m, &bands))
        return "the analysis would have " + box_number(bands) + " bands (at most " +
               box_number(WaveletDataContainer::MaxBands) + ")";
    std::size_t perStream = 0;
    std::uint64_t samples = 0;
    std::uint64_t steps = 0;
    try
    {
        const wavelet::MorletWavelet& prototype = morvane_plan_prototype(rate, m.omega0, m.delay);
        perStream = wavelet::Filterbank::plannedStreamBytes(
            prototype, fmin, fmax, m.bandsPerOctave, m.optimisation, nullptr, &samples, &steps);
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
    // The rebuild's time: its one filterbank (the streams' copies share its kernels)
    // samples each band's wavelet over its window and the padding beside it.
    if (samples > WaveletDataContainer::MaxRebuildSamples)
        return "its rebuild would sum " + std::to_string(samples) +
               " samples of its wavelets (at most " +
               std::to_string(WaveletDataContainer::MaxRebuildSamples) + ")";
    // The first sample of each stream (after a rebuild or a reset) fills its histories
    // through their low-pass filters: those that cannot settle from their closed form
    // step, twice for each sample of history.
    const std::string fill = WaveletDataContainer::fillFault(m, steps);
    if (!fill.empty())
        return fill;
    // Foreseen, not built: what would pass the bound may be more than the system has.
    return WaveletDataContainer::boundFault(m, perStream);
}

constexpr std::size_t NoCeiling = std::numeric_limits<std::size_t>::max();

// Whether the box takes these analysis values: they make a filterbank whose stream holds
// at most `ceiling` bytes, and their streams keep within the history bound with them.
bool taken(const AnalysisValues& v, std::size_t ceiling = NoCeiling)
{
    std::size_t planned = 0;
    return analysisFault(v, nullptr, {}, &planned).empty() && planned <= ceiling;
}

// The values with `attribute` at `value` (a frame rate is the rate itself, an
// optimisation its level as a number).
AnalysisValues withValue(AnalysisValues v, const char* attribute, double value)
{
    if (std::strcmp(attribute, "optimisation") == 0)
        v.optimisation = static_cast<Optimisation>(static_cast<int>(value));
    else if (std::strcmp(attribute, "framerate") == 0)
        v.rate = value;
    else if (const AnalysisField* f = analysisField(attribute))
        v.*(f->field) = static_cast<float>(value);
    return v;
}

// Whether every value of `attribute` from `from` to `to` (in either order) stands with the
// others as `values` hold them, each holding at most `ceiling` bytes a stream: the rules
// at the worse end of the range, the plan's bounds over it. A range of one value is
// measured as that value.
bool standsOver(const AnalysisValues& values, const char* attribute, double from, double to,
                std::size_t ceiling)
{
    const AnalysisValues a = withValue(values, attribute, std::min(from, to));
    const AnalysisValues b = withValue(values, attribute, std::max(from, to));
    if (a == b)
        return taken(a, ceiling);
    // Each value grows from a to b: the bands with bandsperoctave and maxfreq and
    // against minfreq, half the rate with the rate.
    if (!(a.frequencyMin > 0.0f) || !(b.frequencyMin <= a.frequencyMax) ||
        !(b.frequencyMax <= static_cast<float>(a.rate) * 0.5f))
        return false;
    AnalysisValues most = b;
    most.frequencyMin = a.frequencyMin;
    double bands = 0.0;
    if (WaveletDataContainer::tooManyBands(most, &bands))
        return false;
    wavelet::Filterbank::PlanBounds bounds;
    try
    {
        bounds = wavelet::Filterbank::planBoundsOver(
            morvane_plan_prototype(a.rate, a.omega0, a.delay, 0),
            morvane_plan_prototype(b.rate, b.omega0, b.delay, 1), a.frequencyMin,
            b.frequencyMin, a.frequencyMax, b.frequencyMax, a.bandsPerOctave, b.bandsPerOctave,
            values.optimisation, WaveletDataContainer::MaxRebuildSamples);
    }
    catch (const std::exception&)
    {
        return false;
    }
    const auto streams = static_cast<double>(std::max(1, values.streams));
    return !bounds.mayRefuse &&
           bounds.waveletSamples <= WaveletDataContainer::MaxRebuildSamples &&
           static_cast<double>(bounds.fillSteps) * streams <=
               static_cast<double>(WaveletDataContainer::MaxFillSteps) &&
           static_cast<double>(bounds.streamBytes) * streams <=
               WaveletDataContainer::historyBound() &&
           bounds.streamBytes <= ceiling;
}

// The value next to `v` toward `end`: the next float (the analysis takes its values, and
// the frame rate, as floats), or the next whole number.
double adjacent(double v, double end, bool whole)
{
    if (whole)
        return v + (end > v ? 1.0 : -1.0);
    return static_cast<double>(std::nextafter(static_cast<float>(v), static_cast<float>(end)));
}

// A value a share of the way from `from` to `to` (in proportion where both are above 0:
// they may lie decades apart), made a float or a whole number no further than it.
double partWay(double from, double to, double share, bool whole)
{
    double v = from > 0.0 && to > 0.0 ? from * std::pow(to / from, share)
                                      : from + (to - from) * share;
    if (whole)
        return to > from ? std::floor(v) : std::ceil(v);
    auto f = static_cast<float>(v);
    if ((to > from && static_cast<double>(f) > v) || (to < from && static_cast<double>(f) < v))
        f = std::nextafter(f, static_cast<float>(from));
    return static_cast<double>(f);
}

// Ranges the search may measure on its way from a value to an end: it stops there, short
// of the end, where no gap was found.
constexpr int MostRanges = 200;

// An end of the values an attribute takes, as the console names it, and whether values
// past a gap beyond it are taken too.
struct Standing
{
    double value = 0.0;
    std::string text;
    bool moreBeyond = false;
};

// Values past the last one proven, tried for the note that some are taken: the next one,
// and these many spread (in proportion) from there to the end.
constexpr int BeyondTries = 6;

// The values of one attribute that the box takes, from a value it takes (`present`) out
// to `end`: the farthest value up to which every one is taken, as bounds over ranges of
// them prove it (the values are not one interval: a frame rate or an omega0 whose bands'
// decimation changes may cost more than a higher one), written for the console as
// shortly as stays among them (`text` writes a value whole, `digits` the figures it
// writes): the shortest that reads back within, the present value's own where no other
// is. The analysis takes its values and the frame rate as floats (whole numbers of
// bands per octave).
Standing lastStanding(double present, double end, bool whole, std::string (*text)(double),
                      int digits, const std::function<bool(double)>& stands,
                      const std::function<bool(double, double)>& standsOver)
{
    if (end == present || standsOver(adjacent(present, end, whole), end))
        return {end, text(end), false};
    // Positions along the way, 0 at the present value and 1 at the end (in proportion
    // where both are above 0): a range proven after one proven doubles the next one, a
    // range not proven halves it, and so does one proven right after it (near an end the
    // ranges the bounds prove shrink with what is left to it).
    const bool proportion = present > 0.0 && end > 0.0;
    auto positionOf = [&](double v)
    {
        return proportion ? std::log(v / present) / std::log(end / present)
                          : (v - present) / (end - present);
    };
    double reach = present;
    double step = 0.5;
    bool lastProven = true;
    auto proven = [&]
    {
        step = lastProven ? step * 2.0 : step / 2.0;
        lastProven = true;
    };
    // Whether the value next to the last one proven was found refused.
    bool nextRefused = false;
    for (int i = 0; i < MostRanges; ++i)
    {
        const double next = adjacent(reach, end, whole);
        if (next == end)
        {
            if (stands(end))
                reach = end;
            else
                nextRefused = true;
            break;
        }
        const double at = std::min(1.0, positionOf(reach) + step);
        const double to = at >= 1.0 ? end : partWay(present, end, at, whole);
        if ((end > reach ? to <= next : to >= next))
        {
            // As near as the values go: the next one alone (a range across a change of the
            // bands may cost more than either side).
            if (!stands(next))
            {
                nextRefused = true;
                break;
            }
            reach = next;
            proven();
            continue;
        }
        if (standsOver(next, to))
        {
            reach = to;
            proven();
        }
        else
        {
            step /= 2.0;
            lastProven = false;
        }
    }
    if (reach == end)
        return {end, text(end), false};
    Standing standing;
    // The value next to the last one proven (taken where the search stopped short of a
    // gap, the bounds over its ranges being too loose there, or after as many as it
    // measures), then values spread (in proportion) to the end.
    const double past = adjacent(reach, end, whole);
    for (int k = nextRefused ? 1 : 0; k <= BeyondTries && !standing.moreBeyond; ++k)
    {
        const double beyond =
            k == 0 ? past : partWay(past, end, k / static_cast<double>(BeyondTries), whole);
        standing.moreBeyond = stands(beyond);
    }
    // Among the values proven as the analysis holds them (floats, or whole numbers), and
    // on the end's side of the present value as written (a frame rate's double).
    if (whole)
    {
        standing.value = reach;
        standing.text = text(reach);
        return standing;
    }
    auto within = [&](double v)
    {
        const bool side = end > present ? v >= present : v <= present;
        const auto f = static_cast<float>(v);
        const auto from = static_cast<float>(present);
        const auto to = static_cast<float>(reach);
        return side && (end > present ? f >= from && f <= to : f <= from && f >= to);
    };
    // Rounded to the digits the console writes and more where those leave it: each
    // candidate written in its own digits, so that it reads back as itself.
    for (int figures = 4; figures <= 17; ++figures)
    {
        const double scale = std::pow(10.0, figures - 1 - std::floor(std::log10(std::fabs(reach))));
        const double nearest = std::round(reach * scale) / scale;
        const double toward =
            (end > present ? std::floor(reach * scale) : std::ceil(reach * scale)) / scale;
        for (const double shorter : {nearest, toward})
        {
            if (!std::isfinite(shorter) || !within(shorter))
                continue;
            const std::string written = box_number(shorter, std::max(figures, digits));
            if (within(std::strtod(written.c_str(), nullptr)))
            {
                standing.value = shorter;
                standing.text = written;
                return standing;
            }
        }
    }
    standing.value = present;
    standing.text = box_given_number(present);
    return standing;
}

// The values of `attribute` that the box takes with the others as `values` hold them,
// as the console names them (the ends of a range, or words), with the values named;
// empty when even the present value does not stand. Values other than the present one
// hold at most `ceiling` bytes a stream.
std::string standingValues(const AnalysisValues& values, const char* attribute, std::size_t ceiling,
                           std::vector<double>* named)
{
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
            const bool present = w.level == values.optimisation;
            if (!taken(withValue(values, attribute, w.level), present ? NoCeiling : ceiling))
                continue;
            range += (range.empty() ? "" : ", ") + std::string(w.word);
            if (!present)
                named->push_back(w.level);
        }
        return range;
    }
    double present = values.rate;
    double lowest = 0.0;
    double highest = 0.0;
    bool whole = false;
    std::string (*text)(double) = [](double v) { return box_number(v); };
    int digits = 10;
    if (const AnalysisField* f = analysisField(attribute))
    {
        digits = 7;
        const BoxLimit* limit = box_limit(attribute);
        present = static_cast<double>(values.*(f->field));
        lowest = f->aboveFloor ? std::max(limit->lowest, LowestFrequency) : limit->lowest;
        highest = limit->highest;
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
    { return taken(withValue(values, attribute, v), v == present ? NoCeiling : ceiling); };
    // A range that leaves out the present value: what it holds may pass the ceiling.
    const std::function<bool(double, double)> over = [&](double from, double to)
    { return standsOver(values, attribute, from, to, ceiling); };
    if (!stands(present))
        return {};
    const Standing ends[] = {lastStanding(present, lowest, whole, text, digits, stands, over),
                             lastStanding(present, highest, whole, text, digits, stands, over)};
    for (const Standing& end : ends)
        if (end.value != present)
            named->push_back(end.value);
    // Values past a gap are named no further than that some are taken.
    const char* const beyond = ends[0].moreBeyond && ends[1].moreBeyond
                                   ? " (and some values below and above)"
                               : ends[0].moreBeyond ? " (and some values below)"
                               : ends[1].moreBeyond ? " (and some values above)"
                                                    : "";
    return ends[0].text + " to " + ends[1].text + beyond;
}

// The values the refusal of `attribute` names as taken. Where the system had
// no memory for the filterbanks of a value, those named are held to what it
// gives now, the room of each taken once to be sure of it.
std::string takenValues(const AnalysisValues& values, const char* attribute, bool shortOfMemory,
                        std::size_t planned)
{
    const auto streams = static_cast<std::size_t>(std::max(1, values.streams));
    std::size_t ceiling =
        shortOfMemory ? WaveletDataContainer::memoryGiven(planned * streams) / streams : NoCeiling;
    for (int round = 0;; ++round)
    {
        std::vector<double> named;
        const std::string range = standingValues(values, attribute, ceiling, &named);
        if (!shortOfMemory || round == 7)
            return range;
        // What the largest value named that the system has no room for holds a stream.
        std::size_t failed = 0;
        for (const double v : named)
        {
            const AnalysisValues at = withValue(values, attribute, v);
            if (WaveletDataContainer::templateFits(at))
                continue;
            std::size_t bytes = 0;
            analysisFault(at, nullptr, {}, &bytes);
            failed = std::max(failed, bytes);
        }
        if (failed == 0)
            return range;
        ceiling = std::min(ceiling, failed) / 5 * 4;
    }
}

// The range holds for the streams there are: a list of more may be refused
// within it.
std::string withOthers(const std::string& range, const AnalysisValues& values)
{
    const int streams = std::max(1, values.streams);
    return (range.empty() ? std::string("no value") : range) +
           " with the other analysis values, for " +
           (streams == 1 ? std::string("one stream") : std::to_string(streams) + " streams");
}

// Lists that change the values a setter measures against make it measure again; past
// this many times it measures under the data lock, where no list changes them.
constexpr int MostMeasures = 4;

} // namespace

void (*morvane_before_take)(MorvaneSt* box) = nullptr;

bool morvane_admit_analysis(MorvaneSt* box, WaveletDataContainer& model, const char* attribute,
                            double value, const std::string& given,
                            const std::function<void()>& alsoTaken)
{
    // Measured without the data lock, on a copy of the values taken under it: the
    // room taken for a value's filterbank, the probe of the memory the system gives and
    // the search for the values a refusal names take time, and the lists go on
    // meanwhile. The value is taken under the lock, if nothing changed the values meanwhile.
    vectorhistorySt* vh = &box->vh;
    for (int attempt = 1;; ++attempt)
    {
        std::optional<VectorHistoryDataLock> throughout;
        if (attempt >= MostMeasures)
            throughout.emplace(vh);
        AnalysisValues now;
        {
            VectorHistoryDataLock lock(vh);
            now = model.analysisValues();
        }
        const AnalysisValues next = withValue(now, attribute, value);
        if (next.sameFilterbank(now))
        {
            // Held already: taken when it was set.
            if (!throughout && morvane_before_take != nullptr)
                morvane_before_take(box);
            VectorHistoryDataLock lock(vh);
            if (model.analysisValues() != now)
                continue;
            if (alsoTaken)
                alsoTaken();
            return true;
        }
        std::size_t planned = 0;
        std::string fault = analysisFault(next, attribute, given, &planned);
        bool shortOfMemory = false;
        if (fault.empty())
        {
            WaveletDataContainer::Room before;
            {
                VectorHistoryDataLock lock(vh);
                if (model.analysisValues() != now)
                    continue;
                before = model.giveUpMeasured();
            }
            before.release();
            WaveletDataContainer::Measured measured;
            fault = WaveletDataContainer::measure(next, planned, &measured);
            shortOfMemory = !fault.empty();
            if (fault.empty())
            {
                if (!throughout && morvane_before_take != nullptr)
                    morvane_before_take(box);
                VectorHistoryDataLock lock(vh);
                if (!model.takeValues(now, next, std::move(measured)))
                    continue;
                if (alsoTaken)
                    alsoTaken();
                return true;
            }
        }
        box_refuse(box, attribute, given, fault,
                   withOthers(takenValues(now, attribute, shortOfMemory, planned), now));
        return false;
    }
}

std::string morvane_analysis_range(const AnalysisValues& values, const char* attribute)
{
    std::vector<double> named;
    return withOthers(standingValues(values, attribute, NoCeiling, &named), values);
}

std::string morvane_analysis_fault(const AnalysisValues& values)
{
    return analysisFault(values);
}

AnalysisValues morvane_analysis_values(MorvaneSt* box)
{
    VectorHistoryDataLock lock(&box->vh);
    return morvane_data(box)->analysisValues();
}

const wavelet::MorletWavelet& morvane_plan_prototype(double rate, float omega0, float delay,
                                                     int slot)
{
    thread_local std::optional<wavelet::MorletWavelet> prototypes[2];
    std::optional<wavelet::MorletWavelet>& prototype = prototypes[slot == 0 ? 0 : 1];
    const auto r = static_cast<float>(rate);
    // A new rate makes a new one: its scale follows the rate.
    if (!prototype || prototype->samplerate.value != r)
        prototype.emplace(r);
    // Within their limits as setAttribute holds them, but without its search by name (a
    // Morlet wavelet finds its omega0 past a thrown exception) and its kernel sampled
    // again, which no plan reads: a search sets them many times.
    if (prototype->omega0.value != omega0)
    {
        wavelet::checkLimits(omega0, prototype->omega0.minimum, prototype->omega0.maximum);
        prototype->omega0.value = omega0;
    }
    if (prototype->delay.value != delay)
    {
        wavelet::checkLimits(delay, prototype->delay.minimum, prototype->delay.maximum);
        prototype->delay.value = delay;
    }
    return *prototype;
}
