#include "host/program/default_job.h"

#include "host/console_text.h"
#include "host/png_writer.h"
#include "host/runtime.h"

#include <chrono>
#include <cmath>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace host
{

namespace
{

constexpr int Channels = 8;
constexpr double FrameRate = 200.0;
constexpr long Frames = 1200; // 6 s
constexpr double Seconds = static_cast<double>(Frames) / FrameRate;
// Longer than the box's polling period (120 ms).
constexpr double PollingWithin = 500.0;
constexpr double Pi = 3.14159265358979323846;

// Phase of an exponential sweep from f0 to f1 over the whole signal.
double sweep_phase(double f0, double f1, double t)
{
    const double k = std::log(f1 / f0) / Seconds;
    return 2.0 * Pi * f0 * (std::exp(k * t) - 1.0) / k;
}

double sine(double frequency, double t)
{
    return std::sin(2.0 * Pi * frequency * t);
}

bool is_file(const std::string& path)
{
    struct stat s
    {
    };
    return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The running program's own path; argv[0] when the system does not say.
std::string own_path(const std::string& program)
{
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n > 0)
        return std::string(buffer.data(), static_cast<std::size_t>(n));
    return program;
}

// The absolute path of a file in the working folder.
std::string in_working_folder(const std::string& name)
{
    std::vector<char> buffer(4096);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr)
        return name;
    const std::string folder = buffer.data();
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

// At 3 s the filter view's envelope is drawn: with command held, each press
// and short drag adds a point (box pixels, inside the vector view of a
// 640 x 360 box).
constexpr long DrawFrame = 600;
constexpr long DrawModifiers = 1 | 16;
constexpr double DrawPoints[][2] = {{120.0, 170.0}, {260.0, 80.0}, {400.0, 150.0}, {560.0, 100.0}};

void draw_envelope(object* box)
{
    for (const auto& p : DrawPoints)
    {
        mouse(box, "mousedown", p[0], p[1], DrawModifiers);
        mouse(box, "mousedrag", p[0] + 2.0, p[1], DrawModifiers);
        mouse(box, "mouseup", p[0] + 2.0, p[1], DrawModifiers);
    }
}

} // namespace

float default_job_sample(int channel, long frame)
{
    const double t = static_cast<double>(frame) / FrameRate;
    double v = 0.0;
    switch (channel)
    {
    case 0: v = std::sin(sweep_phase(0.2, 40.0, t)); break;
    case 1: v = std::sin(sweep_phase(40.0, 0.2, t)); break;
    case 2: v = sine(1.0, t); break;
    case 3: v = sine(8.0, t); break;
    case 4: v = std::fmod(t, 1.0) < 0.25 ? sine(20.0, t) : 0.0; break; // 250 ms every second
    case 5: v = std::fmod(t, 2.0) >= 1.0 ? sine(3.0, t) : 0.0; break;  // every other second
    case 6: v = 0.5 * sine(1.0, t) + 0.3 * sine(8.0, t) + 0.2 * sine(20.0, t); break;
    default: break; // channel 7 stays silent
    }
    return static_cast<float>(v);
}

void play_default_job(object* box, const std::function<void(long frame)>& wait_until)
{
    symbol* list = gensym("list");
    std::vector<atom> frame(Channels);
    for (long i = 0; i < Frames; ++i)
    {
        wait_until(i);
        if (i == DrawFrame)
            draw_envelope(box);
        for (int c = 0; c < Channels; ++c)
            atom_setfloat(&frame[static_cast<std::size_t>(c)],
                          static_cast<double>(default_job_sample(c, i)));
        send(box, 0, list, Channels, frame.data());
        take_outlets();
    }
}

std::string find_default_bundle(const std::string& program)
{
    const std::string folder = folder_of(own_path(program));
    for (const std::string& candidate : {folder + "/morvane.so", folder + "/../box/morvane.so"})
        if (is_file(candidate))
            return candidate;
    return {};
}

int run_default_job(const std::string& program, std::ostream& out, std::ostream& err)
{
    const std::string bundle = find_default_bundle(program);
    if (bundle.empty())
    {
        err << "morvane-host: cannot find the morvane bundle (morvane.so) next to the program "
               "or in ../box\n";
        return 2;
    }
    start(Mode::RealTime);
    set_console_echo(true);
    std::string error;
    if (!load_bundle(bundle, &error))
    {
        err << "morvane-host: " << error << '\n';
        stop();
        return 2;
    }
    BoxRequest request;
    request.name = "a";
    request.classname = "morvane";
    request.width = 640;
    request.height = 360;
    // The history keeps the whole run, so the sonogram shows both sweeps from end to end.
    request.attributes = {"historysize " + std::to_string(Frames)};
    object* box = create_box(request);
    if (box == nullptr)
    {
        stop();
        return 2;
    }
    set_outlet_listener([&out](const OutletMessage& m) { out << m.format() << '\n'; });

    using clock = std::chrono::steady_clock;
    const auto begin = clock::now();
    const auto period = std::chrono::duration<double, std::milli>(1000.0 / FrameRate);
    // The main loop runs until each frame is due.
    play_default_job(box,
                     [&](long i)
                     {
                         const auto due = begin + std::chrono::duration_cast<clock::duration>(
                                                      period * static_cast<double>(i));
                         const double wait =
                             std::chrono::duration<double, std::milli>(due - clock::now()).count();
                         run_main_for(wait > 0.0 ? wait : 0.0);
                     });
    run_main_for(1000.0 / FrameRate);
    // The box draws at its polling refreshes: the picture waits for the one after the last
    // list, so every run writes the same one.
    run_due_clocks(PollingWithin);
    take_outlets();
    set_outlet_listener(nullptr);
    out.flush();
    // The box as it ends, for a look at what the run drew.
    std::string why;
    const Canvas& view = paint(box);
    // A view left blank is one the host had no memory to paint (and said so).
    if (view.width <= 0 || view.height <= 0)
        err << "morvane-host: cannot write " << console_text(default_job_picture)
            << ": out of memory\n";
    else if (write_png(view, default_job_picture, &why))
        err << "morvane-host: wrote " << console_text(in_working_folder(default_job_picture))
            << '\n';
    else
        err << "morvane-host: " << why << '\n';
    free_box(box);
    run_quit_tasks();
    stop();
    return 0;
}

} // namespace host
