#pragma once

// PNG pictures of the toolbar, decoded once per process through the image cache. The
// arrays are generated in the build from widgets/images/*.png (morvane_add_images): name.png
// gives EditorToolbarImages::name_png and name_pngSize.
#include "editors/framework/widgets/EditorToolbarImagesData.h"
