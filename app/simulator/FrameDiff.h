#pragma once
// Where two pictures of the screen differ: the few rectangles a page must
// redraw to go from one to the other.

#include <cstddef>
#include <vector>

#include "app/simulator/SimulatorBackend.h"

namespace vl::app {

// Bands of changed rows (runs closer than a few rows join), each as wide as
// its changes; at most `maxRects`, else one rectangle round them all. Both
// bitmaps are ARGB32 of the same size and stride.
std::vector<PixelRect> changedRects(const unsigned char* before, const unsigned char* after, int width, int height,
                                    int stride, std::size_t maxRects = 16);

// Rectangles from several diffs as one list: the same bound, and one
// rectangle round them all once they cover most of the screen anyway.
std::vector<PixelRect> mergedRects(const std::vector<PixelRect>& rects, int width, int height,
                                   std::size_t maxRects = 16);

}  // namespace vl::app
