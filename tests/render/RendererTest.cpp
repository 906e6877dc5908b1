// Views and layers drawn by their properties, checked pixel by pixel.

#include "host/render/Renderer.h"

#include <gtest/gtest.h>

#include "host/ui/Label.h"
#include "host/ui/Slider.h"
#include "host/ui/Switch.h"
#include "tests/support/Pixels.h"

namespace vl {
namespace {

using test::countNear;
using test::near;

const Colour kRed{1, 0, 0, 1}, kWhite = Colour::white(1), kBlue{0, 0, 1, 1};

// A white 40 x 40 view holding a red 20 x 20 view at (10, 10), changed by a case.
struct Scene {
  // root owns the whole tree. child only points into it, so it must not be used once the Scene is
  // gone.
  std::unique_ptr<View> root = std::make_unique<View>(Rect(0, 0, 40, 40));
  View* child;
  Scene() {
    root->setBackgroundColor(kWhite);
    child = root->addSubview(std::make_unique<View>(Rect(10, 10, 20, 20)));
    child->setBackgroundColor(kRed);
  }
};

// Each case changes a fresh Scene, so no change carries into the next, while one renderer draws
// them all.
TEST(Renderer, DrawsViewsByTheirProperties) {
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    // Measured from the root's corner, with the child covering 10 to 30 both ways. Scaling by 1.8
    // about its centre at 20 makes it 2 to 38, so (3, 3) turns red; growing from its corner, it
    // would start at 10 and miss that point. With a corner radius of 10 the child is a circle, and
    // (11, 11) is about 12.7 from the centre, so white shows there.
    Point probe;      // in points
    Colour expected;
  } cases[] = {
      {"background", [](Scene&) {}, {20, 20}, kRed},
      {"outside the frame", [](Scene&) {}, {5, 5}, kWhite},
      {"hidden", [](Scene& s) { s.child->setHidden(true); }, {20, 20}, kWhite},
      {"half alpha", [](Scene& s) { s.child->setAlpha(0.5); }, {20, 20}, Colour(1, 0.5, 0.5, 1)},
      {"layer opacity", [](Scene& s) { s.child->layer().setOpacity(0.5); }, {20, 20}, Colour(1, 0.5, 0.5, 1)},
      {"translated", [](Scene& s) { s.child->layer().setTransform(Transform::translation(10, 0)); }, {35, 20}, kRed},
      {"translated away", [](Scene& s) { s.child->layer().setTransform(Transform::translation(10, 0)); }, {12, 20},
       kWhite},
      {"scaled about its centre", [](Scene& s) { s.child->layer().setTransform(Transform::scale(1.8, 1.8)); },
       {3, 3}, kRed},
      {"scaled down about its centre", [](Scene& s) { s.child->layer().setTransform(Transform::scale(0.5, 0.5)); },
       {12, 12}, kWhite},
      {"rounded corner", [](Scene& s) { s.child->layer().setCornerRadius(10); }, {11, 11}, kWhite},
      {"rounded middle", [](Scene& s) { s.child->layer().setCornerRadius(10); }, {20, 20}, kRed},
      {"border",
       [](Scene& s) {
         // The probe at x = 11 is one point inside the child's left edge, within the three points
         // of border, so the red fill must not show there.
         s.child->layer().setBorderWidth(3);
         s.child->layer().setBorderColor(kBlue);
       },
       {11, 20}, kBlue},
      {"clipped grandchild",
       [](Scene& s) {
         // The grandchild's frame is relative to the child, so it covers 25 to 45 in the root. The
         // probe at (33, 33) is inside it but past the child's edge at 30, where only clipping can
         // hide it.
         s.child->setClipsToBounds(true);
         s.child->addSubview(std::make_unique<View>(Rect(15, 15, 20, 20)))->setBackgroundColor(kBlue);
       },
       {33, 33}, kWhite},
      {"unclipped grandchild",
       [](Scene& s) { s.child->addSubview(std::make_unique<View>(Rect(15, 15, 20, 20)))->setBackgroundColor(kBlue); },
       {33, 33}, kBlue},
      {"sublayer",
       [](Scene& s) { s.child->layer().addSublayer(std::make_unique<Layer>(Rect(0, 0, 5, 5)))->setBackgroundColor(kBlue); },
       {12, 12}, kBlue},
      {"layer contents",
       [](Scene& s) {
         // A 2 x 1 picture, blue then white, stretched over the view.
         s.child->layer().setContents(std::make_shared<Image>(2, 1, 1, PixelBuffer{0xff0000ff, 0xffffffff}));
       },
       {13, 20}, kBlue},
  };
  Renderer renderer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    c.change(scene);
    Canvas canvas = renderer.render(*scene.root, 2);
    // The tolerance leaves room for halves, which eight bits a channel cannot hold exactly.
    EXPECT_TRUE(near(canvas.colourAt(c.probe), c.expected, 0.03))
        << "got " << ::testing::PrintToString(canvas.colourAt(c.probe));
  }
}

TEST(Renderer, APictureDrawnSmallerThanItsOwnScaleIsShrunkAndANewOneShowsAtOnce) {
  // 20 x 20 points at three pixels a point, its halves of two colours, drawn at one pixel a point.
  auto picture = [](std::uint32_t left, std::uint32_t right) {
    // Rows follow one another, 60 pixels each, so columns 0 to 29 of every row take the left
    // colour.
    PixelBuffer pixels(60 * 60);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) pixels[static_cast<std::size_t>(y * 60 + x)] = x < 30 ? left : right;
    return std::make_shared<Image>(60, 60, 3, std::move(pixels));
  };
  // Alpha is in the top byte and blue in the lowest.
  const std::uint32_t blue = 0xff0000ff, white = 0xffffffff;
  Scene scene;
  // Both renders must go through this one renderer: a new one for the second picture could not
  // show a stale copy of the first.
  Renderer renderer;
  scene.child->layer().setContents(picture(blue, white));
  Canvas first = renderer.render(*scene.root, 1);
  // The halves meet at x = 20, so probes at 12 and 28 stay clear of colours blended at the seam by
  // the shrinking.
  EXPECT_TRUE(near(first.colourAt({12, 20}), kBlue, 0.03));
  EXPECT_TRUE(near(first.colourAt({28, 20}), kWhite, 0.03));
  // Of the same size: drawn as it is, not as the picture shrunk before.
  scene.child->layer().setContents(picture(white, blue));
  Canvas second = renderer.render(*scene.root, 1);
  EXPECT_TRUE(near(second.colourAt({12, 20}), kWhite, 0.03));
  EXPECT_TRUE(near(second.colourAt({28, 20}), kBlue, 0.03));
}

TEST(Renderer, PicturesAreThePointSizeTimesTheScale) {
  // The origin away from zero must not add to the picture: 414 x 3 is 1242 and 736 x 3 is 2208.
  View view(Rect(5, 5, 414, 736));
  Canvas canvas = Renderer().render(view, 3);
  EXPECT_EQ(canvas.pixelWidth(), 1242);
  EXPECT_EQ(canvas.pixelHeight(), 2208);
}

TEST(Renderer, LabelsDrawTheirTextInTheirColourWhereTheyAreAligned) {
  View root(Rect(0, 0, 200, 40));
  root.setBackgroundColor(kWhite);
  auto* label = root.addSubview(std::make_unique<Label>(Rect(0, 0, 200, 40)));
  label->setText("Right");
  label->setTextColor(kRed);
  label->setTextAlignment(TextAlignment::Right);
  Canvas canvas = Renderer().render(root, 2);
  // Smoothed letter edges mix red with the white behind, which raises green and blue but leaves
  // red full. The loose limits count the stronger of those pixels and still reject plain white.
  auto reddish = [](const Colour& c) { return c.red() > 0.9 && c.green() < 0.6 && c.blue() < 0.6; };
  EXPECT_GT(test::countPixels(canvas, {100, 0, 100, 40}, reddish), 50);
  EXPECT_EQ(test::countPixels(canvas, {0, 0, 100, 40}, reddish), 0);
}

TEST(Renderer, ControlsShowTheirStateInThePlatformsColoursAndTheTint) {
  const Colour tint{52 / 255.0, 170 / 255.0, 220 / 255.0, 1};
  const Colour green{76 / 255.0, 217 / 255.0, 100 / 255.0, 1};
  View root(Rect(0, 0, 300, 100));
  root.setBackgroundColor(kWhite);
  // Set on the root alone, so the slider has to take its tint from the view above it.
  root.setTintColor(tint);
  auto* on = root.addSubview(std::make_unique<Switch>());
  on->setOn(true);
  root.addSubview(std::make_unique<Switch>(Rect(100, 0, 51, 31)));  // off
  auto* slider = root.addSubview(std::make_unique<Slider>(Rect(0, 50, 300, 40)));
  // Halfway puts the thumb near x = 150. The bands counted below, 10 to 130 and 170 to 290, leave
  // 20 points clear on either side of it, and their y from 68 to 72 straddles the slider's middle
  // at 70.
  slider->setValue(0.5);
  Canvas canvas = Renderer().render(root, 2);
  EXPECT_GT(countNear(canvas, {0, 0, 51, 31}, green), 500);
  EXPECT_EQ(countNear(canvas, {100, 0, 51, 31}, green), 0);
  // The track is in the tint up to the thumb, and grey after it.
  EXPECT_GT(countNear(canvas, {10, 68, 120, 4}, tint), 200);
  EXPECT_EQ(countNear(canvas, {170, 68, 120, 4}, tint), 0);
}

}  // namespace
}  // namespace vl
