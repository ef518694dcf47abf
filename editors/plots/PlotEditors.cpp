/*
 * Adds the scatterplot and pixels editors to the editor factory table. Each function in the
 * unnamed namespace accepts one record type and passes its arguments on unchanged, and
 * adaptEditorFactory turns it into a table entry.
 */
#include "editors/plots/PlotEditors.h"

#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/plots/PixelsEditor.h"
#include "editors/plots/ScatterplotEditor.h"

namespace
{
DralEditor* makeScatterplotEditor(void* object, void* handle,
                                  _dral_guiInterfaceScatterplot* record,
                                  DralContainer* container, DralEditorListener* listener)
{
    return createScatterplotEditor(object, handle, record, container, listener);
}

DralEditor* makePixelsEditor(void* object, void* handle, _dral_guiInterfacePixels* record,
                             DralContainer* container, DralEditorListener* listener)
{
    return createPixelsEditor(object, handle, record, container, listener);
}
} // namespace

void registerPlotEditors()
{
    // The record type named here has to match the record parameter of the function beside it.
    EditorFactoryTable::add("scatterplot",
                            adaptEditorFactory<_dral_guiInterfaceScatterplot, makeScatterplotEditor>);
    EditorFactoryTable::add("pixels",
                            adaptEditorFactory<_dral_guiInterfacePixels, makePixelsEditor>);
}
