#include "editors/wave/WaveInteraction.h"

namespace WaveInteraction
{
juce::juce_wchar shortcutLetter(int keyCode, juce::juce_wchar character)
{
    auto lower = [](juce::juce_wchar c) -> juce::juce_wchar
    { return c >= 'A' && c <= 'Z' ? static_cast<juce::juce_wchar>(c - 'A' + 'a') : c; };
    const juce::juce_wchar fromCode = lower(static_cast<juce::juce_wchar>(keyCode));
    if (fromCode >= 'a' && fromCode <= 'z')
        return fromCode;
    return lower(character);
}
} // namespace WaveInteraction
