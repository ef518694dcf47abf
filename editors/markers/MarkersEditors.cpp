/*
 * Ties three editor names to the functions that create their editors. Each entry passes the table
 * an instance of adaptEditorFactory, which takes a record type and a maker function as template
 * arguments. The makers forward their arguments unchanged to the create functions.
 */
#include "editors/markers/MarkersEditors.h"

#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/markers/IndexChooserMarkersEditor.h"
#include "editors/markers/MarkersEditor.h"
#include "editors/markers/ScoreEditor.h"

namespace
{
// The makers have internal linkage, so other source files reach them only through the table
// entries.
DralEditor* makeMarkersEditor(void* object, void* handle, _dralGuiInterfaceMarkers* record,
                              DralContainer* container, DralEditorListener* listener)
{
    return createMarkersEditor(object, handle, record, container, listener);
}

DralEditor* makeIndexChooserMarkersEditor(void* object, void* handle,
                                          _dralGuiInterfaceBufferChooserMarkers* record,
                                          DralContainer* container, DralEditorListener* listener)
{
    return createIndexChooserMarkersEditor(object, handle, record, container, listener);
}

DralEditor* makeScoreEditor(void* object, void* handle, _dralGuiInterfaceScore* record,
                            DralContainer* container, DralEditorListener* listener)
{
    return createScoreEditor(object, handle, record, container, listener);
}
} // namespace

void registerMarkersEditors()
{
    // In each entry the record type is the one the maker takes as its third parameter; keep the
    // two matched when adding an editor.
    EditorFactoryTable::add("markers",
                            adaptEditorFactory<_dralGuiInterfaceMarkers, makeMarkersEditor>);
    EditorFactoryTable::add(
        "bufferchooser_markers",
        adaptEditorFactory<_dralGuiInterfaceBufferChooserMarkers, makeIndexChooserMarkersEditor>);
    EditorFactoryTable::add("score", adaptEditorFactory<_dralGuiInterfaceScore, makeScoreEditor>);
}
