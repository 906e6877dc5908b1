// The root page's theme rows: which entries of the themes folder are themes
// for this device, and how the page copes with what a disk can hold.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "base/PaneConstants.h"
#include "root/VeluminePrefsListController.h"
#include "tests/support/PaneTest.h"

namespace vl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

const std::string kThemes = kThemesFolder;

std::vector<std::string> choices(PSSpecifier& row) {
  std::vector<std::string> names;
  for (const Value& v : row.values()) names.push_back(v.asString() ? *v.asString() : v.describe());
  return names;
}

// The themes both choice rows offer; fails the test when the rows disagree or
// titles differ from values.
std::vector<std::string> offeredThemes(VeluminePrefsListController& page) {
  SpecifierList& rows = page.specifiers();
  PSSpecifier& lock = *rows.at(VeluminePrefsListController::kLockThemeRow);
  PSSpecifier& music = *rows.at(VeluminePrefsListController::kMusicThemeRow);
  EXPECT_EQ(lock.values(), lock.titles());
  EXPECT_EQ(lock.values(), music.values());
  EXPECT_EQ(music.values(), music.titles());
  return choices(lock);
}

struct DeviceCase {
  const char* profile;
  std::vector<std::string> themes;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.profile; }

class ThemesForDevice : public PaneTest, public ::testing::WithParamInterface<DeviceCase> {};
class ThemeDiscovery : public PaneTest {};

TEST_P(ThemesForDevice, ListsFoldersWithAnEntryForTheDeviceKind) {
  root_.makeFolder(kThemes + "/Full/iPhone");
  root_.makeFolder(kThemes + "/Full/iPhone6+");
  root_.makeFolder(kThemes + "/Full/iPad");
  root_.makeFolder(kThemes + "/PhoneFolder/iPhone");
  root_.writeFile(kThemes + "/PlusFile/iPhone6+", "a plain file serves as well");
  root_.writeFile(kThemes + "/MaskOnly/iPhone/Mask@3x.png");
  root_.writeFile(kThemes + "/TabletFile/iPad");
  root_.makeFolder(kThemes + "/Empty");
  root_.makeFolder(kThemes + "/.AppleDouble/iPhone");
  root_.makeFolder(kThemes + "/.AppleDouble/iPhone6+");
  root_.makeFolder(kThemes + "/.AppleDouble/iPad");
  // Plain files are never themes, whatever they are called.
  root_.writeFile(kThemes + "/iPhone");
  root_.writeFile(kThemes + "/iPad");
  root_.writeFile(kThemes + "/Stray.zip");

  useDevice(*DeviceProfile::named(GetParam().profile));
  auto& page = push<VeluminePrefsListController>();
  // In the order the device lists them: by name.
  EXPECT_THAT(offeredThemes(page), ElementsAreArray(GetParam().themes));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ThemesForDevice,
                         ::testing::Values(DeviceCase{"iphone", {"Full", "MaskOnly", "PhoneFolder"}},
                                           DeviceCase{"iphone6plus", {"Full", "MaskOnly", "PlusFile"}},
                                           DeviceCase{"ipad", {"Full", "TabletFile"}}),
                         [](const auto& info) { return std::string(info.param.profile); });

TEST_F(ThemeDiscovery, KindFollowsIdiomThenExactWidth) {
  struct Case {
    const char* name;
    std::optional<UserInterfaceIdiom> idiom;
    double width;
    const char* kind;
    Orientation orientation = Orientation::Portrait;
  } cases[] = {
      {"tablet of any width", UserInterfaceIdiom::Pad, 414, "iPad"},
      {"phone 414 wide", UserInterfaceIdiom::Phone, 414, "iPhone6+"},
      {"phone 375 wide", UserInterfaceIdiom::Phone, 375, "iPhone"},
      {"phone 414.5 wide", UserInterfaceIdiom::Phone, 414.5, "iPhone"},
      {"no idiom query, 414 wide", std::nullopt, 414, "iPhone6+"},
      {"no idiom query, 768 wide", std::nullopt, 768, "iPhone"},
      // Sideways the screen is 800 wide: the kind is still the upright width's.
      {"phone 414 wide, held sideways", UserInterfaceIdiom::Phone, 414, "iPhone6+", Orientation::Landscape},
      {"phone 375 wide, held sideways", UserInterfaceIdiom::Phone, 375, "iPhone", Orientation::Landscape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceProfile p;
    p.idiom = c.idiom;
    p.screenSize = {c.width, 800};
    p.orientation = c.orientation;
    useDevice(p);
    EXPECT_EQ(VeluminePrefsListController::deviceKind(), c.kind);
  }
}

TEST_F(ThemeDiscovery, NoUsableThemesFolderGivesEmptyChoices) {
  struct Case {
    const char* name;
    std::function<void(const TempRoot&)> arrange;
  } cases[] = {
      {"absent", [](const TempRoot&) {}},
      {"a plain file", [](const TempRoot& r) { r.writeFile(kThemes, "not a folder"); }},
      {"a link to itself", [](const TempRoot& r) { r.link(kThemes, "Themes"); }},
      {"empty", [](const TempRoot& r) { r.makeFolder(kThemes); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(root_.real(kThemes));
    c.arrange(root_);
    auto& page = push<VeluminePrefsListController>();
    EXPECT_THAT(offeredThemes(page), IsEmpty());
  }
}

TEST_F(ThemeDiscovery, OddNamesNeverLeaveTheThemesFolderOrBreakTheSettingsFile) {
  // Names that are fine as folder names and as text.
  const std::vector<std::string> plain = {"...", " ", "with spaces", "Caf\xc3\xa9 \xe2\x99\xab", "-rf",
                                          "$(touch pwned)", "<b>&amp;", "'quoted\""};
  for (const std::string& name : plain) root_.makeFolder(kThemes + "/" + name + "/iPhone");
  // Names that no settings file or screen can hold as text.
  for (const std::string& name : {std::string("new\nline"), std::string("bell\x07"), std::string("bad\xff\xfeutf8"),
                                  std::string("cut\xe2\x99")})
    root_.makeFolder(kThemes + "/" + name + "/iPhone");
  // Links: into a loop, and back up the tree.
  root_.link(kThemes + "/Loop", "Loop");
  root_.link(kThemes + "/PingA", "PingB");
  root_.link(kThemes + "/PingB", "PingA");
  root_.makeFolder(kThemes + "/InnerLoop");
  root_.link(kThemes + "/InnerLoop/iPhone", "iPhone");
  root_.link(kThemes + "/Up", "..");
  root_.makeFolder("/Library/Application Support/Velumine/iPhone");  // what "Up/iPhone" would find

  auto& page = push<VeluminePrefsListController>();
  std::vector<std::string> offered = offeredThemes(page);
  std::vector<std::string> expected = plain;
  expected.push_back("Up");  // a link to a folder is a folder; its entry is looked up through it
  EXPECT_THAT(offered, UnorderedElementsAreArray(expected));

  // Every offered name can be chosen, stored and read back as it was.
  PSSpecifier& row = *page.specifiers().at(VeluminePrefsListController::kLockThemeRow);
  for (const std::string& name : offered) {
    SCOPED_TRACE(name);
    page.setPreferenceValue(Value(name), row);
    EXPECT_EQ(page.readPreferenceValue(row), Value(name));
  }
}

TEST_F(ThemeDiscovery, UnreadableThemeFoldersAreSkipped) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  root_.makeFolder(kThemes + "/Locked/iPhone");
  root_.makeFolder(kThemes + "/Open/iPhone");
  ::chmod(root_.real(kThemes + "/Locked").c_str(), 0);
  auto& page = push<VeluminePrefsListController>();
  EXPECT_THAT(offeredThemes(page), ElementsAre("Open"));

  ::chmod(root_.real(kThemes).c_str(), 0);
  auto& again = push<VeluminePrefsListController>();
  EXPECT_THAT(offeredThemes(again), IsEmpty());
}

TEST_F(ThemeDiscovery, TensOfThousandsOfEntries) {
  // Mostly plain files: making and removing folders is slow on some disks.
  constexpr int kThemesServing = 200, kOthers = 30000;
  for (int i = 0; i < kThemesServing; ++i) root_.writeFile(kThemes + "/Theme " + std::to_string(i) + "/iPhone");
  for (int i = 0; i < kOthers; ++i) root_.writeFile(kThemes + "/file" + std::to_string(i));

  auto start = std::chrono::steady_clock::now();
  auto& page = push<VeluminePrefsListController>();
  std::size_t offered = offeredThemes(page).size();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(offered, static_cast<std::size_t>(kThemesServing));
  RecordProperty("scan_ms", static_cast<int>(took.count()));
}

TEST_F(ThemeDiscovery, SecondRequestNeitherRescansNorAddsAButton) {
  root_.makeFolder(kThemes + "/First/iPhone");
  auto& page = push<VeluminePrefsListController>();
  SpecifierList* first = &page.specifiers();
  BarButtonItem* heart = page.navigationItem().rightBarButtonItem();
  ASSERT_NE(heart, nullptr);

  root_.makeFolder(kThemes + "/Later/iPhone");
  EXPECT_EQ(&page.specifiers(), first);
  EXPECT_THAT(offeredThemes(page), ElementsAre("First"));
  EXPECT_EQ(page.navigationItem().rightBarButtonItem(), heart);

  // The next root page the pane makes sees it.
  auto& next = push<VeluminePrefsListController>();
  EXPECT_THAT(offeredThemes(next), UnorderedElementsAreArray({"First", "Later"}));
}

}  // namespace
}  // namespace vl::test
