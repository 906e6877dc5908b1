// One crafted settings file each, made as a hostile user would, through every
// command that reads the file: none crashes or runs out of memory (no exit
// above 2, peak resident size bounded), every refusal names the file and the
// limit it passed, and every --json output is JSON.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/foundation/PlistCodec.h"
#include "host/foundation/PlistFile.h"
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

}  // namespace
}  // namespace vl
