#pragma once

// The widgets an EditorContainer owns besides its views.

#include "editors/framework/EditorDomainScrollbar.h"
#include "editors/framework/EditorToolbar.h"
