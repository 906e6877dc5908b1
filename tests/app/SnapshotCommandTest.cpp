// Pictures from the host program: one page, a script's screen, every page.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "host/ui/Image.h"
#include "tests/support/Pixels.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

class SnapshotCommand : public ::testing::Test {
 protected:
  test::ProgramResult vp(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {"--root", root_.path()});
    return test::runProgram(args, input);
  }
  std::string out(const std::string& name) const { return pictures_.file(name); }

  test::TempDir root_, pictures_;
};

TEST_F(SnapshotCommand, APageIsDrawnAtTheDevicesPixelSize) {
  struct Case {
    const char* device;
    int width, height;
  } cases[] = {{"iphone", 640, 1136}, {"iphone6plus", 1242, 2208}, {"ipad", 1536, 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    std::string file = out(std::string(c.device) + ".png");
    auto r = vp({"--device", c.device, "snapshot", "OffsetPrefs", "-o", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(file), std::string::npos);
    auto picture = Image::fromFile(file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), c.width);
    EXPECT_EQ(picture->pixelHeight(), c.height);
  }
}

TEST_F(SnapshotCommand, BadRequestsAndFailedWritesSayWhatIsWrong) {
  pictures_.write("file", "a file where a folder should go");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string mentions;
  } cases[] = {
      {{"snapshot", "NoSuchPage", "-o", out("x.png")}, 2, "OffsetPrefs (OffsetSettingsController)"},
      {{"snapshot", "OffsetPrefs", "-o", out("x.jpg")}, 2, "FILE.png"},
      {{"snapshot", "OffsetPrefs"}, 2, "--output"},
      {{"snapshot", "OffsetPrefs", "--all", "-o", out("all")}, 2, "name no PAGE"},
      {{"snapshot", "OffsetPrefs", "-o", out("missing/x.png")}, 1, out("missing/x.png") + ": No such file or directory"},
      {{"--device", "ipad", "snapshot", "--all", "-o", out("file/sub")}, 1, "could not create folder " + out("file/sub")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mentions);
    auto r = vp(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(out("x.png")));
  EXPECT_FALSE(std::filesystem::exists(out("x.jpg")));
  EXPECT_FALSE(std::filesystem::exists(out("all")));
}

TEST_F(SnapshotCommand, AScriptStepCapturesTheScreenAsTheScriptLeftIt) {
  std::string resting = out("resting.png"), dialog = out("dialog.png");
  auto r = vp({"run", "-"}, "open OffsetPrefs\nsnapshot " + resting + "\ntap-entry LSArtworkSize\nsnapshot " + dialog + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto before = Image::fromFile(resting), after = Image::fromFile(dialog);
  ASSERT_TRUE(before && after);
  // The dialog dims the navigation bar.
  EXPECT_GT(test::pixelOf(*before, 6, 80).red(), 0.9);
  EXPECT_LT(test::pixelOf(*after, 6, 80).red(), 0.7);

  auto bad = vp({"run", "-"}, "open OffsetPrefs\nsnapshot " + out("nowhere/x.png") + "\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("stdin:2"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find(out("nowhere/x.png") + ": No such file or directory"), std::string::npos) << bad.err;
}

TEST_F(SnapshotCommand, EveryPageOnEveryDeviceWithAContactSheet) {
  std::string folder = out("all");
  auto r = vp({"snapshot", "--all", "-o", folder});
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::pair<int, int>> sizes{
      {"iphone", {640, 1136}}, {"iphone6plus", {1242, 2208}}, {"ipad", {1536, 2048}}};
  // "[i/n] DEVICE PAGE: PATH", a line per picture.
  std::map<std::string, std::vector<std::string>> pages;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '[') continue;
    std::istringstream words(line.substr(line.find("] ") + 2));
    std::string device, page, path;
    words >> device >> page >> path;
    page.pop_back();  // the colon
    SCOPED_TRACE(line);
    ASSERT_TRUE(sizes.count(device));
    EXPECT_EQ(path, folder + "/" + device + "/" + page + ".png");
    auto picture = Image::fromFile(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), sizes[device].first);
    EXPECT_EQ(picture->pixelHeight(), sizes[device].second);
    pages[device].push_back(page);
  }
  // The first page and the pages it leads to, the same on every device.
  ASSERT_GE(pages["iphone"].size(), 4u);
  EXPECT_EQ(pages["iphone"].front(), "VeluminePrefs");
  for (const auto& [device, size] : sizes) {
    SCOPED_TRACE(device);
    EXPECT_EQ(pages[device], pages["iphone"]);
    EXPECT_TRUE(Image::fromFile(folder + "/" + device + "/contact-sheet.png"));
  }
  auto sheet = Image::fromFile(folder + "/contact-sheet.png");
  ASSERT_TRUE(sheet);
  EXPECT_NE(r.out.find("Wrote " + folder + "/contact-sheet.png"), std::string::npos);
  // A row per device, each picture 568 pixels tall.
  EXPECT_GT(sheet->pixelHeight(), 3 * 568);
}

}  // namespace
}  // namespace vl
