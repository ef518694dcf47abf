#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/framework/widgets/DralIndexChooser.h"

// Editor factories by kind name. The editor families live in their own libraries and come
// after the framework in the link order, so the framework reaches them through this table.
// Each family exports a registration function (for example one that adds "wave",
// "multiwave", "sonogram" and "traces") that the program calls once at start-up; static
// registration objects are avoided because the linker drops unreferenced objects of a static
// library.
using DralEditorFactory = DralEditor* (*)(void* dataObject, void* dataHandle,
                                          _dral_guiInterface* record, DralContainer* container,
                                          DralEditorListener* listener);

namespace EditorFactoryTable
{
// Kind names the container recognises: bpf, wave, info, markers, matrix, multibpf,
// multiwave, pixels, scatterplot, score, sonogram, spline, summary, traces.
void add(const juce::String& kind, DralEditorFactory factory);
void remove(const juce::String& kind);
// Null when no family registered the kind.
DralEditorFactory find(const juce::String& kind);
// The table key a record name selects (a "fvec" record uses the "wave" factory); empty when
// the name names no kind.
juce::String kindOfRecordName(const juce::String& name);
// The maker of the containers' buffer chooser; null (the default) leaves containers without
// one. Containers made before the call keep what they have.
void setIndexChooserFactory(DralIndexChooserFactory factory);
DralIndexChooserFactory indexChooserFactory();
} // namespace EditorFactoryTable

// Wraps a family factory that takes its own record type into a table entry.
template <typename Record,
          DralEditor* (*Factory)(void*, void*, Record*, DralContainer*, DralEditorListener*)>
DralEditor* adaptEditorFactory(void* dataObject, void* dataHandle, _dral_guiInterface* record,
                               DralContainer* container, DralEditorListener* listener)
{
    return Factory(dataObject, dataHandle, static_cast<Record*>(record), container, listener);
}
