#pragma once

// Registers the table views ("matrix", "summary", "info") in the editor factory table, and
// the index chooser as the containers' buffer chooser.
// Call once at start-up.
void registerTableEditors();
