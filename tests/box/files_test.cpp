// The filter envelope and the weights in plain-text track files.
#include "tests/box/box_fixture.h"
#include "tests/box/child_process.h"

#include "filewriter/file_writer.h"
#include "trackdata/core/vost_textfile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/un.h>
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

    // What the box says to a message sent in a session of its own, which has no terminal.
    std::vector<std::string> sendWithoutTerminal(const std::string& message)
    {
        return in_child([] { return ::setsid() < 0 ? std::string("no session of its own") : std::string(); },
                        [&]
                        {
                            send(x, message);
                            return console();
                        });
    }

    // What the box says to a message sent, by the user without rights where asked (and
    // the test runs as root, who has every right).
    std::vector<std::string> sendAs(const std::string& message, bool asNobody)
    {
        if (asNobody && ::geteuid() == 0)
            return send_as_nobody(
                [&]
                {
                    send(x, message);
                    return console();
                });
        send(x, message);
        return console();
    }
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

// A file of six figures, as the box wrote them before it wrote every figure a float needs,
// reads as it did: each value the float its text reads as, each time those seconds in
// milliseconds.
TEST_F(FilterFiles, FilesOfSixFiguresReadAsTheyDid)
{
    const char* const lines[] = {"0.00000 1.00000 7.92712 1.00000 0.100000 1.00000",
                                 "0.0158542 0.160584 23.7813 0.160584 7.92712 0.160584",
                                 "0.109444 0.306569 156.238 0.306569 62.6489 0.306569"};
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\n";
    write(path("six.env"), text);
    ASSERT_TRUE(send(x, "readfilter " + path("six.env")));
    EXPECT_TRUE(console().empty());
    OvuTrackReference& filter = data->filterTrack();
    ASSERT_EQ(filter.getSize(), 3);
    for (int i = 0; i < 3; ++i)
    {
        std::istringstream in(lines[i]);
        std::string token;
        in >> token;
        EXPECT_EQ(filter.getTime(i), static_cast<double>(std::strtof(token.c_str(), nullptr)) * 1000.0)
            << token;
        for (int k = 0; k < 5 && in >> token; ++k)
            EXPECT_EQ(filter.getMxData(i)[k], std::strtof(token.c_str(), nullptr)) << token;
    }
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

// An envelope file is read as the track data's reader reads a track file (a
// last line without a line end after other lines is a point; a file of one
// line needs its line end), and what is not an envelope is refused saying
// what is wrong and on which line of the file. Every file the box takes, the
// track data's import takes with as many elements.
TEST_F(FilterFiles, EnvelopeFilesReadAsTheTrackReaderReadsThem)
{
    const std::string line0 = "0 1 0.1 1 0.1 1";
    const std::string line1 = "0.05 0.5 50 0.5 50 0.5";
    const std::string line2 = "0.1 0.25 100 0.25 100 0.25";
    struct Row
    {
        const char* name;
        std::string content;
        std::string why;                 // "" when taken
        std::vector<double> times = {};  // the envelope's points then (ms)
    };
    const std::string bom = "\xEF\xBB\xBF";
    // 40 points, more than 512 bytes.
    std::string past512;
    for (int i = 0; i < 40; ++i)
        past512 += std::to_string(i) + ".5 1 0.1 1 0.1 1\n";
    const Row rows[] = {
        {"three lines", line0 + "\n" + line1 + "\n" + line2 + "\n", "", {0, 50, 100}},
        {"the last line without its line end", line0 + "\n" + line1 + "\n" + line2, "", {0, 50, 100}},
        {"CR LF, the last without", line0 + "\r\n" + line1 + "\r\n" + line2, "", {0, 50, 100}},
        {"blank lines, the last without", "\n" + line0 + "\n\n" + line1 + "\t", "", {0, 50}},
        {"one line without its line end", line1,
         "no line ends with a line feed (LF), which a file of one line needs"},
        {"CR line ends only", line0 + "\r" + line1 + "\r",
         "no line ends with a line feed (LF), which a file of one line needs"},
        {"empty", "", "it holds no point"},
        {"blank", " \n\n", "it holds no point"},
        {"a byte-order mark", bom + line0 + "\n" + line1 + "\n",
         "line 1 begins with a UTF-8 byte-order mark"},
        {"a byte-order mark alone on its line", bom + "\n" + line0 + "\n",
         "line 1 begins with a UTF-8 byte-order mark"},
        {"a comment", "# my envelope\n" + line0 + "\n", "line 1 holds #, not a number"},
        {"a word after blank lines", line0 + "\n\n\n" + line1 + " x\n", "line 4 holds x, not a number"},
        {"four values", line0 + "\n0.05 0.5 50 0.5\n",
         "line 2 has 4 numbers, where a point has 6 (its time and 5 values)"},
        {"seven numbers", line0 + " 9\n", "line 1 has 7 numbers, where a point has 6 (its time and 5 values)"},
        {"nan", line0 + "\n0.05 nan 50 0.5 50 0.5\n", "line 2 holds nan, not a number"},
        {"inf", "inf 1 0.1 1 0.1 1\n", "line 1 holds inf, not a number"},
        {"1e309, a word to the reader", "0 1e309 0.1 1 0.1 1\n", "line 1 holds 1e309, not a number"},
        {"1.e309, past a float", line0 + "\n" + line1 + "\n0.1 1.e309 0.1 1 0.1 1\n",
         "line 3 holds 1.e309, not a finite number"},
        {"a NUL byte", line0 + "\n" + line1 + std::string(1, '\0') + "\n",
         "line 2 holds a NUL byte: it is not a text file"},
        // Past the first 512 bytes a NUL byte is no separator either ("0.05<NUL> 0.5 ..."
        // would read as the 6 numbers of a point).
        {"a NUL byte past 512 bytes", past512 + "0.05" + std::string(1, '\0') + " 0.5 50 0.5 50 0.5\n",
         "line 41 holds a NUL byte: it is not a text file"},
        {"a NUL byte on a line alone past 512 bytes", past512 + std::string(1, '\0') + "\n" + line1 + "\n",
         "line 41 holds a NUL byte: it is not a text file"},
        {"one number", line0 + "\n5\n", "line 2 has 1 number, where a point has 6 (its time and 5 values)"},
        {"a word of 2000 characters", line0 + "\n" + std::string(2000, 'w') + "\n",
         "line 2 holds a word of more than 1023 characters"},
        // Lines as a reader of the file counts them: a lone CR ends one too.
        {"a word of 2000 characters after CR line ends", line0 + "\r\r" + std::string(2000, 'w') + "\r",
         "line 3 holds a word of more than 1023 characters"},
        {"a word of 2000 characters after CR LF line ends", line0 + "\r\n\r\n" + std::string(2000, 'w') + "\r\n",
         "line 3 holds a word of more than 1023 characters"},
        {"a NUL byte after a CR line end", line0 + "\r" + line1 + std::string(1, '\0') + "\r",
         "line 2 holds a NUL byte: it is not a text file"},
        {"a NUL byte past 512 bytes after CR line ends", std::string(600, '\r') + "0.05" + std::string(1, '\0') + "\n",
         "line 601 holds a NUL byte: it is not a text file"},
        // The first fault of the file is named: a NUL byte before a long word.
        {"a NUL byte past 512 bytes, then a word of 2000 characters",
         past512 + std::string(1, '\0') + "\n" + std::string(2000, 'w') + "\n",
         "line 41 holds a NUL byte: it is not a text file"},
        // A word after a lone CR stands on the line after it; a point over several lines
        // (a lone CR ends no point) is named by its first and last.
        {"a word after a lone CR", line0 + "\n" + line1 + "\rx 1 0.1 1 0.1 1\n",
         "line 3 holds x, not a number"},
        {"a point over a lone CR", line0 + "\r" + line1 + "\n",
         "lines 1 to 2 have 12 numbers, where a point has 6 (its time and 5 values)"},
        // What is not UTF-8 is shown escaped; UTF-8 as it is.
        {"bytes that are no UTF-8", line0 + "\n\xE9t\xE9 0.5 50 0.5 50 0.5\n",
         "line 2 holds \\xE9t\\xE9, not a number"},
        {"a surrogate and a cut sequence", line0 + "\n\xED\xA0\x80\xC3 0.5 50 0.5 50 0.5\n",
         "line 2 holds \\xED\\xA0\\x80\\xC3, not a number"},
        {"UTF-8", line0 + "\n\xC3\xA9t\xC3\xA9 0.5 50 0.5 50 0.5\n",
         "line 2 holds \xC3\xA9t\xC3\xA9, not a number"},
        {"a long word of UTF-8, cut between characters",
         line0 + "\n" + std::string(39, 'w') + "\xC3\xA9\xC3\xA9 0.5 50 0.5 50 0.5\n",
         "line 2 holds " + std::string(39, 'w') + "\xC3\xA9..., not a number"},
    };
    std::vector<float>& weights = data->getWeights();
    weights[3] = 0.25f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string file = path("envelope.txt");
        write(file, row.content);
        ASSERT_TRUE(send(x, "readfilter " + file));
        if (row.why.empty())
        {
            EXPECT_TRUE(console().empty());
            EXPECT_EQ(envelopeTimes().size(), row.times.size());
            for (std::size_t i = 0; i < std::min(row.times.size(), envelopeTimes().size()); ++i)
                EXPECT_NEAR(envelopeTimes()[i], row.times[i], 1e-3);
            // The track data's own import of the file.
            VostContainerSt* c = vostContainer_new();
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(vostContainer_importPlainText(c, -1, -1, file.c_str(), 0, nullptr, 1000.0, 0),
                      static_cast<int>(row.times.size()));
            vostContainer_delete(c);
            // Back to the envelope the other rows keep.
            const float point[5] = {0.5f, 0.2f, 0.5f, 0.2f, 0.5f};
            ASSERT_TRUE(send(x, "clear"));
            data->filterTrack().insert(100.0, point, 5, nullptr);
            weights[3] = 0.25f;
            continue;
        }
        EXPECT_EQ(console(), std::vector<std::string>{"morvane: error: cannot load filer config from file " +
                                                      file + ": " + row.why});
        EXPECT_EQ(envelopeTimes(), (std::vector<double>{0.0, 100.0}));
        EXPECT_FLOAT_EQ(weights[3], 0.25f);
        // What the track data refuses too: the files of one line without its line end.
        if (row.why.rfind("no line ends", 0) == 0)
        {
            VostContainerSt* c = vostContainer_new();
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(vostContainer_importPlainText(c, -1, -1, file.c_str(), 0, nullptr, 1000.0, 0),
                      VostTextFileNoData);
            vostContainer_delete(c);
        }
    }
    // A file that is not there says so.
    ASSERT_TRUE(send(x, "readfilter " + path("missing.txt")));
    EXPECT_EQ(console(), std::vector<std::string>{"morvane: error: cannot load filer config from file " +
                                                  path("missing.txt") + ": no such file"});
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
                                     path("many.txt") + ": line 129 is a point past the 128 the envelope holds"});
            EXPECT_EQ(envelopeTimes().size(), 128u);
        }
    }
    // 16 bands to the octave: more than 128 bands, and as many points.
    ASSERT_TRUE(send(x, "bandsperoctave 16"));
    ASSERT_TRUE(send(x, "mode magnitude"));
    ASSERT_GT(data->getVectorSize(), 128u);
    EXPECT_EQ(data->filterTrack().getMaxSize(), static_cast<int>(data->getVectorSize()));
}

// A name too long to hold is refused as every road refuses it, said why.
TEST_F(FilterFiles, OverlongPathsAreReported)
{
    const std::string name(3000, 'a');
    ASSERT_TRUE(send(x, "writefilter " + name));
    ASSERT_TRUE(send(x, "readfilter " + name));
    const auto lines = console();
    ASSERT_EQ(lines.size(), 2u);
    // A new file goes to the first search folder: its whole path is shown.
    EXPECT_EQ(lines[0], "morvane: error: cannot write filter config to file " + path(name) +
                            ": a name part longer than 255 bytes");
    EXPECT_EQ(lines[1], "morvane: error: cannot load filer config from file " + name +
                            ": a name part longer than 255 bytes");
    EXPECT_EQ(envelopeTimes().size(), 2u);

    std::string deep = folder.string();
    while (deep.size() < PATH_MAX)
        deep += "/" + std::string(200, 'd');
    deep.resize(PATH_MAX);
    for (const char* message : {"writefilter", "writeweights"})
    {
        SCOPED_TRACE(message);
        ASSERT_TRUE(send(x, std::string(message) + " " + deep));
        const std::string what = std::string(message) == "writefilter" ? "filter config" : "filter weights";
        EXPECT_EQ(console(), std::vector<std::string>{"morvane: error: cannot write " + what + " to file " + deep +
                                                      ": a path longer than 4095 bytes"});
    }
}

// A folder whose path takes `length` bytes, made in parts of up to 200 bytes.
std::string long_path_folder(const std::string& base, std::size_t length)
{
    std::string made = base;
    while (made.size() < length)
    {
        const std::size_t room = length - made.size() - 1;
        std::size_t part = std::min<std::size_t>(200, room);
        // A part of its own for the rest: a slash and a byte at least.
        if (room - part == 1)
            --part;
        made += "/" + std::string(part, 'd');
    }
    fs::create_directories(made);
    return made;
}

// The test's working folder for a while.
struct WorkingFolderFor
{
    explicit WorkingFolderFor(const std::string& folder) : was(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolderFor() { fs::current_path(was); }
    WorkingFolderFor(const WorkingFolderFor&) = delete;
    WorkingFolderFor& operator=(const WorkingFolderFor&) = delete;
    fs::path was;
};

// Every path up to the longest the system takes (4,095 bytes), named in a message or
// answered by a dialog, relative or absolute, is written and read; a longer one, or a
// name part longer than 255 bytes, is refused saying so, never taken as a cancel or as
// a file missing.
TEST_F(FilterFiles, PathsUpToTheLongestAreWrittenAndRead)
{
    const std::string base = folder.string();
    const std::string at2100 = long_path_folder(base + "/a", 2100 - 8) + "/env.txt";
    const std::string at4095 = long_path_folder(base + "/b", 4095 - 8) + "/env.txt";
    const std::string at4096 = long_path_folder(base + "/c", 4096 - 8) + "/env.txt";
    const std::string name520 = base + "/" + std::string(520, 'n');
    const std::string name300 = base + "/" + std::string(300, 'n');
    const std::string relative605 = std::string(200, 'p') + "/" + std::string(200, 'q') + "/" +
                                    std::string(199, 'r') + ".env";
    fs::create_directories(folder / std::string(200, 'p') / std::string(200, 'q'));
    ASSERT_EQ(relative605.size(), 605u);
    const std::string cut4096 = at4096.substr(0, 4092) + "...";
    // Longer than a path may be, its last part longer than a name part may be too:
    // judged whole, not as the start of it that the refusal shows.
    const std::string name5000 = base + "/" + std::string(5000, 'l');
    const std::string cut5000 = name5000.substr(0, 4092) + "...";
    const std::string tooLong = "a path longer than 4095 bytes";
    const std::string namePart = "a name part longer than 255 bytes";
    struct Row
    {
        const char* what;
        std::string message; // sent after the dialogs' answers are set
        std::string answer;  // the dialogs' answer, none when empty
        std::string written; // the file written or read, none when empty
        std::string shown;   // the file named in the refusal, none when empty
        std::string why;
    };
    const Row rows[] = {
        {"a dialog's path of 2,100 bytes", "", at2100, at2100, "", ""},
        {"a dialog's path of 4,095 bytes", "", at4095, at4095, "", ""},
        {"a dialog's path of 4,096 bytes", "", at4096, "", cut4096, tooLong},
        {"a dialog's path of a name of 5,000 bytes", "", name5000, "", cut5000, tooLong},
        {"a dialog's name of 520 bytes", "", name520, "", name520, namePart},
        {"a dialog's name of 300 bytes", "", name300, "", name300, namePart},
        {"a message's path of 4,095 bytes", at4095, "", at4095, "", ""},
        {"a message's path of 4,096 bytes", at4096, "", "", at4096, tooLong},
        {"a message's relative name of 605 bytes", relative605, "", path(relative605), "", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (!row.answer.empty())
        {
            host::set_save_dialog_answer(row.answer);
            host::set_open_dialog_answer(row.answer);
        }
        for (const char* message : {"writeweights", "writefilter"})
        {
            SCOPED_TRACE(message);
            std::error_code ec;
            if (!row.written.empty())
                fs::remove(row.written, ec);
            ASSERT_TRUE(send(x, std::string(message) + " " + row.message));
            const std::string what = std::string(message) == "writefilter" ? "filter config" : "filter weights";
            if (row.written.empty())
                EXPECT_EQ(console(), std::vector<std::string>{"morvane: error: cannot write " + what + " to file " +
                                                              row.shown + ": " + row.why});
            else
            {
                EXPECT_EQ(console(), std::vector<std::string>{});
                EXPECT_TRUE(fs::is_regular_file(row.written));
            }
        }
        ASSERT_TRUE(send(x, "clear"));
        ASSERT_TRUE(send(x, "readfilter " + row.message));
        if (row.written.empty())
        {
            EXPECT_EQ(console(), std::vector<std::string>{"morvane: error: cannot load filer config from file " +
                                                          row.shown + ": " + row.why});
            EXPECT_EQ(envelopeTimes().size(), 1u);
        }
        else
        {
            EXPECT_EQ(console(), std::vector<std::string>{});
            EXPECT_EQ(envelopeTimes().size(), 2u);
        }
        host::set_save_dialog_answer(std::nullopt);
        host::set_open_dialog_answer(std::nullopt);
        // The envelope of two points, for the next row to write.
        const float point[5] = {0.5f, 0.2f, 0.5f, 0.2f, 0.5f};
        VectorHistoryDataLock lock(&x->vh);
        data->filterTrack().clear(false, true);
        const float first[5] = {1.0f, 0.1f, 1.0f, 0.1f, 1.0f};
        data->filterTrack().insert(0.0, first, 5, nullptr);
        data->filterTrack().insert(100.0, point, 5, nullptr);
    }
}

// From a working folder of any length up to the longest path, a relative name
// is read and written there, also where its whole path would be longer than the
// system takes (the system finds it from the working folder).
TEST_F(FilterFiles, RelativeNamesFromALongWorkingFolder)
{
    const std::string base = folder.string();
    const std::string near4070 = long_path_folder(base + "/w", 4070);
    const std::string long38 = std::string(34, 'r') + ".env";
    struct Row
    {
        std::string work;  // the working folder
        std::string read;  // a relative name of a file there to read
        std::string write; // a relative name to write there
    };
    const Row rows[] = {
        {long_path_folder(base + "/v", 2060), "x.env", "y.env"},
        {long_path_folder(base + "/u", 2060), std::string(200, 'p') + "/" + std::string(200, 'q') + "/" +
                                                  std::string(199, 'r') + ".env",
         "y.env"},
        {near4070, "x.env", long38},
        {near4070, long38, long38},
        // x.env's whole path is 4,096 bytes, one past the longest.
        {long_path_folder(base + "/t", 4090), "y.env", "x.env"},
    };
    ASSERT_TRUE(send(x, "writefilter " + path("env.txt")));
    const std::string envelope = text_of(path("env.txt"));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.work.size());
        SCOPED_TRACE(row.read);
        // Made from the working folder, where the whole path may be too long.
        {
            const WorkingFolderFor in(row.work);
            const fs::path inner = fs::path(row.read).parent_path();
            if (!inner.empty())
                fs::create_directories(inner);
            std::ofstream(row.read) << envelope;
        }
        const std::vector<std::string> said = in_child(
            [&]
            {
                host::clear_search_path();
                return ::chdir(row.work.c_str()) == 0 ? std::string() : std::string("cannot enter the folder");
            },
            [&]
            {
                std::vector<std::string> lines;
                send(x, "clear");
                send(x, "readfilter " + row.read);
                lines.push_back("points " + std::to_string(envelopeTimes().size()));
                send(x, "writefilter " + row.write);
                send(x, "writeweights w" + row.write);
                for (const std::string& line : console())
                    lines.push_back(line);
                return lines;
            });
        if (left_out(said))
            continue;
        EXPECT_EQ(said, std::vector<std::string>{"points 2"});
        const WorkingFolderFor in(row.work);
        EXPECT_EQ(text_of(row.write), envelope);
        EXPECT_TRUE(fs::is_regular_file("w" + row.write));
    }
}

// A relative name whose whole path in a folder of the search path is longer
// than the system takes, found there or to be written there, is refused so:
// never read from or written into a later folder of the search path instead.
TEST_F(FilterFiles, ARelativeNameTooLongInItsSearchFolderIsRefusedThere)
{
    const std::string longFolder = long_path_folder(folder.string() + "/l", 4092);
    ASSERT_EQ(longFolder.size(), 4092u);
    const std::string other = path("other");
    fs::create_directories(other);
    ASSERT_TRUE(send(x, "writefilter " + path("env.txt")));
    const std::string envelope = text_of(path("env.txt"));
    // In both folders: found first in the long one, whose whole path is too long.
    {
        const WorkingFolderFor in(longFolder);
        std::ofstream("x.env") << envelope;
    }
    std::ofstream(other + "/x.env") << envelope;
    host::clear_search_path();
    host::add_search_folder(longFolder);
    host::add_search_folder(other);
    ASSERT_TRUE(send(x, "clear"));
    const std::size_t points = envelopeTimes().size();
    const auto refused = [](const std::string& what, const std::string& name)
    { return "morvane: error: cannot " + what + " file " + name + ": a path longer than 4095 bytes"; };
    const struct Row
    {
        const char* message;
        const char* name;
        std::string said;
    } rows[] = {
        {"readfilter", "x.env", refused("load filer config from", "x.env")},
        {"writefilter", "x.env", refused("write filter config to", "x.env")},
        {"writeweights", "x.env", refused("write filter weights to", "x.env")},
        {"writefilter", "new.env", refused("write filter config to", "new.env")},
        {"writeweights", "new.env", refused("write filter weights to", "new.env")},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.message) + " " + row.name);
        ASSERT_TRUE(send(x, std::string(row.message) + " " + row.name));
        EXPECT_EQ(console(), std::vector<std::string>{row.said});
        EXPECT_EQ(envelopeTimes().size(), points);
        EXPECT_EQ(text_of(other + "/x.env"), envelope);
        EXPECT_FALSE(fs::exists(other + "/new.env"));
        const WorkingFolderFor in(longFolder);
        EXPECT_EQ(text_of("x.env"), envelope);
        EXPECT_FALSE(fs::exists("new.env"));
    }
}

// A name found in a later folder of the search path, whose whole path there is
// longer than the system takes, is refused so, never written anew in the first
// folder, where new names go (and where a name found nowhere is written).
TEST_F(FilterFiles, ANameFoundTooLongInALaterSearchFolderIsNotWrittenInTheFirst)
{
    const std::string longFolder = long_path_folder(folder.string() + "/l", 4092);
    ASSERT_EQ(longFolder.size(), 4092u);
    const std::string first = path("first");
    fs::create_directories(first);
    ASSERT_TRUE(send(x, "writefilter " + path("env.txt")));
    const std::string envelope = text_of(path("env.txt"));
    {
        const WorkingFolderFor in(longFolder);
        std::ofstream("x.env") << envelope;
    }
    host::clear_search_path();
    host::add_search_folder(first);
    host::add_search_folder(longFolder);
    ASSERT_TRUE(send(x, "clear"));
    const std::size_t points = envelopeTimes().size();
    const auto refused = [](const std::string& what)
    { return "morvane: error: cannot " + what + " file x.env: a path longer than 4095 bytes"; };
    const struct Row
    {
        const char* message;
        const char* name;
        std::vector<std::string> said;
        bool writtenInTheFirst;
    } rows[] = {
        {"writefilter", "x.env", {refused("write filter config to")}, false},
        {"writeweights", "x.env", {refused("write filter weights to")}, false},
        {"readfilter", "x.env", {refused("load filer config from")}, false},
        {"writefilter", "new.env", {}, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.message) + " " + row.name);
        ASSERT_TRUE(send(x, std::string(row.message) + " " + row.name));
        EXPECT_EQ(console(), row.said);
        EXPECT_EQ(envelopeTimes().size(), points);
        EXPECT_EQ(fs::exists(first + "/" + row.name), row.writtenInTheFirst);
        const WorkingFolderFor in(longFolder);
        EXPECT_EQ(text_of("x.env"), envelope);
        EXPECT_FALSE(fs::exists("new.env"));
    }
}

// With the working folder removed (the search path empty, so the working
// folder is the default), a relative name is looked up and written nowhere:
// not from the root folder, where a file by that name stands.
TEST_F(FilterFiles, ARelativeNameIsNotLookedUpFromTheRootWithoutAWorkingFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to put a file in the root folder";
    ASSERT_TRUE(send(x, "writefilter " + path("env.txt")));
    const std::string stem = "morvane-files-test-" + std::to_string(::getpid());
    const std::string read = stem + "-read.env";
    const std::string write = stem + "-write.env";
    fs::copy_file(path("env.txt"), "/" + read);
    const std::string gone = path("gone");
    fs::create_directories(gone);
    const std::vector<std::string> said = in_child(
        [&]
        {
            host::clear_search_path();
            return ::chdir(gone.c_str()) == 0 && ::rmdir(gone.c_str()) == 0
                       ? std::string()
                       : std::string("cannot leave a working folder removed");
        },
        [&]
        {
            std::vector<std::string> lines;
            send(x, "clear");
            send(x, "readfilter " + read);
            lines.push_back("points " + std::to_string(envelopeTimes().size()));
            send(x, "writefilter " + write);
            for (const std::string& line : console())
                lines.push_back(line);
            return lines;
        });
    const bool writtenAtTheRoot = fs::exists("/" + write);
    std::error_code ec;
    fs::remove("/" + read, ec);
    fs::remove("/" + write, ec);
    if (left_out(said))
        return;
    EXPECT_EQ(said, (std::vector<std::string>{
                        "points 1",
                        "morvane: error: cannot load filer config from file " + read +
                            ": no such file in the search path",
                        "morvane: error: cannot write filter config to file ./" + write + ": no such folder"}));
    EXPECT_FALSE(writtenAtTheRoot);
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
    EXPECT_EQ(console(), std::vector<std::string>{"morvane: error: cannot write filter config to file " + file +
                                                  ": no such folder"});
    // The host's volume form becomes a POSIX path before the file is opened.
    ASSERT_TRUE(send(x, "writefilter \"Nowhere Disk:/f.txt\""));
    EXPECT_EQ(console(), std::vector<std::string>{"morvane: error: cannot write filter config to file "
                                                  "/Volumes/Nowhere Disk/f.txt: no such folder"});
}

// A read that fails says why after the file's name, as a write does: what stands at
// the name, or why nothing is found there.
TEST_F(FilterFiles, ReadsThatFailSayWhy)
{
    const std::string longName(256, 'n');
    struct Row
    {
        const char* what;
        std::function<std::string()> make; // the name read
        const char* why;
        bool asNobody = false;
        bool noTerminal = false;
    };
    const Row rows[] = {
        {"a folder", [&] { return folder.string(); }, "it is a folder"},
        {"a socket",
         [&]
         {
             EXPECT_TRUE(make_socket(path("socket")));
             return path("socket");
         },
         "it is a socket"},
        {"a file its reader may not read",
         [&]
         {
             write(path("private.txt"), "0 1 0.1 1 0.1 1\n");
             ::chmod(path("private.txt").c_str(), 0600);
             return path("private.txt");
         },
         "no right to read it", true},
        {"a name part of 256 bytes", [&] { return path(longName); }, "a name part longer than 255 bytes"},
        {"a relative name of 256 bytes", [&] { return longName; }, "a name part longer than 255 bytes"},
        {"an empty name", [] { return std::string("\"\""); }, "no name given"},
        {"no such file", [&] { return path("missing.txt"); }, "no such file"},
        {"no such folder", [&] { return path("missing/env.txt"); }, "no such folder"},
        {"no such file in the search path", [] { return std::string("missing.txt"); },
         "no such file in the search path"},
        // Files that open and then give no text.
        {"a file whose read fails (the process's memory from its start)",
         [] { return std::string("/proc/self/mem"); }, "reading it failed: an input or output error"},
        {"a file that takes writes only", [] { return std::string("/proc/self/clear_refs"); },
         ::geteuid() == 0 ? "reading it failed: the system refuses to read it" : "no right to read it"},
        {"the terminal, in a program that has none", [] { return std::string("/dev/tty"); },
         "the program has no terminal", false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string name = row.make();
        const std::vector<std::string> said =
            row.noTerminal ? sendWithoutTerminal("readfilter " + name) : sendAs("readfilter " + name, row.asNobody);
        if (left_out(said))
            continue;
        const std::string shown = name == "\"\"" ? "" : name;
        EXPECT_EQ(said, std::vector<std::string>{"morvane: error: cannot load filer config from file " +
                                                 shown + ": " + row.why});
        EXPECT_EQ(envelopeTimes().size(), 2u);
    }
}

// A write that finds nothing to write, or a target that takes nothing, says why; no
// file is left.
TEST_F(FilterFiles, WritesThatFailSayWhy)
{
    struct Row
    {
        const char* what;
        std::function<void()> before;
        const char* message;
        std::string name; // the file named
        const char* why;
        bool noTerminal = false;
    };
    const Row rows[] = {
        {"an envelope without a point (its points deleted)",
         [&] { data->filterTrack().clear(false, true); }, "writefilter", path("env.txt"),
         "nothing to write: the envelope has no point"},
        {"weights of an analysis without a band",
         [&]
         {
             ASSERT_TRUE(send(x, "minfreq 50"));
             ASSERT_TRUE(send(x, "list 1"));
             ASSERT_EQ(data->getVectorSize(), 0u);
         },
         "writeweights", path("w.txt"), "nothing to write: the analysis has no band"},
        {"the terminal, in a program that has none", [] {}, "writefilter", "/dev/tty",
         "the program has no terminal", true},
        {"the terminal, weights, in a program that has none", [] {}, "writeweights", "/dev/tty",
         "the program has no terminal", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.before();
        console();
        const std::string message = std::string(row.message) + " " + row.name;
        std::vector<std::string> said;
        if (row.noTerminal)
            said = sendWithoutTerminal(message);
        else
        {
            ASSERT_TRUE(send(x, message));
            said = console();
        }
        if (left_out(said))
            continue;
        const std::string what = std::string(row.message) == "writefilter" ? "filter config" : "filter weights";
        EXPECT_EQ(said, std::vector<std::string>{"morvane: error: cannot write " + what + " to file " + row.name +
                                                 ": " + row.why});
    }
    EXPECT_TRUE(fs::is_empty(folder));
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
        EXPECT_EQ(console(), std::vector<std::string>{"morvane: error: cannot write filter weights to file " +
                                                      path(name) + ": nothing to write: the analysis has no band"});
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

// What stands at a file's name: the writes replace only a regular file (or
// make a missing one) with a whole new file beside it, and write the rest
// where it stands. As root and, where rights matter, as a user without them.
TEST_F(FilterFiles, WritesKeepWhatStandsAtTheTarget)
{
    const std::string reference = path("reference.txt");
    ASSERT_TRUE(send(x, "writefilter " + reference));
    ASSERT_TRUE(console().empty());
    const std::string envelope = text_of(reference);
    ASSERT_FALSE(envelope.empty());
    const std::string old = "an older file\n";
    const Nobody nobody;
    const bool root = ::geteuid() == 0;
    const auto failed = [](const std::string& p, const std::string& why)
    { return std::vector<std::string>{"morvane: error: cannot write filter config to file " + p + ": " + why}; };
    const auto mode_of = [](const std::string& p)
    {
        struct stat st = {};
        ::lstat(p.c_str(), &st);
        return st;
    };
    // A folder of the user without rights, with a file in it.
    const auto users = [&](const std::string& name, const std::string& file, uid_t owner,
                           mode_t fileMode, mode_t folderMode, const std::string& text)
    {
        fs::create_directory(path(name));
        write(path(name + "/" + file), text);
        EXPECT_EQ(::chown(path(name + "/" + file).c_str(), owner, owner == 0 ? 0 : nobody.gid), 0);
        EXPECT_EQ(::chmod(path(name + "/" + file).c_str(), fileMode), 0);
        EXPECT_EQ(::chown(path(name).c_str(), nobody.uid, nobody.gid), 0);
        EXPECT_EQ(::chmod(path(name).c_str(), folderMode), 0);
        return path(name + "/" + file);
    };
    const auto group_of = [&](uid_t user) { return user == nobody.uid ? nobody.gid : ::getegid(); };
    // A sticky folder open to all, of an owner, with a file of root's in it
    // and a link to that file of the link's owner.
    const auto sticky = [&](const std::string& name, uid_t folderOwner, uid_t linkOwner)
    {
        fs::create_directory(path(name));
        EXPECT_EQ(::chown(path(name).c_str(), folderOwner, group_of(folderOwner)), 0);
        EXPECT_EQ(::chmod(path(name).c_str(), 01777), 0);
        write(path(name + "/roots.txt"), old);
        EXPECT_EQ(::chmod(path(name + "/roots.txt").c_str(), 0600), 0);
        fs::create_symlink("roots.txt", path(name + "/link.txt"));
        EXPECT_EQ(::lchown(path(name + "/link.txt").c_str(), linkOwner, group_of(linkOwner)), 0);
        return path(name + "/link.txt");
    };
    // Sends with standard output sent to a file, between a line before and one after.
    const auto to_output_file = [&](const std::string& message)
    {
        std::fflush(stdout);
        const int saved = ::dup(1);
        const int out = ::open(path("out.txt").c_str(), O_WRONLY | O_TRUNC);
        ::dup2(out, 1);
        ::close(out);
        EXPECT_EQ(::write(1, "before\n", 7), 7);
        send(x, message);
        EXPECT_EQ(::write(1, "after\n", 6), 6);
        ::dup2(saved, 1);
        ::close(saved);
        return console();
    };
    // The weights go after the lines before them, and the lines after them follow.
    const auto among_output = [&](const std::string&, const std::vector<std::string>& said)
    {
        EXPECT_TRUE(said.empty());
        EXPECT_EQ(text_of(path("out.txt")), "before\n" + envelope + "after\n");
    };
    const auto output_file = [&](const std::string& name)
    {
        return [this, name]
        {
            write(path("out.txt"), "");
            return name;
        };
    };
    int fifoReader = -1;
    std::string written; // what a stream written in place received

    struct Target
    {
        const char* what;
        bool asNobody;                          // written by the user without rights
        bool needsRoot;                         // made as root (another owner, a device)
        std::function<std::string()> make;      // sets the target up: the name to write
        std::function<std::vector<std::string>(const std::string& message)> send; // or null
        std::function<void(const std::string& name, const std::vector<std::string>& said)> check;
    };
    const Target targets[] = {
        {"a FIFO with a reader", false, false,
         [&]
         {
             EXPECT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
             fifoReader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
             return path("fifo");
         },
         nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_TRUE(S_ISFIFO(mode_of(name).st_mode));
             EXPECT_EQ(drain(fifoReader), envelope);
             ::close(fifoReader);
         }},
        // Refused, not waited for: no one would ever read it.
        {"a FIFO without a reader", false, false,
         [&]
         {
             EXPECT_EQ(::mkfifo(path("lonely").c_str(), 0644), 0);
             return path("lonely");
         },
         nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_EQ(said, failed(name, "no one reads it"));
             EXPECT_TRUE(S_ISFIFO(mode_of(name).st_mode));
         }},
        {"a device (the null device)", false, true,
         [&]
         {
             EXPECT_EQ(::mknod(path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
             return path("null");
         },
         nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_TRUE(S_ISCHR(mode_of(name).st_mode));
         }},
        // Standard output sent to a file, by any of its names: it is the
        // program's own output, written at its place.
        {"/dev/stdout, a regular file", false, false, output_file("/dev/stdout"), to_output_file,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
             among_output(name, said);
         }},
        {"/proc/self/fd/1, a regular file", false, false, output_file("/proc/self/fd/1"),
         to_output_file, among_output},
        {"/proc/thread-self/fd/1, a regular file", false, false,
         output_file("/proc/thread-self/fd/1"), to_output_file, among_output},
        {"a link to /proc/thread-self/fd/1, a regular file", false, false,
         [&]
         {
             fs::create_symlink("/proc/thread-self/fd/1", path("own"));
             return output_file(path("own"))();
         },
         to_output_file, among_output},
        {"the file standard output goes to, by its own name", false, false,
         output_file(path("out.txt")), to_output_file, among_output},
        // Standard output sent to a pipe, through a link of the test's own as
        // /dev/stdout is one: a writer that replaced the link would harm no more
        // than the test's folder.
        {"a link to standard output, a pipe", false, false,
         [&]
         {
             fs::create_symlink("/proc/self/fd/1", path("stdout"));
             return path("stdout");
         },
         [&](const std::string& message)
         {
             std::fflush(stdout);
             int fds[2];
             EXPECT_EQ(::pipe2(fds, O_NONBLOCK), 0);
             const int saved = ::dup(1);
             ::dup2(fds[1], 1);
             ::close(fds[1]);
             send(x, message);
             ::dup2(saved, 1);
             ::close(saved);
             written = drain(fds[0]);
             ::close(fds[0]);
             return console();
         },
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_TRUE(fs::is_symlink(name));
             EXPECT_EQ(written, envelope);
         }},
        {"a dangling link", false, false,
         [&]
         {
             fs::create_symlink("made.txt", path("dangling.txt"));
             return path("dangling.txt");
         },
         nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_TRUE(fs::is_symlink(name));
             EXPECT_EQ(text_of(path("made.txt")), envelope);
         }},
        {"a link to a file", false, false,
         [&]
         {
             write(path("linked.txt"), old);
             fs::permissions(path("linked.txt"), fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::group_read);
             fs::create_symlink("linked.txt", path("link.txt"));
             return path("link.txt");
         },
         nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_TRUE(fs::is_symlink(name));
             EXPECT_EQ(text_of(path("linked.txt")), envelope);
             EXPECT_EQ(mode_of(path("linked.txt")).st_mode & 07777, 0640u);
         }},
        {"a name of 250 characters", false, false,
         [&] { return path(std::string(246, 'n') + ".txt"); }, nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_EQ(text_of(name), envelope);
         }},
        {"a file of another owner", false, true,
         [&]
         {
             write(path("theirs.txt"), old);
             EXPECT_EQ(::chown(path("theirs.txt").c_str(), nobody.uid, nobody.gid), 0);
             return path("theirs.txt");
         },
         nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_EQ(text_of(name), envelope);
             EXPECT_EQ(mode_of(name).st_uid, nobody.uid);
             EXPECT_EQ(mode_of(name).st_gid, nobody.gid);
         }},
        {"a writable file in a read-only folder, as a user", true, true,
         [&] { return users("ro", "f.txt", nobody.uid, 0644, 0555, old); }, nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_EQ(text_of(name), envelope);
         }},
        {"a file of another owner, as a user", true, true,
         [&] { return users("mine", "roots.txt", 0, 0666, 0755, old); }, nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_EQ(text_of(name), envelope);
             EXPECT_EQ(mode_of(name).st_uid, 0u);
         }},
        // Written over from its start: no tail of the longer old text is left.
        {"a longer file in a read-only folder, as a user", true, true,
         [&] { return users("long", "f.txt", nobody.uid, 0644, 0555, std::string(1000, 'o') + "\n"); },
         nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_EQ(text_of(name), envelope);
         }},
        // Links in a sticky folder open to all are followed as the kernel's
        // guard would: another user's link is not, it could lead anywhere.
        {"another user's link in a sticky folder open to all", false, true,
         [&] { return sticky("sticky", 0, nobody.uid); }, nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_EQ(said, failed(name, "it goes through " + name + ", another user's link in a folder open to all"));
             EXPECT_TRUE(fs::is_symlink(name));
             EXPECT_EQ(text_of(path("sticky/roots.txt")), old);
             EXPECT_EQ(mode_of(path("sticky/roots.txt")).st_mode & 07777, 0600u);
         }},
        {"the folder owner's link in a sticky folder open to all", false, true,
         [&] { return sticky("owners", nobody.uid, nobody.uid); }, nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_TRUE(fs::is_symlink(name));
             EXPECT_EQ(text_of(path("owners/roots.txt")), envelope);
         }},
        {"the writer's own link in a sticky folder open to all", false, false,
         [&] { return sticky("writers", ::geteuid(), ::geteuid()); }, nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_TRUE(fs::is_symlink(name));
             EXPECT_EQ(text_of(path("writers/roots.txt")), envelope);
         }},
        // The check that keeps it, where a new file beside it could be made.
        {"a read-only file, as a user", true, true,
         [&] { return users("rw", "kept.txt", nobody.uid, 0444, 0755, old); }, nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_EQ(said, failed(name, "no right to write there"));
             EXPECT_EQ(text_of(name), old);
             EXPECT_EQ(mode_of(name).st_mode & 07777, 0444u);
         }},
    };
    for (const Target& t : targets)
    {
        SCOPED_TRACE(t.what);
        if (t.needsRoot && !root)
        {
            std::cout << "left out, it needs root to be made: " << t.what << "\n";
            continue;
        }
        const std::string name = t.make();
        const std::string message = "writefilter " + name;
        const std::vector<std::string> said = t.send ? t.send(message) : sendAs(message, t.asNobody);
        if (left_out(said))
            continue;
        t.check(name, said);
    }
    // Nothing was left beside them.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

// Targets set against the write: a reader that goes away, a full disk, a
// scratch file that cannot take the text, names taken beside the target or
// taken from the file made there. Each write fails and says so, or writes only
// where it should; the program lives on, and no other file changes.
TEST_F(FilterFiles, HostileTargetsChangeNoOtherFile)
{
    // An envelope longer than a page: a pipe of one page waits for room in the
    // middle of it, a disk's last free page cannot take it.
    for (int i = 2; i < 128; ++i)
    {
        const float point[5] = {1.0f / 3.0f, 2.0f / 7.0f, 1.0f / 3.0f, 2.0f / 7.0f, 1.0f / 3.0f};
        data->filterTrack().insert(100.0 + i, point, 5, nullptr);
    }
    ASSERT_TRUE(send(x, "writefilter " + path("reference.txt")));
    ASSERT_TRUE(console().empty());
    const std::string envelope = text_of(path("reference.txt"));
    const long page = ::sysconf(_SC_PAGESIZE);
    ASSERT_GT(envelope.size(), static_cast<std::size_t>(page));
    const std::string old = "an older file\n";
    const Nobody nobody;
    const auto failed = [](const std::string& p, const std::string& why)
    { return "morvane: error: cannot write filter config to file " + p + ": " + why; };
    // Sends the message in a child after `prepare`, and adds that the child lived on.
    const auto send_in_child = [&](const std::function<std::string()>& prepare, const std::string& message,
                                   const std::function<void(std::vector<std::string>&)>& more = nullptr)
    {
        return in_child(prepare,
                        [&]
                        {
                            send(x, message);
                            std::vector<std::string> said = console();
                            if (more)
                                more(said);
                            said.push_back("lived on");
                            return said;
                        });
    };
    // The scratch file cannot take the text: a file size limit stands for a
    // full temporary folder.
    const auto scratch_refused = []
    {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? std::string() : std::string("no file size limit");
    };
    std::string received; // what a target written in place received
    std::string device;   // a device's name
    std::string made;     // the name of a file made beside a target, up to its serial number
    unsigned serial = 0;  // the serial number of the next one

    struct Row
    {
        const char* what;
        bool needsRoot;
        std::function<std::vector<std::string>()> run; // sets the row up and writes: what was said
        std::function<void(const std::vector<std::string>& said)> check;
    };
    const Row rows[] = {
        {"a FIFO whose reader goes away in the middle of the write", false,
         [&]
         {
             EXPECT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
             const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
             // A pipe of one page: the write waits for room, and the reader leaves.
             EXPECT_EQ(::fcntl(reader, F_SETPIPE_SZ, static_cast<int>(page)), page);
             // The reader is a process of its own, made before the writing child: a
             // thread started just before that child is forked may hold a lock of the
             // allocator's that the child would wait on for ever.
             const pid_t leaving = ::fork();
             if (leaving == 0)
             {
                 pollfd p{reader, POLLIN, 0};
                 ::poll(&p, 1, 30000);
                 ::_exit(0);
             }
             EXPECT_GT(leaving, 0) << std::strerror(errno);
             ::close(reader);
             const auto said = send_in_child(
                 []
                 {
                     ::signal(SIGPIPE, SIG_DFL);
                     return std::string();
                 },
                 "writefilter " + path("fifo"));
             int status = 0;
             if (leaving > 0)
                 ::waitpid(leaving, &status, 0);
             return said;
         },
         [&](const std::vector<std::string>& said)
         { EXPECT_EQ(said, (std::vector<std::string>{failed(path("fifo"), "its reader went away"), "lived on"})); }},
        // A regular file written in place, its folder closed to the writer.
        {"a file written in place on a full disk, as a user", true,
         [&]
         {
             fs::create_directory(path("disk"));
             const std::string name = path("disk/ro/f.txt");
             return send_in_child(
                 [&]() -> std::string
                 {
                     // A small disk of the child's own, gone with it.
                     if (::unshare(CLONE_NEWNS) != 0 ||
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                         ::mount("tmpfs", path("disk").c_str(), "tmpfs", 0, "size=64k") != 0)
                         return "no disk of the test's own can be mounted";
                     fs::create_directory(path("disk/ro"));
                     write(name, old);
                     const int fill = ::open(path("disk/fill").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                     const std::string chunk(4096, 'f');
                     while (::write(fill, chunk.data(), chunk.size()) > 0)
                     {
                     }
                     ::close(fill);
                     if (::chown(name.c_str(), nobody.uid, nobody.gid) != 0 ||
                         ::chown(path("disk/ro").c_str(), nobody.uid, nobody.gid) != 0 ||
                         ::chmod(path("disk/ro").c_str(), 0555) != 0)
                         return "the disk's folder cannot be given to nobody";
                     return become_nobody();
                 },
                 "writefilter " + name,
                 [&](std::vector<std::string>& said) { said.push_back(one_line(text_of(name))); });
         },
         [&](const std::vector<std::string>& said)
         {
             EXPECT_EQ(said, (std::vector<std::string>{failed(path("disk/ro/f.txt"), "no room left on the device"), one_line(old),
                                                       "lived on"}));
         }},
        // When the text cannot be made, nothing is written in place.
        {"a FIFO, the scratch file refused", false,
         [&]
         {
             EXPECT_EQ(::mkfifo(path("refused").c_str(), 0644), 0);
             const int reader = ::open(path("refused").c_str(), O_RDONLY | O_NONBLOCK);
             const auto said = send_in_child(scratch_refused, "writefilter " + path("refused"));
             received = drain(reader);
             ::close(reader);
             return said;
         },
         [&](const std::vector<std::string>& said)
         {
             EXPECT_EQ(said, (std::vector<std::string>{failed(path("refused"), "larger than the file size limit"), "lived on"}));
             EXPECT_EQ(received, "");
         }},
        {"a terminal device, the scratch file refused", false,
         [&]() -> std::vector<std::string>
         {
             const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
             if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0)
                 return {"left out: no terminal device can be made"};
             device = ::ptsname(terminal);
             const auto said = send_in_child(scratch_refused, "writefilter " + device);
             received = drain(terminal);
             ::close(terminal);
             return said;
         },
         [&](const std::vector<std::string>& said)
         {
             EXPECT_EQ(said, (std::vector<std::string>{failed(device, "larger than the file size limit"), "lived on"}));
             EXPECT_EQ(received, "");
         }},
        {"standard output, a pipe, the scratch file refused", false,
         [&]
         {
             int fds[2];
             EXPECT_EQ(::pipe2(fds, O_NONBLOCK), 0);
             const auto said = send_in_child(
                 [&]
                 {
                     ::dup2(fds[1], 1);
                     return scratch_refused();
                 },
                 "writefilter /dev/stdout");
             ::close(fds[1]);
             received = drain(fds[0]);
             ::close(fds[0]);
             return said;
         },
         [&](const std::vector<std::string>& said)
         {
             EXPECT_EQ(said, (std::vector<std::string>{failed("/dev/stdout", "larger than the file size limit"), "lived on"}));
             EXPECT_EQ(received, "");
         }},
        // The file made beside the target is its owner's: a link put at its name
        // once it is made and looked at leads nowhere (where the file system has
        // no nameless files, and it has a name).
        {"a link put in place of the file made beside the target", false,
         [&]
         {
             static std::string where;
             static std::string victim;
             static bool swapped;
             where = folder;
             victim = path("victim.txt");
             swapped = false;
             fileWriter_seams.openNameless = +[](int, int, mode_t) -> int
             {
                 errno = EOPNOTSUPP;
                 return -1;
             };
             fileWriter_seams.meanwhile = +[](const char* step)
             {
                 if (std::strcmp(step, "aside made") != 0)
                     return;
                 for (const auto& entry : fs::directory_iterator(where))
                     if (!swapped && entry.path().filename().string().rfind(".morvane-", 0) == 0)
                     {
                         fs::remove(entry.path());
                         fs::create_symlink(victim, entry.path());
                         swapped = true;
                     }
             };
             write(path("swapped.txt"), old);
             write(path("victim.txt"), "victim\n");
             send(x, "writefilter " + path("swapped.txt"));
             fileWriter_seams.openNameless = nullptr;
             fileWriter_seams.meanwhile = nullptr;
             std::vector<std::string> said = console();
             said.push_back(swapped ? "swapped" : "never seen");
             return said;
         },
         [&](const std::vector<std::string>& said)
         {
             EXPECT_EQ(said, (std::vector<std::string>{failed(path("swapped.txt"), "the new file made beside it was taken away meanwhile"), "swapped"}));
             EXPECT_EQ(text_of(path("swapped.txt")), old);
             EXPECT_EQ(text_of(path("victim.txt")), "victim\n");
         }},
        // Never written through: files and links at the names an earlier
        // writer's next files beside the target would have (where its names
        // can be learnt; else those of a first write).
        {"a file and a link at the next names beside the target", false,
         [&]() -> std::vector<std::string>
         {
             const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
             EXPECT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
             send(x, "writefilter " + path("first.txt"));
             alignas(inotify_event) char events[4096];
             const ssize_t n = ::read(watch, events, sizeof events);
             ::close(watch);
             for (ssize_t at = 0; at < n;)
             {
                 const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                 const std::string name = e->len > 0 ? e->name : "";
                 if (name.rfind(".morvane-", 0) == 0 && name.find('-', 9) != std::string::npos)
                 {
                     made = name.substr(0, name.rfind('-') + 1);
                     serial = static_cast<unsigned>(std::stoul(name.substr(made.size()))) + 1;
                 }
                 at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
             }
             if (made.empty())
                 made = ".morvane-" + std::to_string(::getpid()) + "-";
             write(path("victim.txt"), "victim\n");
             write(path(made + std::to_string(serial) + ".part"), "planted\n");
             fs::create_symlink(path("victim.txt"), path(made + std::to_string(serial + 1) + ".part"));
             send(x, "writefilter " + path("target.txt"));
             return console();
         },
         [&](const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_EQ(text_of(path("target.txt")), envelope);
             EXPECT_EQ(text_of(path("victim.txt")), "victim\n");
             EXPECT_EQ(text_of(path(made + std::to_string(serial) + ".part")), "planted\n");
             EXPECT_TRUE(fs::is_symlink(path(made + std::to_string(serial + 1) + ".part")));
         }},
    };
    const bool root = ::geteuid() == 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && !root)
        {
            std::cout << "left out, it needs root to be made: " << row.what << "\n";
            continue;
        }
        const std::vector<std::string> said = row.run();
        if (!left_out(said))
            row.check(said);
    }
}


// The reader of readfilter: the program's own descriptors are refused at
// once, whatever they are, and no FIFO is waited on for ever; each read runs
// in a child, which answers what the box said and how many envelope points it
// then held.
TEST_F(FilterFiles, ReadsRefuseTheProgramsOwnDescriptorsAndNeverWaitForEver)
{
    const std::string envelope = "0 1 0.1 1 0.1 1\n0.5 0.25 0.1 0.25 0.1 0.25\n1 1 0.1 1 0.1 1\n";
    write(path("env.txt"), envelope);
    const auto failed = [](const std::string& name, const std::string& why)
    { return "morvane: error: cannot load filer config from file " + name + (why.empty() ? "" : ": " + why); };
    int reader = -1;
    int peer = -1;
    std::string received;
    struct Row
    {
        const char* what;
        int stallLimit;
        // Sets the row up in the child: the name read, and what to do after.
        std::function<std::pair<std::string, std::function<void()>>()> make;
        // What the box said, then the points it held.
        std::function<std::vector<std::string>(const std::string& name)> expected;
        std::function<void()> check;
    };
    // Standard output or input sent to `fd` until the read is done.
    const auto redirect = [](int standard, int fd, std::function<void()> after)
    {
        const int saved = ::dup(standard);
        ::dup2(fd, standard);
        return std::function<void()>(
            [standard, saved, after]
            {
                ::dup2(saved, standard);
                ::close(saved);
                after();
            });
    };
    // A new terminal in a session of the child's own, its controlling one:
    // `reader` is its program side, `*master` the other side, which has typed
    // an envelope's lines. The name to read: the terminal's or /dev/tty.
    const auto terminal_input = [&](int* master, bool controlling)
    {
        ::setsid();
        *master = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(*master, 0);
        EXPECT_EQ(::grantpt(*master), 0);
        EXPECT_EQ(::unlockpt(*master), 0);
        const std::string name = ::ptsname(*master);
        reader = ::open(name.c_str(), O_RDWR);
        EXPECT_GE(reader, 0);
        ::ioctl(reader, TIOCSCTTY, 0);
        EXPECT_EQ(::write(*master, envelope.data(), envelope.size()), static_cast<ssize_t>(envelope.size()));
        return controlling ? std::string("/dev/tty") : name;
    };
    // A FIFO of the folder whose writer gave an envelope and left; its whole path.
    const auto fifo_given = [&](const std::string& name)
    {
        EXPECT_EQ(::mkfifo(path(name).c_str(), 0644), 0);
        reader = ::open(path(name).c_str(), O_RDONLY | O_NONBLOCK);
        peer = ::open(path(name).c_str(), O_WRONLY | O_NONBLOCK);
        EXPECT_EQ(::write(peer, envelope.data(), envelope.size()), static_cast<ssize_t>(envelope.size()));
        ::close(peer);
        return path(name);
    };
    const Row rows[] = {
        // What the program wrote before stays for its reader.
        {"/dev/stdout, a pipe", 20000,
         [&]
         {
             int fds[2];
             EXPECT_EQ(::pipe(fds), 0);
             ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
             reader = fds[0];
             EXPECT_EQ(::write(fds[1], "a line before\n", 14), 14);
             auto after = redirect(1, fds[1], [&] { received = drain(reader); });
             ::close(fds[1]);
             return std::make_pair(std::string("/dev/stdout"), after);
         },
         [&](const std::string& name)
         { return std::vector<std::string>{failed(name, "it is the program's own output"), "points 2"}; },
         [&] { EXPECT_EQ(received, "a line before\n"); }},
        {"/proc/self/fd/1, a regular file", 20000,
         [&]
         {
             write(path("out.txt"), envelope);
             const int out = ::open(path("out.txt").c_str(), O_WRONLY | O_APPEND);
             auto after = redirect(1, out, [] {});
             ::close(out);
             return std::make_pair(std::string("/proc/self/fd/1"), after);
         },
         [&](const std::string& name)
         { return std::vector<std::string>{failed(name, "it is the program's own output"), "points 2"}; },
         nullptr},
        // As when a host program reads its script from standard input.
        {"/dev/stdin, a regular file", 20000,
         [&]
         {
             const int in = ::open(path("env.txt").c_str(), O_RDONLY);
             auto after = redirect(0, in, [] {});
             ::close(in);
             return std::make_pair(std::string("/dev/stdin"), after);
         },
         [&](const std::string& name)
         { return std::vector<std::string>{failed(name, "it is the program's standard input"), "points 2"}; },
         nullptr},
        // A script typed at a terminal: its next lines are the program's input.
        {"/dev/pts/N, the terminal standard input reads", 300,
         [&]
         {
             const std::string name = terminal_input(&peer, false);
             return std::make_pair(name, redirect(0, reader, [] {}));
         },
         [&](const std::string& name)
         { return std::vector<std::string>{failed(name, "it is the program's standard input"), "points 2"}; },
         nullptr},
        {"/dev/tty, that terminal the controlling one", 300,
         [&]
         {
             const std::string name = terminal_input(&peer, true);
             return std::make_pair(name, redirect(0, reader, [] {}));
         },
         [&](const std::string& name)
         { return std::vector<std::string>{failed(name, "it is the program's standard input"), "points 2"}; },
         nullptr},
        {"/proc/self/fd/N of a socket the program holds", 20000,
         [&]
         {
             int pair[2];
             EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
             peer = pair[0];
             EXPECT_EQ(::write(pair[1], envelope.data(), envelope.size()), static_cast<ssize_t>(envelope.size()));
             return std::make_pair("/proc/self/fd/" + std::to_string(peer), std::function<void()>([] {}));
         },
         [&](const std::string& name)
         {
             return std::vector<std::string>{
                 failed(name, "it is descriptor " + std::to_string(peer) + " of the program"), "points 2"};
         },
         nullptr},
        // Refused at once: no one would ever write it, so nothing came from it.
        {"a FIFO without a writer", 20000,
         [&]
         {
             EXPECT_EQ(::mkfifo(path("lonely").c_str(), 0644), 0);
             return std::make_pair(path("lonely"), std::function<void()>([] {}));
         },
         [&](const std::string& name) { return std::vector<std::string>{failed(name, "it holds no point"), "points 2"}; }, nullptr},
        {"a FIFO whose writer gives nothing", 300,
         [&]
         {
             EXPECT_EQ(::mkfifo(path("silent").c_str(), 0644), 0);
             reader = ::open(path("silent").c_str(), O_RDONLY | O_NONBLOCK);
             peer = ::open(path("silent").c_str(), O_WRONLY | O_NONBLOCK);
             return std::make_pair(path("silent"), std::function<void()>([] {}));
         },
         [&](const std::string& name)
         { return std::vector<std::string>{failed(name, "nothing came from it for 0.3 s"), "points 2"}; },
         nullptr},
        {"a FIFO whose writer gives an envelope and leaves", 20000,
         [&] { return std::make_pair(fifo_given("given"), std::function<void()>([] {})); },
         [&](const std::string&) { return std::vector<std::string>{"points 3"}; }, nullptr},
        // A relative name finds in the search path what its whole path names.
        {"a FIFO by a relative name, whose writer gives an envelope and leaves", 20000,
         [&]
         {
             fifo_given("given.fifo");
             return std::make_pair(std::string("given.fifo"), std::function<void()>([] {}));
         },
         [&](const std::string&) { return std::vector<std::string>{"points 3"}; }, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The child compares and answers what differs.
        const std::vector<std::string> wrong = in_child(
            [] { return std::string(); },
            [&]
            {
                FileWriter::setStallLimit(row.stallLimit);
                const auto [name, after] = row.make();
                const auto start = std::chrono::steady_clock::now();
                send(x, "readfilter " + name);
                const auto took = std::chrono::steady_clock::now() - start;
                after();
                std::vector<std::string> said = console();
                said.push_back("points " + std::to_string(envelopeTimes().size()));
                if (row.check)
                    row.check();
                // Refused without waiting, unless the row waits for a writer.
                if (row.stallLimit > 1000 && took > std::chrono::seconds(10))
                    said.push_back("waited");
                std::vector<std::string> lines;
                if (said != row.expected(name))
                {
                    for (const std::string& line : said)
                        lines.push_back("said: " + line);
                    for (const std::string& line : row.expected(name))
                        lines.push_back("expected: " + line);
                }
                if (::testing::Test::HasFailure())
                    lines.push_back("a check in the child failed");
                return lines;
            },
            30);
        if (!left_out(wrong))
        {
            EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
        }
    }
}

} // namespace
} // namespace boxtest
