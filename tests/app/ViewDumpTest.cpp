// The view dump shows what is drawn, not only where views are framed: a moved
// and scaled view's place on the screen, and layers with their opacity and
// whether they hold a picture.

#include "app/driver/ViewDump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "host/ui/Image.h"

namespace vl::app {
namespace {

using ::testing::HasSubstr;

struct Tree {
  View root{Rect(0, 0, 100, 100)};
  View* cursor = nullptr;

  Tree() {
    cursor = root.addSubview(std::make_unique<View>(Rect(10, 20, 28, 28)));
    cursor->setTransform({1.5, 2, 30, -4});
    auto map = std::make_unique<Layer>();
    map->setFrame({0, 0, 100, 100});
    map->setOpacity(0.25);
    map->setContents(std::make_shared<Image>(4, 4, 1, PixelBuffer(16)));
    root.layer().addSublayer(std::move(map));
    auto ring = std::make_unique<Layer>();
    ring->setFrame({2, 2, 24, 24});
    cursor->layer().addSublayer(std::move(ring));
  }
};

TEST(ViewDump, ShowsTransformsWhereTheyPutAViewAndEveryLayer) {
  Tree tree;
  std::ostringstream text;
  printViewTree(tree.root, text);
  EXPECT_THAT(text.str(), HasSubstr("\n  layer Layer (0, 0, 100, 100) opacity 0.25 contents\n"));
  // Scaled about its centre (24, 34) to 42 x 56, then moved by (30, -4).
  EXPECT_THAT(text.str(), HasSubstr("transform scale 1.5 2 move 30 -4 shown (33, 2, 42, 56)\n"));
  EXPECT_THAT(text.str(), HasSubstr("\n    layer Layer (2, 2, 24, 24) opacity 1\n"));

  nlohmann::json j = viewTreeJson(tree.root);
  EXPECT_FALSE(j.contains("transform")) << "no transform, no entry";
  EXPECT_EQ(j["layer"]["contents"], false);
  ASSERT_EQ(j["layer"]["sublayers"].size(), 1u);
  EXPECT_EQ(j["layer"]["sublayers"][0]["opacity"], 0.25);
  EXPECT_EQ(j["layer"]["sublayers"][0]["contents"], true);
  const nlohmann::json& cursor = j["subviews"][0];
  EXPECT_EQ(cursor["transform"]["scale"], nlohmann::json({1.5, 2}));
  EXPECT_EQ(cursor["transform"]["translation"], nlohmann::json({30, -4}));
  EXPECT_EQ(cursor["transform"]["shown"], nlohmann::json({33, 2, 42, 56}));
  EXPECT_EQ(cursor["layer"]["sublayers"][0]["frame"], nlohmann::json({2, 2, 24, 24}));
}

}  // namespace
}  // namespace vl::app
