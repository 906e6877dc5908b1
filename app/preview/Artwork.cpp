/*
 * Supplies a picture either by painting a named sample with cairo or by decoding a PNG from a file
 * or from bytes in memory. PNG input of both kinds passes through `decoded`, which checks the
 * header before cairo sees the data, and a `Refused` callback words each refusal for the caller's
 * use. Choosing a picture sets the image, its name and its PNG bytes together, and only once
 * decoding has succeeded, so a refused choice leaves the earlier one in place. Until something is
 * chosen, `image` paints the sample called `name_` when first asked.
 */
#include "app/preview/Artwork.h"

#include <cairo.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

#include "app/driver/ExitCodes.h"
#include "host/foundation/Assert.h"
#include "host/foundation/FileOps.h"
#include "host/foundation/InputFile.h"
#include "host/foundation/Joined.h"
#include "host/foundation/Printable.h"

namespace vl::app {

namespace {

constexpr std::uint32_t kMaxSide = 4096;  // pixels: an artwork is shown a few hundred points wide

// Copies the pixels out and leaves the surface with the caller. The surface must have four bytes a
// pixel. The flush completes pending drawing before the memory is read directly, and rows are
// copied singly because cairo's stride may be longer than the row's pixels.
std::shared_ptr<const Image> imageOf(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  PixelBuffer pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) std::memcpy(&pixels[static_cast<std::size_t>(y) * w], data + y * stride, w * 4u);
  return std::make_shared<const Image>(w, h, 1.0, std::move(pixels));
}

// Owns the surface and context for one painting. `paint` is given the side length and multiplies
// fractions from 0 to 1 by it, so the samples do not depend on the size.
std::shared_ptr<const Image> drawn(const std::function<void(cairo_t*, double)>& paint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Artwork::kSide, Artwork::kSide);
  cairo_t* cr = cairo_create(surface);
  paint(cr, Artwork::kSide);
  cairo_destroy(cr);
  auto image = imageOf(surface);
  cairo_surface_destroy(surface);
  return image;
}

// End points are fractions of the side; a stop is its offset, then red, green and blue. The
// context holds its own reference to the pattern, so it can be released here.
void linear(cairo_t* cr, double s, double x0, double y0, double x1, double y1,
            std::initializer_list<std::array<double, 4>> stops) {
  cairo_pattern_t* p = cairo_pattern_create_linear(x0 * s, y0 * s, x1 * s, y1 * s);
  for (const auto& st : stops) cairo_pattern_add_color_stop_rgb(p, st[0], st[1], st[2], st[3]);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

// The samples: a sunset (warm gradient, a sun, a dark shore), an ocean (deep
// blue, lighter waves), a record (near-black with a red label) and paper
// (near-white with black type): light and dark, warm and cold.
void sunset(cairo_t* cr, double s) {
  linear(cr, s, 0, 0, 0, 1, {{0, 0.98, 0.55, 0.25}, {0.6, 0.85, 0.3, 0.35}, {1, 0.35, 0.15, 0.4}});
  cairo_set_source_rgb(cr, 1, 0.85, 0.45);
  cairo_arc(cr, 0.5 * s, 0.62 * s, 0.16 * s, 0, 2 * M_PI);
  cairo_fill(cr);
  // Painted after the sun on purpose: the sun reaches from 0.46 to 0.78 of the height, and the
  // shore, starting at 0.7, covers its lower edge.
  cairo_set_source_rgb(cr, 0.16, 0.08, 0.18);
  cairo_rectangle(cr, 0, 0.7 * s, s, 0.3 * s);
  cairo_fill(cr);
}

void ocean(cairo_t* cr, double s) {
  linear(cr, s, 0, 0, 0, 1, {{0, 0.05, 0.2, 0.4}, {1, 0.02, 0.08, 0.2}});
  cairo_set_source_rgb(cr, 0.4, 0.75, 0.9);
  cairo_set_line_width(cr, 0.025 * s);
  for (int i = 0; i < 5; ++i) {
    const double y = (0.3 + 0.12 * i) * s;
    cairo_move_to(cr, 0, y);
    // Each curve is relative to where the last one ended, moves on by a quarter of the side and
    // returns to the same height, so four of them cross the picture.
    for (int k = 0; k < 4; ++k)
      cairo_rel_curve_to(cr, 0.0625 * s, -0.05 * s, 0.1875 * s, 0.05 * s, 0.25 * s, 0);
    cairo_stroke(cr);
  }
}

void record(cairo_t* cr, double s) {
  cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.14, 0.14, 0.15);
  cairo_set_line_width(cr, 0.004 * s);
  // Draws nine rings, with radii from 0.2 to 0.44. Each stroke clears the path, so no line joins
  // one ring to the next. The label's radius of 0.15 stays inside the innermost ring.
  for (double r = 0.2; r < 0.46; r += 0.03) {
    cairo_arc(cr, 0.5 * s, 0.5 * s, r * s, 0, 2 * M_PI);
    cairo_stroke(cr);
  }
  cairo_set_source_rgb(cr, 0.85, 0.15, 0.2);
  cairo_arc(cr, 0.5 * s, 0.5 * s, 0.15 * s, 0, 2 * M_PI);
  cairo_fill(cr);
}

void paper(cairo_t* cr, double s) {
  cairo_set_source_rgb(cr, 0.95, 0.94, 0.9);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  // Three bars of shrinking width: 0.76, 0.56 and 0.36 of the side, at heights 0.2, 0.34 and 0.48.
  for (int i = 0; i < 3; ++i) {
    cairo_rectangle(cr, 0.12 * s, (0.2 + 0.14 * i) * s, (0.76 - 0.2 * i) * s, 0.07 * s);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0.2, 0.35, 0.75);
  cairo_rectangle(cr, 0.12 * s, 0.72 * s, 0.3 * s, 0.08 * s);
  cairo_fill(cr);
}

struct Sample {
  const char* name;
  void (*paint)(cairo_t*, double);
};
// The one list behind both the names offered and the lookup by name, so a new entry here shows up
// in both, in this order.
constexpr Sample kSamples[] = {{"sunset", sunset}, {"ocean", ocean}, {"record", record}, {"paper", paper}};

bool endsWithPng(const std::string& s) {
  if (s.size() < 4) return false;
  std::string end = s.substr(s.size() - 4);
  // The cast matters because `tolower` is undefined for negative values, which a plain `char` can
  // have. Case is ignored, so "A.PNG" passes.
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".png";
}

// A read position in bytes that it does not own; they must outlive the decoding.
struct Reading {
  const std::string* bytes;
  std::size_t at = 0;
};

cairo_status_t readMore(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<Reading*>(closure);
  // Cairo expects exactly `length` bytes or an error, so a file cut short ends here and is
  // reported as damaged. `at` never passes the size, which keeps the subtraction from wrapping.
  if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes->data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The caller makes sure that four bytes exist from `at` on. The bytes 0, 0, 2, 88 give 2 * 256 +
// 88 = 600; going through `unsigned char` keeps bytes above 127 from turning negative.
std::uint32_t bigEndian(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// The shift divides by 1,048,576 and drops any remainder.
std::string largerThanTaken() { return "larger than " + std::to_string(Artwork::kMaxBytes >> 20) + " MiB"; }

// "cannot use NAME as USE: WHY": what the command line and the simulator say of a picture refused.
Failure refusedAs(const std::string& shown, const std::string& use, const std::string& why,
                  const std::string& path = {}) {
  return Failure{"cannot use " + shown + " as " + use + ": " + why, FailureKind::BadRequest, path};
}

using Refused = std::function<Failure(const std::string&)>;

// A PNG file's bytes, read whole when it is a regular file no larger than taken.
Result<std::string> readPng(const std::string& path, const Refused& refused) {
  // Once opened, the descriptor belongs to this function and is closed on both ways out, before
  // any refusal is worded.
  InputFile in = InputFile::open(path);
  if (in.status == InputFile::Absent) return refused("no such file");
  if (in.status != InputFile::Opened) return refused(in.why());
  FileOps& ops = FileOps::current();
  if (in.size > Artwork::kMaxBytes) {
    ops.close(in.fd);
    return refused(largerThanTaken());
  }
  std::string bytes;
  const int error = in.readAll(bytes);
  ops.close(in.fd);
  if (error) return refused(std::strerror(error));
  return bytes;
}

// A PNG's bytes decoded, or refused as `refused` words it. The signature and
// the header's size are checked first, so a huge picture is refused before
// any memory is taken for it.
Result<std::shared_ptr<const Image>> decoded(const std::string& bytes, const Refused& refused) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  // 24 bytes are the 8 of the signature, the first chunk's length and type at 8 and 12, and the
  // width and height at 16 and 20. This test is what allows the two reads below.
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return refused("not a PNG file");
  const std::uint32_t w = bigEndian(bytes, 16), h = bigEndian(bytes, 20);
  if (w == 0 || h == 0) return refused("the picture is empty");
  // With both sides at most 4096, the pixels take no more than 4096 * 4096 * 4 bytes, which is 64
  // MiB, and the sizes fit an `int` further down.
  if (w > kMaxSide || h > kMaxSide)
    return refused(std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
                   std::to_string(kMaxSide) + " a side");
  Reading reading{&bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readMore, &reading);
  if (cairo_status_t status = cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS) {
    // Cairo returns a surface object even when decoding fails, and it has to be released as well.
    cairo_surface_destroy(surface);
    return refused(std::string("a damaged PNG file (") + cairo_status_to_string(status) + ")");
  }
  cairo_surface_t* argb = surface;
  // `imageOf` takes each pixel as four bytes with a meaningful alpha. Other formats may lack one,
  // as RGB24 does, so the picture is painted onto an ARGB32 surface, which then replaces the
  // first.
  if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
    argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  auto image = imageOf(argb);
  cairo_surface_destroy(argb);
  return image;
}

}  // namespace

const std::vector<std::string>& Artwork::sampleNames() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Sample& s : kSamples) n.emplace_back(s.name);
    return n;
  }();
  return names;
}

// Paints the sample anew on each call. Null means no such name, which `choose` takes as the sign
// to try a file.
std::shared_ptr<const Image> Artwork::sample(const std::string& name) {
  for (const Sample& s : kSamples)
    if (name == s.name) return drawn(s.paint);
  return nullptr;
}

Failure Artwork::tooLarge(const std::string& name, const std::string& use) {
  return refusedAs(printable(name), use, largerThanTaken());
}

Result<std::shared_ptr<const Image>> Artwork::fromFile(const std::string& path, const std::string& use) {
  const auto refused = [&](const std::string& why) { return refusedAs(printable(path), use, why, path); };
  VL_TRY_ASSIGN(const std::string bytes, readPng(path, refused));
  return decoded(bytes, refused);
}

Result<std::shared_ptr<const Image>> Artwork::fromBytes(const std::string& bytes, const std::string& name,
                                                        const std::string& use) {
  // Bytes from memory do not pass through `readPng`, so its limit is applied here too; exactly
  // `kMaxBytes` is accepted in both places.
  if (bytes.size() > kMaxBytes) return tooLarge(name, use);
  return decoded(bytes, [&](const std::string& why) { return refusedAs(printable(name), use, why); });
}

const std::shared_ptr<const Image>& Artwork::image() const {
  // Painting is put off until the picture is first wanted, and the result is kept. The reference
  // is to the member itself, so it shows a later choice.
  if (!image_) image_ = sample(name_);
  return image_;
}

Status Artwork::choose(const std::string& nameOrFile) {
  // Samples are tried first, so their names win over files. The bytes are dropped because a sample
  // can be painted again from its name.
  if (auto s = sample(nameOrFile)) {
    image_ = std::move(s);
    name_ = nameOrFile;
    bytes_.reset();
    return {};
  }
  if (!endsWithPng(nameOrFile))
    return badRequest("no sample artwork \"" + printable(nameOrFile) + "\"; choose " + joined(sampleNames()) +
                      ", or a FILE.png");
  const auto refused = [&](const std::string& why) {
    return refusedAs(printable(nameOrFile), "artwork", why, nameOrFile);
  };
  // The bytes are kept: a simulator that restarts on another device hands them on.
  VL_TRY_ASSIGN(std::string bytes, readPng(nameOrFile, refused));
  VL_TRY_ASSIGN(std::shared_ptr<const Image> image, decoded(bytes, refused));
  // Reached only when reading and decoding have both succeeded, so the three members always
  // describe the same picture.
  image_ = std::move(image);
  name_ = nameOrFile;
  bytes_ = std::make_shared<const std::string>(std::move(bytes));
  return {};
}

// Takes bytes that were already read, such as those kept by the other `choose`. The pointer must
// not be null; the bytes are shared and not copied.
Status Artwork::choose(const std::string& name, std::shared_ptr<const std::string> bytes) {
  VL_ASSERT(bytes, "a picture chosen from bytes has them");
  VL_TRY_ASSIGN(std::shared_ptr<const Image> image, fromBytes(*bytes, name));
  image_ = std::move(image);
  name_ = name;
  bytes_ = std::move(bytes);
  return {};
}

}  // namespace vl::app
