#pragma once

// Registers the editors of sampled data ("wave"; "fvec" maps to it) in the editor
// factory table. Call once at start-up.
void registerWaveEditors();
