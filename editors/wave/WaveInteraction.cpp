#include "editors/wave/WaveInteraction.h"

#include <cmath>

namespace WaveInteraction
{
bool shortcutKey(const juce::KeyPress& key, const ShortcutHost& host)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const bool command = DralModifiers::isCommandDown(mods);
    const bool alt = DralModifiers::isAltDown(mods);
    DralEditorListener* l = host.listener;
    const juce::juce_wchar letter = shortcutLetter(key.getKeyCode(), key.getTextCharacter());
    switch (letter)
    {
    case 'a':
        if (command && host.selectAll)
        {
            host.selectAll();
            if (l != nullptr)
                l->doAction("refresh");
        }
        return true;
    case 'b':
        if (command && alt && l != nullptr)
            l->pasteAddBuffer();
        return true;
    case 'c':
    case 'x':
        if (command && l != nullptr)
            l->copyFromView(host.view, host.selection.getX(), host.selection.getWidth(),
                            letter == 'x');
        return true;
    case 't':
        if (command && alt && l != nullptr)
            l->pasteAddTrack();
        return true;
    case 'v':
        if (command && l != nullptr)
        {
            const int before = host.frameCount ? host.frameCount() : 0;
            l->pasteToView(host.view, host.selection.getX(), host.selection.getWidth(),
                           DralModifiers::isShiftDown(mods));
            if (before != 0 && host.frameCount && host.frameCount() != before && host.lengthChanged)
                host.lengthChanged();
        }
        return true;
    default:
        return false;
    }
}

double keepDomainAfterLengthChange(DralContainer& container, double oldLength, int n,
                                   int pixelOfLast, double step, double offset, double viewLength)
{
    const double length = (n - 1) * step + offset;
    if (length > 0.0 && (length > container.getRangeMax() || container.getRangeMax() == oldLength))
        container.setRangeMax(length);
    const double zoom = container.getRangeMax() * pixelOfLast /
                        ((container.getTransposition() + length) * viewLength);
    if (std::isfinite(zoom) && zoom > 0.0)
        container.setZoom(zoom);
    container.updateContainer(false, false);
    return length;
}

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
