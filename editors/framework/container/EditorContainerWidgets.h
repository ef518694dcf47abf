#pragma once

// The widgets an EditorContainer owns besides its views, and the factories that bind them
// to it.

#include "editors/framework/widgets/EditorDomainScrollbar.h"
#include "editors/framework/widgets/EditorRangeRuler.h"
#include "editors/framework/widgets/EditorToolbar.h"

class EditorContainer;

EditorToolbar* createEditorToolbar(EditorContainer* container, bool showTools);
EditorDomainScrollbar* createEditorDomainScrollbar(EditorContainer* container, bool vertical);
// The ruler registers itself as a listener of the container.
EditorRangeRuler* createRangeRuler(EditorContainer* container);
