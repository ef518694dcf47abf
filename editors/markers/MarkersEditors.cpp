#include "editors/markers/MarkersEditors.h"

#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/markers/MarkersEditor.h"

namespace
{
DralEditor* makeMarkersEditor(void* object, void* handle, _dralGuiInterfaceMarkers* record,
                              DralContainer* container, DralEditorListener* listener)
{
    return createMarkersEditor(object, handle, record, container, listener);
}
} // namespace

void registerMarkersEditors()
{
    EditorFactoryTable::add("markers",
                            adaptEditorFactory<_dralGuiInterfaceMarkers, makeMarkersEditor>);
}
