#include "host/program/script.h"

#include "host/png_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace host
{

namespace
{

// Only a box of a UI class has a view to paint and a size to change.
const char* const kNotUi = "the box's class is not a UI class";

std::vector<std::string> split(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
    {
        words.push_back(w);
    }
    return words;
}

bool to_number(const std::string& text, double* value)
{
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
    {
        return false;
    }
    *value = v;
    return true;
}

bool to_long(const std::string& text, long* value)
{
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno == ERANGE)
    {
        return false;
    }
    *value = v;
    return true;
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

} // namespace

ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err) : out_(out), err_(err)
{
    set_outlet_listener([this](const OutletMessage& m)
                        { out_ << m.format() << '\n'
                               << std::flush; });
}

ScriptRunner::~ScriptRunner()
{
    set_outlet_listener(nullptr);
}

int ScriptRunner::run(std::istream& in)
{
    int bad = 0;
    int number = 0;
    std::string line;
    while (std::getline(in, line))
    {
        ++number;
        if (!run_line(line, number))
        {
            ++bad;
        }
    }
    settle();
    return bad;
}

void ScriptRunner::settle()
{
    run_main();
}

bool ScriptRunner::run_line(const std::string& raw, int number)
{
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#')
    {
        return true;
    }
    std::string error;
    bool ok = false;
    if (line[0] == ':')
    {
        ok = command(line.substr(1), &error);
    }
    else if (!current_)
    {
        error = "no box to send to: make one with :box";
    }
    else
    {
        ok = send_text(current_, 0, line, &error);
    }
    if (!ok)
    {
        err_ << "line " << number << ": " << error << '\n' << std::flush;
    }
    settle();
    return ok;
}

bool ScriptRunner::command(const std::string& line, std::string* error)
{
    const std::vector<std::string> w = split(line);
    auto fail = [error](const std::string& why)
    {
        *error = why;
        return false;
    };
    if (w.empty())
    {
        return fail("empty command");
    }
    const std::string& c = w[0];
    auto need_box = [&]() -> bool { return current_ != nullptr; };

    if (c == "box")
    {
        double width = 0;
        double height = 0;
        if (w.size() < 5 || !to_number(w[3], &width) || !to_number(w[4], &height) || width <= 0 ||
            height <= 0 || width > 16384 || height > 16384)
        {
            return fail("usage: :box NAME CLASS WIDTH HEIGHT [ARGUMENTS] [@ATTRIBUTE VALUES]...");
        }
        if (find_box(w[1]))
        {
            return fail("a box named " + w[1] + " exists already");
        }
        BoxRequest request;
        request.name = w[1];
        request.classname = w[2];
        request.width = width;
        request.height = height;
        for (std::size_t i = 5; i < w.size(); ++i)
        {
            if (w[i].size() > 1 && w[i][0] == '@')
            {
                request.attributes.push_back(w[i].substr(1));
            }
            else if (w[i][0] == '@')
            {
                return fail("an attribute name follows @");
            }
            else if (!request.attributes.empty())
            {
                request.attributes.back() += " " + w[i];
            }
            else
            {
                request.arguments += (request.arguments.empty() ? "" : " ") + w[i];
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
        object* box = w.size() == 2 ? find_box(w[1]) : nullptr;
        if (!box)
        {
            return fail("usage: :to NAME (an existing box)");
        }
        current_ = box;
        return true;
    }
    if (c == "free")
    {
        object* box = w.size() == 2 ? find_box(w[1]) : (w.size() == 1 ? current_ : nullptr);
        if (!box)
        {
            return fail("usage: :free [NAME] (an existing box)");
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
        double ms = 0;
        if (w.size() != 2 || !to_number(w[1], &ms) || ms < 0 || ms > 3.6e6)
        {
            return fail("usage: :wait MILLISECONDS");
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
    if (c == "inlet")
    {
        long inlet = 0;
        if (!need_box() || w.size() < 3 || !to_long(w[1], &inlet) || inlet < 0 ||
            inlet >= inlet_count(current_))
        {
            return fail("usage: :inlet NUMBER MESSAGE (an inlet of the current box)");
        }
        return send_text(current_, inlet, rest_after(line, 2), error);
    }
    if (c == "snapshot")
    {
        if (!need_box() || w.size() != 2)
        {
            return fail("usage: :snapshot FILE.png (of the current box)");
        }
        if (!is_ui_box(current_))
        {
            return fail(kNotUi);
        }
        const std::string path = rest_after(line, 1);
        std::string why;
        if (!write_png(paint(current_), path, &why))
        {
            return fail(why);
        }
        return true;
    }
    if (c == "mousedown" || c == "mousedrag" || c == "mouseup" || c == "mouseenter" ||
        c == "mouseleave" || c == "mousemove" || c == "mousedoubleclick")
    {
        double x = 0;
        double y = 0;
        long m = 0;
        if (!need_box() || w.size() < 3 || w.size() > 4 || !to_number(w[1], &x) ||
            !to_number(w[2], &y) || (w.size() == 4 && !to_long(w[3], &m)))
        {
            return fail("usage: :" + c + " X Y [MODIFIERS]");
        }
        if (!mouse(current_, c.c_str(), x, y, m))
        {
            return fail("the box has no " + c + " method");
        }
        return true;
    }
    if (c == "mousewheel")
    {
        double v[5] = {};
        long m = 0;
        if (!need_box() || w.size() != 6 || !to_number(w[1], &v[0]) || !to_number(w[2], &v[1]) ||
            !to_long(w[3], &m) || !to_number(w[4], &v[3]) || !to_number(w[5], &v[4]))
        {
            return fail("usage: :mousewheel X Y MODIFIERS DX DY");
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
        if (!need_box() || w.size() < 3 || w.size() > 4 || !to_number(w[1], &dx) ||
            !to_number(w[2], &dy) || (w.size() == 4 && !to_long(w[3], &m)))
        {
            return fail("usage: :mousedragdelta DX DY [MODIFIERS]");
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
        bool ok = need_box() && w.size() >= 2 && w.size() <= 4 && to_long(w[1], &code) &&
                  (w.size() < 3 || to_long(w[2], &m));
        if (ok && w.size() == 4 && !to_long(w[3], &character))
        {
            ok = w[3].size() == 1;
            character = ok ? static_cast<unsigned char>(w[3][0]) : 0;
        }
        if (!ok)
        {
            return fail("usage: :key CODE [MODIFIERS] [CHARACTER]");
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
        if (!need_box() || w.size() != 3 || !to_number(w[1], &width) || !to_number(w[2], &height) ||
            width <= 0 || height <= 0 || width > 16384 || height > 16384)
        {
            return fail("usage: :resize WIDTH HEIGHT");
        }
        if (!is_ui_box(current_))
        {
            return fail(kNotUi);
        }
        resize_box(current_, width, height);
        return true;
    }
    if (c == "connect")
    {
        long outlet = 0;
        long inlet = 0;
        object* from = w.size() == 5 ? find_box(w[1]) : nullptr;
        object* to = w.size() == 5 ? find_box(w[3]) : nullptr;
        if (!from || !to || !to_long(w[2], &outlet) || !to_long(w[4], &inlet) || outlet < 0 ||
            outlet >= outlet_count(from) || inlet < 0 || inlet >= inlet_count(to))
        {
            return fail("usage: :connect BOX OUTLET BOX INLET");
        }
        connect(from, outlet, to, inlet);
        return true;
    }
    if (c == "open" || c == "save")
    {
        if (w.size() < 2)
        {
            return fail("usage: :" + c + " PATH|cancel");
        }
        const std::string path = rest_after(line, 1);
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
        if (w.size() < 2)
        {
            return fail("usage: :search FOLDER");
        }
        add_search_folder(rest_after(line, 1));
        return true;
    }
    return fail("unknown command :" + c);
}

} // namespace host
