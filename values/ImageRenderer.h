#pragma once
// Images drawn by a callback into an off-screen context at the main
// screen's scale. Safe on any thread: each call has its own context.

#include <functional>
#include <memory>

#include "host/ui/GraphicsContext.h"
#include "host/ui/Image.h"

namespace vl {

// Called once with the context and the rectangle (0, 0, width, height) in points.
using ImageRenderer = std::function<void(GraphicsContext& context, Rect rect)>;

// Not opaque. None when the size holds no pixel.
std::shared_ptr<const Image> pk_imageWithSize(Size size, const ImageRenderer& renderer);
std::shared_ptr<const Image> pk_imageWithSize(Size size, bool opaque, const ImageRenderer& renderer);

}  // namespace vl
