// The panel's side of view texts: the interface of a view's editor, its
// change, and the items that become view properties.
#include "box/panel_gui.h"
#include "box/view_property.h"

#include <algorithm>

// Null means no editor or an editor without a record; vectorhistory_change_interface stops on it.
const char* SpectrumGUI::getViewInterface(int view)
{
    DralEditor* editor = getEditor(view);
    _dral_guiInterface* record = editor != nullptr ? editor->getInterface() : nullptr;
    return record != nullptr ? record->name : nullptr;
}

void SpectrumGUI::changeViewInterface(int view, const char* kind, const char* current)
{
    DralEditor* editor = getEditor(view);
    if (editor == nullptr || kind == nullptr)
        return;
    // Taken after the null tests, so a call with nothing to change never waits for the message
    // thread. It is held until the function returns.
    const juce::MessageManagerLock lock;
    changeEditorInterfaceDelayed(editor, editor->getDataObject(), editor->getDataHandle(),
                                 DralUtilities::textFromUTF8(kind),
                                 DralUtilities::textFromUTF8(current));
}

// A null key gets the same answer as an unknown one, 0; otherwise the answer is that of
// setViewProperty.
int SpectrumGUI::applyViewProperty(int view, const char* key, int count,
                                   const SpectrumViewValue* values)
{
    if (key == nullptr)
        return 0;
    // Positions past the given values stay empty atoms.
    EditorAtom atoms[16];
    // Bounds the loop by the size of atoms: a count of 20 gives 16, a negative count or a null
    // list gives 0.
    const int n = values != nullptr ? std::clamp(count, 0, 16) : 0;
    for (int i = 0; i < n; ++i)
    {
        const SpectrumViewValue& v = values[i];
        switch (v.type)
        {
        case SpectrumViewValue::typeFloat:
            atoms[i] = EditorAtom::fromNumber(v.number);
            break;
        case SpectrumViewValue::typeInteger:
            atoms[i] = EditorAtom::fromInteger(v.integer);
            // The double is set beside the integer, so a property that reads number gets 3.0 from
            // the text "3".
            atoms[i].number = static_cast<double>(v.integer);
            break;
        case SpectrumViewValue::typeWord:
            atoms[i] = EditorAtom::fromText(DralUtilities::textFromUTF8(v.word));
            break;
        default:
            break;
        }
    }
    return setViewProperty(this, view, DralUtilities::textFromUTF8(key), n, atoms);
}
