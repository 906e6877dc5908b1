// Values at the edges of what a settings file may hold, and every encoding a
// valid XML file may use, through the program as a user runs it: each is kept
// exactly or refused by name, never bent or dropped. Files are made, and what
// the program wrote is read, by Python's plistlib, a reader of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

constexpr const char* kSettings = "User/Library/Preferences/com.mirthwick.velumine.plist";

// `make PATH CODE`: writes the bytes CODE evaluates to. `read PATH`: prints
// what plistlib reads of U and A, whether the switch's key (negated) is there, and the
// file's first two bytes.
constexpr const char* kPython = R"(
import datetime, plistlib, sys
def xml(u, enc='UTF-8'):
    return ('<?xml version="1.0" encoding="%s"?>\n<plist version="1.0">\n<dict>\n\t<key>A</key>\n'
            '\t<integer>1</integer>\n\t<key>U</key>\n\t%s\n</dict>\n</plist>\n' % (enc, u))
def binary(u):
    return plistlib.dumps({'A': 1, 'U': u}, fmt=plistlib.FMT_BINARY)
def patched(marker):  # a UID's marker byte replaced: a null or a fill
    b = binary(plistlib.UID(0xAB))
    i = b.index(b'\x80\xab')
    return b[:i] + marker + b[i + 1:]
if sys.argv[1] == 'make':
    open(sys.argv[2], 'wb').write(eval(sys.argv[3]))
else:
    raw = open(sys.argv[2], 'rb').read()
    d = plistlib.loads(raw)
    print(ascii(d.get('U')), d.get('A'), 'LSNoArtworkShadow' in d, raw[:2].hex())
)";

struct Case {
  const char* name;
  const char* make;         // Python: the bytes of a file holding A = 1 and U
  const char* value;        // U as plistlib reads the file, and what load writes
  const char* dumped;       // U as plistlib reads dump's XML, or what dump's refusal says of U
  bool dumps;               // dump prints XML (else it refuses)
  const char* json;         // U in dump --json; none when the file is refused whole
  const char* loadRefusal;  // none: load keeps U exactly
};

// Named in test listings by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"2^63", "plistlib.dumps({'A': 1, 'U': 2**63})", "9223372036854775808", "9223372036854775808", true,
     "9223372036854775808", nullptr},
    {"2^64-1", "binary(2**64 - 1)", "18446744073709551615", "18446744073709551615", true, "18446744073709551615",
     nullptr},
    {"-2^63", "binary(-2**63)", "-9223372036854775808", "-9223372036854775808", true, "-9223372036854775808",
     nullptr},
    {"-2^63-1 in XML", "xml('<integer>-9223372036854775809</integer>').encode()", "-9223372036854775809",
     "-9223372036854775809", true, R"("-9223372036854775809")", nullptr},
    {"2^200 in XML", "xml('<integer>%d</integer>' % 2**200).encode()",
     "1606938044258990275541962092341162602522202993782792835301376",
     "1606938044258990275541962092341162602522202993782792835301376", true,
     R"("1606938044258990275541962092341162602522202993782792835301376")", nullptr},
    {"UID", "binary(plistlib.UID(7))", "UID(7)", "U (a UID value)", false, R"("<uid 7>")",
     "cannot load U: a UID value has no settings meaning"},
    {"binary null", "patched(b'\\x00')", "None", "U (a null)", false, R"("<null>")",
     "cannot load U: a null has no settings meaning"},
    {"binary fill", "patched(b'\\x0f')", "b''", "U (a fill byte)", false, R"("<fill>")",
     "cannot load U: a fill byte has no settings meaning"},
    {"NaN", "binary(float('nan'))", "nan", "nan", true, R"("nan")", nullptr},
    {"far date", "binary(datetime.datetime(1, 1, 1))", "datetime.datetime(1, 1, 1, 0, 0)",
     "datetime.datetime(1, 1, 1, 0, 0)", true, R"("<date -63113904000>")", nullptr},
    {"UTF-16 LE", "('\\ufeff' + xml('<string>h\\u00e9llo \\U0001F600</string>', 'UTF-16')).encode('utf-16-le')",
     "'h\\xe9llo \\U0001f600'", "'h\\xe9llo \\U0001f600'", true, R"("h\u00e9llo \ud83d\ude00")", nullptr},
    {"UTF-16 BE", "('\\ufeff' + xml('<string>\\u2713</string>', 'UTF-16')).encode('utf-16-be')", "'\\u2713'",
     "'\\u2713'", true, R"("\u2713")", nullptr},
    {"ISO-8859-1", "xml('<string>caf\\u00e9</string>', 'ISO-8859-1').encode('latin-1')", "'caf\\xe9'",
     "encoding ISO-8859-1 is not supported", false, nullptr, "encoding ISO-8859-1 is not supported"},
};

class OddValues : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { ASSERT_EQ(vp({"init"}).status, 0); }
  test::ProgramResult vp(std::vector<std::string> args) {
    args.insert(args.begin(), {"--root", root_.path()});
    return test::runProgram(args);
  }
  static test::ProgramResult python(std::vector<std::string> args) {
    args.insert(args.begin(), {"-c", kPython});
    return test::runProgram(args, {}, {}, "/usr/bin/python3");
  }
  // plistlib's reading of the file: U, A, the switch's key there, the first two bytes.
  static std::string read(const std::string& path) {
    auto r = python({"read", path});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  static std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string settings() const { return root_.file(kSettings); }
  test::TempDir root_;
};

TEST_P(OddValues, AreKeptExactlyOrRefusedByName) {
  const Case& c = GetParam();
  ASSERT_EQ(python({"make", settings(), c.make}).status, 0);
  ASSERT_EQ(python({"make", root_.file("in.plist"), c.make}).status, 0);
  const std::string made = read(settings());
  ASSERT_EQ(made.substr(0, made.find(" 1 False")), c.value);

  auto dumped = vp({"dump"});
  if (c.dumps) {
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    root_.write("dumped.plist", dumped.out);
    EXPECT_EQ(read(root_.file("dumped.plist")).substr(0, std::string(c.dumped).size() + 3),
              std::string(c.dumped) + " 1 ");
  } else {
    EXPECT_EQ(dumped.status, 1);
    EXPECT_NE(dumped.err.find(c.dumped), std::string::npos) << dumped.err;
  }

  auto json = vp({"dump", "--json"});
  if (c.json) {
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out), (nlohmann::json{{"A", 1}, {"U", nlohmann::json::parse(c.json)}}));
  } else {
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.err.find(c.loadRefusal), std::string::npos) << json.err;
  }

  // Another row's change leaves U as it was, in the file's own encoding; a
  // file the program cannot read is left whole, not replaced.
  const std::string before = bytesOf(settings());
  auto set = vp({"set", "OffsetPrefs", "LSArtworkShadow", "off"});
  if (c.json) {
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(read(settings()), made.substr(0, made.find(" False ")) + " True " + made.substr(made.rfind(' ') + 1));
  } else {
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find(c.loadRefusal), std::string::npos) << set.err;
    EXPECT_EQ(bytesOf(settings()), before);
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(settings()).parent_path()))
      EXPECT_EQ(entry.path().string().find("unreadable"), std::string::npos) << entry.path();
  }

  // Loaded into an emptied file, U is written anew: exactly, or not at all.
  if (c.json) {
    ASSERT_EQ(vp({"reset", "--all", "--everything"}).status, 0);
  }
  const std::string kept = bytesOf(settings());
  auto load = vp({"load", root_.file("in.plist")});
  if (c.loadRefusal) {
    EXPECT_EQ(load.status, 2);
    EXPECT_NE(load.err.find(c.loadRefusal), std::string::npos) << load.err;
    EXPECT_EQ(bytesOf(settings()), kept);
  } else {
    ASSERT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(load.out.rfind("Stored A = 1 in com.mirthwick.velumine\nStored U = ", 0), 0u) << load.out;
    std::string loaded = read(settings());
    EXPECT_EQ(loaded.substr(0, loaded.rfind(' ')), std::string(c.value) + " 1 False");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OddValues, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

}  // namespace
}  // namespace vl
