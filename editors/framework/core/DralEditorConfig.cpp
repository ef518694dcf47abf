#include "editors/framework/core/DralEditor.h"

namespace
{
// Tokens between consecutive blanks after the key; the trimmed tail is a last token when
// not empty.
juce::StringArray valueTokens(const juce::String& item, int firstBlank)
{
    juce::StringArray tokens;
    int from = firstBlank;
    for (;;)
    {
        const int next = item.indexOfChar(from + 1, ' ');
        if (next < 0)
        {
            const juce::String tail = item.substring(from + 1).trim();
            if (tail.isNotEmpty())
                tokens.add(tail);
            return tokens;
        }
        tokens.add(item.substring(from + 1, next).trim());
        from = next;
    }
}

DralTypes::header_visibility headerVisibility(const juce::String& word)
{
    if (word == "columns")
        return DralTypes::header_columns;
    if (word == "rows")
        return DralTypes::header_rows;
    if (word == "none")
        return DralTypes::header_none;
    return DralTypes::header_all;
}

juce::Font::FontStyleFlags headerFontStyle(const juce::String& word)
{
    if (word == "plain")
        return juce::Font::plain;
    if (word == "bold")
        return juce::Font::bold;
    if (word == "underlined")
        return juce::Font::underlined;
    return juce::Font::italic;
}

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
    if (item.isEmpty())
        return;
    const int b1 = item.indexOfChar(' ');
    if (b1 <= 0)
        return;
    const juce::String key = item.substring(0, b1).trim();
    const juce::String rest = item.substring(b1 + 1);

    if (key == "header" || key == "grid")
    {
        const int b2 = item.indexOfChar(b1 + 1, ' ');
        const juce::String second =
            (b2 < 0 ? item.substring(b1 + 1) : item.substring(b1 + 1, b2)).trim();
        const juce::String values = b2 < 0 ? juce::String() : item.substring(b2 + 1);
        int end = 0;
        if (key == "grid")
        {
            if (second == "color")
                setGridColor(DralUtilities::parseColor(values, &end));
            return;
        }
        if (second == "bgcolor")
            setHeaderBackgroundColor(DralUtilities::parseColor(values, &end));
        else if (second == "fgcolor")
            setHeaderForegroundColor(DralUtilities::parseColor(values, &end));
        else if (second == "bordercolor")
            setHeaderBorderColor(DralUtilities::parseColor(values, &end));
        else if (second == "visible")
            setHeaderVisible(headerVisibility(values.trim()));
        else if (second == "fontstyle")
            setHeaderFontStyle(headerFontStyle(values.trim()));
        return;
    }

    int end = 0;
    if (key == "bgcolor")
    {
        setBackgroundColor(DralUtilities::parseColor(rest, &end));
    }
    else if (key == "fgcolor")
    {
        setForegroundColor(DralUtilities::parseColor(rest, &end));
    }
    else if (key == "bounds")
    {
        double min = 0.0;
        double max = 0.0;
        const int b2 = item.indexOfChar(b1 + 1, ' ');
        if (b2 >= 0)
        {
            min = static_cast<double>(item.substring(b1 + 1, b2).getFloatValue());
            const int b3 = item.indexOfChar(b2 + 1, ' ');
            const juce::String second =
                b3 < 0 ? item.substring(b2 + 1) : item.substring(b2 + 1, b3);
            max = static_cast<double>(second.getFloatValue());
        }
        setViewBounds(min, max);
    }
    else if (key == "depth")
    {
        juce::Array<double> values;
        for (const auto& token : valueTokens(item, b1))
            values.add(static_cast<double>(token.getFloatValue()));
        setDepth(values);
    }
    else if (key == "paramcols")
    {
        juce::StringArray names;
        juce::Array<int> indexes;
        for (const auto& token : valueTokens(item, b1))
        {
            if (DralUtilities::stringIsInt(token) || DralUtilities::stringIsFloat(token))
            {
                names.add("-");
                // "-" alone is how the editors write an unmapped column.
                indexes.add(token == "-" ? -1 : token.getIntValue());
            }
            else
            {
                names.add(token);
                indexes.add(-1);
            }
        }
        setParameterColumnNames(names, indexes);
    }
    else if (key == "colormode")
    {
        setColorMode(valueTokens(item, b1));
    }
    else if (key == "colorgradient")
    {
        const juce::String values = rest.trim();
        const juce::Colour from = DralUtilities::parseColor(values, &end);
        const juce::String tail = end < 0 ? juce::String() : values.substring(end).trim();
        int secondEnd = 0;
        setColorGradientBounds(from, DralUtilities::parseColor(tail, &secondEnd));
    }
    else if (key == "visible")
    {
        const bool v = rest.getIntValue() != 0;
        if (v != visible)
        {
            visible = v;
            setPlaceholder(v);
            resized();
        }
    }
    else if (key == "layout")
    {
        setViewLayout(rest.trim());
    }
    else if (key == "opacity")
    {
        setViewOpacity(rest.getFloatValue());
    }
    else if (key == "shape")
    {
        setShape(rest.trim());
    }
    else if (key == "autobounds")
    {
        setViewAutoBounds(static_cast<DralTypes::autobounds_mode>(rest.getIntValue()));
    }
    else if (key == "allbuffersvisible")
    {
        setAllBuffersVisible(rest.getIntValue() != 0);
    }
    else if (key == "domainalign")
    {
        juce::String group = rest.trim();
        if (group == "-")
            group = juce::String();
        if (group != domainAlignGroup)
            domainAlignGroup = group;
    }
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
    replacementComponents.add(component);
    replacementNames.add(name);
}

void DralEditor::deleteReplacements()
{
    while (!replacementComponents.isEmpty())
    {
        juce::Component* c = replacementComponents.removeAndReturn(0);
        replacementNames.remove(0);
        replacementComponents.minimiseStorageOverheads();
        replacementNames.minimiseStorageOverheads();
        delete c;
    }
}
