#include "host/program/script.h"

#include "host/console_text.h"
#include "host/png_writer.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <ios>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace host
{

namespace
{

// Only a box of a UI class has a view to paint and a size to change.
const char* const kNotUi = "the box's class is not a UI class";
const char* const kNoCurrentBox = "no current box (make one with :box, or choose one with :to)";

// A command's words as a message's are read: quotes keep white space inside one word.
// False, and why in *why, where they do not read.
bool words_of(const std::string& text, std::vector<atom>* words, std::string* why)
{
    long argc = 0;
    atom* argv = nullptr;
    const long parsing = atom_setparse(&argc, &argv, text.c_str());
    if (parsing == HOST_NO_MEMORY)
    {
        throw std::bad_alloc();
    }
    if (parsing != 0)
    {
        *why = parse_refusal(parsing);
        return false;
    }
    // Given back also where the system has no memory for the copy.
    const std::unique_ptr<atom, void (*)(atom*)> parsed(argv, [](atom* a) { sysmem_freeptr(a); });
    words->assign(argv, argv + argc);
    return true;
}

bool is_word(const atom& a, std::string* word = nullptr)
{
    if (a.type != ARG_SYM || !a.value.s)
    {
        return false;
    }
    if (word)
    {
        *word = a.value.s->name;
    }
    return true;
}

std::string word_of(const atom& a)
{
    std::string w;
    return is_word(a, &w) ? w : atom_text(a);
}

bool to_number(const atom& a, double* value)
{
    if (a.type != ARG_LONG && a.type != ARG_FLOAT)
    {
        return false;
    }
    *value = atom_getfloat(&a);
    return std::isfinite(*value);
}

// Whether the text is UTF-8 throughout.
bool utf8_text(const std::string& text)
{
    for (std::size_t i = 0, length = 0; i < text.size(); i += length)
    {
        length = utf8_length(text, i);
        if (length == 0)
        {
            return false;
        }
    }
    return true;
}

const char* const kNotANumber = "not a number";

// Why a command's argument is no number: a word written as a decimal number
// is one the reader keeps as a word (a whole number past the signed 64-bit
// integers, a number past a double's range) or one in quotes; any other word
// (nan, 0x10) is none.
std::string not_a_number(const atom& a)
{
    std::string word;
    if (!is_word(a, &word) || word.empty() ||
        word.find_first_not_of("0123456789+-.eE") != std::string::npos)
    {
        return kNotANumber;
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(word.c_str(), &end);
    if (end != word.c_str() + word.size())
    {
        return kNotANumber;
    }
    if (errno == ERANGE && v == 0.0)
    {
        return "nearer 0 than a double holds";
    }
    if (errno == ERANGE || std::fabs(v) >= 9223372036854775808.0)
    {
        return "out of range";
    }
    return "a quoted word, not a number (a number is written unquoted)";
}

// A number as a refusal names it: whole ones without a point.
std::string number_text(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, v == std::trunc(v) && std::fabs(v) < 1e15 ? "%.0f" : "%g", v);
    return text;
}

// What the host's integers hold, as a refusal names them.
const char* const kHostIntegers = "-9223372036854775808 to 9223372036854775807";

// What a number argument takes: a whole one written past the host's integers is a word.
std::string numbers_text()
{
    return std::string("numbers (whole ones from ") + kHostIntegers + ")";
}

// A command's argument: a number (a whole one where `whole`) from lowest to highest.
struct Argument
{
    const char* name; // as a refusal names it; none for a command of one argument
    bool whole = false;
    double lowest = -std::numeric_limits<double>::infinity();
    double highest = std::numeric_limits<double>::infinity();
};

// Reads a command's argument: false where it is no value the command takes, with the
// refusal in *error naming the argument, the value given and why, then what the
// command takes.
bool read_argument(const std::string& command, const Argument& argument, const atom& a,
                   const std::string& takes, double* value, std::string* error)
{
    std::string why;
    double v = 0;
    if (!to_number(a, &v))
    {
        why = not_a_number(a);
    }
    else if (argument.whole && a.type != ARG_LONG)
    {
        why = "not a whole number";
    }
    else if (!(v >= argument.lowest && v <= argument.highest))
    {
        why = "out of range";
    }
    if (why.empty())
    {
        *value = v;
        return true;
    }
    *error = ":" + command + (argument.name ? std::string(" ") + argument.name : std::string()) +
             " " + (a.type == ARG_FLOAT ? number_text(v) : atom_text(a)) + " refused: " + why +
             "; " + takes;
    return false;
}

// A whole argument, exact to the host's integers.
bool read_whole(const std::string& command, const Argument& argument, const atom& a,
                const std::string& takes, long* value, std::string* error)
{
    double unused = 0;
    if (!read_argument(command, argument, a, takes, &unused, error))
    {
        return false;
    }
    *value = static_cast<long>(a.value.l);
    return true;
}

bool read_whole(const std::string& command, const char* name, const atom& a,
                const std::string& takes, long* value, std::string* error)
{
    return read_whole(command, Argument{name, true}, a, takes, value, error);
}

// The numbers 0 to count - 1, as a refusal names an inlet's or outlet's.
std::string numbers_below(long count)
{
    if (count <= 0)
    {
        return "it has none";
    }
    return count == 1 ? std::string("0") : "0 to " + number_text(double(count - 1));
}

// A view's width and height, each above 0, up to the largest side.
bool view_size(const std::string& command, const atom& w, const atom& h, double* width,
               double* height, std::string* error)
{
    const std::string takes = ":" + command + " takes a width and a height above 0, up to " +
                              number_text(kLargestViewSide) + " pixels";
    // The least double above 0: the sides are above it or at it.
    const double above0 = std::numeric_limits<double>::denorm_min();
    return read_argument(command, Argument{"width", false, above0, kLargestViewSide}, w, takes,
                         width, error) &&
           read_argument(command, Argument{"height", false, above0, kLargestViewSide}, h, takes,
                         height, error);
}

std::string rest_after(const std::string& line, std::size_t words)
{
    std::size_t i = 0;
    for (std::size_t w = 0; w < words; ++w)
    {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        {
            ++i;
        }
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        {
            ++i;
        }
    }
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
    {
        ++i;
    }
    return line.substr(i);
}

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
    {
        return {};
    }
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A box name given that names no box, as a refusal names it.
std::string no_box(const std::string& command, const std::string& argument, const atom& name,
                   const std::string& takes)
{
    return ":" + command + " " + argument + atom_text(name) + " refused: no box of that name; " +
           takes;
}

} // namespace

ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err) : out_(out), err_(err)
{
    set_outlet_listener([this](const OutletMessage& m)
                        { out_ << m.format() << '\n'
                               << std::flush; });
    set_console_listener(
        [this](const ConsoleLine& line)
        {
            const int number = running_.load();
            if (!line.error || number == 0 || std::this_thread::get_id() != thread_)
            {
                return false;
            }
            refused_.store(true);
            // The text whole before any of it is written: one the system has no memory for
            // leaves no part of a line behind.
            const std::string text = line.format();
            err_ << "line " << number << ": " << text << '\n' << std::flush;
            return true;
        });
}

ScriptRunner::~ScriptRunner()
{
    set_console_listener(nullptr);
    set_outlet_listener(nullptr);
}

int ScriptRunner::run(std::istream& in)
{
    int bad = 0;
    int number = 0;
    std::string line;
    bool whole = true;
    while (read_line(in, line, &whole))
    {
        ++number;
        if (!whole)
        {
            // A line the system gave no memory to hold is read to its end, and bad.
            err_ << "line " << number << ": out of memory\n" << std::flush;
            ++bad;
            continue;
        }
        // An editor's byte-order mark is no part of the first line.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
        {
            line.erase(0, 3);
        }
        if (!run_line(line, number))
        {
            ++bad;
        }
    }
    try
    {
        settle();
    }
    catch (const std::bad_alloc&)
    {
        err_ << "morvane-host: out of memory\n" << std::flush;
        ++bad;
    }
    return bad;
}

bool ScriptRunner::read_line(std::istream& in, std::string& line, bool* whole)
{
    line.clear();
    *whole = true;
    // As a read of the stream: what it is tied to (standard output, for standard input) is
    // written out first.
    const std::istream::sentry ready(in, true);
    std::streambuf* buffer = in.rdbuf();
    if (!ready || buffer == nullptr)
    {
        in.setstate(std::ios::failbit);
        return false;
    }
    bool any = false;
    try
    {
        for (;;)
        {
            const int c = buffer->sbumpc();
            if (c == std::char_traits<char>::eof())
            {
                in.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
                return any;
            }
            any = true;
            if (c == '\n')
            {
                return true;
            }
            if (!*whole)
            {
                continue;
            }
            try
            {
                line.push_back(static_cast<char>(c));
            }
            catch (const std::bad_alloc&)
            {
                *whole = false;
                std::string().swap(line);
            }
        }
    }
    catch (...)
    {
        // The stream's own failure (a read error): the script cannot be read to its end.
        in.setstate(std::ios::badbit);
        return false;
    }
}

void ScriptRunner::settle()
{
    run_main();
}

bool ScriptRunner::run_line(const std::string& raw, int number)
{
    // Blank lines and comments run nothing (found without a copy of the line).
    const std::size_t start = raw.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || raw[start] == '#')
    {
        return true;
    }
    running_.store(number);
    refused_.store(false);
    // Until a box is made, lines have no box to go to: a :box line that fails,
    // however (its words unread too, also for want of memory), leaves none current.
    if (raw.compare(start, 4, ":box") == 0 &&
        (raw.size() == start + 4 || std::isspace(static_cast<unsigned char>(raw[start + 4]))))
    {
        current_ = nullptr;
    }
    std::string error;
    bool ok = false;
    // A line the system gives no memory for is a bad line, said so; the run goes on.
    try
    {
        const std::string line = trim(raw);
        const std::size_t nul = raw.find('\0');
        if (nul != std::string::npos)
        {
            // A word's name is a C string: byte 00 would end the word there and
            // drop the rest of the line.
            error = "byte 00 (NUL) at byte " + std::to_string(nul + 1) +
                    " of the line refused: a word cannot hold byte 00";
        }
        else if (line[0] == ':')
        {
            ok = command(line.substr(1), &error);
        }
        else if (!current_)
        {
            error = kNoCurrentBox;
        }
        else
        {
            ok = send_text(current_, 0, line, &error);
        }
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
        error = "out of memory";
    }
    if (!ok)
    {
        say_bad(number, error);
    }
    // The main loop's work the line asked for is the line's too.
    try
    {
        settle();
    }
    catch (const std::bad_alloc&)
    {
        if (ok)
        {
            say_bad(number, "out of memory");
        }
        ok = false;
    }
    running_.store(0);
    return ok && !refused_.load();
}

void ScriptRunner::say_bad(int number, const std::string& error)
{
    // The line's own words (a name, a path, a value) shown as every console text; where
    // the system has no memory to show them, what it had none for.
    std::string text;
    try
    {
        text = console_text(error);
    }
    catch (const std::bad_alloc&)
    {
        text.clear();
    }
    err_ << "line " << number << ": " << (text.empty() ? "out of memory" : text.c_str()) << '\n'
         << std::flush;
}

bool ScriptRunner::command(const std::string& line, std::string* error)
{
    auto fail = [error](const std::string& why)
    {
        *error = why;
        return false;
    };
    std::vector<atom> w;
    std::string unread;
    if (!words_of(line, &w, &unread))
    {
        return fail(unread);
    }
    std::string c;
    if (w.empty() || !is_word(w[0], &c))
    {
        return fail("empty command");
    }
    const std::size_t n = w.size();
    auto need_box = [&]() -> bool { return current_ != nullptr; };

    if (c == "box")
    {
        // Until a box is made, lines have no box to go to.
        current_ = nullptr;
        double width = 0;
        double height = 0;
        std::string name;
        std::string classname;
        if (n < 5 || !is_word(w[1], &name) || !is_word(w[2], &classname))
        {
            return fail("usage: :box NAME CLASS WIDTH HEIGHT [ARGUMENTS] [@ATTRIBUTE VALUES]...");
        }
        if (!view_size(c, w[3], w[4], &width, &height, error))
        {
            return false;
        }
        if (find_box(name))
        {
            return fail("a box named " + name + " exists already");
        }
        BoxRequest request;
        request.name = name;
        request.classname = classname;
        request.width = width;
        request.height = height;
        for (std::size_t i = 5; i < n; ++i)
        {
            std::string word;
            if (is_word(w[i], &word) && word.size() > 1 && word[0] == '@')
            {
                request.attributes.push_back(word.substr(1));
            }
            else if (is_word(w[i], &word) && word == "@")
            {
                return fail("an attribute name follows @");
            }
            else if (!request.attributes.empty())
            {
                request.attributes.back() += " " + atom_text(w[i]);
            }
            else
            {
                request.arguments += (request.arguments.empty() ? "" : " ") + atom_text(w[i]);
            }
        }
        object* box = create_box(request);
        if (!box)
        {
            return fail("cannot make box " + request.name + " of class " + request.classname);
        }
        current_ = box;
        return true;
    }
    if (c == "to")
    {
        if (n != 2)
        {
            return fail("usage: :to NAME (an existing box)");
        }
        object* box = find_box(word_of(w[1]));
        if (!box)
        {
            return fail(no_box(c, "", w[1], ":to takes NAME, an existing box"));
        }
        current_ = box;
        return true;
    }
    if (c == "free")
    {
        if (n == 1 && !need_box())
        {
            return fail(kNoCurrentBox);
        }
        if (n > 2)
        {
            return fail("usage: :free [NAME] (an existing box)");
        }
        object* box = n == 2 ? find_box(word_of(w[1])) : current_;
        if (!box)
        {
            return fail(no_box(c, "", w[1],
                               ":free takes NAME, an existing box (the current one when none "
                               "is given)"));
        }
        if (box == current_)
        {
            current_ = nullptr;
        }
        free_box(box);
        return true;
    }
    if (c == "wait")
    {
        const std::string takes =
            ":wait takes 0 to " + number_text(kLongestWait) + " milliseconds (an hour)";
        double ms = 0;
        if (n != 2)
        {
            return fail(":wait" + (n > 1 ? " " + trim(rest_after(line, 1)) : std::string()) +
                        " refused: " +
                        (n == 1 ? std::string("no value given")
                                : std::to_string(n - 1) + " values given, where it takes one") +
                        "; " + takes);
        }
        if (!read_argument(c, Argument{nullptr, false, 0, kLongestWait}, w[1], takes, &ms, error))
        {
            return false;
        }
        if (mode() == Mode::RealTime)
        {
            run_main_for(ms);
        }
        else
        {
            advance(ms, [] { run_main(); });
            run_main();
        }
        return true;
    }
    if (c == "connect")
    {
        long outlet = 0;
        long inlet = 0;
        if (n != 5)
        {
            return fail("usage: :connect BOX OUTLET BOX INLET");
        }
        object* from = find_box(word_of(w[1]));
        object* to = find_box(word_of(w[3]));
        const char* const boxes = ":connect takes BOX OUTLET BOX INLET, two existing boxes";
        if (!from)
        {
            return fail(no_box(c, "box ", w[1], boxes));
        }
        if (!to)
        {
            return fail(no_box(c, "box ", w[3], boxes));
        }
        const long outlets = outlet_count(from);
        const long inlets = inlet_count(to);
        const std::string takes = ":connect takes BOX OUTLET BOX INLET, an outlet of the first "
                                  "box (" + numbers_below(outlets) + ") and an inlet of the "
                                  "second (" + numbers_below(inlets) + ")";
        if (!read_whole(c, Argument{"outlet", true, 0, double(outlets) - 1}, w[2], takes, &outlet,
                        error) ||
            !read_whole(c, Argument{"inlet", true, 0, double(inlets) - 1}, w[4], takes, &inlet,
                        error))
        {
            return false;
        }
        // A cord that connects nothing is no cord: the host says whether it made one.
        if (!connect(from, outlet, to, inlet))
        {
            return fail("usage: :connect BOX OUTLET BOX INLET");
        }
        return true;
    }
    if (c == "open" || c == "save")
    {
        std::string path;
        if (n != 2 || !is_word(w[1], &path))
        {
            return fail("usage: :" + c + " PATH|cancel (quote a path that holds spaces)");
        }
        std::optional<std::string> answer;
        if (path != "cancel")
        {
            answer = path;
        }
        if (c == "open")
        {
            set_open_dialog_answer(answer);
        }
        else
        {
            set_save_dialog_answer(answer);
        }
        return true;
    }
    if (c == "search")
    {
        std::string folder;
        if (n != 2 || !is_word(w[1], &folder))
        {
            return fail("usage: :search FOLDER (quote a folder that holds spaces)");
        }
        add_search_folder(folder);
        return true;
    }

    // The rest act on the current box.
    const bool known = c == "inlet" || c == "snapshot" || c == "mousedown" || c == "mousedrag" ||
                       c == "mouseup" || c == "mouseenter" || c == "mouseleave" ||
                       c == "mousemove" || c == "mousedoubleclick" || c == "mousewheel" ||
                       c == "mousedragdelta" || c == "key" || c == "resize";
    if (!known)
    {
        return fail("unknown command :" + c);
    }
    if (!need_box())
    {
        return fail(kNoCurrentBox);
    }
    if (c == "inlet")
    {
        long inlet = 0;
        if (n < 3)
        {
            return fail("usage: :inlet NUMBER MESSAGE (an inlet of the current box)");
        }
        const long inlets = inlet_count(current_);
        const std::string takes = ":inlet takes NUMBER, an inlet of the current box (" +
                                  numbers_below(inlets) + "), and a MESSAGE";
        if (!read_whole(c, Argument{"number", true, 0, double(inlets) - 1}, w[1], takes, &inlet,
                        error))
        {
            return false;
        }
        return send_text(current_, inlet, rest_after(line, 2), error);
    }
    if (c == "snapshot")
    {
        std::string path;
        if (n != 2 || !is_word(w[1], &path))
        {
            return fail("usage: :snapshot FILE.png (quote a name that holds spaces)");
        }
        if (!is_ui_box(current_))
        {
            return fail(kNotUi);
        }
        const Canvas& view = paint(current_);
        // A view of a UI box is blank only where the host had no memory to paint it (and
        // said so): the picture is refused in the PNG writer's words for memory.
        if (view.width <= 0 || view.height <= 0)
        {
            return fail("cannot write " + console_text(path) + ": out of memory");
        }
        std::string why;
        if (!write_png(view, path, &why))
        {
            return fail(why);
        }
        return true;
    }
    if (c == "mousewheel")
    {
        double v[5] = {};
        long m = 0;
        if (n != 6)
        {
            return fail("usage: :mousewheel X Y MODIFIERS DX DY");
        }
        const std::string takes =
            ":mousewheel takes X, Y, DX and DY, " + numbers_text() + ", and MODIFIERS, a whole one";
        const char* names[] = {"x", "y", "modifiers", "dx", "dy"};
        for (int i = 0; i < 5; ++i)
        {
            if (i == 2 ? !read_whole(c, names[i], w[3], takes, &m, error)
                       : !read_argument(c, Argument{names[i]}, w[static_cast<std::size_t>(i) + 1],
                                        takes, &v[i], error))
            {
                return false;
            }
        }
        if (!mousewheel(current_, v[0], v[1], m, v[3], v[4]))
        {
            return fail("the box has no mousewheel method");
        }
        return true;
    }
    if (c == "mousedragdelta")
    {
        double dx = 0;
        double dy = 0;
        long m = 0;
        if (n < 3 || n > 4)
        {
            return fail("usage: :mousedragdelta DX DY [MODIFIERS]");
        }
        const std::string takes =
            ":mousedragdelta takes DX and DY, " + numbers_text() + ", and MODIFIERS, a whole one";
        if (!read_argument(c, Argument{"dx"}, w[1], takes, &dx, error) ||
            !read_argument(c, Argument{"dy"}, w[2], takes, &dy, error) ||
            (n == 4 && !read_whole(c, "modifiers", w[3], takes, &m, error)))
        {
            return false;
        }
        if (!mousedragdelta(current_, dx, dy, m))
        {
            return fail("the box has no mousedragdelta method");
        }
        return true;
    }
    if (c == "key")
    {
        long code = 0;
        long m = 0;
        long character = 0;
        std::string one;
        if (n < 2 || n > 4)
        {
            return fail("usage: :key CODE [MODIFIERS] [CHARACTER]");
        }
        const std::string takes = ":key takes CODE and MODIFIERS, whole numbers from " +
                                  std::string(kHostIntegers) +
                                  ", and CHARACTER, one of them or one character";
        if (!read_whole(c, "code", w[1], takes, &code, error) ||
            (n >= 3 && !read_whole(c, "modifiers", w[2], takes, &m, error)))
        {
            return false;
        }
        if (n == 4 && is_word(w[3], &one) && !one.empty() && utf8_length(one, 0) == one.size())
        {
            // One UTF-8 character: its code.
            character = static_cast<long>(utf8_character(one, 0, one.size()));
        }
        else if (n == 4 && is_word(w[3], &one) && not_a_number(w[3]) == kNotANumber)
        {
            *error = ":key character " + atom_text(w[3]) + " refused: " +
                     (utf8_text(one) ? "neither a number nor one character"
                                     : "neither a number nor one character (it holds bytes "
                                       "that are no UTF-8)") +
                     "; " + takes;
            return false;
        }
        else if (n == 4 && !read_whole(c, "character", w[3], takes, &character, error))
        {
            return false;
        }
        if (!key(current_, code, m, character))
        {
            return fail("the box has no key method");
        }
        return true;
    }
    if (c == "resize")
    {
        double width = 0;
        double height = 0;
        if (n != 3)
        {
            return fail("usage: :resize WIDTH HEIGHT");
        }
        if (!view_size(c, w[1], w[2], &width, &height, error))
        {
            return false;
        }
        if (!is_ui_box(current_))
        {
            return fail(kNotUi);
        }
        resize_box(current_, width, height);
        return true;
    }
    // The mouse buttons and moves.
    double x = 0;
    double y = 0;
    long m = 0;
    if (n < 3 || n > 4)
    {
        return fail("usage: :" + c + " X Y [MODIFIERS]");
    }
    const std::string takes = ":" + c + " takes X and Y in box pixels, " + numbers_text() +
                              ", and MODIFIERS, a whole one";
    if (!read_argument(c, Argument{"x"}, w[1], takes, &x, error) ||
        !read_argument(c, Argument{"y"}, w[2], takes, &y, error) ||
        (n == 4 && !read_whole(c, "modifiers", w[3], takes, &m, error)))
    {
        return false;
    }
    if (!mouse(current_, c.c_str(), x, y, m))
    {
        return fail("the box has no " + c + " method");
    }
    return true;
}

} // namespace host
