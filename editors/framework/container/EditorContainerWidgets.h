#pragma once

// The widgets an EditorContainer owns besides its views.

#include "editors/framework/widgets/EditorDomainScrollbar.h"
#include "editors/framework/widgets/EditorToolbar.h"
