// The filter envelope and the weights in plain-text track files.
#include "tests/box/box_fixture.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace boxtest
{
namespace
{

namespace fs = std::filesystem;

class FilterFiles : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        folder = fs::temp_directory_path() / ("box_files_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        host::add_search_folder(folder.string());
        x = make();
        data = morvane_data(x);
        const float point[5] = {0.5f, 0.2f, 0.5f, 0.2f, 0.5f};
        data->filterTrack().insert(100.0, point, 5, nullptr);
        console();
    }
    void TearDown() override
    {
        BoxTest::TearDown();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }
    // The numbers of each line of a file.
    static std::vector<std::vector<double>> numbers(const std::string& p)
    {
        std::ifstream in(p);
        std::vector<std::vector<double>> out;
        std::string line;
        while (std::getline(in, line))
        {
            std::istringstream words(line);
            std::vector<double> row;
            double v = 0.0;
            while (words >> v)
                row.push_back(v);
            out.push_back(row);
        }
        return out;
    }
    static void write(const std::string& p, const std::string& text)
    {
        std::ofstream out(p);
        out << text;
    }
    std::vector<double> envelopeTimes() const
    {
        std::vector<double> t;
        for (int i = 0; i < data->filterTrack().getSize(); ++i)
            t.push_back(data->filterTrack().getTime(i));
        return t;
    }

    fs::path folder;
    MorvaneSt* x = nullptr;
    WaveletDataContainer* data = nullptr;
};

TEST_F(FilterFiles, EnvelopeRoundTripInSeconds)
{
    const std::string file = path("env.txt");
    ASSERT_TRUE(send(x, "writefilter " + file));
    EXPECT_TRUE(console().empty());
    const auto rows = numbers(file);
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<double> first = {0.0, 1.0, 0.1, 1.0, 0.1, 1.0};
    const std::vector<double> second = {0.1, 0.5, 0.2, 0.5, 0.2, 0.5};
    for (std::size_t k = 0; k < 6; ++k)
    {
        EXPECT_NEAR(rows[0][k], first[k], 1e-6);
        EXPECT_NEAR(rows[1][k], second[k], 1e-6);
    }

    ASSERT_TRUE(send(x, "clear"));
    ASSERT_EQ(data->filterTrack().getSize(), 1);
    ASSERT_TRUE(send(x, "readfilter " + file));
    EXPECT_TRUE(console().empty());
    const auto times = envelopeTimes();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0], 0.0);
    EXPECT_NEAR(times[1], 100.0, 1e-4);
    EXPECT_FLOAT_EQ(data->filterTrack().getMxData(1)[1], 0.2f);
}

TEST_F(FilterFiles, WeightsFileHasOneValuePerLine)
{
    const std::string file = path("w.txt");
    ASSERT_TRUE(send(x, "writeweights " + file));
    EXPECT_TRUE(console().empty());
    const auto rows = numbers(file);
    ASSERT_EQ(rows.size(), 18u);
    for (const auto& row : rows)
        EXPECT_EQ(row, std::vector<double>{0.0});
}

TEST_F(FilterFiles, WritingIsRefusedWhileFilteringIsOff)
{
    x->vh.guiListener->setFilterActive(false);
    ASSERT_TRUE(send(x, "writefilter " + path("a.txt")));
    ASSERT_TRUE(send(x, "writeweights " + path("b.txt")));
    EXPECT_EQ(console(), (std::vector<std::string>{
                             "morvane: error: Can't write weights, filtering is off!",
                             "morvane: error: Can't write filter weights, filtering is off!"}));
    EXPECT_FALSE(fs::exists(path("a.txt")));
    EXPECT_FALSE(fs::exists(path("b.txt")));
    // Reading works either way.
    write(path("c.txt"), "0 1 0 1 0 1\n");
    ASSERT_TRUE(send(x, "readfilter " + path("c.txt")));
    EXPECT_TRUE(console().empty());
}

TEST_F(FilterFiles, RelativeNamesUseTheSearchPath)
{
    ASSERT_TRUE(send(x, "writefilter rel.txt"));
    EXPECT_TRUE(console().empty());
    EXPECT_TRUE(fs::exists(path("rel.txt")));
    ASSERT_TRUE(send(x, "clear"));
    ASSERT_TRUE(send(x, "readfilter rel.txt"));
    EXPECT_TRUE(console().empty());
    EXPECT_EQ(envelopeTimes().size(), 2u);
}

// Every failed read says so and keeps the envelope and the weights.
TEST_F(FilterFiles, FailedReadsKeepEnvelopeAndWeights)
{
    struct Case
    {
        const char* name;
        const char* content; // nullptr: no file
    };
    const Case cases[] = {
        {"missing.txt", nullptr},
        {"four.txt", "0 1 0.1 1 0.1\n1 1 0.1 1 0.1\n"},
        {"seven.txt", "0 1 0.1 1 0.1 1 9\n"},
        {"ragged.txt", "0 1 0.1 1 0.1 1\n1 1 0.1\n"},
        {"empty.txt", ""},
        {"words.txt", "a b c d e f\n"},
    };
    std::vector<float>& weights = data->getWeights();
    weights[3] = 0.25f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.content != nullptr)
            write(path(c.name), c.content);
        ASSERT_TRUE(send(x, std::string("readfilter ") + c.name));
        const auto lines = console();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("morvane: error: cannot load filer config from file ", 0), 0u)
            << lines[0];
        EXPECT_EQ(envelopeTimes(), (std::vector<double>{0.0, 100.0}));
        EXPECT_FLOAT_EQ(weights[3], 0.25f);
    }
}

// An envelope holds as many points as its track: 128, or one per band where
// there are more bands.
TEST_F(FilterFiles, AnEnvelopeHoldsAsManyPointsAsItsTrack)
{
    ASSERT_EQ(data->getVectorSize(), 36u);
    ASSERT_EQ(data->filterTrack().getMaxSize(), 128);
    for (int points : {40, 128, 129})
    {
        SCOPED_TRACE(points);
        std::string text;
        for (int i = 0; i < points; ++i)
            text += std::to_string(0.001 * i) + " 0.5 0.1 0.5 0.1 0.5\n";
        write(path("many.txt"), text);
        ASSERT_TRUE(send(x, "readfilter " + path("many.txt")));
        if (points <= 128)
        {
            EXPECT_TRUE(console().empty());
            EXPECT_EQ(envelopeTimes().size(), static_cast<std::size_t>(points));
        }
        else
        {
            EXPECT_EQ(console(), std::vector<std::string>{
                                     "morvane: error: cannot load filer config from file " +
                                     path("many.txt")});
            EXPECT_EQ(envelopeTimes().size(), 128u);
        }
    }
    // 16 bands to the octave: more than 128 bands, and as many points.
    ASSERT_TRUE(send(x, "bandsperoctave 16"));
    ASSERT_TRUE(send(x, "mode magnitude"));
    ASSERT_GT(data->getVectorSize(), 128u);
    EXPECT_EQ(data->filterTrack().getMaxSize(), static_cast<int>(data->getVectorSize()));
}

TEST_F(FilterFiles, OverlongPathsAreReported)
{
    const std::string name(3000, 'a');
    ASSERT_TRUE(send(x, "writefilter " + name));
    ASSERT_TRUE(send(x, "readfilter " + name));
    const auto lines = console();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "morvane: error: cannot write filter config to file " + name);
    EXPECT_EQ(lines[1], "morvane: error: cannot load filer config from file " + name);
    EXPECT_EQ(envelopeTimes().size(), 2u);
}

TEST_F(FilterFiles, DialogsAnswerWithoutAName)
{
    const std::string file = path("chosen.txt");
    host::set_save_dialog_answer(file);
    ASSERT_TRUE(send(x, "writefilter"));
    EXPECT_EQ(host::last_dialog_prompt(), "Export Data File");
    EXPECT_TRUE(fs::exists(file));
    ASSERT_TRUE(send(x, "clear"));
    host::set_open_dialog_answer(file);
    ASSERT_TRUE(send(x, "readfilter"));
    EXPECT_EQ(host::last_dialog_prompt(), "Import Data File");
    EXPECT_EQ(envelopeTimes().size(), 2u);
    // Cancelled dialogs are silent and change nothing.
    host::set_save_dialog_answer(std::nullopt);
    host::set_open_dialog_answer(std::nullopt);
    ASSERT_TRUE(send(x, "writeweights"));
    ASSERT_TRUE(send(x, "readfilter"));
    EXPECT_TRUE(console().empty());
    EXPECT_EQ(envelopeTimes().size(), 2u);
}

TEST_F(FilterFiles, UnwritableFileIsReported)
{
    const std::string file = path("no/such/folder/f.txt");
    ASSERT_TRUE(send(x, "writefilter " + file));
    EXPECT_EQ(console(),
              std::vector<std::string>{"morvane: error: cannot write filter config to file " + file});
    // The host's volume form becomes a POSIX path before the file is opened.
    ASSERT_TRUE(send(x, "writefilter \"Nowhere Disk:/f.txt\""));
    EXPECT_EQ(console(), std::vector<std::string>{
                             "morvane: error: cannot write filter config to file /Volumes/Nowhere Disk/f.txt"});
}

// A write that is refused or fails leaves no file, and a file that was there
// stays as it was; one that succeeds replaces the file whole, keeping its
// permissions, and writes through a link to its target.
TEST_F(FilterFiles, OnlyAWholeWriteReplacesAFile)
{
    const std::string old = "an older file\n";
    // No band: nothing to write.
    ASSERT_TRUE(send(x, "minfreq 50"));
    ASSERT_TRUE(send(x, "list 1"));
    ASSERT_EQ(data->getVectorSize(), 0u);
    write(path("kept.txt"), old);
    for (const char* name : {"new.txt", "kept.txt"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(send(x, std::string("writeweights ") + path(name)));
        EXPECT_EQ(console(), std::vector<std::string>{
                                 "morvane: error: cannot write filter weights to file " + path(name)});
    }
    EXPECT_FALSE(fs::exists(path("new.txt")));
    std::ifstream kept(path("kept.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), old);

    // A whole write over a file and through a link.
    write(path("mine.txt"), old);
    fs::permissions(path("mine.txt"), fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::group_read);
    fs::create_symlink(path("mine.txt"), path("link.txt"));
    for (const char* name : {"mine.txt", "link.txt"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(send(x, std::string("writefilter ") + path(name)));
        EXPECT_TRUE(console().empty());
        // The envelope's one starting point (the band count changed).
        EXPECT_EQ(numbers(path("mine.txt")), (std::vector<std::vector<double>>{{0, 1, 0.1, 1, 0.1, 1}}));
        EXPECT_TRUE(fs::is_symlink(path("link.txt")));
        EXPECT_EQ(fs::status(path("mine.txt")).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    // Nothing was left beside them.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.txt", "link.txt", "mine.txt"}));
}

} // namespace
} // namespace boxtest
