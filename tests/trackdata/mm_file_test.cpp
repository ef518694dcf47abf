/*
 * Checks how host paths are looked up, asked for in dialogs, converted and taken apart, through
 * C-style calls that fill the caller's buffer. A lookup or dialog that succeeds answers that same
 * buffer; a refusal answers NULL, and errno tells the reasons apart. The search path and the
 * dialog answers live in the host layer, outside the fixture, so a test sets them before the call
 * that reads them. The last two tests use no such state and run without the fixture.
 */
#include "trackdata/owners/mm_file.h"

#include "host/runtime.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
struct HostFiles : ::testing::Test
{
    void SetUp() override { host::clear_search_path(); }
    void TearDown() override
    {
        // The host keeps this state after a test ends. A leftover dialog answer would turn the
        // cancel that another test expects into a path, because SetUp clears the search path
        // alone.
        host::clear_search_path();
        host::set_open_dialog_answer(std::nullopt);
        host::set_save_dialog_answer(std::nullopt);
    }
    TempDir dir;
};
} // namespace

TEST_F(HostFiles, FindInSearchPath)
{
    // The file lies in the second folder only, so the search has to go on past the first.
    TempDir other;
    other.write("env.txt", "1\n");
    host::add_search_folder(dir.folder());
    host::add_search_folder(other.folder());
    char buffer[2048];
    EXPECT_EQ(mmFile_findInMaxPath("env.txt", buffer, sizeof buffer), buffer);
    EXPECT_EQ(std::string(buffer), other.file("env.txt"));
    EXPECT_EQ(mmFile_findInMaxPath("absent.txt", buffer, sizeof buffer), nullptr);

    // A full path that does not fit is refused, never cut or left unterminated.
    char small[8];
    // Eight bytes hold 7 characters and the terminator: /tmp/ab just fits and /tmp/abcdefgh does
    // not. The name env.txt would fit too, but it is refused because the full path found for it
    // has to fit.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(mmFile_findInMaxPath("env.txt", small, sizeof small), nullptr);
    EXPECT_EQ(mmFile_findInMaxPath("/tmp/abcdefgh", small, sizeof small), nullptr);
    EXPECT_EQ(mmFile_findInMaxPath("/tmp/ab", small, sizeof small), small);
    EXPECT_STREQ(small, "/tmp/ab");
    const std::string longName(4000, 'n');
    EXPECT_EQ(mmFile_findInMaxPath(longName.c_str(), buffer, sizeof buffer), nullptr);
}

TEST_F(HostFiles, DialogsAnswerOrCancel)
{
    char buffer[2048];
    // With no answer set, the panel behaves as if the user had cancelled.
    EXPECT_EQ(mmFile_getPathFromOpenPanel(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(host::last_dialog_prompt(), "Import Data File");
    host::set_open_dialog_answer(dir.file("in.txt"));
    EXPECT_EQ(mmFile_getPathFromOpenPanel(buffer, sizeof buffer), buffer);
    EXPECT_EQ(std::string(buffer), dir.file("in.txt"));

    host::set_save_dialog_answer(dir.file("out.txt"));
    EXPECT_EQ(mmFile_getPathFromSavePanel(buffer, sizeof buffer), buffer);
    EXPECT_EQ(host::last_dialog_prompt(), "Export Data File");
    EXPECT_EQ(std::string(buffer), dir.file("out.txt"));
    char small[4];
    // The save answer from above is still set, so this refusal comes from the size and not from a
    // cancel.
    EXPECT_EQ(mmFile_getPathFromSavePanel(small, sizeof small), nullptr);

    host::add_search_folder(dir.folder());
    // Nothing has written new.txt: the name is joined to the search folder without the file having
    // to exist.
    EXPECT_EQ(mmFile_extendNameWithMaxPath("new.txt", buffer, sizeof buffer), buffer);
    EXPECT_EQ(std::string(buffer), dir.file("new.txt"));
}

// Names and paths up to the system's longest are found and answered whole; where
// there is no path, errno says why: no such file, a path too long, a cancel.
TEST_F(HostFiles, LongNamesAndWhyThereIsNoPath)
{
    // No component passes 203 characters, below the usual limit of 255 for one name, while the
    // whole comes to 200 + 1 + 200 + 1 + 203 = 605.
    const std::string inner = std::string(200, 'p') + "/" + std::string(200, 'q');
    const std::string relative = inner + "/" + std::string(199, 'r') + ".env";
    ASSERT_EQ(relative.size(), 605u);
    // TempDir::write makes no folders, so both levels must exist before the file is written.
    std::filesystem::create_directories(dir.file(inner));
    dir.write(relative, "1\n");
    host::add_search_folder(dir.folder());
    char buffer[PATH_MAX];
    EXPECT_EQ(mmFile_findInMaxPath(relative.c_str(), buffer, sizeof buffer), buffer);
    EXPECT_EQ(std::string(buffer), dir.file(relative));

    errno = 0;
    EXPECT_EQ(mmFile_findInMaxPath("absent.txt", buffer, sizeof buffer), nullptr);
    EXPECT_EQ(errno, ENOENT);
    const std::string tooLong = dir.folder() + "/" + std::string(5000, 'n');
    EXPECT_EQ(mmFile_findInMaxPath(tooLong.c_str(), buffer, sizeof buffer), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(mmFile_findInMaxPath(std::string(5000, 'n').c_str(), buffer, sizeof buffer), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);

    EXPECT_EQ(mmFile_getPathFromOpenPanel(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(errno, ECANCELED);
    const std::string name520 = dir.file(std::string(520, 'n'));
    host::set_save_dialog_answer(name520);
    EXPECT_EQ(mmFile_getPathFromSavePanel(buffer, sizeof buffer), buffer);
    EXPECT_EQ(std::string(buffer), name520);
    // Too long: the start of the answer, to be shown.
    host::set_open_dialog_answer(tooLong);
    errno = 0;
    EXPECT_EQ(mmFile_getPathFromOpenPanel(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
    // HOST_FILENAME_CHARS - 4 characters and three dots leave one place for the terminator.
    EXPECT_EQ(std::string(buffer), tooLong.substr(0, HOST_FILENAME_CHARS - 4) + "...");
}

TEST(MmFile, FixVolumeConvertsOnlyTheHostForm)
{
    struct Case
    {
        const char* path;
        std::size_t size;
        const char* expected; // NULL: refused, unchanged
    };
    // The name must stand at the start and be followed by ":/". "/Volumes/Disk/f" has 15
    // characters and needs 16 bytes, so size 16 succeeds and 15 is refused. The other refusals
    // have a slash before the colon, no ":/" at all, or an empty name.
    const Case cases[] = {
        {"Disk:/Users/a/f.txt", 64, "/Volumes/Disk/Users/a/f.txt"},
        {"Disk:/f", 16, "/Volumes/Disk/f"},
        {"Disk:/f", 15, nullptr},
        {"/tmp/a:b/x.txt", 64, nullptr},
        {"/tmp/Disk:/x", 64, nullptr},
        {"plain.txt", 64, nullptr},
        {"a:b", 64, nullptr},
        {":/x", 64, nullptr},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.path);
        // Guard bytes lie on both sides of the buffer: 8 in front and, with sizes up to 64, at
        // least 8 behind. A write just outside the given size shows as a changed '#'.
        char storage[80];
        std::memset(storage, '#', sizeof storage);
        char* buffer = storage + 8;
        std::strcpy(buffer, k.path);
        char* p = buffer;
        char* result = mmFile_fixMacosxVolume(&p, k.size);
        EXPECT_EQ(p, buffer);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(storage[i], '#');
        if (k.expected == nullptr)
        {
            EXPECT_EQ(result, nullptr);
            EXPECT_STREQ(buffer, k.path);
        }
        else
        {
            EXPECT_EQ(result, buffer);
            EXPECT_STREQ(buffer, k.expected);
        }
        EXPECT_EQ(storage[8 + k.size], '#');
    }
}

TEST(MmFile, NamesAndExtensions)
{
    EXPECT_EQ(mmFile_pathIsAbsolute("/tmp/x"), 1);
    EXPECT_EQ(mmFile_pathIsAbsolute("Data:/x"), 1);
    EXPECT_EQ(mmFile_pathIsAbsolute("x.txt"), 0);
    // gensym gives the same symbol for the same text, so comparing pointers compares names.
    EXPECT_EQ(mmFile_getExtension("a.b.txt"), gensym("txt"));
    EXPECT_EQ(mmFile_getExtension("name."), nullptr);
    EXPECT_EQ(mmFile_getExtension("name"), nullptr);
    EXPECT_EQ(mmFile_getFileName("/a/b/c.txt"), gensym("c.txt"));
    EXPECT_EQ(mmFile_getFileName("/a/b/"), nullptr);
}
