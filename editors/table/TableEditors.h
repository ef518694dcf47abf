#pragma once

// Registers the table views ("matrix", "summary", "info") in the editor factory table.
// Call once at start-up.
void registerTableEditors();
