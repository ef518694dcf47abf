/*
 * Registers three factories that build the curve editors by name. Each wrapper takes a container's
 * generic creation arguments plus a record pointer of its own type and passes them on unchanged.
 * registerCurveEditors hands a wrapper and its record type to adaptEditorFactory as template
 * arguments, so the two have to agree on the record type, and stores the result in
 * EditorFactoryTable under the name for that kind.
 */
#include "editors/curves/CurveEditors.h"

#include "editors/curves/BpfEditor.h"
#include "editors/curves/MultibpfEditor.h"
#include "editors/curves/SplineEditor.h"
#include "editors/framework/container/EditorFactoryTable.h"

namespace
{
DralEditor* makeBpfEditor(void* object, void* handle, _dral_guiInterfaceBpf* record,
                          DralContainer* container, DralEditorListener* listener)
{
    return createBpfEditor(object, handle, record, container, listener);
}

DralEditor* makeMultibpfEditor(void* object, void* handle, _dral_guiInterfaceMultibpf* record,
                               DralContainer* container, DralEditorListener* listener)
{
    return createMultibpfEditor(object, handle, record, container, listener);
}

DralEditor* makeSplineEditor(void* object, void* handle, _dral_guiInterfaceSpline* record,
                             DralContainer* container, DralEditorListener* listener)
{
    return createSplineEditor(object, handle, record, container, listener);
}
} // namespace

void registerCurveEditors()
{
    EditorFactoryTable::add("bpf", adaptEditorFactory<_dral_guiInterfaceBpf, makeBpfEditor>);
    EditorFactoryTable::add(
        "multibpf", adaptEditorFactory<_dral_guiInterfaceMultibpf, makeMultibpfEditor>);
    EditorFactoryTable::add("spline",
                            adaptEditorFactory<_dral_guiInterfaceSpline, makeSplineEditor>);
}
