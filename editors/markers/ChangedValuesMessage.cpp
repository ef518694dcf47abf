/*
 * Cuts an edit's entries into runs, puts the header before each and passes them in order to the
 * container's listener; without a container or listener nothing is sent.
 */
#include "editors/markers/ChangedValuesMessage.h"

#include <algorithm>

void sendChangedValues(DralContainer* container, juce::Component* view,
                       const juce::StringArray& header, const juce::Array<EditorAtom>& entries,
                       int atomsPerEntry, bool headerAlone)
{
    if (container == nullptr || (entries.isEmpty() && !headerAlone))
        return;
    DralEditorListener* l = container->getDralListener();
    if (l == nullptr)
        return;
    constexpr int capacity = 1024;
    // Rounded down so that no entry is split: a header of 2 with 3 atoms an entry leaves 1022,
    // thus 340 entries or 1020 atoms.
    const int perList = ((capacity - header.size()) / atomsPerEntry) * atomsPerEntry;
    const int index = container->getIndexOfView(view);
    int from = 0;
    // Tested at the end, so that a header alone still goes out once.
    do
    {
        juce::Array<EditorAtom> list;
        for (const auto& h : header)
            list.add(EditorAtom::fromText(h));
        for (int i = from; i < std::min(entries.size(), from + perList); ++i)
            list.add(entries.getReference(i));
        l->outputChangedValues(index, list.size(), list.getRawDataPointer());
        from += perList;
    } while (from < entries.size());
}
