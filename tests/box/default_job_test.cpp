// morvane-host without arguments: the built-in job on the built bundle.
#include "host/program/default_job.h"
#include "testing/paths/TestPaths.h"
#include "tests/box/host_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace boxtest
{
namespace
{

TEST(DefaultJob, SendsTwelveHundredPairsOfFilteredValueAndSpectrum)
{
    const ScratchFolder folder("default_job");
    const std::string err = folder.file("err.txt");
    const ProgramResult r = run_program(HOST_PROGRAM, {}, err, folder.path());
    EXPECT_EQ(r.status, 0) << slurp(err);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 2400u);
    double energy = 0.0;
    double filtered = 0.0;
    int reweighted = 0;
    std::size_t firstReweighted = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        std::istringstream words(lines[i]);
        std::string box, outlet, selector;
        words >> box >> outlet >> selector;
        ASSERT_EQ(box, "a");
        ASSERT_EQ(selector, "list");
        ASSERT_EQ(outlet, i % 2 == 0 ? "1" : "0") << i;
        std::vector<double> values;
        double v = 0.0;
        while (words >> v)
        {
            ASSERT_TRUE(std::isfinite(v)) << lines[i];
            values.push_back(v);
        }
        ASSERT_EQ(values.size(), i % 2 == 0 ? 1u : 36u) << lines[i];
        if (i % 2 == 0)
        {
            filtered = values[0];
            continue;
        }
        double sum = 0.0;
        for (double s : values)
        {
            ASSERT_GE(s, 0.0) << "power";
            sum += s;
        }
        energy += sum;
        // Unit weights until the envelope drawn before list 600 reaches the
        // weights, on the main loop after that list; then they differ.
        const std::size_t frame = i / 2;
        const bool plain = std::fabs(filtered - sum) <= 1e-4 * sum + 1e-6;
        if (!plain && firstReweighted == 0)
            firstReweighted = frame;
        if (std::fabs(filtered - sum) > 0.05 * sum)
            ++reweighted;
    }
    EXPECT_EQ(firstReweighted, 601u);
    EXPECT_GT(energy, 0.0);
    EXPECT_GT(reweighted, 500);
    EXPECT_NE(slurp(err).find("morvane, version (12/2015)"), std::string::npos);

    // The picture of the box at the end, named on standard error by its whole path.
    const std::string picture =
        (std::filesystem::canonical(folder.path()) / "morvane-main.png").string();
    EXPECT_NE(slurp(err).find("morvane-host: wrote " + picture + "\n"), std::string::npos)
        << slurp(err);
    Picture image;
    std::string why;
    ASSERT_TRUE(read_picture(folder.file("morvane-main.png"), &image, &why)) << why;
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 360u);
    auto pixel = [&](unsigned x, unsigned y) { return image.at(x, y); };
    // A grey frame round the panel.
    for (const auto& [x, y] : {std::pair{0u, 180u}, std::pair{639u, 180u}, std::pair{320u, 0u}})
    {
        const auto p = pixel(x, y);
        EXPECT_EQ(p[0], p[1]) << x << "," << y;
        EXPECT_EQ(p[1], p[2]) << x << "," << y;
        EXPECT_GT(p[0], 0) << x << "," << y;
    }
    // Inside, the panel is drawn, with many colours (spectrum, sonogram, toolbar).
    std::set<std::array<int, 4>> colours;
    for (unsigned y = 2; y < image.height - 2; y += 3)
        for (unsigned x = 2; x < image.width - 2; x += 3)
            colours.insert(pixel(x, y));
    EXPECT_GT(colours.size(), 50u);
    // The sonogram's rainbow: hot (red to yellow), green and blue pixels in the lower half.
    bool hot = false, green = false, blue = false;
    for (unsigned y = image.height / 2; y < image.height - 20; ++y)
        for (unsigned x = 2; x < image.width - 2; ++x)
        {
            const auto p = pixel(x, y);
            hot = hot || (p[0] > 200 && p[2] < 80);
            green = green || (p[1] > 200 && p[0] < 80 && p[2] < 80);
            blue = blue || (p[2] > 200 && p[0] < 80 && p[1] < 80);
        }
    EXPECT_TRUE(hot && green && blue);

    // The sonogram holds the whole run, 6 s from top to bottom: the two sweeps reach the
    // highest bands (the left edge) at both ends of the run and have left them in the middle,
    // at 3 s, where they cross. Rows of the sonogram: those that are rainbow nearly across.
    // Cyan to red (hue below 0.6), not blue or violet.
    auto lit = [&](unsigned x, unsigned y)
    {
        const auto p = pixel(x, y);
        const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
        if (hi - lo <= hi / 2)
            return false;
        const double d = hi - lo;
        double hue = hi == p[0]   ? (p[1] - p[2]) / d
                     : hi == p[1] ? 2.0 + (p[2] - p[0]) / d
                                  : 4.0 + (p[0] - p[1]) / d;
        hue = (hue < 0.0 ? hue + 6.0 : hue) / 6.0;
        return hue < 0.6;
    };
    auto rainbowRow = [&](unsigned y)
    {
        unsigned saturated = 0;
        for (unsigned x = 2; x < image.width - 2; ++x)
        {
            const auto p = pixel(x, y);
            saturated += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 100;
        }
        return saturated > (image.width - 4) * 9 / 10;
    };
    unsigned top = 0, bottom = 0;
    for (unsigned y = image.height / 2; y < image.height; ++y)
        if (rainbowRow(y))
        {
            top = top == 0 ? y : top;
            bottom = y;
        }
    ASSERT_GT(bottom, top + 100) << top << " .. " << bottom;
    auto litAtTheLeft = [&](unsigned from, unsigned to)
    {
        for (unsigned y = from; y < to; ++y)
            for (unsigned x = 2; x < 60; ++x)
                if (lit(x, y))
                    return true;
        return false;
    };
    const unsigned middle = (top + bottom) / 2;
    EXPECT_TRUE(litAtTheLeft(top, top + 8)) << "6 s";
    EXPECT_TRUE(litAtTheLeft(bottom - 7, bottom + 1)) << "0 s";
    EXPECT_FALSE(litAtTheLeft(middle - 4, middle + 4)) << "3 s";
}

// The job's picture is taken after the refresh that follows its last list: it is the
// picture of the job's last state, byte for byte the one a script of the same lists and
// gestures snapshots after a wait, and runs side by side, each paced by a loaded machine,
// print the same lines and write the same picture.
TEST(DefaultJob, RepeatedRunsWriteThePictureOfTheLastState)
{
    constexpr int Runs = 3;
    const ScratchFolder scripted("default_job_script");
    {
        // The job as a script: its box, its lists, the envelope drawn before list 600.
        std::FILE* f = std::fopen(scripted.file("job.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(":box a morvane 640 360 @historysize 1200\n", f);
        for (long i = 0; i < 1200; ++i)
        {
            if (i == 600)
                for (const auto& [x, y] : {std::pair{120, 170}, std::pair{260, 80},
                                           std::pair{400, 150}, std::pair{560, 100}})
                    std::fprintf(f, ":mousedown %d %d 17\n:mousedrag %d %d 17\n:mouseup %d %d 17\n",
                                 x, y, x + 2, y, x + 2, y);
            std::fputs("list", f);
            for (int c = 0; c < 8; ++c)
                std::fprintf(f, " %.9g", static_cast<double>(host::default_job_sample(c, i)));
            std::fputs("\n", f);
        }
        std::fputs(":wait 500\n:snapshot script.png\n", f);
        std::fclose(f);
    }
    std::vector<std::unique_ptr<ScratchFolder>> folders;
    std::vector<ProgramResult> results(Runs + 1);
    for (int i = 0; i < Runs; ++i)
        folders.push_back(std::make_unique<ScratchFolder>("default_job_again"));
    std::vector<std::thread> runs;
    for (int i = 0; i < Runs; ++i)
        runs.emplace_back(
            [&, i]
            {
                const ScratchFolder& folder = *folders[static_cast<std::size_t>(i)];
                results[static_cast<std::size_t>(i)] =
                    run_program(HOST_PROGRAM, {}, folder.file("err.txt"), folder.path());
            });
    runs.emplace_back(
        [&]
        {
            results[Runs] = run_program(HOST_PROGRAM, {MORVANE_BUNDLE, "job.txt"},
                                        scripted.file("err.txt"), scripted.path());
        });
    for (std::thread& t : runs)
        t.join();
    ASSERT_EQ(results[Runs].status, 0) << slurp(scripted.file("err.txt"));
    const std::string script = slurp(scripted.file("script.png"));
    ASSERT_FALSE(script.empty()) << "the script wrote no picture";
    std::set<std::string> outputs;
    for (int i = 0; i < Runs; ++i)
    {
        const ScratchFolder& folder = *folders[static_cast<std::size_t>(i)];
        const ProgramResult& r = results[static_cast<std::size_t>(i)];
        ASSERT_EQ(r.status, 0) << slurp(folder.file("err.txt"));
        EXPECT_TRUE(slurp(folder.file("morvane-main.png")) == script)
            << "run " << i << " wrote another picture than the script's";
        outputs.insert(r.out);
    }
    EXPECT_EQ(outputs.size(), 1u) << Runs << " runs printed " << outputs.size() << " outputs";
    // The script's lists are the job's: so are the spectra.
    std::vector<std::string> spectra;
    for (const std::string& line : lines_of(results[Runs].out))
        if (line.rfind("a 0 ", 0) == 0)
            spectra.push_back(line);
    std::vector<std::string> jobSpectra;
    for (const std::string& line : lines_of(results[0].out))
        if (line.rfind("a 0 ", 0) == 0)
            jobSpectra.push_back(line);
    EXPECT_EQ(spectra, jobSpectra);
}

TEST(DefaultJob, MissingBundleIsAClearError)
{
    namespace fs = std::filesystem;
    const ScratchFolder folder("default_job_alone");
    fs::create_directories(folder.file("bin"));
    const std::string copy = folder.file("bin/morvane-host");
    fs::copy_file(HOST_PROGRAM, copy, fs::copy_options::overwrite_existing);
    const std::string err = folder.file("err.txt");
    const ProgramResult r = run_program(copy, {}, err);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(slurp(err).find("cannot find the morvane bundle"), std::string::npos) << slurp(err);
}

} // namespace
} // namespace boxtest
