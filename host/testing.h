// A deterministic host for tests: make boxes by class name, send them messages,
// move virtual time, and read what the outlets sent and the console printed.
//
//     host::testing::TestHost h;
//     host::run_setup_once(my_class_setup);
//     object* box = h.create("morvane", 310, 128, {"mode magnitude"});
//     h.send(box, "list 0.1 0.2");
//     h.advance(120);                 // clocks due by then fire, the main queue runs after each
//     auto lines = h.outlet_lines();  // {"box 0 list ...", ...}
#pragma once

#include "host/runtime.h"

#include <string>
#include <vector>

namespace host::testing
{

class TestHost
{
public:
    explicit TestHost(Mode m = Mode::Deterministic) { start(m); }
    ~TestHost() { stop(); }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Null when the class is unknown or its new method fails; the console says why.
    object* create(const std::string& classname, double width, double height,
                   const std::vector<std::string>& attributes = {}, const std::string& name = "box",
                   const std::string& arguments = "")
    {
        BoxRequest request;
        request.name = name;
        request.classname = classname;
        request.width = width;
        request.height = height;
        request.attributes = attributes;
        request.arguments = arguments;
        return create_box(request);
    }

    // "list 1 2 3", "0.5", "bandsperoctave 12"; false when the text does not parse.
    bool send(object* box, const std::string& text, long inlet = 0)
    {
        std::string error;
        return send_text(box, inlet, text, &error);
    }

    // Fires the clocks due within ms of virtual time in order; after each instant at
    // which clocks fired, and at the end, the main queue (idle routines included)
    // runs to idle, as the main thread would between the scheduler's ticks.
    void advance(double ms)
    {
        host::advance(ms, [] { run_main(); });
        run_main();
    }

    // Runs queue elements, deferred calls and idle routines until none is pending.
    bool idle() { return run_main(); }

    std::vector<OutletMessage> outlets() { return take_outlets(); }

    std::vector<std::string> outlet_lines()
    {
        std::vector<std::string> lines;
        for (const auto& m : take_outlets())
        {
            lines.push_back(m.format());
        }
        return lines;
    }

    std::vector<ConsoleLine> console() { return take_console(); }

    std::vector<std::string> console_lines()
    {
        std::vector<std::string> lines;
        for (const auto& l : take_console())
        {
            lines.push_back(l.format());
        }
        return lines;
    }

    const Canvas& paint(object* box) { return host::paint(box); }
};

} // namespace host::testing
