#pragma once

// Registers the markers editors ("markers", "bufferchooser_markers") and the score editor
// ("score") in the editor factory table. Call once at start-up.
void registerMarkersEditors();
