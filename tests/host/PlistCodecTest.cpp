#include "host/foundation/PlistCodec.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

namespace vl {
namespace {

std::string xml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

TEST(PlistCodec, RoundTripsEveryKindItStores) {
  Dictionary d{{"bool", Value(true)},   {"int", Value(-42)},         {"real", Value(0.25)},
               {"text", Value("#34aadc")}, {"array", Value(Array{Value(1), Value("x")})},
               {"nested", Value(Dictionary{{"k", Value(false)}})}};
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "xml");
    auto bytes = binary ? PlistCodec::encodeBinary(Value(d)) : PlistCodec::encodeXml(Value(d));
    ASSERT_TRUE(bytes);
    auto decoded = PlistCodec::decode(*bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.reason();
    EXPECT_EQ(*decoded, Value(d));
  }
}

TEST(PlistCodec, XmlKeepsIntegersAndBooleansApart) {
  auto bytes = PlistCodec::encodeXml(Value(Dictionary{{"a", Value(1)}, {"b", Value(true)}}));
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find("<integer>1</integer>"), std::string::npos);
  EXPECT_NE(bytes->find("<true/>"), std::string::npos);
}

TEST(PlistCodec, RealsReadTheSameUnderACommaLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
  auto decoded = PlistCodec::decode(xml("<dict><key>r</key><real>1.5</real></dict>"));
  auto encoded = PlistCodec::encodeXml(Value(Dictionary{{"r", Value(2.25)}}));
  std::setlocale(LC_ALL, saved.c_str());
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ((*decoded)["r"], Value(1.5));
  ASSERT_TRUE(encoded);
  EXPECT_NE(encoded->find("2.25"), std::string::npos) << *encoded;
}

// Bytes libplist would crash on, loop on, or blow up in memory with: every
// one is refused (or read) without harm.
TEST(PlistCodec, RefusesHostileInput) {
  std::string deepXml;
  for (int i = 0; i < 100000; ++i) deepXml += "<array>";
  std::string tooBig(PlistCodec::kMaxBytes + 1, ' ');

  // A binary list whose only array contains itself.
  std::string selfRef = "bplist00";
  selfRef += std::string("\xA1\x00", 2);  // object 0: array of one, refers to object 0
  std::string trailer(32, '\0');
  trailer[6] = 1;   // offset size
  trailer[7] = 1;   // reference size
  trailer[15] = 1;  // one object
  trailer[31] = 10; // offset table at byte 10
  std::string selfRefFile = selfRef + std::string("\x08", 1) + trailer;

  // A chain of arrays each referring twice to the next: 2^40 nodes if expanded.
  std::string fan = "bplist00";
  std::string offsets;
  const int levels = 40;
  for (int i = 0; i < levels; ++i) {
    offsets += static_cast<char>(fan.size());
    fan += "\xA2";
    fan += static_cast<char>(i + 1);
    fan += static_cast<char>(i + 1);
  }
  offsets += static_cast<char>(fan.size());
  fan += "\x09";  // true
  std::string fanTrailer(32, '\0');
  fanTrailer[6] = 1;
  fanTrailer[7] = 1;
  fanTrailer[15] = static_cast<char>(levels + 1);
  fanTrailer[31] = static_cast<char>(fan.size());
  std::string fanFile = fan + offsets + fanTrailer;

  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a property list", "hello"},
      {"truncated xml", xml("<dict><key>a</key><integer>1").substr(0, 60)},
      {"deep xml", xml(deepXml)},
      {"too large", tooBig},
      {"binary self reference", selfRefFile},
      {"binary fan out", fanFile},
      {"binary truncated", selfRefFile.substr(0, 20)},
      {"binary header only", "bplist00"},
      {"NUL in xml", std::string("<plist>\0</plist>", 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = PlistCodec::decode(c.bytes);
    EXPECT_FALSE(decoded.ok()) << decoded->describe();
    if (!decoded.ok()) {
      EXPECT_FALSE(decoded.reason().empty());
    }
  }
}

// An XML file edited in place: the bytes around the change are the file's own.
TEST(PlistCodec, XmlEditsTouchOnlyTheChangedEntries) {
  const std::string head = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n";
  struct Case {
    const char* name;
    std::string body;
    PlistCodec::Changes changes;
    std::string expected;
  } cases[] = {
      {"a value replaced, odd spacing and comments kept",
       "<dict>\n  <!-- mine -->\n  <key>a</key> <integer>007</integer>\n  <key>k</key>\n  <real>1.50</real>\n</dict>",
       {{"k", Value(2.5)}},
       "<dict>\n  <!-- mine -->\n  <key>a</key> <integer>007</integer>\n  <key>k</key>\n  <real>2.5</real>\n</dict>"},
      {"a key added at the dictionary's end, indented as its neighbours",
       "<dict>\n\t<key>a</key>\n\t<true/>\n</dict>", {{"b", Value(Array{Value(1), Value("x<y")})}},
       "<dict>\n\t<key>a</key>\n\t<true/>\n\t<key>b</key>\n\t<array>\n\t\t<integer>1</integer>\n\t\t<string>x&lt;y</string>\n\t</array>\n</dict>"},
      {"a key removed with its lines", "<dict>\n\t<key>a</key>\n\t<true/>\n\t<key>b</key>\n\t<false/>\n</dict>",
       {{"a", std::nullopt}}, "<dict>\n\t<key>b</key>\n\t<false/>\n</dict>"},
      {"a key given twice: the last changed, the other gone",
       "<dict><key>k</key><integer>1</integer><key>x</key><true/><key>k</key><integer>2</integer></dict>",
       {{"k", Value(3)}}, "<dict><key>x</key><true/><key>k</key><integer>3</integer></dict>"},
      {"an empty dictionary", "<dict/>", {{"k", Value("a\rb")}}, "<dict>\n\t<key>k</key>\n\t<string>a&#13;b</string>\n</dict>"},
      {"a key holding markup", "<dict><key>a&amp;b</key><integer>1</integer></dict>", {{"a&b", Value(2)}},
       "<dict><key>a&amp;b</key><integer>2</integer></dict>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlistCodec::Edited edited = PlistCodec::edit(head + c.body + "\n</plist>\n", c.changes);
    ASSERT_TRUE(edited.bytes) << edited.reason;
    EXPECT_EQ(*edited.bytes, head + c.expected + "\n</plist>\n");
  }
}

// What each form holds exactly, read back after a write of another key.
TEST(PlistCodec, BinaryEditsCopyEveryOtherObject) {
  // A file holding values a Value does not (unsigned past the signed range,
  // a date far out, a NUL in a string) in an array shared by two entries.
  Dictionary d{{"dates", Value(Array{Value(Date{-4e9}), Value(Date{3.1e9}), Value(Date{0.25})})},
               {"text", Value(std::string("a\0b\x01", 4))},
               {"k", Value(1)}};
  std::string bytes = PlistCodec::encodeBinary(Value(d));
  PlistCodec::Edited edited = PlistCodec::edit(bytes, {{"k", Value(2)}, {"new", Value("h\xC3\xA9")}});
  ASSERT_TRUE(edited.bytes);
  ASSERT_EQ(PlistCodec::formOf(*edited.bytes), PlistCodec::Form::Binary);
  auto decoded = PlistCodec::decode(*edited.bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.reason();
  d["k"] = Value(2);
  d["new"] = Value("h\xC3\xA9");
  EXPECT_EQ(*decoded, Value(d));
  // Objects no longer reached are not carried along write after write.
  std::string again = *edited.bytes;
  for (int i = 0; i < 50; ++i) again = *PlistCodec::edit(again, {{"k", Value(std::string(100, 'x'))}}).bytes;
  EXPECT_LT(again.size(), edited.bytes->size() + 200);
}

}  // namespace
}  // namespace vl
