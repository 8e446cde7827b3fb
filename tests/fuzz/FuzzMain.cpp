// JUCE's message manager for the fuzzers: the parameter tree starts a timer. It lives
// until the process ends; tearing JUCE down in a static destructor would run after
// statics it still needs.
#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerInitialize(int*, char***);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(juceInit);
    return 0;
}
