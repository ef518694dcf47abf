/*
 * Exercises how the SDIF library opens files, chooses and loads its types, starts and stops, and
 * keeps data with a file record. The tests work on real files, pipes and the process's own
 * streams, and compare results with the codes and texts that recorder and StdErrCapture collect.
 * They share process-wide state: the predefined types behind gSdifPredefinedTypes, the recorder,
 * the SDIFTYPES variable and the working folder. Because of this, a test that stops the library
 * with SdifGenKill starts it again before it ends, and folder changes are undone.
 */
#include "sdif_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace
{
uint32_t typeCount(const SdifHashTableSt* table)
{
    return SdifHashTableGetNbData(table);
}

// Runs the body in a fresh temporary folder with SDIFTYPES as given (null:
// unset), then restores the folder and the variable.
class Workspace
{
public:
    explicit Workspace(const char* sdifTypes)
    {
        // mkdtemp writes the chosen letters over the X's, so the template has to be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/sdif-ws-XXXXXX";
        folder_ = mkdtemp(folder);
        char here[4096];
        previous_ = getcwd(here, sizeof here) ? here : "/tmp";
        // The old value is copied before setenv or unsetenv runs, since either may invalidate the
        // pointer getenv gave. The flag keeps an unset variable apart from one set to an empty
        // text, as oldVariable_ is empty for both.
        const char* old = std::getenv("SDIFTYPES");
        hadVariable_ = old != nullptr;
        oldVariable_ = old ? old : "";
        if (sdifTypes)
            setenv("SDIFTYPES", sdifTypes, 1);
        else
            unsetenv("SDIFTYPES");
        EXPECT_EQ(chdir(folder_.c_str()), 0);
    }
    ~Workspace()
    {
        // The process leaves the folder before it is removed. From here on relative names no
        // longer point into it, so the files are removed by their full path.
        EXPECT_EQ(chdir(previous_.c_str()), 0);
        if (hadVariable_)
            setenv("SDIFTYPES", oldVariable_.c_str(), 1);
        else
            unsetenv("SDIFTYPES");
        for (const std::string& f : files_)
            std::remove((folder_ + "/" + f).c_str());
        // rmdir removes only an empty folder: a file created there by other means than put() would
        // keep it in /tmp.
        rmdir(folder_.c_str());
    }
    // A copy would restore the variable and remove the same folder a second time, so copying is
    // ruled out.
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    // Writes into the current folder, which is the workspace as long as the caller has not changed
    // it. The name must be relative, because the destructor looks for it under folder_.
    void put(const std::string& name, const std::string& text)
    {
        FILE* f = std::fopen(name.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        files_.push_back(name);
    }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::string previous_;
    bool hadVariable_;
    std::string oldVariable_;
    std::vector<std::string> files_;
};

// One matrix type, XABC, with two columns. A table that holds exactly one type therefore shows
// that this text was loaded and the built-in types were not.
const char* const kOneTypeFile = "SDIF\n1TYP\n{\n  1MTD\tXABC\t{Left, Right}\n}\nENDC\n";
} // namespace

// Apart from the missing file, each refusal reports its own reason first and eSdifFileNotFound
// second. Whole lists are compared, so an additional report or a changed order fails too.
TEST(SdifFile, OpenFailuresReportTheirCodes)
{
    startLibrary();
    struct Case
    {
        const char* name;
        int mode;
        std::vector<int> codes;
    } cases[] = {
        {"/nonexistent/folder/x.sdif", eSdifReadFile, {eSdifFileNotFound}},
        {"stderr", eSdifWriteFile, {eSdifBadStdFile, eSdifFileNotFound}},
        {"stdout", eSdifReadFile, {eSdifBadStdFile, eSdifFileNotFound}},
        {"-", eSdifReadWriteFile, {eSdifBadStdFile, eSdifFileNotFound}},
        {"x.sdif", 7, {eSdifBadMode, eSdifFileNotFound}},
    };
    for (const Case& c : cases)
    {
        // The recorder gathers reports until it is cleared; without this a case would also see the
        // codes of the one before.
        recorder::clear();
        EXPECT_EQ(SdifFOpen(c.name, c.mode), nullptr) << c.name;
        EXPECT_EQ(recorder::codes(), c.codes) << c.name;
    }
    // The missing file is a warning: it reaches the warning hook.
    recorder::clear();
    SdifFOpen("/nonexistent/folder/x.sdif", eSdifReadFile);
    ASSERT_EQ(recorder::reports().size(), 1u);
    EXPECT_TRUE(recorder::reports()[0].viaWarningHook);
}

TEST(SdifFile, StandardStreamsAreUsedAndNeverClosed)
{
    startLibrary();
    // The name "-" stands for standard input when reading. The open failures above show that it is
    // refused for eSdifReadWriteFile, where one stream cannot serve both directions.
    SdifFileSt* in = SdifFOpen("-", eSdifReadFile);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->Stream, stdin);
    SdifFClose(in);
    SdifFileSt* out = SdifFOpen("stdout", eSdifWriteFile);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Stream, stdout);
    SdifFClose(out);
    // Still open: its descriptor answers.
    EXPECT_NE(fcntl(fileno(stdout), F_GETFD), -1);
    // F_GETFD only asks for the descriptor's flags and gives -1 for a closed descriptor, so it
    // tells open from closed without reading any input.
    EXPECT_NE(fcntl(fileno(stdin), F_GETFD), -1);
}

TEST(SdifFile, SelectionIsSplitOffButNotForExactPaths)
{
    startLibrary();
    TempPath plain(Encoder().header().bytes);
    // SdifFOpen cuts the name at "::" and takes the rest as a selection: "#3" selects one stream,
    // and Name keeps only the path before it.
    SdifFileSt* file = SdifFOpen((plain.path() + "::#3").c_str(), eSdifReadFile);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->Name, plain.c_str());
    EXPECT_EQ(SdifFNumStreamsSelected(file), 1u);
    EXPECT_EQ(file->Seekable, 1);
    SdifFClose(file);

    // A user's file whose name holds "::" and one named "-".
    const std::string odd = plain.path() + "::#3";
    // The file named "-" gets a folder of its own, so that after a chdir there the bare name "-"
    // is a valid relative path to it.
    const std::string dash = plain.path() + "-dir/-";
    mkdir((plain.path() + "-dir").c_str(), 0700);
    for (const std::string& name : {odd, dash})
    {
        FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // SdifFOpenPath takes the whole text as a file name. The same text that gave a selection of
    // one stream above now opens the file with "::#3" in its name, and nothing is selected.
    SdifFileSt* exact = SdifFOpenPath(odd.c_str(), eSdifReadFile);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->Name, odd);
    EXPECT_EQ(SdifFNumStreamsSelected(exact), 0u);
    SdifFClose(exact);
    char here[4096];
    const std::string previous = getcwd(here, sizeof here) ? here : "/tmp";
    EXPECT_EQ(chdir((plain.path() + "-dir").c_str()), 0);
    SdifFileSt* named = SdifFOpenPath("-", eSdifReadFile);
    ASSERT_NE(named, nullptr);
    EXPECT_NE(named->Stream, stdin);
    SdifFClose(named);
    // No file called "stdin" exists in this folder, so a null result shows that the name was
    // looked up as a path and not mapped to the standard stream.
    EXPECT_EQ(SdifFOpenPath("stdin", eSdifReadFile), nullptr);
    EXPECT_EQ(chdir(previous.c_str()), 0);
    std::remove(odd.c_str());
    std::remove(dash.c_str());
    rmdir((plain.path() + "-dir").c_str());
}

TEST(SdifFile, PipeIsNotSeekable)
{
    startLibrary();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Opening /dev/fd/N reaches the pipe by a path name. On Linux this waits for a writer as with
    // a FIFO, so fds[1] has to stay open until the file is open.
    const std::string name = "/dev/fd/" + std::to_string(fds[0]);
    SdifFileSt* file = SdifFOpenPath(name.c_str(), eSdifReadFile);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Seekable, 0);
    SdifFClose(file);
    close(fds[0]);
    close(fds[1]);
}

// With SDIFTYPES unset, SdifTypes.STYP in the working folder is chosen if it is there, and
// otherwise an empty name. With it set, a file of the same base name in the working folder wins;
// failing that the variable's path is returned as it stands, even if no such file exists, and
// SdifTypes.STYP is passed over.
TEST(SdifFile, TypesFileChoice)
{
    struct Case
    {
        const char* variable;
        std::vector<std::string> files;
        std::string chosen;
    } cases[] = {
        {nullptr, {}, ""},
        {nullptr, {"SdifTypes.STYP"}, "SdifTypes.STYP"},
        {"/elsewhere/My.STYP", {"My.STYP"}, "My.STYP"},
        {"/elsewhere/My.STYP", {}, "/elsewhere/My.STYP"},
        {"/elsewhere/My.STYP", {"SdifTypes.STYP"}, "/elsewhere/My.STYP"},
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, so the files and the variable of one case cannot influence the
        // choice in the next.
        Workspace ws(c.variable);
        for (const std::string& f : c.files)
            ws.put(f, kOneTypeFile);
        EXPECT_EQ(SdifChooseTypesFile(), c.chosen) << (c.variable ? c.variable : "(unset)");
    }
}

TEST(SdifFile, StartLoadsBuiltInTypesOnceAndTypesFilesInstead)
{
    // SdifGenInitCond does nothing on a library that is already started, so it has to be stopped
    // first for the load below to take place.
    SdifGenKill();
    {
        Workspace ws(nullptr);
        SdifGenInitCond(nullptr);
        SdifFileSt* first = gSdifPredefinedTypes;
        SdifGenInitCond(nullptr);
        EXPECT_EQ(gSdifPredefinedTypes, first);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(typeCount(first->MatrixTypesTable), 43u);
        EXPECT_EQ(typeCount(first->FrameTypesTable), 27u);
        const SdifMatrixTypeSt* fq0 = SdifGetMatrixType(first->MatrixTypesTable, sig("1FQ0"));
        ASSERT_NE(fq0, nullptr);
        // The built-in text, not the types made in code.
        EXPECT_STREQ(SdifMatrixTypeGetColumnName(fq0, 2), "Confidence");
        const SdifFrameTypeSt* mrk = SdifGetFrameType(first->FrameTypesTable, sig("1MRK"));
        ASSERT_NE(mrk, nullptr);
        EXPECT_EQ(mrk->ComponentCount, 7);
        EXPECT_TRUE(recorder::reports().empty());
        SdifGenKill();
        EXPECT_EQ(SdifIsInitialised(), 0);

        // The file takes the place of the built-in types and is not merged with them: the table
        // then holds 1 matrix type, not 43 + 1.
        ws.put("SdifTypes.STYP", kOneTypeFile);
        SdifGenInitCond(nullptr);
        ASSERT_NE(gSdifPredefinedTypes, nullptr);
        EXPECT_EQ(typeCount(gSdifPredefinedTypes->MatrixTypesTable), 1u);
        const SdifMatrixTypeSt* own =
            SdifGetMatrixType(gSdifPredefinedTypes->MatrixTypesTable, sig("XABC"));
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->ColumnCount, 2);
        SdifGenKill();
    }
    {
        // A named file that cannot be opened: the notice and the built-in types.
        StdErrCapture capture;
        recorder::clear();
        SdifGenInit("/nonexistent/types.STYP");
        EXPECT_NE(capture.text().find("Load Coded Predefinied Types"), std::string::npos);
        EXPECT_EQ(typeCount(gSdifPredefinedTypes->MatrixTypesTable), 43u);
        SdifGenKill();
    }
    // The library was just stopped; later tests that do not start it themselves still need it
    // running.
    startLibrary();
}

TEST(SdifFile, ConcurrentStartMakesOnePredefinedRecord)
{
    SdifGenKill();
    // The shared future is a starting gate: the threads block on it until set_value, so that their
    // calls to SdifGenInitCond overlap as far as possible.
    std::promise<void> go;
    std::shared_future<void> ready = go.get_future().share();
    std::vector<std::thread> threads;
    // Each thread writes only its own element, and the vector is read after the joins, so no lock
    // is needed.
    std::vector<SdifFileSt*> seen(4, nullptr);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(
            [&, i]
            {
                ready.wait();
                SdifGenInitCond(nullptr);
                seen[static_cast<size_t>(i)] = gSdifPredefinedTypes;
            });
    go.set_value();
    for (std::thread& t : threads)
        t.join();
    for (SdifFileSt* s : seen)
        EXPECT_EQ(s, seen[0]);
    // Four null pointers would pass the comparison above, so one of them is also checked to be a
    // real record.
    EXPECT_NE(seen[0], nullptr);
}

// A live thread's trash holds nodes of the stopping thread's blocks; after a
// stop and a new start those nodes must not be handed out again.
TEST(SdifFile, RestartIsSafeWithAnotherThreadsTrash)
{
    // The order matters: the other thread kills the list (step 1), this thread restarts the
    // library and takes new blocks (step 2), then the other thread builds and checks a new list
    // (step 3). Each side waits for the other's step, so the interleaving is the same in every
    // run.
    startLibrary();
    SdifListSt* list = SdifCreateList(nullptr);
    for (int i = 0; i < 8; ++i)
        SdifListPutTail(list, nullptr);
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m and only ever raised. waitFor tests for "at least", so a step reached before
    // the wait begins is not missed.
    int step = 0;
    auto waitFor = [&](int s)
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return step >= s; });
    };
    auto advance = [&](int s)
    {
        {
            std::lock_guard<std::mutex> lock(m);
            step = s;
        }
        cv.notify_all();
    };
    std::thread other(
        [&]
        {
            SdifKillList(list); // its nodes go to this thread's trash
            advance(1);
            waitFor(2);
            // After the restart: new nodes must be fresh memory.
            SdifListSt* fresh = SdifCreateList(nullptr);
            for (int i = 0; i < 16; ++i)
                SdifListPutTail(fresh, reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1)));
            uintptr_t sum = 0;
            for (SdifListNodeSt* n = fresh->First; n; n = n->Next)
                sum += reinterpret_cast<uintptr_t>(n->Data);
            // 1 + 2 + ... + 16 = 136. Nodes shared with the list built by the main thread, whose
            // data is null, would spoil the sum.
            EXPECT_EQ(sum, 136u);
            SdifKillList(fresh);
            advance(3);
        });
    waitFor(1);
    SdifGenKill();
    SdifGenInit(nullptr);
    // New blocks here may reuse the freed ones' addresses.
    SdifListSt* mine = SdifCreateList(nullptr);
    for (int i = 0; i < 16; ++i)
        SdifListPutTail(mine, nullptr);
    advance(2);
    waitFor(3);
    other.join();
    SdifKillList(mine);
}

// SdifFAddUserData answers the position counted from 1 and keeps 0 for "full", while
// SdifFGetUserData counts from 0: the tenth pointer is added as 10 and fetched with 9.
TEST(SdifFile, UserDataHoldsTenPointers)
{
    TempFile temp;
    SdifFileSt* file = temp.file();
    int values[11];
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(SdifFAddUserData(file, &values[i]), i + 1);
    EXPECT_EQ(SdifFAddUserData(file, &values[10]), 0);
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifArrayPosition});
    EXPECT_EQ(SdifFGetUserData(file, 9), &values[9]);
    EXPECT_EQ(SdifFGetUserData(file, -1), nullptr);
    EXPECT_EQ(SdifFGetUserData(file, 10), nullptr);
}

TEST(SdifFile, VerboseSwitchAndAccessors)
{
    startLibrary();
    TempFile temp;
    SdifFileSt* file = temp.file();
    // Whoever takes the binary stream may move it: the readers' kept position goes.
    file->ReadPosition = 20;
    EXPECT_EQ(SdifFGetFILE_SwitchVerbose(file, 's'), file->Stream);
    EXPECT_EQ(file->ReadPosition, -1);
    StdErrCapture capture;
    EXPECT_EQ(SdifFGetFILE_SwitchVerbose(file, 'x'), nullptr);
    const std::string text = capture.text();
    // rfind with position 0 can match only at the start, so this tests the beginning of the text.
    EXPECT_EQ(text.rfind("*Sdif Debug* ", 0), 0u);
    EXPECT_NE(text.find(":\n*Sdif* x not a verbose ('t': text; 's':SdifFile)\n\n"),
              std::string::npos);

    SdifFSetCurrFrameHeader(file, sig("1TRC"), 40, 1, 7, 0.5);
    // This also shapes the one-row buffer: 4 columns of eSdifFloat8, which the row set below must
    // match. Columns are counted from 1, so column 3 of {1, 2, 3, 4} is 3.0.
    SdifFSetCurrMatrixHeader(file, sig("1TRC"), eSdifFloat8, 3, 4);
    EXPECT_EQ(SdifFCurrFrameSignature(file), sig("1TRC"));
    EXPECT_EQ(SdifFCurrID(file), 7u);
    EXPECT_EQ(SdifFCurrTime(file), 0.5);
    EXPECT_EQ(SdifFCurrNbCol(file), 4u);
    EXPECT_EQ(SdifFCurrOneRow(file)->NbValues, 4u);
    EXPECT_EQ(SdifFCurrOneRow(file)->DataType, eSdifFloat8);
    const double row[4] = {1, 2, 3, 4};
    SdifFSetCurrOneRow(file, row);
    EXPECT_EQ(SdifFCurrOneRowCol(file, 3), 3.0);
    SdifFSetCurrOneRowCol(file, 3, 9.0);
    EXPECT_EQ(SdifFCurrOneRowCol(file, 3), 9.0);
    EXPECT_EQ(SdifFCleanCurrSignature(file), 0u);
}

TEST(SdifFile, PrintVersion)
{
    StdErrCapture capture;
    SdifPrintVersion();
    // Only the beginning is compared, which leaves the release text free to change.
    EXPECT_EQ(capture.text().rfind("SDIF Library\nFormat version : 3\nRelease: ", 0), 0u);
}
