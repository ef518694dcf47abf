#include "editors/wave/WaveEditors.h"

#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/wave/MultiwaveEditor.h"
#include "editors/wave/SonogramEditor.h"
#include "editors/wave/TracesEditor.h"
#include "editors/wave/WaveEditor.h"

void registerWaveEditors()
{
    EditorFactoryTable::add("wave", adaptEditorFactory<_dralGuiInterfaceWave, &createWaveEditor>);
    EditorFactoryTable::add(
        "multiwave", adaptEditorFactory<_dralGuiInterfaceMultiwave, &createMultiwaveEditor>);
    EditorFactoryTable::add("sonogram",
                            adaptEditorFactory<_dral_guiInterfaceSono, &createSonogramEditor>);
    EditorFactoryTable::add("traces",
                            adaptEditorFactory<_dral_guiInterfaceTraces, &createTracesEditor>);
}
