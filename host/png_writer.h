// Saves a canvas as an 8-bit RGBA PNG file.
#pragma once

#include "host/runtime.h"

#include <string>

namespace host
{

// Answers false with *error set when the file cannot be written.
bool write_png(const Canvas& canvas, const std::string& path, std::string* error);

} // namespace host
