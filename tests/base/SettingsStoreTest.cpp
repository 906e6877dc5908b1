/*
 * Checks how both base controllers, the list page and the choice page, read and write one row's
 * value in the settings file. A read takes the file's entry, else the row's default, and then
 * applies negate. A write changes the one entry, keeps the others and then posts the row's
 * notification if it has one. That order matters to listeners, which read the file again as soon
 * as they wake, so one test watches from a second process. Both controllers share one file, so
 * tests set its contents before they compare.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/DMVLPSListController.h"
#include "base/DMVLPSListItemsController.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/NotifyListener.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/ResourceList.h"
#include "tests/support/PaneTest.h"

namespace vl {
namespace {

class SettingsStore : public test::PaneTest {
 protected:
  // Builds the row from a dictionary through ResourceList, the way a page's rows are made. Entries
  // in extra replace those of the same name, so a test states just what differs.
  std::unique_ptr<PSSpecifier> row(Dictionary extra = {}) {
    Dictionary item{{"cell", Value("PSSwitchCell")},
                    {"id", Value("row")},
                    {"key", Value("k")},
                    {"defaults", Value("com.mirthwick.velumine")}};
    for (auto& [k, v] : extra) item[k] = v;
    return ResourceList::rowFromItem(item, nullptr);
  }
  void store(Dictionary d) { ASSERT_TRUE(PlistFile::write(settingsPath(), d).ok()); }
  // Needs a file that can be read; value() has nothing to give otherwise.
  Dictionary file() { return PlistFile::read(settingsPath()).value(); }

  DMVLPSListController page_;
  DMVLPSListItemsController items_;
};

// Negate works on the result of the lookup, default included: a default of 1 reads as 0. With
// neither entry nor default the plain row gives no value, while the negated one counts that as off
// and gives 1.
TEST_F(SettingsStore, ReadsTheFileElseTheDefaultThenNegates) {
  struct Case {
    const char* name;
    // Empty means no settings file at all, which differs from a stored 0 or false: those are real
    // entries and beat the default.
    std::optional<Value> stored;
    Dictionary props;
    Value expected;
  } cases[] = {
      {"absent file, default 1", std::nullopt, {{"default", Value(1)}}, Value(1)},
      {"absent file, default 1, negate", std::nullopt, {{"default", Value(1)}, {"negate", Value(true)}}, Value(0)},
      {"absent file, no default, negate", std::nullopt, {{"negate", Value(true)}}, Value(1)},
      {"absent file, no default", std::nullopt, {}, Value()},
      {"entry 0 beats default 1", Value(0), {{"default", Value(1)}}, Value(0)},
      {"entry false beats default true", Value(false), {{"default", Value(true)}}, Value(false)},
      {"negate, entry 1", Value(1), {{"negate", Value(true)}}, Value(0)},
      {"negate, entry 0", Value(0), {{"negate", Value(true)}}, Value(1)},
      {"string entry as is", Value("#34aadc"), {{"default", Value("#000000")}}, Value("#34aadc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row before may have left a file, which would turn an absent-file case into a stored one.
    std::filesystem::remove(settingsPath());
    if (c.stored) store({{"k", *c.stored}, {"other", Value(9)}});
    auto r = row(c.props);
    EXPECT_EQ(page_.readPreferenceValue(*r), c.expected);
    EXPECT_EQ(items_.readPreferenceValue(*r), c.expected);  // both bases read alike
  }
}

// A negated row turns the boolean it is given into the integer 0 or 1; a plain row stores the
// value with its type unchanged.
TEST_F(SettingsStore, WritesKeepOtherEntriesAndNegatedRowsStoreIntegers) {
  struct Case {
    const char* name;
    Dictionary props;
    Value written, stored;
  } cases[] = {
      {"switch stores a boolean", {}, Value(true), Value(true)},
      {"negated true stores 0", {{"negate", Value(true)}}, Value(true), Value(0)},
      {"negated false stores 1", {{"negate", Value(true)}}, Value(false), Value(1)},
      {"slider stores its real", {}, Value(12.5), Value(12.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store({{"other", Value("kept")}, {"k", Value("replaced")}});
    auto r = row(c.props);
    page_.setPreferenceValue(c.written, *r);
    EXPECT_EQ(file(), (Dictionary{{"other", Value("kept")}, {"k", c.stored}}));
    // This time k is missing, so the second controller has to add the entry where the first had to
    // replace it.
    store({{"other", Value("kept")}});
    items_.setPreferenceValue(c.written, *r);
    EXPECT_EQ(file(), (Dictionary{{"other", Value("kept")}, {"k", c.stored}}));
  }
  // Looks at the raw XML because the tag itself matters. False negated is 1, and the only other
  // entry is a string, so the integer tag must come from k.
  page_.setPreferenceValue(Value(false), *row({{"negate", Value(true)}}));
  std::string xml = root_.read("User/Library/Preferences/com.mirthwick.velumine.plist");
  EXPECT_NE(xml.find("<integer>1</integer>"), std::string::npos) << xml;
}

// An unreadable file counts as empty: reads fall back to the default, 3 here, and the next write
// replaces the garbage with a proper file.
TEST_F(SettingsStore, WriteToAbsentOrUnreadableFileLeavesExactlyOneEntry) {
  auto r = row();
  page_.setPreferenceValue(Value(true), *r);
  EXPECT_EQ(file(), (Dictionary{{"k", Value(true)}}));
  root_.write("User/Library/Preferences/com.mirthwick.velumine.plist", "garbage");
  EXPECT_EQ(page_.readPreferenceValue(*row({{"default", Value(3)}})), Value(3));
  page_.setPreferenceValue(Value(false), *r);
  EXPECT_EQ(file(), (Dictionary{{"k", Value(false)}}));
}

// Two writes of the same name give two posts; they are not merged into one.
TEST_F(SettingsStore, PostsTheRowsNotificationOncePerWriteAndOnlyWhenItHasOne) {
  auto silent = row();
  page_.setPreferenceValue(Value(true), *silent);
  EXPECT_TRUE(NotifyCenter::darwin().postedNames().empty());
  auto loud = row({{"PostNotification", Value("com.mirthwick.velumine/ReloadPrefs")}});
  page_.setPreferenceValue(Value(true), *loud);
  items_.setPreferenceValue(Value(false), *loud);
  EXPECT_EQ(NotifyCenter::darwin().postedNames(),
            (std::vector<std::string>{"com.mirthwick.velumine/ReloadPrefs", "com.mirthwick.velumine/ReloadPrefs"}));
}

// The extension's side: another process wakes on the name and re-reads the
// file; it must already hold the new value.
TEST_F(SettingsStore, ListenerInAnotherProcessSeesTheNewValueOnTheNotification) {
  int ready[2], result[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(result), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // The listener must exist before the ready byte is sent, or the parent's post could come too
    // early to be heard.
    NotifyListener listener(FileSystem::real(NotifyCenter::kFolder));
    char go = 1;
    // _exit leaves at once, so the child neither goes on into the remaining tests nor flushes
    // output buffers copied from the parent.
    if (write(ready[1], &go, 1) != 1) _exit(2);
    // The wait has a limit, so a post that does not come ends in a line with (none).
    auto name = listener.receive(10'000);
    auto value = PlistFile::read(settingsPath()).value()["k"];
    std::string line = (name && name->name ? *name->name : "(none)") + " " + value.describe();
    if (write(result[1], line.data(), line.size()) < 0) _exit(3);
    _exit(0);
  }
  char go;
  // Blocks until the child is listening; the write below must not start sooner.
  ASSERT_EQ(read(ready[0], &go, 1), 1);
  auto r = row({{"PostNotification", Value("com.mirthwick.velumine/ReloadPrefs")}});
  page_.setPreferenceValue(Value(7), *r);
  char buf[256] = {};
  ssize_t n = read(result[0], buf, sizeof buf - 1);
  waitpid(pid, nullptr, 0);
  // A failed read gives -1, which must not be turned into a size.
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "com.mirthwick.velumine/ReloadPrefs 7");
}

TEST_F(SettingsStore, ObserversInThisProcessHearPostsThroughTheRunLoop) {
  std::vector<std::string> heard;
  auto id = NotifyCenter::darwin().addObserver("com.mirthwick.velumine/ReloadPrefs",
                                               [&](const std::string& n) { heard.push_back(n); });
  page_.setPreferenceValue(Value(true), *row({{"PostNotification", Value("com.mirthwick.velumine/ReloadPrefs")}}));
  EXPECT_TRUE(heard.empty());  // delivered on the run loop, not inside the write
  RunLoop::main().runDue();
  // The observer holds a reference to heard, so it has to go before that vector does.
  NotifyCenter::darwin().removeObserver(id);
  EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
}  // namespace vl
