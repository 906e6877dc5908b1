/*
 * Backs drawing with a cairo image surface and a context scaled so that callers work in points,
 * then reads the result back. Callers draw through the context; the single-pixel lookup, the
 * copied image and the PNG writer each flush the surface before they touch its memory. The object
 * owns both cairo handles and hands them over on a move, which leaves the source with nulls. PNG
 * bytes gather in a string and go to disk in one write through AtomicFile.
 */
#include "host/render/Canvas.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/foundation/AtomicFile.h"

namespace vl {

namespace {

// Cairo calls this repeatedly with pieces of the encoded PNG; `closure` is the string they are
// joined in, so their order is kept.
cairo_status_t appendChunk(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// A scale of zero or less becomes 1. The pixel sizes use the corrected `scale_`, which works
// because it is declared before them. 10.25 points at scale 2 is 20.5, rounded to 21 pixels, and
// even an empty size gets one pixel.
Canvas::Canvas(Size size, double scale)
    : size_(size),
      scale_(scale > 0 ? scale : 1),
      pixelWidth_(std::max(1, static_cast<int>(std::lround(size.width * scale_)))),
      pixelHeight_(std::max(1, static_cast<int>(std::lround(size.height * scale_)))) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth_, pixelHeight_);
  cairo_ = cairo_create(surface_);
  cairo_scale(cairo_, scale_, scale_);
}

Canvas::~Canvas() { release(); }

// Nulls both handles, so a second call does nothing.
void Canvas::release() {
  if (cairo_) cairo_destroy(cairo_);
  if (surface_) cairo_surface_destroy(surface_);
  cairo_ = nullptr;
  surface_ = nullptr;
}

Canvas::Canvas(Canvas&& other) noexcept
    : size_(other.size_),
      scale_(other.scale_),
      pixelWidth_(other.pixelWidth_),
      pixelHeight_(other.pixelHeight_),
      surface_(std::exchange(other.surface_, nullptr)),
      cairo_(std::exchange(other.cairo_, nullptr)) {}

Canvas& Canvas::operator=(Canvas&& other) noexcept {
  if (this != &other) {
    release();
    size_ = other.size_;
    scale_ = other.scale_;
    pixelWidth_ = other.pixelWidth_;
    pixelHeight_ = other.pixelHeight_;
    surface_ = std::exchange(other.surface_, nullptr);
    cairo_ = std::exchange(other.cairo_, nullptr);
  }
  return *this;
}

Colour Canvas::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_) return Colour::clear();
  cairo_surface_flush(surface_);
  // Rows are `stride` bytes apart, which cairo may make longer than four bytes a pixel.
  const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
  std::uint32_t argb;
  std::memcpy(&argb, row + 4 * x, 4);
  double a = (argb >> 24) / 255.0;
  if (a == 0) return Colour::clear();
  // ARGB32 stores colours multiplied by alpha, so dividing undoes it: alpha 128 with red 64 gives
  // 0.25 / 0.5, about 0.5. The cap at 1 absorbs rounding.
  auto channel = [&](int shift) { return std::min(1.0, ((argb >> shift) & 0xff) / 255.0 / a); };
  return {channel(16), channel(8), channel(0), a};
}

Colour Canvas::colourAt(Point p) const {
  // Floor, not a plain cast, sends -0.3 to -1, outside the bitmap, where a cast would give pixel
  // 0.
  return pixel(static_cast<int>(std::floor(p.x * scale_)), static_cast<int>(std::floor(p.y * scale_)));
}

std::shared_ptr<const Image> Canvas::image() const {
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  // The copy is packed without stride padding, hence row by row.
  PixelBuffer pixels(static_cast<std::size_t>(pixelWidth_) * pixelHeight_);
  for (int y = 0; y < pixelHeight_; ++y)
    std::memcpy(&pixels[static_cast<std::size_t>(y) * pixelWidth_], data + y * stride, pixelWidth_ * 4u);
  return std::make_shared<const Image>(pixelWidth_, pixelHeight_, scale_, std::move(pixels));
}

// The picture is made in memory and handed to the one writer, so a link at
// the target or the temporary file's name is never followed and the file is
// flushed before it replaces the old one.
Status Canvas::writePng(const std::string& path) const {
  cairo_surface_flush(surface_);
  std::string png;
  cairo_status_t status = cairo_surface_write_to_png_stream(surface_, appendChunk, &png);
  if (status != CAIRO_STATUS_SUCCESS)
    return Failure{.reason = path + ": " + cairo_status_to_string(status), .path = path};
  Status written = AtomicFile::write(path, png, {});
  // A file that was written but not flushed keeps its own failure, so callers can still tell it
  // apart from a picture that was not written.
  if (written.ok() || AtomicFile::isNotFlushed(written.failure())) return written;  // the caller says it was saved
  // A picture's failure says the system's reason alone ("<path>: No such file
  // or directory"), without the writer's step.
  const std::string& why = written.reason();
  // Cuts up to the first ": ", so "open: No such file or directory" becomes "No such file or
  // directory"; a reason without one is used whole.
  const std::size_t step = why.find(": ");
  return Failure{.reason = path + ": " + (step == std::string::npos ? why : why.substr(step + 2)), .path = path};
}

}  // namespace vl
