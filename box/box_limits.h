// The limits of the box's attributes, and how a refusal reads on the console:
// "<attribute> <value> refused: <reason>; <attribute> takes <range>".
#pragma once

#include "host/host_api.h"
#include "wavelet/core/filterbank.h"

#include <cstddef>
#include <functional>
#include <string>

class WaveletDataContainer;
namespace wavelet
{
class MorletWavelet;
}
struct AnalysisValues;
struct MorvaneSt;
struct vectorhistorySt;

// How an attribute reads its value.
enum class BoxForm
{
    Number,       // one finite number
    Word,         // one word
    NumberOrWord, // one finite number or one word
    Colour,       // three numbers and an alpha, or a word (the colour rule)
    Rectangle     // four finite numbers
};

// What a number past an end of its attribute's limits does.
enum class BoxPast
{
    Free,    // there is no end
    Refused, // refused, saying so
    Raised   // raised to the lowest, or cut to the highest
};

// An attribute's value: its form, the values it takes whatever the others hold, and
// the text its refusals name them with.
struct BoxLimit
{
    const char* attribute;
    BoxForm form;
    BoxPast past;
    double lowest;
    double highest;
    // What it takes, as its refusals say, where that is not "<lowest> to <highest>":
    // a word attribute's words, ", " between them, where it takes no other.
    const char* takes;
    // Its values stand with the other analysis values: its refusals name the values
    // those leave it, for the streams the box has.
    bool analysis;
    // Its refusals start with its name, not with "invalid arguments for" it: the
    // analysis values limit it (the analysis values, framerate and optimisation).
    bool limited;
};

// Every attribute of the box, with its limits.
extern const BoxLimit box_limits[];
extern const std::size_t box_limit_count;
// The limit of an attribute; null for a name that is no attribute of the box.
const BoxLimit* box_limit(const char* attribute);

// A number as the console writes it: whole numbers in full ("1000000"), others
// with up to `digits` significant digits ("0.001", "217391.3").
std::string box_number(double value, int digits = 10);
// A number as given, in the same style with the digits it needs to read back as
// itself ("0.12345678901234", "1e+40").
std::string box_given_number(double value);
// "<lowest> to <highest>"
std::string box_range(double lowest, double highest);

// The refusal's text: "<attribute> <value> refused: <reason>; <attribute> takes
// <range>", after "invalid arguments for <attribute>: " where no analysis value
// limits the attribute.
std::string box_refusal(const char* attribute, const std::string& value, const std::string& reason,
                        const std::string& range);
// What an attribute takes, as its refusals name it (an analysis attribute's as the
// box's model leaves it).
std::string box_takes(vectorhistorySt* x, const BoxLimit& limit);
// Posts a value outside its attribute's fixed limit as refused, named as given, with
// the values the box takes.
void box_refuse_out_of_range(vectorhistorySt* x, const BoxLimit& limit, const std::string& given);
// Posts the refusal of a value.
void box_refuse(void* box, const char* attribute, const std::string& value,
                const std::string& reason, const std::string& range);
// Posts an error of a box about a message or a value it refuses, unless the
// box's refusals are held.
void box_error(void* box, const std::string& text);

// The value of an attribute in the form its row gives; else the atoms are refused,
// named as given, with why and what the attribute takes (`takes`, where given, in
// place of its row's). A number is read as the host reads one: a word that the host
// would have made a number was given as a word (a quoted "5"), one past the
// host's integers (99999999999999999999) is the number it writes. `given`, where
// asked, is the value as given, for a later refusal to name.
bool box_one_number(vectorhistorySt* x, const char* attribute, long argc, const atom* argv,
                    double* value, const char* takes = nullptr, std::string* given = nullptr);
bool box_one_word(vectorhistorySt* x, const char* attribute, long argc, const atom* argv,
                  symbol** word);
// A number, or a word (null *word for a number).
bool box_number_or_word(vectorhistorySt* x, const char* attribute, long argc, const atom* argv,
                        double* value, symbol** word);
bool box_four_numbers(vectorhistorySt* x, const char* attribute, long argc, const atom* argv,
                      double* four);
// Why an atom is no finite number, or "" where it is one: then *value holds it. Read
// as the attributes read a number (box_one_number).
std::string box_not_a_number(const atom& a, double* value);
// Whether an atom is a number as the box reads one: an integer, a float, or a word
// the host keeps for a whole number past its integers (99999999999999999999), which
// is the number it writes, never a word, wherever a message or attribute reads one.
bool box_is_number(const atom& a);
// Whether an atom is a word as the box reads one: a word that is no such number.
bool box_is_word(const atom& a);

// What a message takes, as its refusals say, or a word of it that names what the
// values after it are for (displaywindow's "bounds", domainruler's "visible").
std::string box_message_takes(const char* message, const char* word = nullptr);
// Posts the refusal of a message's atoms: "<first>: <message> <atoms> refused: <why>;
// <word, or message> takes ...", <first> the message's own text ("invalid arguments for
// displaywindow property 'bounds'").
void box_refuse_message(void* box, const std::string& first, const char* message, long argc,
                        const atom* argv, const std::string& why, const char* word = nullptr);
// Posts what a message taken with the first `taken` of its atoms left out: "<first>:
// <message> <atoms> taken as <message> <the atoms taken>: <n> values given, where it takes
// <wanted>; <word, or message> takes ...", `values` the values given (after the word).
void box_message_left_out(void* box, const std::string& first, const char* message, long argc,
                          const atom* argv, long taken, long values, long wanted,
                          const char* word = nullptr);

// Whether a word attribute takes the word (one of its row's); else the word is refused.
bool box_known_word(vectorhistorySt* x, const char* attribute, const symbol* word);
// The atoms as the console writes them: integers in full, floats as
// box_given_number, words as the host writes them (quoted where they would read
// otherwise), a comma and a semicolon after the atom before.
std::string box_atoms_text(long argc, const atom* argv);

// A text as the console shows it, the host's one escape (host::console_text): UTF-8
// on one line, each byte that is no UTF-8 and each control character (C1 too),
// line separator, mark that turns the direction of text or character that
// shows nothing written \xNN a byte;
// past `longest` bytes cut between two characters, "..." after it. Every console text
// of the box that quotes what was given to it (a value, a word, a file's name or a
// word of its text) goes through it.
std::string box_console_text(const std::string& text, std::size_t longest = std::string::npos);

// While it lives, the refusals of this box on this thread go unsaid: a box's
// saved attributes are set twice as it is made, and the second pass says
// what it still refuses, once.
class BoxRefusalsHeld
{
public:
    explicit BoxRefusalsHeld(const void* box);
    ~BoxRefusalsHeld();
    BoxRefusalsHeld(const BoxRefusalsHeld&) = delete;
    BoxRefusalsHeld& operator=(const BoxRefusalsHeld&) = delete;

private:
    const void* previous;
};

// The largest side of the box in pixels, as the host program's :box and :resize
// take it: a picture of 16384 x 16384 is a gigabyte.
constexpr double BoxLargestSide = 16384;
// Whether a width and a height are above 0 and at most BoxLargestSide; else
// the refusal of `attribute` is posted, naming the first side out of range, as
// `given` holds it where it holds that side (the atoms of the width and the
// height as they were sent), else in the digits it needs.
bool box_admit_sides(vectorhistorySt* x, const char* attribute, double width, double height,
                     const atom* given = nullptr);

// The values of an analysis attribute (or "framerate", or "optimisation") that the
// others leave, as `values` hold them, within the history bound for their streams:
// "<lowest> to <highest> with the other analysis values, for one stream" (or "for N
// streams"). Reads no model: call it without the data lock.
std::string morvane_analysis_range(const AnalysisValues& values, const char* attribute);
// Why the box cannot take these analysis values for the streams they name (the
// refusal's reason), or "" where it takes them. Reads no model.
std::string morvane_analysis_fault(const AnalysisValues& values);
// The model's analysis values, copied under the data lock.
AnalysisValues morvane_analysis_values(MorvaneSt* box);
// The wavelet a filterbank on these values is planned with (its kernel, which no plan
// reads, sampled for its rate alone), kept for the thread between plans: a search for the
// values that stand plans many, most changing one value. A second `slot` keeps a second
// one, for the other end of a range of values.
const wavelet::MorletWavelet& morvane_plan_prototype(double rate, float omega0, float delay,
                                                     int slot = 0);

// Gives the model the new value of `attribute` (an analysis attribute, "framerate", or
// "optimisation" with the level as a number) when the analysis stands with it, and
// takes the room of the filterbank the next rebuild builds; `alsoTaken` then runs
// under the data lock, with the value. Else (also when the system has no memory for
// the filterbanks of the streams there are) the model keeps its value and the refusal
// of `given` is posted, with the values of the attribute that the other values, and
// the memory, leave. Call it without the data lock: the value is measured without it,
// so that lists go on meanwhile, and taken under it.
bool morvane_admit_analysis(MorvaneSt* box, WaveletDataContainer& model, const char* attribute,
                            double value, const std::string& given,
                            const std::function<void()>& alsoTaken = {});
// Tests only, null in the box: where set, runs where a value measured without the data
// lock (or found held already) is about to be taken under it, as a list or a setter of
// another thread could run there; never while the lock is held.
extern void (*morvane_before_take)(MorvaneSt* box);
