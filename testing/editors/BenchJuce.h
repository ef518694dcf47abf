#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's message manager for the editor benchmarks, whose thread is the message thread.
// Made on first use and never shut down: shutting JUCE down from a static destructor, after
// statics made later are gone, crashes the program at exit.
inline void ensureJuce()
{
    static const juce::ScopedJuceInitialiser_GUI* const initialiser =
        new juce::ScopedJuceInitialiser_GUI();
    (void) initialiser;
}
