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

// Runs the host program as a user would from a shell and judges it by exit status, printed text
// and the PNG files it leaves. Each run goes through vp, which puts a temporary root ahead of the
// test's own arguments and can feed a script to standard input. Pictures are read back from a
// second temporary folder and checked by size or by sampled pixels. The fixture is built anew for
// each test, so stored settings and pictures don't carry over from one test to the next, though
// runs within one test share both folders.
class SnapshotCommand : public ::testing::Test {
 protected:
  test::ProgramResult vp(std::vector<std::string> args, const std::string& input = {}) {
    // The root goes in front because it is an option of the program itself, given before the
    // subcommand; callers therefore start with their own global options or with the subcommand.
    args.insert(args.begin(), {"--root", root_.path()});
    return test::runProgram(args, input);
  }
  std::string out(const std::string& name) const { return pictures_.file(name); }

  test::TempDir root_, pictures_;
};

TEST_F(SnapshotCommand, APageIsDrawnAtTheDevicesPixelSize) {
  for (const test::ScreenPixels& c : test::kScreenPixels) {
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

// Held sideways the picture is wider than tall, and the rows span it: the
// switch that is on ("LSEnabled" first, "LSLargeArtwork" on the lock-screen
// page) keeps to the right edge, not where an upright screen ends.
TEST_F(SnapshotCommand, ATurnedDeviceDrawsItsWiderScreen) {
  // Colour channels run from 0 to 1, so the 8-bit values are divided by 255.
  const Colour switchOn{76 / 255.0, 217 / 255.0, 100 / 255.0, 1};
  struct Case {
    const char* device;
    const char* page;  // none: the first page
    int width, height;  // pixels
    // The width is in points and the scale is pixels per point.
    double uprightWidth, scale;
  } cases[] = {
      {"iphone", nullptr, 1136, 640, 320, 2},
      {"iphone", "LockOtherPrefs", 1136, 640, 320, 2},
      {"ipad", nullptr, 2048, 1536, 768, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + (c.page ? c.page : "first page"));
    // The cases share one file name, so each run replaces the last picture; the status check below
    // stops the test before an older one could be read.
    std::string file = out("turned.png");
    std::vector<std::string> args{"--device", c.device, "--orientation", "landscape", "snapshot", "-o", file};
    if (c.page) args.push_back(c.page);
    auto r = vp(args);
    ASSERT_EQ(r.status, 0) << r.err;
    auto picture = Image::fromFile(file);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->pixelWidth(), c.width);
    ASSERT_EQ(picture->pixelHeight(), c.height);
    // Green pixels in a band of columns (in points), over the whole height.
    auto greenIn = [&](double from, double to) {
      // Each pixel within 0.05 of the switch's green adds one to the count.
      int n = 0;
      for (int y = 0; y < c.height; ++y)
        for (int x = static_cast<int>(from * c.scale); x < static_cast<int>(to * c.scale); ++x)
          n += test::near(test::pixelOf(*picture, x, y), switchOn, 0.05);
      return n;
    };
    // On the phone 1136 / 2 gives 568 points, so the first band is points 498 to 558, or pixels
    // 996 to 1115. The second band ends at the upright width of 320: points 250 to 310, where a
    // row laid out for the upright screen would put its switch.
    const double right = c.width / c.scale;
    EXPECT_GT(greenIn(right - 70, right - 10), 500);
    EXPECT_EQ(greenIn(c.uprightWidth - 70, c.uprightWidth - 10), 0);
  }
}

TEST_F(SnapshotCommand, BadRequestsAndFailedWritesSayWhatIsWrong) {
  // A plain file under this name makes it impossible to create the folder "file/sub" in the last
  // case.
  pictures_.write("file", "a file where a folder should go");
  struct Case {
    std::vector<std::string> args;
    // 2 answers a request that is wrong in itself, 1 a sound request whose output could not be
    // written.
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
  // The refused requests must be turned down before anything is written, not after a picture or
  // folder has been made.
  EXPECT_FALSE(std::filesystem::exists(out("x.png")));
  EXPECT_FALSE(std::filesystem::exists(out("x.jpg")));
  EXPECT_FALSE(std::filesystem::exists(out("all")));
}

TEST_F(SnapshotCommand, AScriptStepCapturesTheScreenAsTheScriptLeftIt) {
  std::string resting = out("resting.png"), dialog = out("dialog.png");
  // Once the dialog has come on.
  auto r = vp({"run", "-"},
              "open OffsetPrefs\nsnapshot " + resting + "\ntap-entry LSArtworkSize\nwait 0.3\nsnapshot " + dialog + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto before = Image::fromFile(resting), after = Image::fromFile(dialog);
  ASSERT_TRUE(before && after);
  // The dialog dims the navigation bar.
  EXPECT_GT(test::pixelOf(*before, 6, 80).red(), 0.9);
  EXPECT_LT(test::pixelOf(*after, 6, 80).red(), 0.7);

  // The colour map arrives after the page's delay and its worker's drawing, once time moves on.
  std::string opening = out("opening.png"), opened = out("opened.png");
  r = vp({"run", "-"}, "open DMVLColourPickerController\nsnapshot " + opening + "\nwait 0.5\nsnapshot " + opened + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto empty = Image::fromFile(opening), map = Image::fromFile(opened);
  ASSERT_TRUE(empty && map);
  // The map's tiles: red in the first column, other hues along its row (before its
  // images arrive, the map is a red square; before the picker comes, there is none).
  auto firstRed = [](const Image& picture) {
    for (int y = 128; y < picture.pixelHeight(); ++y)
      if (test::near(test::pixelOf(picture, 16, y), Colour(1, 0, 0, 1), 0.05)) return y;
    return -1;
  };
  EXPECT_EQ(firstRed(*empty), -1);
  int top = firstRed(*map);
  ASSERT_GT(top, 0);
  Colour fifth = test::pixelOf(*map, 16 + 5 * 32, top + 16);
  EXPECT_GT(fifth.green(), 0.9) << ::testing::PrintToString(fifth);
  EXPECT_LT(fifth.blue(), 0.1) << ::testing::PrintToString(fifth);

  auto bad = vp({"run", "-"}, "open OffsetPrefs\nsnapshot " + out("nowhere/x.png") + "\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("stdin:2"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find(out("nowhere/x.png") + ": No such file or directory"), std::string::npos) << bad.err;
}

TEST_F(SnapshotCommand, AScriptsWaitShowsMotionAtThatMoment) {
  std::string pushing = out("pushing.png"), pushed = out("pushed.png"), sliding = out("sliding.png"),
              slid = out("slid.png");
  auto r = vp({"run", "-"}, "open LockOtherPrefs\nwait 0.1\nsnapshot " + pushing + "\nwait 1\nsnapshot " + pushed +
                                "\nset LSLargeArtwork off\nwait 0.05\nsnapshot " + sliding + "\nwait 0.2\nsnapshot " +
                                slid + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto mid = Image::fromFile(pushing), page = Image::fromFile(pushed), knob = Image::fromFile(sliding),
       off = Image::fromFile(slid);
  ASSERT_TRUE(mid && page && knob && off);
  // A tenth of a second into the push the first page's dark banner still shows on the left, drifting away,
  // while the new page's light table has come in on the right; once settled only the new page shows.
  EXPECT_LT(test::pixelOf(*mid, 120, 370).red(), 0.4);
  EXPECT_GT(test::pixelOf(*mid, 400, 370).red(), 0.8);
  EXPECT_GT(test::pixelOf(*page, 120, 370).red(), 0.8);
  // The switch's track starts at 254 points (x 508 in pixels), its middle at 141 points. 50 ms into the
  // knob's slide to off the track's left end is neither the on colour nor the knob's white, but between.
  const Colour was = test::pixelOf(*page, 520, 282), between = test::pixelOf(*knob, 520, 282),
               now = test::pixelOf(*off, 520, 282);
  EXPECT_LT(was.red(), 0.4) << ::testing::PrintToString(was);
  EXPECT_GT(between.red(), 0.45) << ::testing::PrintToString(between);
  EXPECT_LT(between.red(), 0.9) << ::testing::PrintToString(between);
  EXPECT_GT(now.red(), 0.95) << ::testing::PrintToString(now);
}

TEST_F(SnapshotCommand, AFingerHeldDownShowsTheCursorGrownMidDrag) {
  std::string held = out("held.png"), lifted = out("lifted.png");
  auto r = vp({"run", "-"}, "open DMVLColourPickerController\nwait 0.5\ntouch-down 40 160\ntouch-move 100 170\n"
                            "touch-move 150 180\nsnapshot " + held + "\ntouch-up\nsnapshot " + lifted + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Touching PKColorMapView at (40, 160)"), std::string::npos) << r.out;
  auto during = Image::fromFile(held), after = Image::fromFile(lifted);
  ASSERT_TRUE(during && after);
  // Around the finger, the cursor's light ring covers far more of the map while it is held.
  auto lightAround = [](const Image& picture, int cx, int cy) {
    // Counts near-white pixels in a square of 120 by 120 around the point; asking for all three
    // channels above 0.7 leaves out the map's strong hues.
    int n = 0;
    for (int y = cy - 60; y < cy + 60; ++y)
      for (int x = cx - 60; x < cx + 60; ++x) {
        Colour c = test::pixelOf(picture, x, y);
        n += c.red() > 0.7 && c.green() > 0.7 && c.blue() > 0.7;
      }
    return n;
  };
  // Script positions are points within the page, which starts 64 points down the screen. The last
  // move, to (150, 180), is thus pixel (300, 488).
  const int fingerX = 150 * 2, fingerY = (64 + 180) * 2;
  EXPECT_GT(lightAround(*during, fingerX, fingerY), 2 * lightAround(*after, fingerX, fingerY));
  // Without this, a cursor that vanished on release would pass the comparison above, since any
  // count is more than twice zero.
  EXPECT_GT(lightAround(*after, fingerX, fingerY), 0) << "the cursor stays where it was let go";

  struct Case {
    std::string script, mentions;
  } cases[] = {
      {"open OffsetPrefs\ntouch-move 10 10\n", "no finger is down"},
      {"open OffsetPrefs\ntouch-up\n", "no finger is down"},
      {"open OffsetPrefs\ntouch-down 100 100\ntouch-down 100 100\n", "already down"},
      {"open OffsetPrefs\ntouch-down 100 100\nback\ntouch-up\n", "no longer on top"},
  };
  // Each script opens its page properly and fails at its last step, so the status of 1 comes from
  // the touch rule named in the message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto bad = vp({"run", "-"}, c.script);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find(c.mentions), std::string::npos) << bad.err;
  }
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
    // Other output, such as the closing "Wrote" line, is passed over.
    if (line.empty() || line[0] != '[') continue;
    // "[2/9] ipad OffsetPrefs: /tmp/a.png" becomes "ipad OffsetPrefs: /tmp/a.png", which then
    // splits at its spaces.
    std::istringstream words(line.substr(line.find("] ") + 2));
    std::string device, page, path;
    words >> device >> page >> path;
    page.pop_back();  // the colon
    SCOPED_TRACE(line);
    // Must come before the lookups below: indexing the map with an unknown device would add it
    // with a size of 0 by 0.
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
  // Walks the expected devices, not the ones seen, so a device that printed no line has an empty
  // list and fails. The lists are compared in order as well as content.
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
