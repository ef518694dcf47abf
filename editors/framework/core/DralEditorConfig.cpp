/*
 * Converts an editor's settings to and from a comma-separated text and manages the components
 * around a view: placeholder strip, inner editor and replacements. Incoming text is cut at commas
 * and each piece goes through one property parser, so a value written out must not contain a
 * comma. Placeholder handling depends on the container's layout, while interface changes are left
 * to the listener.
 */
#include "editors/framework/core/DralEditor.h"

#include "editors/framework/core/DralViewProperties.h"

namespace
{
// Parts are joined by spaces, since a comma would end the item in setConfigByString. Red, green
// and blue run from 0 to 255, alpha from 0 to 1.
juce::String colourText(juce::Colour c)
{
    return juce::String(static_cast<int>(c.getRed())) + " " +
           juce::String(static_cast<int>(c.getGreen())) + " " +
           juce::String(static_cast<int>(c.getBlue())) + " " + juce::String(c.getFloatAlpha());
}
} // namespace

void DralEditor::setConfigByString(juce::String config)
{
    const juce::String text = config.trim();
    if (text.isEmpty())
        return;
    // A leading comma only opens an empty item (the base text starts with one when the
    // background is the default), so every text is walked comma by comma.
    int from = 0;
    for (;;)
    {
        // For "a, b" the comma is at 1: "a" is applied, from becomes 2, and the rest, trimmed to
        // "b", ends the loop.
        const int comma = text.indexOfChar(from, ',');
        if (comma < 0)
        {
            setPropertyByString(text.substring(from).trim());
            return;
        }
        setPropertyByString(text.substring(from, comma).trim());
        from = comma + 1;
    }
}

void DralEditor::setPropertyByString(juce::String item)
{
    DralViewProperties::applyText(*this, item);
}

juce::String DralEditor::getBasicConfigAsString()
{
    juce::String text;
    if (backgroundColor != fixedBackground)
        text << "bgcolor " << colourText(backgroundColor);
    if (foregroundColor != fixedForeground)
        text << ", fgcolor " << colourText(foregroundColor);
    if (viewMin != dataMin || viewMax != dataMax)
        text << ", bounds " << juce::String(viewMin) << " " << juce::String(viewMax);
    text << ", visible " << (visible ? 1 : 0) << ", autobounds " << static_cast<int>(autoboundsMode)
         << ", hidenotforemost " << (hideWhenNotForemost ? 1 : 0) << ", allbuffersvisible "
         << (allBuffersVisible ? 1 : 0);
    // An empty group name is written as "-", so the item still carries a value after its keyword.
    text << ", domainalign " << (domainAlignGroup.isEmpty() ? juce::String("-") : domainAlignGroup);
    return text;
}

void DralEditor::setPlaceholder(bool isVisible)
{
    if (!isVisible && container != nullptr && container->getUsePlaceholders() &&
        !container->isLayoutSuperposed())
    {
        const bool superposedGroup =
            container->isLayoutMixedJuxtaposed() && mixedLayoutGroup == "superposed";
        if (!superposedGroup && !container->isLayoutMixedSuperposed())
        {
            addAndMakeVisible(placeholder.get());
            if (container->isVertical())
                placeholder->setBounds(0, 0, 10, getHeight());
            else
                placeholder->setBounds(0, 0, getWidth(), 10);
            return;
        }
    }
    removeChildComponent(placeholder.get());
}

void DralEditor::layoutChanged(DralTypes::layout_type layout)
{
    if (innerEditor != nullptr)
        innerEditor->layoutChanged(layout);
    else
        placeholder->setVisible(!visible && layout == DralTypes::layout_juxtaposed);
    // Makes the next updateBackgroundOffscreens paint afresh even when the size changed by three
    // pixels or more, where it would otherwise stretch the old picture.
    redrawPending = true;
}

void DralEditor::changeInterface(juce::String kind)
{
    auto* record = getInterface();
    const juce::String current = record != nullptr ? juce::String(record->name) : juce::String();
    if (kind != current && listener != nullptr)
        listener->changeEditorInterface(this, dataObject, dataHandle, kind, current);
}

void DralEditor::setReplacement(juce::Component* component, juce::String name)
{
    // Both arrays share one index per entry. deleteReplacements later deletes the component, so it
    // must come from new and have no other owner.
    replacementComponents.add(component);
    replacementNames.add(name);
}

void DralEditor::deleteInnerEditor(DralEditor* inner)
{
    if (inner == nullptr)
        return;
    inner->deleteReplacements();
    delete inner;
}

void DralEditor::deleteReplacements()
{
    while (!replacementComponents.isEmpty())
    {
        // Taken out of the array before the delete, so the array never holds a pointer to a
        // destroyed component.
        juce::Component* c = replacementComponents.removeAndReturn(0);
        replacementNames.remove(0);
        replacementComponents.minimiseStorageOverheads();
        replacementNames.minimiseStorageOverheads();
        delete c;
    }
}
