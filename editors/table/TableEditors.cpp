/*
 * Ties each view's name to its creation function, with adaptEditorFactory pairing that function
 * and its own interface struct at compile time.
 */
#include "editors/table/TableEditors.h"

#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/table/IndexChooser.h"
#include "editors/table/MatrixEditor.h"

void registerTableEditors()
{
    EditorFactoryTable::add("matrix", adaptEditorFactory<_dralGuiInterfaceMatrix, &createMatrixEditor>);
    EditorFactoryTable::add("summary",
                            adaptEditorFactory<_dralGuiInterfaceSummary, &createSummaryEditor>);
    EditorFactoryTable::add("info", adaptEditorFactory<_dralGuiInterfaceInfo, &createInfoEditor>);
    // The lambda captures nothing; it passes both arguments on and returns the result as a
    // DralIndexChooser pointer.
    EditorFactoryTable::setIndexChooserFactory(
        [](EditorContainer* container, IndexChooserListener* listener) -> DralIndexChooser*
        { return createIndexChooser(container, listener); });
}
