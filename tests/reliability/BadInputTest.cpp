// What the pane gets from outside (settings files, resource lists, entry
// lists, the system version) at its worst, one row per case. Every case runs
// through the pane as a user meets it: every page is opened and shown, and a
// change is saved afterwards.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "base/DeviceEnvironment.h"
#include "host/foundation/PlistCodec.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/PSSpecifier.h"
#include "host/prefs/ResourceList.h"
#include "tests/support/Figures.h"
#include "tests/support/PaneFixture.h"
#include "tests/support/PaneTour.h"
#include "tests/support/RunProgram.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

std::string xml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

std::string binary(const Value& v) { return PlistCodec::encodeBinary(v).value(); }

// A binary list of `levels` arrays, each holding the next (deeper than the
// encoder writes), with one-byte offsets and references.
std::string deepBinary(int levels) {
  std::string body = "bplist00", offsets;
  for (int i = 0; i < levels; ++i) {
    offsets += static_cast<char>(body.size() & 0xFF);
    offsets += static_cast<char>(body.size() >> 8);
    body += "\xA1";
    body += static_cast<char>(i + 1);
  }
  offsets += static_cast<char>(body.size() & 0xFF);
  offsets += static_cast<char>(body.size() >> 8);
  body += "\x09";
  // Offsets are big-endian: swap each pair written little-endian above.
  for (std::size_t i = 0; i < offsets.size(); i += 2) std::swap(offsets[i], offsets[i + 1]);
  std::string trailer(32, '\0');
  trailer[6] = 2;
  trailer[7] = 1;
  trailer[15] = static_cast<char>(levels + 1);
  trailer[30] = static_cast<char>(body.size() >> 8);
  trailer[31] = static_cast<char>(body.size() & 0xFF);
  return body + offsets + trailer;
}

// A binary list with one trailer field overwritten (big-endian, `size` bytes at `at` from the trailer's start).
std::string withTrailer(std::string bytes, std::size_t at, std::size_t size, std::uint64_t value) {
  std::size_t trailer = bytes.size() - 32;
  for (std::size_t i = 0; i < size; ++i) bytes[trailer + at + size - 1 - i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// A binary dictionary whose only entry, `key`, holds a UTF-16 string with a
// NUL character in it: libplist aborts on an assertion when asked for it.
std::string binaryWithNulString(const std::string& key) {
  std::string body = "bplist00", offsets;
  offsets += static_cast<char>(body.size());
  body += "\xD1\x01\x02";
  offsets += static_cast<char>(body.size());
  body += static_cast<char>(0x50 | key.size());
  body += key;
  offsets += static_cast<char>(body.size());
  body += std::string("\x62\x00\x61\x00\x00", 5);
  std::string trailer(32, '\0');
  trailer[6] = 1;
  trailer[7] = 1;
  trailer[15] = 3;
  trailer[31] = static_cast<char>(body.size());
  return body + offsets + trailer;
}

// Every key the pane's resource lists name, from the lists themselves.
std::vector<std::string> paneKeys() {
  std::vector<std::string> keys;
  for (const auto& e : fs::directory_iterator(VL_BUNDLE_SOURCE)) {
    if (e.path().extension() != ".plist") continue;
    Value items = Value(PlistFile::read(e.path().string()).dictionary)["items"];
    if (!items.asArray()) continue;
    for (const Value& item : *items.asArray())
      if (const std::string* key = item["key"].asString()) keys.push_back(*key);
  }
  return keys;
}

std::string everyEntryAs(const Value& v) {
  Dictionary d;
  for (const std::string& key : paneKeys()) d[key] = v;
  return *PlistCodec::encodeXml(Value(d));
}

class BadInputs : public test::PaneFixture {
 protected:
  // Shows every page of the pane; returns what the offsets page's size row shows.
  Value tour(int* pages = nullptr) {
    Value size;
    test::PaneTour tour(*navigation_, VL_BUNDLE_SOURCE);
    int n = tour.run(firstPage(), [&](PSListController& page) {
      if (PSSpecifier* row = page.specifierForID("LSArtworkSize")) size = page.valueForSpecifier(*row);
    });
    if (pages) *pages = n;
    return size;
  }
  std::string firstPage() const {
    return test::PaneTour::firstPageClass(std::string(VL_BUNDLE_SOURCE) + "/VeluminePrefsEntry.plist");
  }
  void saveASetting() {
    auto page = ClassRegistry::shared().makePage("OffsetSettingsController");
    page->setBundlePath(VL_BUNDLE_SOURCE);
    PSSpecifier* row = page->specifierForID("LSCustomOffsets");
    ASSERT_TRUE(row);
    page->setValueForSpecifier(Value(true), *row);
  }
  std::vector<std::string> keptAside() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_.file("User/Library/Preferences")))
      if (e.path().filename().string().find(".unreadable-") != std::string::npos)
        names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(BadInputs, SettingsFiles) {
  const Value kDefault(280);  // the size row's "default"
  std::string deepXml, deepArray;
  for (int i = 0; i < 50000; ++i) deepXml += "<dict><key>a</key>";
  for (int i = 0; i < 129; ++i) deepArray += "<array>";
  std::string good = binary(Value(Dictionary{{"LSArtworkSize", Value(200.0)}, {"x", Value(Array{Value(1)})}}));
  test::TempDir outside;
  outside.write("secret", "SECRET-BYTES");
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  for (int i = 1; i < 10; ++i) {
    std::string prev = i == 1 ? "lol" : "lol" + std::to_string(i - 1);
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&" + prev + ";";
    laughs += "\">";
  }
  laughs += "]><plist><dict><key>LSArtworkSize</key><string>&lol9;</string></dict></plist>";

  struct Case {
    const char* name;
    std::string bytes;
    Value shows;        // what the size row shows
    bool keptAside;     // whether the next save keeps the old file aside first
  } cases[] = {
      {"empty file", "", kDefault, true},
      {"whitespace only", "  \n\t\n", kDefault, true},
      {"not a property list", "hello, world", kDefault, true},
      {"JSON", "{\"LSArtworkSize\": 200}", kDefault, true},
      {"truncated XML", xml("<dict><key>LSArtworkSize</key><real>200</real></dict>").substr(0, 80), kDefault, true},
      {"truncated binary", good.substr(0, good.size() / 2), kDefault, true},
      {"binary magic only", "bplist00", kDefault, true},
      {"array at the top", xml("<array><integer>1</integer></array>"), kDefault, true},
      {"string at the top", xml("<string>LSArtworkSize</string>"), kDefault, true},
      {"integer at the top", xml("<integer>200</integer>"), kDefault, true},
      {"binary array at the top", binary(Value(Array{Value(1)})), kDefault, true},
      {"every entry a dictionary", everyEntryAs(Value(Dictionary{})), Value(Dictionary{}), false},
      {"every entry an array", everyEntryAs(Value(Array{Value(1)})), Value(Array{Value(1)}), false},
      {"every entry data", everyEntryAs(Value(Data{1, 2, 3})), Value(Data{1, 2, 3}), false},
      {"every entry a date", everyEntryAs(Value(Date{1e9})), Value(Date{1e9}), false},
      {"every entry a string", everyEntryAs(Value("big")), Value("big"), false},
      {"every entry a huge integer", everyEntryAs(Value(9223372036854775807LL)), Value(9223372036854775807LL), false},
      {"every entry a negative integer", everyEntryAs(Value(-1000000)), Value(-1000000), false},
      {"every entry a huge real", everyEntryAs(Value(1e308)), Value(1e308), false},
      {"every entry a boolean", everyEntryAs(Value(true)), Value(true), false},
      {"real that is not a number", xml("<dict><key>LSArtworkSize</key><real>nan</real></dict>"),
       Value(std::numeric_limits<double>::quiet_NaN()), false},
      {"real out of range", xml("<dict><key>LSArtworkSize</key><real>1e999</real></dict>"),
       Value(std::numeric_limits<double>::infinity()), false},
      // Saturates to the largest unsigned value, which reads back as -1.
      {"integer out of range", xml("<dict><key>LSArtworkSize</key><integer>99999999999999999999999</integer></dict>"),
       Value(-1), false},
      {"very large", std::string(20 * 1024 * 1024, '<'), kDefault, true},
      {"very deep XML", xml(deepXml), kDefault, true},
      {"XML one level too deep", xml("<dict><key>a</key>" + deepArray + "</dict>"), kDefault, true},
      {"very deep binary", deepBinary(200), kDefault, true},
      {"binary offset table past the end", withTrailer(good, 24, 8, 1ull << 40), kDefault, true},
      {"binary offsets of 8 bytes pointing anywhere", withTrailer(good, 6, 1, 8), kDefault, true},
      {"binary object count huge", withTrailer(good, 8, 8, ~0ull), kDefault, true},
      {"binary top object out of range", withTrailer(good, 16, 8, 1000), kDefault, true},
      {"binary reference size 0", withTrailer(good, 7, 1, 0), kDefault, true},
      {"binary string holding a NUL character", binaryWithNulString("LSArtworkSize"), kDefault, true},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF" + xml("<dict><key>LSArtworkSize</key><real>200</real></dict>"),
       kDefault, true},
      {"UTF-16 with a byte order mark", std::string("\xFF\xFE<\0p\0l\0i\0s\0t\0>\0", 16), kDefault, true},
      {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><dict><key>LSArtworkSize</key>"
                           "<string>caf\xE9</string></dict></plist>", Value("caf\xE9"), false},
      {"invalid UTF-8 in a key and a value",
       xml("<dict><key>\xC3\x28</key><string>\xFF\xFE</string><key>LSArtworkSize</key><real>200</real></dict>"),
       Value(200.0), false},
      {"character references", xml("<dict><key>LSArtworkSize</key><string>&#65;&#x10FFFF;&#0;&#xD800;</string></dict>"),
       kDefault, true},
      {"CDATA", xml("<dict><key>LSArtworkSize</key><string><![CDATA[<real>1</real>]]></string></dict>"),
       Value("<real>1</real>"), false},
      {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file://" +
                              outside.file("secret") +
                              "\">]><plist><dict><key>LSArtworkSize</key><string>&x;</string></dict></plist>",
       kDefault, true},
      {"entity expansion", laughs, kDefault, true},
  };
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_.file("User/Library/Preferences"));
    root_.write("User/Library/Preferences/com.mirthwick.velumine.plist", c.bytes);
    int pages = 0;
    Value shown = tour(&pages);
    EXPECT_GE(pages, 1);
    if (c.shows.asReal() && std::isnan(*c.shows.asReal())) {
      EXPECT_TRUE(shown.asReal() && std::isnan(*shown.asReal())) << shown.describe();
    } else {
      EXPECT_EQ(shown, c.shows);
    }
    EXPECT_EQ(shown.describe().find("SECRET"), std::string::npos);
    saveASetting();
    auto after = PlistFile::read(settingsPath());
    ASSERT_TRUE(after.ok()) << after.error;
    EXPECT_EQ(after.dictionary["LSCustomOffsets"], Value(true));
    EXPECT_EQ(keptAside().size(), c.keptAside ? 1u : 0u);
    ++count;
  }
  test::figure("bad inputs: settings files", count);
}

}  // namespace
}  // namespace vl
