// Pictures written out and read back, and failed writes that say why.

#include "host/render/Canvas.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "host/render/PaintContext.h"
#include "host/render/Renderer.h"
#include "tests/support/Pixels.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

TEST(Canvas, WrittenPicturesReadBackPixelForPixel) {
  test::TempDir dir;
  // Ten by five points at scale 2 make the 20 by 10 pixels checked below.
  Canvas canvas({10, 5}, 2);
  Renderer renderer;
  PaintContext context(canvas.cairo(), 2, renderer);
  context.fillRect({0, 0, 5, 5}, Colour(1, 0, 0, 1));
  // Half-transparent, so the round trip covers alpha as well as solid colour.
  context.fillRect({5, 0, 5, 5}, Colour(0, 0, 1, 0.5));
  Status written = canvas.writePng(dir.file("p.png"));
  ASSERT_TRUE(written.ok()) << written.reason();
  auto back = Image::fromFile(dir.file("p.png"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixelWidth(), 20);
  EXPECT_EQ(back->pixelHeight(), 10);
  EXPECT_EQ(back->pixels(), canvas.image()->pixels());
  // Pixel (15, 5) is point (7.5, 2.5), inside the blue half, which starts at pixel column 10. The
  // comparison above would also hold for two blank pictures; this one proves the fill was drawn
  // and kept.
  EXPECT_TRUE(test::near(test::pixelOf(*back, 15, 5), Colour(0, 0, 1, 0.5)));
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A link at the picture's name is replaced by the picture, never written through.
TEST(Canvas, ALinkAtThePicturesNameIsReplacedNotFollowed) {
  test::TempDir dir, outside;
  outside.write("victim", "the victim's own bytes");
  std::filesystem::create_symlink(outside.file("victim"), dir.file("p.png"));
  Status written = Canvas({4, 4}, 1).writePng(dir.file("p.png"));
  ASSERT_TRUE(written.ok()) << written.reason();
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("p.png")));
  // Loading would follow a link too, so this counts only together with the check before it.
  EXPECT_TRUE(Image::fromFile(dir.file("p.png")));
  EXPECT_EQ(outside.read("victim"), "the victim's own bytes");
}

// Links planted at the names the picture's temporary file may take (this
// process's id and the next numbers) are never written through.
TEST(Canvas, LinksPlantedAtTheTemporaryNamesAreNotFollowed) {
  test::TempDir dir, outside;
  outside.write("victim", "the victim's own bytes");
  for (int n = 0; n < 64; ++n)
    std::filesystem::create_symlink(outside.file("victim"),
                                    dir.file(".p.png." + std::to_string(getpid()) + "." + std::to_string(n) + ".tmp"));
  Status written = Canvas({4, 4}, 1).writePng(dir.file("p.png"));
  ASSERT_TRUE(written.ok()) << written.reason();
  EXPECT_TRUE(Image::fromFile(dir.file("p.png")));
  EXPECT_EQ(outside.read("victim"), "the victim's own bytes");
}

TEST(Canvas, AFailedWriteNamesThePathAndTheReasonAndLeavesNothing) {
  test::TempDir dir;
  // A folder already at the picture's name is the second way to fail; the first is a parent folder
  // that doesn't exist.
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    std::string path, reason;
  } cases[] = {
      {dir.file("missing/p.png"), "No such file or directory"},
      {dir.file("folder"), "Is a directory"},
  };
  Canvas canvas({4, 4}, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Status written = canvas.writePng(c.path);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.reason(), c.path + ": " + c.reason);
  }
  // The one entry is "folder" itself: a leftover temporary file, or a "missing" folder created on
  // the way, would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace vl
