#include "editors/plots/PlotEditors.h"

#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/plots/ScatterplotEditor.h"

namespace
{
DralEditor* makeScatterplotEditor(void* object, void* handle,
                                  _dral_guiInterfaceScatterplot* record,
                                  DralContainer* container, DralEditorListener* listener)
{
    return createScatterplotEditor(object, handle, record, container, listener);
}
} // namespace

void registerPlotEditors()
{
    EditorFactoryTable::add("scatterplot",
                            adaptEditorFactory<_dral_guiInterfaceScatterplot, makeScatterplotEditor>);
}
