#pragma once

// Registers the plot editors ("scatterplot", "pixels") in the editor factory table. Call
// once at start-up.
void registerPlotEditors();
