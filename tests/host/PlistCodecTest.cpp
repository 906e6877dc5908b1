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

}  // namespace
}  // namespace vl
