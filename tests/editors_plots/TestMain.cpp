#include "testing/editors/JuceTestEnvironment.h"

// Every test of this program runs with JUCE's message manager on the test thread.
static ::testing::Environment* const juceEnvironment =
    ::testing::AddGlobalTestEnvironment(new JuceTestEnvironment);

// JUCE 7's EdgeTable::intersectWithEdgeTableLine copies a row into its spare row with memcpy
// over ranges that touch when a path is clipped to a region of several rectangles (a partial
// repaint). That is JUCE's own code; AddressSanitizer is told to let it pass, nothing else.
extern "C" const char* __asan_default_suppressions()
{
    return "interceptor_via_fun:*EdgeTable::intersectWithEdgeTableLine*\n";
}
