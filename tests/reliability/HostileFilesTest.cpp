// One crafted settings file each, made as a hostile user would, through every
// command that reads the file: none crashes or runs out of memory (no exit
// above 2, peak resident size bounded), every refusal names the file and the
// limit it passed, and every --json output is JSON.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/foundation/PlistCodec.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/Printable.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

constexpr const char* kSettings = "User/Library/Preferences/com.mirthwick.velumine.plist";

void bigEndian(std::string& out, std::uint64_t v, int size) {
  for (int i = size; i-- > 0;) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A binary list of `objects` (their bytes), the first at the top, with
// four-byte offsets and one-byte references.
std::string binaryList(const std::vector<std::string>& objects) {
  std::string body = "bplist00", table;
  for (const std::string& o : objects) {
    bigEndian(table, body.size(), 4);
    body += o;
  }
  std::string trailer(6, '\0');
  trailer += '\x04';
  trailer += '\x01';
  bigEndian(trailer, objects.size(), 8);
  bigEndian(trailer, 0, 8);
  bigEndian(trailer, body.size(), 8);
  return body + table + trailer;
}

// 200 KB: one array of 100,000 references to one 100 KB string, 10 GB read whole.
std::string sharedStringList() {
  const std::uint64_t refs = 100'000, length = 100 * 1024;
  std::string array = "\xAF\x12", text = "\x5F\x12";
  bigEndian(array, refs, 4);
  array.append(refs, '\x03');
  bigEndian(text, length, 4);
  text.append(length, 'a');
  return binaryList({"\xD1\x01\x02", "\x53" "Big", array, text});
}

std::string xml(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries + "</dict>\n</plist>\n";
}

struct Crafted {
  const char* name;
  std::string bytes;
  const char* refusal;  // what every refusal of the file says (the limit); none: the file reads
};

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(vp({"init"}).status, 0); }
  test::ProgramResult vp(std::vector<std::string> args) {
    args.insert(args.begin(), {"--root", root_.path()});
    return test::runProgram(args);
  }
  std::string settings() const { return root_.file(kSettings); }
  test::TempDir root_;
};

TEST_F(HostileFiles, NeverCrashExhaustMemoryOrBreakJson) {
  const Crafted files[] = {
      {"one string shared 100,000 times", sharedStringList(), "128 MiB"},
      {"Latin-1 text under a key no row uses", xml("<key>Note</key><string>caf\xE9</string>\n"), nullptr},
      {"overlong and surrogate bytes in a key", xml("<key>Y\xC0\x9B</key><string>Z\xED\xA0\x80</string>\n"), nullptr},
      {"a NUL by reference", xml("<key>LSArtworkSize</key><string>a&#0;b</string>\n"), "broken character reference"},
      {"a document type with brackets and '>' in quotes",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//x]//EN\" 'y>'>\n<plist><dict><key>Note</key><string>a</string>"
       "</dict></plist>\n",
       nullptr},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"show", "--json"},
      {"get", "OffsetPrefs", "LSArtworkSize"},
      {"get", "OffsetPrefs", "LSArtworkSize", "--json"},
      {"describe", "OffsetPrefs", "LSArtworkSize", "--json"},
      {"list", "--json"},
      {"dump"},
      {"dump", "--json"},
      {"set", "OffsetPrefs", "LSArtworkShadow", "off"},
      {"load", "FILE"},
      {"reset", "--all"},
  };
  for (const Crafted& f : files) {
    SCOPED_TRACE(f.name);
    root_.write("crafted.plist", f.bytes);
    for (std::vector<std::string> args : commands) {
      std::string shown;
      for (std::string& a : args) {
        if (a == "FILE") a = root_.file("crafted.plist");
        shown += " " + a;
      }
      SCOPED_TRACE(shown);
      root_.write(kSettings, f.bytes);
      auto r = vp(args);
      EXPECT_LE(r.status, 2) << r.err;
      EXPECT_LT(r.peakResidentKiB, 200 * 1024);
      if (f.refusal && r.err.find("cannot") != std::string::npos) {
        const std::string named = args[0] == "load" ? root_.file("crafted.plist") : settings();
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(f.refusal), std::string::npos) << r.err;
      }
      if (!f.refusal && args.back() == "--json") {
        EXPECT_EQ(r.status, 0) << r.err;
      }
      if (args.back() == "--json" && r.status == 0) {
        EXPECT_TRUE(nlohmann::json::accept(r.out)) << r.out;
        EXPECT_EQ(r.out.find("\xE9"), std::string::npos);
      }
    }
  }
}

// XML that escapes every "<" of a 17 MiB string comes to 68 MiB, past what the
// reader takes: load writes the file in binary, which every command reads.
TEST_F(HostileFiles, LoadWritesBinaryWhereXmlWouldPassTheReadersLimit) {
  root_.write("in.plist", PlistCodec::encodeBinary(Value(Dictionary{
                              {"Big", Value(std::string(17 << 20, '<'))}, {"LSArtworkSize", Value(200.0)}})));
  auto load = vp({"load", root_.file("in.plist")});
  ASSERT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(root_.read(kSettings).substr(0, 8), "bplist00");
  EXPECT_EQ(vp({"set", "OffsetPrefs", "LSArtworkShadow", "off"}).status, 0);
  auto read = PlistFile::read(settings());
  ASSERT_TRUE(read.ok()) << read.reason();
  EXPECT_EQ(read.value().at("LSArtworkSize"), Value(200.0));
}

// Too large in either form: nothing is written, and the failure names the limit.
TEST_F(HostileFiles, AWriteTheReaderWouldRefuseIsNotMade) {
  const std::string path = settings();
  ASSERT_TRUE(PlistFile::write(path, Dictionary{{"A", Value(1)}}).ok());
  const std::string before = root_.read(kSettings);
  const std::string part(22 << 20, 'a');
  Dictionary big{{"A", Value(part)}, {"B", Value(part)}, {"C", Value(part)}};
  Status written = PlistFile::write(path, big);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.reason(), "write: the file would be past the reader's limit of 64 MiB");
  EXPECT_EQ(root_.read(kSettings), before);
  Status updated = PlistFile::update(path, [&](Dictionary& d) { d = big; });
  ASSERT_FALSE(updated.ok());
  EXPECT_EQ(updated.reason(), written.reason());
  EXPECT_EQ(root_.read(kSettings), before);
}

// A relative XDG_DATA_HOME (or HOME) is ignored: the default root never lands
// in the folder the program happens to run in.
TEST(DefaultRoot, RelativeBaseFoldersAreIgnored) {
  test::TempDir home;
  const std::string relative = "vl-relative-" + std::to_string(getpid());
  auto r = test::runProgram({"init"}, {}, {"XDG_DATA_HOME=" + relative, "HOME=" + home.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(home.path() + "/.local/share/velumine-prefs/device"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(relative));
}

TEST(XmlReferences, OnlyCharactersXmlHoldsAndQuotedDocumentTypes) {
  struct Case {
    std::string bytes;
    bool reads;
  } cases[] = {
      {xml("<key>A</key><string>&#0;</string>"), false},
      {xml("<key>A</key><string>&#x1;</string>"), false},
      {xml("<key>A</key><string>&#xFFFE;</string>"), false},
      {xml("<key>A</key><string>&#9;&#10;&#13;&#x10FFFF;</string>"), true},
      {"<!DOCTYPE plist [<!-- it's ] here -->]><plist><dict/></plist>", true},
      {"<!DOCTYPE plist SYSTEM \"a]>b\"><plist><dict/></plist>", true},
      {"<!DOCTYPE plist SYSTEM \"a]>b><plist><dict/></plist>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Result<Value> read = PlistCodec::decode(c.bytes);
    EXPECT_EQ(read.ok(), c.reads) << (read.ok() ? "" : read.reason());
  }
}

TEST(PlainText, ControlsReorderingAndInvisibleCharactersAndBrokenUtf8AreEscaped) {
  struct Case {
    const char* text;
    const char* printed;
  } cases[] = {
      {"plain caf\xC3\xA9 \xF0\x9F\x98\x80", nullptr},
      {"\x1B[2J", "\\u001b[2J"},
      {"\xE2\x80\xAEtluafeD", "\\u202etluafeD"},          // right-to-left override
      {"De\xE2\x80\x8B" "fault", "De\\u200bfault"},           // zero-width space
      {"x\xE2\x81\xA6y\xE2\x81\xA9", "x\\u2066y\\u2069"},  // isolates
      {"\xEF\xBB\xBF", "\\ufeff"},
      {"tag\xF3\xA0\x80\x81", "tag\\U000e0001"},
      {"caf\xE9", "caf\\xe9"},                               // Latin-1
      {"Y\xC0\x9B", "Y\\xc0\\x9b"},                        // overlong
      {"Z\xED\xA0\x80", "Z\\xed\\xa0\\x80"},            // a surrogate
      {"\xC2\x9B", "\\u009b"},                               // C1
      {"\x9B", "\\x9b"},                                      // a lone byte some terminals take as C1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(printable(c.text), c.printed ? c.printed : c.text);
    EXPECT_EQ(isPlainText(c.text), c.printed == nullptr);
  }
}

// Labels, keys and notification names from edited files, and theme folders
// named to pass for another: nothing reaches the terminal raw, and no such
// theme is offered.
TEST_F(HostileFiles, TextFromFilesNeverReachesTheTerminalRaw) {
  const std::string nasty = "\x1B]0;owned\x07\x1B[2J\xE2\x80\xAE\x9B";
  const std::string list = root_.file("Library/PreferenceBundles/VeluminePrefs.bundle/OffsetPrefs.plist");
  std::string bytes = root_.read("Library/PreferenceBundles/VeluminePrefs.bundle/OffsetPrefs.plist");
  for (std::string label : {"Custom position", "com.mirthwick.velumine/ReloadPrefs"}) {
    for (std::size_t at = 0; (at = bytes.find(label, at)) != std::string::npos; at += label.size())
      bytes.replace(at, label.size(), label + nasty);
  }
  std::ofstream(list, std::ios::binary | std::ios::trunc) << bytes;
  const std::string themes = root_.file("Library/Application Support/Velumine/Themes");
  for (const char* name : {"Y\xC0\x9B", "Z\xED\xA0\x80", "\xE2\x80\xAEtluafeD", "Defa\xE2\x80\x8Bult", "De\xEF\xBB\xBF" "fault"})
    std::filesystem::create_directories(themes + "/" + name + "/iPhone");
  root_.write("in.plist", xml("<key>K" + nasty + "</key><string>v" + nasty + "</string>\n"));
  const std::vector<std::vector<std::string>> commands = {
      {"show", "OffsetPrefs"},
      {"describe", "OffsetPrefs", "LSCustomOffsets"},
      {"list", "OffsetPrefs"},
      {"set", "OffsetPrefs", "LSCustomOffsets", "on"},
      {"load", root_.file("in.plist")},
      {"dump"},
      {"reset", "--all"},
      {"load", root_.file("in.plist")},
      {"reset", "--all", "--everything"},
      {"show"},
      {"list", "VeluminePrefs"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    auto r = vp(args);
    EXPECT_LE(r.status, 2) << r.err;
    if (args.size() > 1 && args[1] == "OffsetPrefs" && args[0] != "list") {
      EXPECT_NE(r.out.find(printable(nasty)), std::string::npos) << r.out;
    }
    for (const std::string* text : {&r.out, &r.err}) {
      if (args[0] == "dump") continue;  // a property list, to be loaded back
      EXPECT_EQ(text->find('\x1B'), std::string::npos) << *text;
      EXPECT_EQ(text->find('\x07'), std::string::npos) << *text;
      EXPECT_EQ(text->find("\xE2\x80\xAE"), std::string::npos) << *text;
      EXPECT_EQ(text->find("\x9B"), std::string::npos) << *text;
      EXPECT_EQ(text->find("\xE2\x80\x8B"), std::string::npos) << *text;
      EXPECT_EQ(text->find("\xEF\xBB\xBF"), std::string::npos) << *text;
      EXPECT_EQ(text->find("tluafeD"), std::string::npos) << *text;
    }
  }
}

}  // namespace
}  // namespace vl
