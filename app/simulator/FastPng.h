#pragma once
// PNG files for the simulator's frames, written for speed rather than size:
// the page fetches one per change over the loopback, where bytes are cheap
// and the time to encode is what the user waits for.

#include <cstdint>
#include <string>

namespace vl::app {

// Encodes a cairo ARGB32 bitmap (premultiplied, native byte order) as a PNG
// with zlib at `level` (1: fastest). Opaque bitmaps, the screen's usual case,
// are written as RGB; others as RGBA with the alpha undone.
std::string encodeFastPng(const unsigned char* pixels, int width, int height, int stride, int level = 1);

}  // namespace vl::app
