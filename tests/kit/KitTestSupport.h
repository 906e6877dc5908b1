#pragma once
// What the kit's tests share: a manual clock on the main run loop, a phone
// screen at scale 2, a clean animation log and no dialogs left over.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "host/foundation/Clock.h"
#include "host/foundation/RunLoop.h"
#include "host/ui/AnimationLog.h"
#include "host/ui/Application.h"
#include "host/ui/Colour.h"
#include "host/ui/Device.h"
#include "host/ui/HostEnvironment.h"
#include "host/ui/Image.h"

namespace vl::test {

class KitTest : public testing::Test {
 protected:
  KitTest() {
    DeviceProfile phone = Device::current();
    phone.scale = 2;
    host_.emplace(HostEnvironment::Options{.device = phone, .clock = &clock_});
    AnimationLog::shared().clear();
  }
  ~KitTest() override {
    host_.reset();
    AnimationLog::shared().clear();
  }

  ManualClock clock_;

 private:
  std::optional<HostEnvironment> host_;
};

// A pixel of an image as straight (not premultiplied) components, 0 to 1.
inline Colour pixelColour(const Image& image, int x, int y) {
  std::uint32_t p = image.pixel(x, y);
  double a = (p >> 24) / 255.0;
  if (a == 0) return Colour::clear();
  auto c = [&](int shift) { return ((p >> shift) & 0xFF) / 255.0 / a; };
  return {c(16), c(8), c(0), a};
}

// The colour at a point given in points.
inline Colour pixelAtPoint(const Image& image, double x, double y) {
  return pixelColour(image, static_cast<int>(x * image.scale()), static_cast<int>(y * image.scale()));
}

// Equal within what 8-bit pixels keep.
inline testing::AssertionResult nearColour(const Colour& got, const Colour& want, double tolerance = 2.5 / 255) {
  auto off = [&](double a, double b) { return std::abs(a - b) > tolerance; };
  if (off(got.red(), want.red()) || off(got.green(), want.green()) || off(got.blue(), want.blue()) ||
      off(got.alpha(), want.alpha()))
    return testing::AssertionFailure() << testing::PrintToString(got) << " is not near "
                                       << testing::PrintToString(want);
  return testing::AssertionSuccess();
}

}  // namespace vl::test
