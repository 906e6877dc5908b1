// A pane author's edits while the simulator serves: the watch sees which of
// the pane's files changed, however they were written, and the pages they
// show are opened again where the navigation stood.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/simulator/PageReload.h"
#include "app/simulator/RootWatch.h"
#include "host/prefs/BundleLoader.h"
#include "host/prefs/TableView.h"
#include "tests/support/PaneTest.h"

namespace vl::test {
namespace {

constexpr const char* kBundle = "/Library/PreferenceBundles/VeluminePrefs.bundle";
constexpr const char* kThemes = "/Library/Application Support/Velumine/Themes";

// Each test gets its own copy of the shipped lists inside the test root, so edits made through
// `root_` never touch the sources at VL_BUNDLE_SOURCE.
class SimulatorReload : public PaneTest {
 protected:
  // The copy has to be finished before the pane is reloaded. `copy_file` is called without an
  // overwrite option, so it throws if a list of that name is already in the root.
  SimulatorReload() {
    for (const auto& f : std::filesystem::directory_iterator(VL_BUNDLE_SOURCE))
      if (f.path().extension() == ".plist")
        std::filesystem::copy_file(f.path(), root_.real(std::string(kBundle) + "/" + f.path().filename().string()));
    root_.makeFolder(BundleLoader::kEntriesFolder);
    // The pages read their lists from the root's copy, which the tests edit.
    ClassRegistry::shared().setLoadingBundle(root_.real(kBundle));
    // The loading bundle is set just around this call: the reload must run while the root's path
    // is in force, and the path is cleared straight after.
    reloadPaneForTesting();
    ClassRegistry::shared().setLoadingBundle({});
  }
  // The class registry is shared, so the pane is loaded once more with no loading bundle set,
  // rather than left as this test loaded it.
  ~SimulatorReload() override { reloadPaneForTesting(); }

  std::string list(const std::string& name) const { return std::string(kBundle) + "/" + name; }
  // The list as shipped, with `item` (a dictionary's XML) first among its rows.
  std::string withRow(const std::string& name, const std::string& item) const {
    // Nothing is written here; the caller writes the returned text. The row goes after the first
    // `<array>`, and a list without that tag makes `replace` throw, since `find` then gives npos.
    std::string text = root_.read(list(name));
    return text.replace(text.find("<array>"), 7, "<array>" + item);
  }
  // Empties the navigation before pushing a new first page, so pages obtained earlier must not be
  // used afterwards. The reference is taken before the move and stays good because the page object
  // itself does not move. It also serves as the callback that `reopenPages` uses to make the first
  // page.
  PSListController& openRoot() {
    while (navigation_->topViewController()) navigation_->popViewController(false);
    auto page = ClassRegistry::shared().makePage("VeluminePrefsListController");
    PSListController& raw = *page;
    raw.setTitle("Velumine");
    navigation_->pushViewController(std::move(page), false);
    return raw;
  }
  // An index past the top of the stack throws from `at`; a controller of another type gives null.
  PSListController* page(std::size_t i) const {
    return dynamic_cast<PSListController*>(navigation_->viewControllers().at(i).get());
  }
  app::RootWatch watch() const {
    return app::RootWatch(root_.real(kBundle), root_.real(BundleLoader::kEntriesFolder), root_.real(kThemes));
  }
};

const char* kAddedRow =
    "<dict><key>cell</key><string>PSStaticTextCell</string><key>id</key><string>addedWhileServing</string>"
    "<key>label</key><string>Added while serving</string></dict>";

TEST_F(SimulatorReload, TheWatchTellsWhichOfThePanesFilesChangedHoweverTheyWereWritten) {
  // The entry list and the theme exist before the watch is made, so the first step, which edits
  // nothing, can expect no changes.
  root_.writeFile(std::string(BundleLoader::kEntriesFolder) + "/VeluminePrefsEntry.plist", "<plist/>");
  root_.makeFolder(std::string(kThemes) + "/Midnight/iPhone");
  app::RootWatch w = watch();
  // Copies access and modification times to the nanosecond, so that a replaced file can't be told
  // from the old one by its time or size.
  const auto sameTimes = [&](const std::string& path, const std::string& like) {
    struct stat st {};
    ASSERT_EQ(::stat(root_.real(like).c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, root_.real(path).c_str(), times, 0), 0);
  };
  struct Step {
    const char* what;
    std::function<void()> edit;
    std::vector<std::string> lists, pictures, entries;
    bool themes = false;
  };
  // The steps share one root and one watch and build on each other, so their order matters: each
  // expectation holds just what changed since the look before.
  const std::vector<Step> steps = {
      {"nothing", [] {}, {}, {}, {}},
      {"a list edited", [&] { root_.write(list("OffsetPrefs.plist"), withRow("OffsetPrefs.plist", kAddedRow)); },
       {"OffsetPrefs.plist"}, {}, {}},
      // As an editor saves: a new file renamed over the old, its size and times alike.
      {"a list replaced by a rename", [&] {
         // The text is unchanged, so even the contents match. The `.new` name is gone again before
         // the watch looks, and only the final name is expected.
         const std::string text = root_.read(list("MusicOtherPrefs.plist"));
         root_.write(list("MusicOtherPrefs.plist.new"), text);
         sameTimes(list("MusicOtherPrefs.plist.new"), list("MusicOtherPrefs.plist"));
         std::filesystem::rename(root_.real(list("MusicOtherPrefs.plist.new")), root_.real(list("MusicOtherPrefs.plist")));
       }, {"MusicOtherPrefs.plist"}, {}, {}},
      {"a picture added", [&] { root_.write(list("heart.png"), "not yet a picture"); }, {}, {"heart.png"}, {}},
      {"a list removed", [&] { std::filesystem::remove(root_.real(list("LockOtherPrefs.plist"))); },
       {"LockOtherPrefs.plist"}, {}, {}},
      {"a file the pane does not read", [&] { root_.write(list("notes.txt"), "mine"); }, {}, {}, {}},
      {"the entry list edited", [&] {
         root_.writeFile(std::string(BundleLoader::kEntriesFolder) + "/VeluminePrefsEntry.plist", "<plist></plist>");
       }, {}, {}, {"VeluminePrefsEntry.plist"}},
      {"a theme added", [&] { root_.makeFolder(std::string(kThemes) + "/Neon/iPad"); }, {}, {}, {}, true},
      {"a device's folder added to a theme", [&] { root_.makeFolder(std::string(kThemes) + "/Midnight/iPad"); },
       {}, {}, {}, true},
      {"a mask added in a theme's device folder", [&] {
         root_.writeFile(std::string(kThemes) + "/Midnight/iPhone/Mask@3x.png", "");
       }, {}, {}, {}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.edit();
    const app::RootWatch::Changes seen = w.look();
    EXPECT_EQ(seen.lists, step.lists);
    EXPECT_EQ(seen.pictures, step.pictures);
    EXPECT_EQ(seen.entries, step.entries);
    EXPECT_EQ(seen.themes, step.themes);
    // A second look with no edit between must be empty, which also gives the next step a clean
    // start.
    EXPECT_FALSE(w.look().any()) << "a change is told once";
  }
}

TEST_F(SimulatorReload, TheChangedPageIsOpenedAgainWhereTheNavigationStoodAndThePagesBelowStay) {
  PSListController& first = openRoot();
  PSSpecifier* offsets = first.specifierForID("offsets");
  ASSERT_TRUE(offsets);
  PSListController* before = first.openDetailForSpecifier(*offsets, false);
  ASSERT_TRUE(before);
  before->view().layoutIfNeeded();
  // The rows need a layout before the table can scroll. The offset is read back rather than taken
  // to be 60, and that value is compared after the reopening.
  before->table().setContentOffset({0, 60});
  const double scrolled = before->table().contentOffset().y;
  ASSERT_GT(scrolled, 0) << "the page has rows to scroll";
  ASSERT_FALSE(before->specifierForID("addedWhileServing"));

  root_.write(list("OffsetPrefs.plist"), withRow("OffsetPrefs.plist", kAddedRow));
  // Reopening starts at index 1, so `before` must not be used after this call; the new page is
  // fetched by its index. The result agrees with the depth of the stack, 2, not with the one page
  // opened again.
  EXPECT_EQ(app::reopenPages(*navigation_, 1, [&]() -> PSListController& { return openRoot(); }), 2u);
  EXPECT_EQ(page(0), &first) << "the first page is not opened again";
  PSListController* after = page(1);
  EXPECT_EQ(after->className(), "OffsetSettingsController");
  EXPECT_TRUE(after->specifierForID("addedWhileServing")) << "the page reads its list anew";
  EXPECT_EQ(after->parentController(), &first);
  EXPECT_EQ(after->table().contentOffset().y, scrolled);
}

// The second page was opened from the row `offsets`. Once the edited list has no row with that id,
// there is nothing to open it from again.
TEST_F(SimulatorReload, PagesAboveARowThatIsGoneStayClosed) {
  PSListController& first = openRoot();
  ASSERT_TRUE(first.openDetailForSpecifier(*first.specifierForID("offsets"), false));
  std::string rootList = root_.read(list("VeluminePrefs.plist"));
  const std::size_t id = rootList.find("<string>offsets</string>");
  ASSERT_NE(id, std::string::npos);
  root_.write(list("VeluminePrefs.plist"), rootList.replace(id, 25, "<string>renamed</string>"));

  // Starting at 0 replaces the first page too, through `openRoot`, so `first` is no longer valid.
  // Two pages stood before; 1 means that just the first came back.
  EXPECT_EQ(app::reopenPages(*navigation_, 0, [&]() -> PSListController& { return openRoot(); }), 1u);
  ASSERT_TRUE(page(0));
  EXPECT_TRUE(page(0)->specifierForID("renamed")) << "the first page reads its list anew";
}

}  // namespace
}  // namespace vl::test
