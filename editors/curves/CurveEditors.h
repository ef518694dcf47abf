#pragma once

// Adds the curve editors' factories ("bpf", "multibpf", "spline") to the editor factory table. The
// program calls it once at start-up, before any container creates an editor.
void registerCurveEditors();
