// The keys of view texts, each turned into one view operation of the
// container that shows the view, by the editors' table of view properties.
#include "box/view_property.h"

#include "box/panel_gui.h"
#include "editors/framework/container/EditorContainer.h"
#include "editors/framework/core/DralViewProperties.h"

namespace
{

using Values = DralPropertyValues;

int applyConfig(SpectrumGUI* gui, int view, const Values& a)
{
    if (!a.isWord(0))
        return -1;
    SpectrumGUIListener* listener = gui->getGuiListener();
    if (listener == nullptr)
        return 1;
    const juce::String text = a[0].text;
    if (view >= 0)
        listener->setViewConfigFromString(view, text.toRawUTF8());
    else
    {
        const int total = gui->getVectorContainer()->getNumEditors() +
                          gui->getHistoryContainer()->getNumEditors();
        for (int v = 0; v < total; ++v)
            listener->setViewConfigFromString(v, text.toRawUTF8());
    }
    return 1;
}

} // namespace

int setViewProperty(SpectrumPanel* panel, int view, const juce::String& key, int n,
                    const EditorAtom* atoms)
{
    auto* gui = dynamic_cast<SpectrumGUI*>(panel);
    if (gui == nullptr || gui->getVectorContainer() == nullptr ||
        gui->getHistoryContainer() == nullptr)
        return 1;
    if (gui->getVectorContainer()->getNumEditors() + gui->getHistoryContainer()->getNumEditors() ==
        0)
        return 1;
    const Values a(n, atoms);
    if (key == "config")
        return applyConfig(gui, view, a);
    if (!DralViewProperties::isBoxKey(key))
        return 0;
    int index = -1;
    EditorContainer* c = gui->getContainerAndIndex(view, &index);
    // A number without a view changes nothing; the container would take the
    // nearest view for an index past its last one.
    if (c == nullptr || index < 0 || index >= c->getNumEditors())
        return 1;
    DralPropertyValue value;
    DralPropertyForm form = DralPropertyForm::refuse;
    const DralViewProperty* row = DralViewProperties::readAtoms(key, a, value, form);
    if (form == DralPropertyForm::refuse)
        return -1;
    if (form == DralPropertyForm::take)
    {
        const bool lock = row->lock == DralPropertyLock::always ||
                          (row->lock == DralPropertyLock::byNumbers && value.byNumbers);
        if (lock)
        {
            const juce::MessageManagerLock messageLock;
            c->setViewProperty(index, *row, value);
        }
        else
            c->setViewProperty(index, *row, value);
    }
    return 1;
}
