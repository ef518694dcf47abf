/*
 * Collects what the library reports during a test so that the test can check it afterwards. Both
 * hooks pass their arguments to record(), which appends a copy to a single list under a mutex;
 * reports() and codes() read that list back. Static objects register the environment and the
 * listener with GoogleTest during static initialization.
 */
#include "sdif_test_support.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{
std::mutex gMutex;
std::vector<Report> gReports;

void record(int code, int level, const char* message, SdifFileSt* file, SdifErrorSt* last,
            const char* unit, int line, bool warning)
{
    std::lock_guard<std::mutex> lock(gMutex);
    // The last error's code and text are copied at once, so a report does not depend on that
    // object living on; -1 marks its absence.
    gReports.push_back(Report{code, level, message ? message : "", file, last != nullptr,
                              last ? last->Code : -1, last && last->Text ? last->Text : "",
                              unit ? unit : "", line, warning});
}

class SdifEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { recorder::installHooks(); }
    void TearDown() override
    {
        // Every list is released by now: the library's stop.
        SdifGenKill();
        SdifDrainListNodeStock();
        SdifFreeOrphanedListNodes();
    }
};

class ClearReports : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        recorder::clear();
        // Hooks are set again because an earlier test may have replaced them.
        recorder::installHooks();
    }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new SdifEnvironment);

struct ListenerInstaller
{
    ListenerInstaller()
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ClearReports);
    }
} gListenerInstaller;
} // namespace

namespace recorder
{
void clear()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gReports.clear();
}

std::vector<Report> reports()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gReports;
}

std::vector<int> codes()
{
    std::vector<int> out;
    // reports() locks and returns a copy, so the loop needs no lock; holding the non-recursive
    // mutex here would deadlock.
    for (const Report& r : reports())
        out.push_back(r.code);
    return out;
}

void recordingHook(int code, int level, const char* message, SdifFileSt* file, SdifErrorSt* last,
                   const char* unit, int line)
{
    record(code, level, message, file, last, unit, line, false);
}

void recordingWarningHook(int code, int level, const char* message, SdifFileSt* file,
                          SdifErrorSt* last, const char* unit, int line)
{
    record(code, level, message, file, last, unit, line, true);
}

void installHooks()
{
    SdifSetErrorFunc(recordingHook);
    SdifSetWarningFunc(recordingWarningHook);
    SdifSetExitFunc(nullptr);
    SdifEnableErrorOutput();
}
} // namespace recorder
