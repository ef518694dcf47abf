#pragma once

#include <juce_graphics/juce_graphics.h>

// A new picture of the given size, all zero, in software pixels that stay put. When it
// spans many pages they are asked for as huge pages before they are first written: a
// picture the size of a large box is a gigabyte, and on a virtual machine each 4 KiB page
// fault costs far more than the pixels it brings. Throws std::bad_alloc where the system
// gives no memory for the pixels.
juce::Image newPicture(juce::Image::PixelFormat format, int width, int height);
