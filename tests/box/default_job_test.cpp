// morvane-host without arguments: the built-in job on the built bundle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

struct Result
{
    int status = -1;
    std::string out;
};

// Runs a program without a shell: arguments are passed as they are.
Result run(const std::string& program, const std::string& errFile)
{
    Result r;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return r;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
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
    const std::string err = (std::filesystem::temp_directory_path() /
                             ("default_job_" + std::to_string(::getpid()) + ".err"))
                                .string();
    const Result r = run(HOST_PROGRAM, err);
    EXPECT_EQ(r.status, 0) << slurp(err);
    std::istringstream in(r.out);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2400u);
    double energy = 0.0;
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
        if (i % 2 == 1)
            for (double s : values)
            {
                ASSERT_GE(s, 0.0) << "power";
                energy += s;
            }
    }
    EXPECT_GT(energy, 0.0);
    EXPECT_NE(slurp(err).find("morvane, version (12/2015)"), std::string::npos);
    std::remove(err.c_str());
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
