#include "testing/editors/JuceTestEnvironment.h"

// Every test of this program runs with JUCE's message manager on the test thread.
static ::testing::Environment* const juceEnvironment =
    ::testing::AddGlobalTestEnvironment(new JuceTestEnvironment);
