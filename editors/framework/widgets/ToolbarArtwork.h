#pragma once

// How the toolbar's pictures are drawn. toolbar-artwork-generator writes them into
// widgets/images/; the build embeds those files (morvane_add_images, EditorToolbarImages.h).
//
// Every picture is laid out on a grid of 24 units, the side at which a toolbar of the
// default size shows it, so that its lines fall on whole pixels there. Tools are free
// glyphs (what the tool does); interface kinds are white panels holding a miniature of
// their editor. In a vertical form what a vertical container turns (views, the play cursor)
// is turned a quarter clockwise; signs and table pages stay upright.
#include "editors/framework/core/DralTypes.h"

#include <vector>

namespace ToolbarArtwork
{
struct Picture
{
    const char* file; // name under widgets/images/
    bool tool;        // subject is a DralTypes::tool_name, else a DralTypes::interface_name
    int subject;
    bool vertical; // the form drawn for a vertical container
    int width;
    int height;
};

// The 37 pictures: each subject upright, and turned for those that have a vertical form.
const std::vector<Picture>& pictures();
// The picture at its pixel size, RGBA on transparent.
juce::Image draw(const Picture& picture);
} // namespace ToolbarArtwork
