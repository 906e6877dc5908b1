/*
 * Checks the helper that runs a drawing block once and returns the result as an image. The block
 * works in points, while the image has points times screen scale in pixels. That scale comes from
 * the current device, which the fixture swaps for a test and puts back afterwards.
 */
#include "colour/ImageRenderer.h"

#include <gtest/gtest.h>

#include "host/ui/Device.h"

namespace vl {
namespace {

class ImageRenderer : public testing::Test {
 protected:
  // The device is global state, so it is restored even when an assertion ends the test early.
  void TearDown() override { Device::setCurrent(saved_); }
  void useScale(double scale) {
    DeviceProfile p = saved_;
    p.scale = scale;
    Device::setCurrent(p);
  }

 private:
  DeviceProfile saved_ = Device::current();
};

TEST_F(ImageRenderer, DrawsOnceAtTheScreensScale) {
  for (double scale : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE(scale);
    useScale(scale);
    int calls = 0;
    Rect given;
    auto image = pk_imageWithSize({10, 5}, [&](GraphicsContext& c, Rect r) {
      ++calls;
      given = r;
      c.setRGBFillColor(1, 0, 0, 1);
      c.fillRect({0, 0, 5, 5});  // the left half, in points
    });
    ASSERT_TRUE(image);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(given, Rect(0, 0, 10, 5));
    EXPECT_EQ(image->scale(), scale);
    EXPECT_EQ(image->pixelWidth(), static_cast<int>(10 * scale));
    EXPECT_EQ(image->pixelHeight(), static_cast<int>(5 * scale));
    EXPECT_EQ(image->size(), (Size{10, 5}));
    // The last pixel column of the filled half: at scale 2, 5 * 2 - 1 = 9, so column 10 is the
    // first undrawn one.
    const int lastLeft = static_cast<int>(5 * scale) - 1;
    EXPECT_EQ(image->pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image->pixel(lastLeft, image->pixelHeight() - 1), 0xFFFF0000u);
    EXPECT_EQ(image->pixel(lastLeft + 1, 0), 0u) << "not opaque: undrawn pixels stay clear";
  }
}

TEST_F(ImageRenderer, OpaqueImagesHaveNoClearPixels) {
  useScale(1);
  auto image = pk_imageWithSize({2, 1}, true, [](GraphicsContext& c, Rect) {
    c.setGrayFillColor(1, 1);
    c.fillRect({0, 0, 1, 1});
  });
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixel(0, 0), 0xFFFFFFFFu);
  // Pixels read as alpha, red, green, blue, so an undrawn pixel of an opaque image is solid black
  // rather than 0.
  EXPECT_EQ(image->pixel(1, 0), 0xFF000000u);
}

TEST_F(ImageRenderer, AnEmptySizeGivesNoImage) {
  int calls = 0;
  EXPECT_EQ(pk_imageWithSize({0, 10}, [&](GraphicsContext&, Rect) { ++calls; }), nullptr);
  // The block still runs for an empty size; only the result is null.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vl
