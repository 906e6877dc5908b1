// What other programs see of the settings file after the pane stores one
// setting: every entry nobody touched as it was, in a file standard readers
// take. Files are made and checked by Python's plistlib, a reader that
// shares no code with ours, and XML results by xmllint.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "host/foundation/PlistCodec.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/Printable.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a Python script with arguments; its output, or "exit N" when it fails.
std::string python(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  test::ProgramResult r = test::runProgram(argv, {}, {}, "/usr/bin/env");
  return r.status == 0 ? r.out : "exit " + std::to_string(r.status) + ": " + r.err;
}

// `make PATH FORM EXPR...`: writes {"kept": ..., "odd": EXPR, "LSArtworkSize": 280, ...} with plistlib.
// `same BEFORE AFTER KEY...`: a line per file: "same" when every entry of BEFORE but KEY is in
// AFTER, equal and of the same type, then what AFTER holds at KEY.
const char* kScript = R"PY(
import sys, plistlib, datetime
def typed(v):
    if isinstance(v, dict): return {k: typed(x) for k, x in v.items()}
    if isinstance(v, list): return [typed(x) for x in v]
    return (type(v).__name__, v)
def compare(before, after, key):
    before = plistlib.load(open(before, "rb"))
    after = plistlib.load(open(after, "rb"))
    for k, v in before.items():
        if k == key: continue
        if k not in after: return "lost " + k
        if typed(after[k]) != typed(v): return "changed %s %r -> %r" % (k, v, after[k])
    return "same " + repr(after.get(key))
args = sys.argv[2:]
for i in range(0, len(args), 3):
    if sys.argv[1] == "make":
        path, form, expr = args[i:i + 3]
        odd = eval(expr)
        d = {"kept": "#34aadc", "odd": odd, "LSArtworkSize": 280, "nested": {"deep": [odd, True, 1]}}
        fmt = plistlib.FMT_BINARY if form == "binary" else plistlib.FMT_XML
        open(path, "wb").write(plistlib.dumps(d, fmt=fmt, sort_keys=False))
    else:
        print(compare(*args[i:i + 3]))
)PY";
std::string slurp(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  std::string s;
  if (!f) return s;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  std::fclose(f);
  return s;
}

void spit(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have("python3")) GTEST_SKIP() << "python3 not installed";
  }
  // The file's form, and whether the standard readers take it.
  void expectReadable(const std::string& file, const std::string& form) {
    std::string bytes = slurp(file);
    EXPECT_EQ(bytes.starts_with("bplist00") ? "binary" : "xml", form);
    EXPECT_TRUE(PlistFile::read(file).ok());
    if (form == "xml" && have("xmllint")) {
      EXPECT_EQ(std::system(("xmllint --noout --huge " + file + " 2>/dev/null").c_str()), 0) << "xmllint rejects " << bytes;
    }
  }
  // Has Python make "<i>.before" for each case, in its form with its odd
  // entry; gives the arguments that ask Python whether "<i>.plist" kept every
  // entry of "<i>.before" but LSArtworkSize.
  template <class Cases>
  std::vector<std::string> makeFiles(const Cases& cases) {
    std::vector<std::string> make{"make"}, same{"same"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const std::string n = std::to_string(i);
      make.insert(make.end(), {dir_.file(n + ".before"), cases[i].form, cases[i].odd});
      same.insert(same.end(), {dir_.file(n + ".before"), dir_.file(n + ".plist"), "LSArtworkSize"});
    }
    EXPECT_EQ(python(kScript, make), "");
    return same;
  }
  test::TempDir dir_;
};

// Storing one setting, from a binary or an XML file, with an entry of each
// kind that a plain conversion would change.
TEST_F(SettingsFile, StoringOneSettingChangesNoOtherEntry) {
  struct Case {
    const char* name;
    const char* form;  // of the file made
    const char* odd;   // a Python expression
    Value stored;      // what the pane stores
    const char* after;  // the form written
  } cases[] = {
      {"largest unsigned integer", "binary", "18446744073709551615", Value(300), "binary"},
      {"date in 1901", "binary", "datetime.datetime(1901, 5, 1, 12, 0, 0)", Value(300), "binary"},
      {"date in 2100", "binary", "datetime.datetime(2100, 1, 2, 3, 4, 5)", Value(300), "binary"},
      {"date with a fraction of a second", "binary", "datetime.datetime(2020, 1, 2, 3, 4, 5, 250000)", Value(300), "binary"},
      {"control character", "binary", "'a\\x01b'", Value(300), "binary"},
      {"NUL character", "binary", "'a\\x00b'", Value(300), "binary"},
      {"text beyond ASCII with an escape", "binary", "'h\\u00e9\\x1b[2Jllo \\U0001F600'", Value(300), "binary"},
      {"real", "binary", "0.1", Value(300), "binary"},
      {"data", "binary", "bytes(range(256))", Value(300), "binary"},
      {"largest unsigned integer", "xml", "18446744073709551615", Value(300), "xml"},
      {"smallest signed integer", "xml", "-9223372036854775808", Value(300), "xml"},
      {"date in 1901", "xml", "datetime.datetime(1901, 5, 1, 12, 0, 0)", Value(300), "xml"},
      {"date in 2100", "xml", "datetime.datetime(2100, 1, 2, 3, 4, 5)", Value(300), "xml"},
      {"text with markup and a line break", "xml", "'<b>&amp;\\r\\n</b>'", Value(300), "xml"},
      {"a stored control character", "xml", "'plain'", Value("a\x01" "b"), "binary"},
      {"a stored NUL", "xml", "1", Value(std::string("a\0b", 3)), "binary"},
      {"a stored carriage return", "xml", "1", Value("a\rb"), "xml"},
      {"a stored control character", "binary", "'plain'", Value("a\x01" "b"), "binary"},
  };
  const std::vector<std::string> same = makeFiles(cases);
  ASSERT_FALSE(HasFailure());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.form) + ": " + c.name);
    const std::string file = dir_.file(std::to_string(i) + ".plist");
    fs::copy_file(dir_.file(std::to_string(i) + ".before"), file);
    ASSERT_TRUE(PlistFile::setEntry(file, "LSArtworkSize", c.stored).ok());
    expectReadable(file, c.after);
    EXPECT_EQ(PlistFile::readEntry(file, "LSArtworkSize"), c.stored);
  }
  // What Python reads: every other entry as it was, the stored one as stored.
  std::istringstream seen(python(kScript, same));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + ": " + c.name);
    std::string line;
    std::getline(seen, line);
    std::string expected = "same ";
    if (const std::string* s = c.stored.asString()) {
      expected += "'";
      for (char ch : *s)
        expected += ch == '\r' ? std::string("\\r") : ch == '\x01' ? std::string("\\x01") : ch == '\0' ? std::string("\\x00") : std::string(1, ch);
      expected += "'";
    } else {
      expected += std::to_string(c.stored.integerValue());
    }
    EXPECT_EQ(line, expected);
  }
}

// Integers XML holds beyond what a 64-bit value holds: the digits stay.
TEST_F(SettingsFile, IntegersPastSixtyFourBitsKeepTheirDigits) {
  const std::string file = dir_.file("s.plist");
  spit(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
             "\t<key>low</key>\n\t<integer>-9223372036854775809</integer>\n"
             "\t<key>high</key>\n\t<integer>99999999999999999999999</integer>\n</dict>\n</plist>\n");
  const std::string before = slurp(file);
  ASSERT_TRUE(PlistFile::setEntry(file, "LSArtworkSize", Value(300)).ok());
  expectReadable(file, "xml");
  const std::string after = slurp(file);
  EXPECT_NE(after.find("<integer>-9223372036854775809</integer>"), std::string::npos) << after;
  EXPECT_NE(after.find("<integer>99999999999999999999999</integer>"), std::string::npos) << after;
  spit(dir_.file("copy.plist"), after);
  EXPECT_EQ(python(kScript, {"same", file, dir_.file("copy.plist"), ""}), "same None\n");  // Python reads it
  // Text XML cannot hold needs the binary form, which holds these in its
  // 128 bits; an integer past those it cannot hold: that write is refused and
  // the file left as it was.
  spit(dir_.file("before.plist"), before);
  spit(file, before);
  ASSERT_TRUE(PlistFile::setEntry(file, "k", Value("a\x01" "b")).ok());
  expectReadable(file, "binary");
  EXPECT_EQ(python(kScript, {"same", dir_.file("before.plist"), file, "k"}), "same 'a\\x01b'\n");
  const std::string past = "<dict>\n\t<key>huge</key>\n\t<integer>" + std::string(40, '9') + "</integer>\n";
  spit(file, std::string(before).replace(before.find("<dict>\n"), 7, past));
  const std::string huge = slurp(file);
  Status refused = PlistFile::setEntry(file, "k", Value("a\x01" "b"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.reason().rfind("encode: ", 0), 0u) << refused.reason();
  EXPECT_EQ(slurp(file), huge);
}

// Valid files past the old guard (deep, large) keep every entry; a file past
// what the reader takes is never replaced, and the write says why.
TEST_F(SettingsFile, ValidFilesOfAnyReasonableSizeAreKept) {
  struct Case {
    const char* name;
    const char* form;
    const char* odd;
  } cases[] = {
      {"nested 200 levels", "xml", "__import__('functools').reduce(lambda a, _: [a], range(200), 1)"},
      {"nested 200 levels", "binary", "__import__('functools').reduce(lambda a, _: [a], range(200), 1)"},
      {"17 MiB", "xml", "'x' * (17 << 20)"},
      {"17 MiB", "binary", "bytes(17 << 20)"},
  };
  const std::vector<std::string> same = makeFiles(cases);
  ASSERT_FALSE(HasFailure());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string(cases[i].form) + ": " + cases[i].name);
    const std::string file = dir_.file(std::to_string(i) + ".plist");
    fs::copy_file(dir_.file(std::to_string(i) + ".before"), file);
    ASSERT_TRUE(PlistFile::setEntry(file, "LSArtworkSize", Value(300)).ok());
    expectReadable(file, cases[i].form);
  }
  EXPECT_EQ(python(kScript, same), "same 300\nsame 300\nsame 300\nsame 300\n");

  const std::string file = dir_.file("deep.plist");
  std::string deep = "<plist><dict><key>a</key>";
  for (int i = 0; i <= PlistCodec::kMaxDepth; ++i) deep += "<array>";
  for (int i = 0; i <= PlistCodec::kMaxDepth; ++i) deep += "</array>";
  deep += "</dict></plist>";
  spit(file, deep);
  Status refused = PlistFile::setEntry(file, "LSArtworkSize", Value(300));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.reason(), "read: past the reader's limit of 512 levels");
  EXPECT_TRUE(PlistFile::isPastLimits(refused.failure()));
  EXPECT_EQ(refused.failure().path, file);
  EXPECT_EQ(slurp(file), deep);
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// A settings file that is a link is replaced by a file of its own, with
// bits no wider than 0644 or than its target's, and never special ones.
TEST_F(SettingsFile, ALinkPassesNoOddBitsOn) {
  struct Case {
    const char* name;
    std::string target;
    mode_t mode;      // given to the target, when it is ours
    mode_t expected;  // of the new file
  } cases[] = {
      {"a set-user-id program", dir_.file("program"), 04755, 0644},
      {"a set-group-id, sticky, world-writable file", dir_.file("shared"), 03777, 0644},
      {"a private settings file", dir_.file("private.plist"), 0600, 0600},
      {"the null device", "/dev/null", 0, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir_.file("s.plist");
    fs::remove(file);
    if (c.mode) {
      spit(c.target, "<plist><dict><key>kept</key><true/></dict></plist>");
      ASSERT_EQ(chmod(c.target.c_str(), c.mode), 0);
    }
    const std::string targetBytes = slurp(c.target);
    ASSERT_EQ(symlink(c.target.c_str(), file.c_str()), 0);
    ASSERT_TRUE(PlistFile::setEntry(file, "LSArtworkSize", Value(300)).ok());
    mode_t m = modeOf(file);
    EXPECT_TRUE(S_ISREG(m));
    EXPECT_EQ(m & 07777, c.expected);
    EXPECT_EQ(PlistFile::readEntry(file, "LSArtworkSize"), Value(300));
    if (c.mode) {
      EXPECT_EQ(modeOf(c.target) & 07777, c.mode);  // the target is left alone
      EXPECT_EQ(slurp(c.target), targetBytes);
      EXPECT_EQ(PlistFile::readEntry(file, "kept"), Value(true));
    }
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().find(".unreadable-") != std::string::npos) fs::remove(e.path());
  }
}

// The host program, run as another user, against a lock it cannot take: the
// write fails, says so, and leaves the old file whole. A lock file it may
// only read (left by a run with sudo) is taken all the same.
TEST_F(SettingsFile, AWriterThatCannotTakeTheLockWritesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  if (!have("setpriv")) GTEST_SKIP() << "setpriv not installed";
  test::TempDir root;
  ASSERT_EQ(test::runProgram({"--root", root.path(), "init"}).status, 0);
  const std::string prefs = root.file("User/Library/Preferences");
  const std::string file = prefs + "/com.mirthwick.velumine.plist", lock = file + ".lock";
  ASSERT_TRUE(PlistFile::setEntry(file, "LSArtworkSize", Value(250)).ok());
  // Everything open to the other user but the lock.
  ASSERT_EQ(std::system(("chmod -R a+rwX " + root.path()).c_str()), 0);

  struct Case {
    const char* name;
    std::function<void()> plant;
    const char* reason;  // empty: the write succeeds
  } cases[] = {
      {"a lock file of another user's, private", [&] { spit(lock, ""); chmod(lock.c_str(), 0600); },
       "lock: Permission denied"},
      {"a folder at the lock's name", [&] { fs::create_directory(lock); chmod(lock.c_str(), 0777); },
       "lock: Is a directory"},
      {"a lock file of another user's, readable", [&] { spit(lock, ""); chmod(lock.c_str(), 0644); }, ""},
      {"no lock file, in a folder this user may not write", [&] { chmod(prefs.c_str(), 0555); },
       "lock: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chmod(prefs.c_str(), 0777);
    fs::remove_all(lock);
    c.plant();
    const std::string before = slurp(file);
    test::ProgramResult r = test::runProgram(
        {"--reuid=65534", "--regid=65534", "--clear-groups", VL_APP_PATH, "--root", root.path(), "set", "OffsetPrefs",
         "LSArtworkSize", "300"},
        {}, {}, "/usr/bin/setpriv");
    if (*c.reason) {
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find("error: could not save " + file + ": " + c.reason), std::string::npos) << r.err;
      EXPECT_EQ(slurp(file), before);
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(PlistFile::readEntry(file, "LSArtworkSize"), Value(300.0));
      ASSERT_TRUE(PlistFile::setEntry(file, "LSArtworkSize", Value(250)).ok());
    }
  }
}

// Stored text is printed with its control characters escaped; JSON output
// is escaped by JSON itself.
TEST_F(SettingsFile, StoredControlCharactersArePrintedEscaped) {
  EXPECT_EQ(printable("a\x01" "b\x1b[2J\x7f\xc2\x9b" "c\xc3\xa9"), "a\\u0001b\\u001b[2J\\u007f\\u009bc\xc3\xa9");
  test::TempDir root;
  ASSERT_EQ(test::runProgram({"--root", root.path(), "init"}).status, 0);
  const std::string file = root.file("User/Library/Preferences/com.mirthwick.velumine.plist");
  ASSERT_TRUE(PlistFile::setEntry(file, "LSPrimaryColour", Value("\x1b]0;owned\x07\x1b[2J")).ok());
  auto shown = test::runProgram({"--root", root.path(), "show", "LockOtherPrefs"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.find('\x1b'), std::string::npos);
  EXPECT_NE(shown.out.find("\\u001b]0;owned\\u0007\\u001b[2J"), std::string::npos) << shown.out;
  auto dumped = test::runProgram({"--root", root.path(), "run", "-"}, "open LockOtherPrefs\nshow\ndump\n");
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.out.find('\x1b'), std::string::npos);
  auto json = test::runProgram({"--root", root.path(), "show", "LockOtherPrefs", "--json"});
  EXPECT_EQ(json.out.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace vl
