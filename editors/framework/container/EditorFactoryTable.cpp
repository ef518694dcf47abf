/*
 * Keeps the program-wide registry that leads from a record name to the function that makes its
 * editor. kindOfRecordName reduces the name to a kind, and find turns the kind into a factory, or
 * null if add has not run for it. The table and the chooser maker are function statics, shared by
 * all callers.
 */
#include "editors/framework/container/EditorFactoryTable.h"

#include <map>

namespace
{
std::map<juce::String, DralEditorFactory>& table()
{
    // Built on first use, so even a registration made during static initialisation finds a
    // constructed map.
    static std::map<juce::String, DralEditorFactory> factories;
    return factories;
}

DralIndexChooserFactory& chooserFactory()
{
    static DralIndexChooserFactory factory = nullptr;
    return factory;
}
} // namespace

void EditorFactoryTable::add(const juce::String& kind, DralEditorFactory factory)
{
    // A second add for the same kind replaces the earlier factory.
    table()[kind] = factory;
}

void EditorFactoryTable::remove(const juce::String& kind)
{
    table().erase(kind);
}

DralEditorFactory EditorFactoryTable::find(const juce::String& kind)
{
    auto it = table().find(kind);
    return it == table().end() ? nullptr : it->second;
}

void EditorFactoryTable::setIndexChooserFactory(DralIndexChooserFactory factory)
{
    chooserFactory() = factory;
}

DralIndexChooserFactory EditorFactoryTable::indexChooserFactory()
{
    return chooserFactory();
}

juce::String EditorFactoryTable::kindOfRecordName(const juce::String& name)
{
    // Tested in this order: "multiwave" names also contain "wave".
    if (name == "bpf")
        return "bpf";
    // "mywave" is caught here, while "multiwave" falls through to its own test below.
    if (name == "fvec" || name == "wave" || (name.contains("wave") && !name.contains("multiwave")))
        return "wave";
    if (name == "info")
        return "info";
    if (name == "markers")
        return "markers";
    if (name.contains("matrix"))
        return "matrix";
    if (name == "multibpf")
        return "multibpf";
    if (name.contains("multiwave"))
        return "multiwave";
    for (const char* exact :
         {"pixels", "scatterplot", "score", "sonogram", "spline", "summary", "traces"})
        if (name == exact)
            return exact;
    return {};
}
