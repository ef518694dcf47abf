// morvane-host: runs plug-in boxes from a script, headless (see host/README.md).
#include "host/console_text.h"
#include "host/program/default_job.h"
#include "host/program/script.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Takes the stream because the text has two destinations: standard output under --help, standard
// error after a refused command line.
void usage(std::ostream& out)
{
    out << "usage: morvane-host [--search FOLDER]... [--open PATH] [--save PATH] BUNDLE "
           "[SCRIPT|-]\n"
           "       morvane-host\n";
}

void help(std::ostream& out)
{
    usage(out);
    out << "\n"
           "Loads BUNDLE (a shared module exporting main), calls its main, then runs SCRIPT\n"
           "one line at a time (standard input when SCRIPT is absent or -). What leaves the\n"
           "boxes' outlets goes to standard output, one message a line; the console and the\n"
           "bad lines (\"line N: ...\") go to standard error.\n"
           "\n"
           "With no arguments it runs its default job: the morvane bundle next to the\n"
           "program (or in ../box) gets eight built-in test channels for six seconds, and\n"
           "the box's picture is written to morvane-main.png in the working folder.\n"
           "\n"
           "  --search FOLDER  adds a folder to the search path (again for more)\n"
           "  --open PATH      open dialogs answer PATH\n"
           "  --save PATH      save dialogs answer PATH\n"
           "  --help, -h       prints this\n"
           "\n"
           "The script's lines (messages, :box, :wait, :snapshot and the other commands)\n"
           "are described in host/README.md, the morvane box's messages and attributes in\n"
           "docs/box.md (both in the source tree).\n"
           "\n"
           "Exit status: 0 when every line was good (the default job: once it ran); 1 when\n"
           "a line was bad (the program could not run it, or a box or the host reported an\n"
           "error while it ran), or when there was no memory to go on (\"morvane-host: out\n"
           "of memory\"); 2 when the arguments are wrong, the bundle or the script cannot be\n"
           "read, or the default job finds no bundle, cannot load it or cannot make its box.\n";
}

// Whether the script can be read as a file of lines; a folder opens but reads nothing.
bool readable_file(const std::string& path, std::string* why)
{
    // stat follows symbolic links, so a link to a folder is refused like the folder itself. Read
    // permission is not tested here: a file that exists but may not be read passes, and is caught
    // later when run_program opens it.
    struct stat s
    {
    };
    if (::stat(path.c_str(), &s) != 0)
    {
        *why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(s.st_mode))
    {
        *why = "it is a folder";
        return false;
    }
    return true;
}

// Works in two phases. Until host::start the arguments are merely read and checked, so a refusal
// there can return at once; after it, an early return calls host::stop first.
int run_program(int argc, char** argv)
{
    if (argc == 1)
    {
        return host::run_default_job(argv[0], std::cout, std::cerr);
    }
    std::vector<std::string> folders;
    // Left without a value when the option is absent, which hands the host the same empty answer
    // as the script's ":open cancel" or ":save cancel".
    std::optional<std::string> open_answer;
    std::optional<std::string> save_answer;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--help" || a == "-h")
        {
            // Acted on as soon as it is reached, so the order counts: an unknown option before it
            // still ends with 2, and in "--open --help" the word is the value of --open.
            help(std::cout);
            return 0;
        }
        // Must come before the branches below, which step to argv[++i] without looking: with
        // "--open" last, i + 1 equals argc and there is no value to take. A value is taken as it
        // stands, even one that starts with a dash.
        if ((a == "--search" || a == "--open" || a == "--save") && !has_value)
        {
            std::cerr << "morvane-host: " << a << " needs a value\n";
            return 2;
        }
        if (a == "--search")
        {
            folders.emplace_back(argv[++i]);
        }
        else if (a == "--open")
        {
            open_answer = argv[++i];
        }
        else if (a == "--save")
        {
            save_answer = argv[++i];
        }
        else if (a.size() > 1 && a[0] == '-' && a != "-")
        {
            std::cerr << "morvane-host: unknown option " << host::console_text(a) << '\n';
            usage(std::cerr);
            return 2;
        }
        else
        {
            positional.push_back(a);
        }
    }
    if (positional.empty() || positional.size() > 2)
    {
        std::cerr << (positional.empty() ? "morvane-host: no BUNDLE given\n"
                                         : "morvane-host: more than BUNDLE and SCRIPT given\n");
        usage(std::cerr);
        return 2;
    }

    std::string why;
    // Checked before the host starts, so a mistyped script path is refused before any plug-in code
    // is loaded.
    if (positional.size() == 2 && positional[1] != "-" && !readable_file(positional[1], &why))
    {
        std::cerr << "morvane-host: cannot read " << host::console_text(positional[1]) << ": "
                  << why << '\n';
        return 2;
    }

    host::start(host::Mode::RealTime);
    host::set_console_echo(true);
    // Folders and dialog answers are set before the bundle loads, so they already hold when its
    // main runs.
    for (const auto& f : folders)
    {
        host::add_search_folder(f);
    }
    host::set_open_dialog_answer(open_answer);
    host::set_save_dialog_answer(save_answer);

    std::string error;
    if (!host::load_bundle(positional[0], &error))
    {
        std::cerr << "morvane-host: " << error << '\n';
        host::stop();
        return 2;
    }
    int bad = 0;
    // Kept apart from the count of bad lines because it decides the exit status by itself.
    bool read_failed = false;
    {
        // The runner's listeners capture the runner, and its destructor removes them. This block
        // therefore ends before the boxes are freed, and the last run_main stays inside it so that
        // late outlet messages are still printed.
        host::ScriptRunner runner(std::cout, std::cerr);
        if (positional.size() == 1 || positional[1] == "-")
        {
            bad = runner.run(std::cin);
        }
        else
        {
            std::ifstream script;
            // A script the system has no memory to open is one that cannot be read.
            try
            {
                script.open(positional[1]);
            }
            catch (const std::bad_alloc&)
            {
            }
            // Also catches the open that ran out of memory above: the stream is then simply not
            // open.
            if (!script.is_open() || !script)
            {
                std::cerr << "morvane-host: cannot read " << host::console_text(positional[1])
                          << '\n';
                host::stop();
                return 2;
            }
            bad = runner.run(script);
            // Reaching the end normally sets eofbit and failbit; badbit is what read_line sets
            // when the read itself throws. Lines before that point have already run.
            if (script.bad())
            {
                std::cerr << "morvane-host: cannot read " << host::console_text(positional[1])
                          << " to its end\n";
                read_failed = true;
            }
        }
        // The main loop's work after the last line, where the system gives it memory.
        try
        {
            host::run_main();
        }
        catch (const std::bad_alloc&)
        {
            std::cerr << "morvane-host: out of memory\n";
            ++bad;
        }
    }
    // The patch closes before the host quits: boxes are freed, then quit tasks
    // run (a plug-in may shut down what its boxes still used).
    const std::vector<object*> boxes = host::boxes();
    // Last to first, over a local vector that stays as it is while the boxes go.
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
    {
        host::free_box(*it);
    }
    host::run_quit_tasks();
    host::stop();
    // The count itself is not returned, since the system keeps just the low 8 bits of a status:
    // 256 bad lines would read as 0. An unfinished read outranks bad lines, so 3 bad lines with a
    // read error give 2, and without one give 1.
    return read_failed ? 2 : bad == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    try
    {
        return run_program(argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        // No memory to go on: said, and the program ends at once, its threads with it.
        static const char text[] = "morvane-host: out of memory\n";
        // A direct write of a static array needs no heap and no stream buffer; the - 1 leaves out
        // the closing NUL.
        [[maybe_unused]] const ssize_t said = ::write(2, text, sizeof text - 1);
        // _Exit skips static destructors and atexit handlers, which might need memory or wait on
        // threads still running, as host::stop may not have been reached.
        std::_Exit(1);
    }
}
