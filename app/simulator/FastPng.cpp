/*
 * Turns a frame of ARGB pixels into a complete PNG held in one string. A first pass over the alpha
 * bytes picks RGB or RGBA, which fixes the row size; a second undoes the premultiplied alpha,
 * filters each row against the one above and feeds it to a single zlib stream. The compressed data
 * is gathered in full before it is wrapped, because a chunk's length is written ahead of its data.
 */
#include "app/simulator/FastPng.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "host/foundation/Assert.h"

namespace vl::app {

namespace {

// Most significant byte first, as PNG stores its integers: 13 goes out as 00 00 00 0D.
void put32(std::string& out, std::uint32_t v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(b, 4);
}

// The length counts the data alone, but the CRC covers type and data. Hence `start` is taken after
// the length, and size + 4 bytes are summed.
void chunk(std::string& out, const char* type, const unsigned char* data, std::size_t size) {
  put32(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.append(type, 4);
  if (size) out.append(reinterpret_cast<const char*>(data), size);
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(size + 4));
  put32(out, static_cast<std::uint32_t>(crc));
}

std::uint32_t argbAt(const unsigned char* row, int x) {
  std::uint32_t p;
  std::memcpy(&p, row + 4 * x, 4);
  return p;
}

}  // namespace

std::string encodeFastPng(const unsigned char* pixels, int width, int height, int stride, int level) {
  VL_ASSERT(width > 0 && height > 0 && stride >= 4 * width, "a frame has pixels, rows at least as wide as the frame");
  bool opaque = true;
  for (int y = 0; y < height && opaque; ++y) {
    const unsigned char* row = pixels + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x)
      if ((argbAt(row, x) >> 24) != 0xff) {
        opaque = false;
        break;
      }
  }
  const int channels = opaque ? 3 : 4;
  // The extra byte is the row's filter type: 100 opaque pixels make 301 bytes.
  const std::size_t rowBytes = 1 + static_cast<std::size_t>(width) * channels;

  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case, so the row loop never has to grow the output.
  std::vector<unsigned char> compressed(deflateBound(&z, static_cast<uLong>(rowBytes * height)));
  z.next_out = compressed.data();
  z.avail_out = static_cast<uInt>(compressed.size());
  // Each row uses the "up" filter: the screen's flat areas become runs of
  // zeros, which even the fastest level packs tightly.
  std::vector<unsigned char> previous(rowBytes, 0), current(rowBytes), filtered(rowBytes);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = pixels + static_cast<std::size_t>(y) * stride;
    unsigned char* out = current.data() + 1;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = argbAt(row, x);
      unsigned a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      // Rounds to nearest: a red of 64 under alpha 128 gives (16320 + 64) / 128 = 128. Alpha 0 is
      // left out, as it would divide by zero.
      if (!opaque && a != 0xff && a != 0) {
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
      }
      *out++ = static_cast<unsigned char>(r);
      *out++ = static_cast<unsigned char>(g);
      *out++ = static_cast<unsigned char>(b);
      if (!opaque) *out++ = static_cast<unsigned char>(a);
    }
    filtered[0] = 2;
    // Differences wrap modulo 256: 10 under 20 is stored as 246. The first row is taken against
    // zeros.
    for (std::size_t i = 1; i < rowBytes; ++i) filtered[i] = static_cast<unsigned char>(current[i] - previous[i]);
    std::swap(previous, current);
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(rowBytes);
    deflate(&z, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
  }
  const std::size_t compressedSize = compressed.size() - z.avail_out;
  deflateEnd(&z);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  unsigned char header[13] = {};
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(width) >> (24 - 8 * i));
    header[4 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(height) >> (24 - 8 * i));
  }
  header[8] = 8;                  // bits per channel
  header[9] = opaque ? 2 : 6;     // RGB or RGBA
  chunk(png, "IHDR", header, sizeof header);
  chunk(png, "IDAT", compressed.data(), compressedSize);
  chunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace vl::app
