// morvane-host: runs plug-in boxes from a script, headless (see host/README.md).
#include "host/program/default_job.h"
#include "host/program/script.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace
{

void usage(std::ostream& out)
{
    out << "usage: morvane-host [--search FOLDER]... [--open PATH] [--save PATH] BUNDLE "
           "[SCRIPT|-]\n"
           "Loads BUNDLE, calls its main, then runs SCRIPT (standard input when absent or -).\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 1)
    {
        return host::run_default_job(argv[0], std::cout, std::cerr);
    }
    std::vector<std::string> folders;
    std::optional<std::string> open_answer;
    std::optional<std::string> save_answer;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--help" || a == "-h")
        {
            usage(std::cout);
            return 0;
        }
        if ((a == "--search" || a == "--open" || a == "--save") && !has_value)
        {
            std::cerr << a << " needs a value\n";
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
            std::cerr << "unknown option " << a << '\n';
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
        usage(std::cerr);
        return 2;
    }

    host::start(host::Mode::RealTime);
    host::set_console_echo(true);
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
    {
        host::ScriptRunner runner(std::cout, std::cerr);
        if (positional.size() == 1 || positional[1] == "-")
        {
            bad = runner.run(std::cin);
        }
        else
        {
            std::ifstream script(positional[1]);
            if (!script)
            {
                std::cerr << "morvane-host: cannot read " << positional[1] << '\n';
                host::stop();
                return 2;
            }
            bad = runner.run(script);
        }
        host::run_main();
    }
    // The patch closes before the host quits: boxes are freed, then quit tasks
    // run (a plug-in may shut down what its boxes still used).
    const std::vector<object*> boxes = host::boxes();
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
    {
        host::free_box(*it);
    }
    host::run_quit_tasks();
    host::stop();
    return bad == 0 ? 0 : 1;
}
