// morvane-host without arguments: the built-in job on the built bundle.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

struct Result
{
    int status = -1;
    std::string out;
};

// Runs a program without a shell, in `folder` when one is given: arguments are
// passed as they are.
Result run(const std::string& program, const std::string& errFile, const std::string& folder = {})
{
    Result r;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return r;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::dup2(pipeFds[1], 1);
        std::FILE* err = std::fopen(errFile.c_str(), "w");
        if (err != nullptr)
            ::dup2(::fileno(err), 2);
        ::close(pipeFds[0]);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        r.out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string slurp(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "r");
    std::string s;
    if (f == nullptr)
        return s;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        s.append(buffer, n);
    std::fclose(f);
    return s;
}

TEST(DefaultJob, SendsTwelveHundredPairsOfFilteredValueAndSpectrum)
{
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("default_job_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string err = (folder / "err.txt").string();
    const Result r = run(HOST_PROGRAM, err, folder.string());
    EXPECT_EQ(r.status, 0) << slurp(err);
    std::istringstream in(r.out);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2400u);
    double energy = 0.0;
    double filtered = 0.0;
    int reweighted = 0;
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
        // Unit weights until the envelope is drawn at 3 s; then they differ.
        const std::size_t frame = i / 2;
        if (frame < 600)
            ASSERT_NEAR(filtered, sum, 1e-4 * sum + 1e-6) << frame;
        else if (std::fabs(filtered - sum) > 0.05 * sum)
            ++reweighted;
    }
    EXPECT_GT(energy, 0.0);
    EXPECT_GT(reweighted, 500);
    EXPECT_NE(slurp(err).find("morvane, version (12/2015)"), std::string::npos);

    // The picture of the box at the end, named on standard error.
    EXPECT_NE(slurp(err).find("wrote morvane-main.png"), std::string::npos) << slurp(err);
    const std::string picture = (folder / "morvane-main.png").string();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, picture.c_str())) << picture;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 360u);
    auto pixel = [&](unsigned x, unsigned y)
    {
        const png_byte* p = &rgba[(y * image.width + x) * 4u];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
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
    std::error_code ec;
    fs::remove_all(folder, ec);
}

TEST(DefaultJob, MissingBundleIsAClearError)
{
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("default_job_alone_" + std::to_string(::getpid()));
    fs::create_directories(folder / "bin");
    const fs::path copy = folder / "bin" / "morvane-host";
    fs::copy_file(HOST_PROGRAM, copy, fs::copy_options::overwrite_existing);
    const std::string err = (folder / "err.txt").string();
    const Result r = run(copy.string(), err);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(slurp(err).find("cannot find the morvane bundle"), std::string::npos) << slurp(err);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace
