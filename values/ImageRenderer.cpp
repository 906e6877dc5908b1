/*
 * Lets a callback draw into a context made for that call, then takes the image from it.
 */
#include "values/ImageRenderer.h"

#include "host/ui/ImageContext.h"

namespace vl {

std::shared_ptr<const Image> pk_imageWithSize(Size size, const ImageRenderer& renderer) {
  return pk_imageWithSize(size, false, renderer);
}

std::shared_ptr<const Image> pk_imageWithSize(Size size, bool opaque, const ImageRenderer& renderer) {
  ImageContext context(size, opaque, 0);
  // Calling an empty std::function would throw, so it is skipped.
  if (renderer) renderer(context.context(), Rect({0, 0}, size));
  return context.takeImage();
}

}  // namespace vl
