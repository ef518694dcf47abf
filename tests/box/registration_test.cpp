// The class set-up registers every editor family, so that a track's "gui"
// information can ask for any kind of editor.
#include "tests/box/box_fixture.h"

#include "editors/framework/container/EditorFactoryTable.h"

namespace boxtest
{

using Registration = BoxTest;

TEST_F(Registration, EveryEditorFamilyIsRegisteredAtStartUp)
{
    for (const char* kind :
         {"wave", "multiwave", "sonogram", "traces", "bpf", "multibpf", "spline", "matrix",
          "summary", "info", "markers", "bufferchooser_markers", "scatterplot"})
        EXPECT_NE(EditorFactoryTable::find(kind), nullptr) << kind;
}

} // namespace boxtest
