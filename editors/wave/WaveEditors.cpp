#include "editors/wave/WaveEditors.h"

#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/wave/WaveEditor.h"

void registerWaveEditors()
{
    EditorFactoryTable::add("wave", adaptEditorFactory<_dralGuiInterfaceWave, &createWaveEditor>);
}
