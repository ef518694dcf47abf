#pragma once

// Registers the markers editors ("markers") in the editor factory table. Call once at
// start-up.
void registerMarkersEditors();
