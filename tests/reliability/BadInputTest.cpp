// What the pane gets from outside (settings files, resource lists, entry
// lists, the system version) at its worst, one row per case. Every case runs
// through the pane as a user meets it: every page is opened and shown, and a
// change is saved afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <filesystem>
#include <limits>

#include "base/DeviceEnvironment.h"
#include "cells/VLBetterSliderCell.h"
#include "host/foundation/PlistCodec.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/RunLoop.h"
#include "host/prefs/BundleLoader.h"
#include "host/prefs/PSSpecifier.h"
#include "host/prefs/ResourceList.h"
#include "host/ui/EventGenerator.h"
#include "host/ui/TapGestureRecognizer.h"
#include "kit/PKColorInfoView.h"
#include "tests/support/Figures.h"
#include "tests/support/PaneTest.h"
#include "tests/support/PaneTour.h"
#include "tests/support/RunProgram.h"
#include "values/HexColour.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

// Puts the XML header and the plist element round `body`, which goes in unchecked, so a case can
// pass broken markup. The text before `body` is 61 bytes long (39 for the header line, 22 for the
// opening tag line): the truncated case, cut at 80, keeps 19 bytes of its body and ends inside the
// key name, at "LSArtwor".
std::string xml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

std::string binary(const Value& v) { return PlistCodec::encodeBinary(v); }

// A binary list of `levels` arrays, each holding the next (deeper than the
// encoder writes), with one-byte offsets and references.
std::string deepBinary(int levels) {
  // Object i takes two bytes at offset 8 + 2i: the marker 0xA1 (an array of one) and a reference
  // to object i + 1. With 200 levels the last object lies at 408 (0x0198), more than one byte can
  // hold, so offsets take two bytes. References and the object count get one byte here, which
  // limits `levels` to 254.
  std::string body = "bplist00", offsets;
  for (int i = 0; i < levels; ++i) {
    // An offset is noted before its object is appended, because the body's size at that moment is
    // the object's position.
    offsets += static_cast<char>(body.size() & 0xFF);
    offsets += static_cast<char>(body.size() >> 8);
    body += "\xA1";
    body += static_cast<char>(i + 1);
  }
  offsets += static_cast<char>(body.size() & 0xFF);
  offsets += static_cast<char>(body.size() >> 8);
  // The innermost object is the boolean true, so the last array's reference points at an object
  // that exists.
  body += "\x09";
  // Offsets are big-endian: swap each pair written little-endian above.
  for (std::size_t i = 0; i < offsets.size(); i += 2) std::swap(offsets[i], offsets[i + 1]);
  std::string trailer(32, '\0');
  // The fields set are the offset size (2), the reference size (1), the object count and the start
  // of the offset table, which is where the body ends. For 200 levels that is 201 objects and a
  // table at 409 (0x0199). The top object's number stays 0, the outermost array.
  trailer[6] = 2;
  trailer[7] = 1;
  trailer[15] = static_cast<char>(levels + 1);
  trailer[30] = static_cast<char>(body.size() >> 8);
  trailer[31] = static_cast<char>(body.size() & 0xFF);
  return body + offsets + trailer;
}

// A binary list with one trailer field overwritten (big-endian, `size` bytes at `at` from the trailer's start).
std::string withTrailer(std::string bytes, std::size_t at, std::size_t size, std::uint64_t value) {
  // The trailer is the last 32 bytes of a binary list. `bytes` must be at least that long, or the
  // subtraction wraps round.
  std::size_t trailer = bytes.size() - 32;
  // The lowest byte goes to the field's last place and the higher ones before it. For `at` 24,
  // `size` 8 and a value of 2^40, i = 5 puts a 1 at trailer byte 26 and the other seven bytes
  // become 0.
  for (std::size_t i = 0; i < size; ++i) bytes[trailer + at + size - 1 - i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// A binary dictionary whose only entry, `key`, holds a UTF-16 string with a
// NUL character in it: libplist aborts on an assertion when asked for it.
std::string binaryWithNulString(const std::string& key) {
  // For the key "LSArtworkSize" the objects lie at 8 (the dictionary), 11 (the key) and 25 (the
  // value), and the offset table starts at 30. One-byte offsets are enough for such a short file.
  std::string body = "bplist00", offsets;
  offsets += static_cast<char>(body.size());
  // 0xD1 is a dictionary of one entry; the two bytes after it are references to object 1, the key,
  // and object 2, the value.
  body += "\xD1\x01\x02";
  offsets += static_cast<char>(body.size());
  // The low four bits hold the length of an ASCII string. A length of 15 there means that a
  // separate length follows, so `key` can have at most 14 characters; "LSArtworkSize" has 13 and
  // gives 0x5D.
  body += static_cast<char>(0x50 | key.size());
  body += key;
  offsets += static_cast<char>(body.size());
  // 0x62 is a UTF-16 string of two units, here "a" and NUL. The length 5 is given explicitly,
  // since building the string from the bare literal would stop at its first zero byte.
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
  // A key named by several lists or rows comes back several times. That does no harm to
  // everyEntryAs, which puts the keys into a dictionary.
  std::vector<std::string> keys;
  for (const auto& e : fs::directory_iterator(VL_BUNDLE_SOURCE)) {
    if (e.path().extension() != ".plist") continue;
    // The items are copied into a local, so the array walked below outlives the temporary value
    // that the file was read into.
    Value items = Value(PlistFile::read(e.path().string()).value())["items"];
    // The folder may hold property lists without an array of items; those are passed over.
    if (!items.asArray()) continue;
    for (const Value& item : *items.asArray())
      if (const std::string* key = item["key"].asString()) keys.push_back(*key);
  }
  return keys;
}

std::string everyEntryAs(const Value& v) {
  // Gives the same value to each key the lists name, whatever type its row expects. Rows of
  // different kinds thus meet the wrong type in a single tour of the pane.
  Dictionary d;
  for (const std::string& key : paneKeys()) d[key] = v;
  return *PlistCodec::encodeXml(Value(d));
}

// Shared steps of the tests below. A test first prepares the files or the system version, then
// calls tour() to open the pages on them; the settings test also calls saveASetting() and looks at
// what the save left in the preferences folder.
class BadInputs : public test::PaneTest {
 protected:
  // Shows every page of the pane; returns what the offsets page's size row shows.
  Value tour(int* pages = nullptr) {
    // Stays none if no visited page has the size row, so a tour that misses the offsets page can't
    // pass for one that shows the default. If the row is met more than once, the last visit
    // counts.
    Value size;
    test::PaneTour tour(*navigation_, VL_BUNDLE_SOURCE);
    int n = tour.run(firstPage(), [&](PSListController& page) {
      if (PSSpecifier* row = page.specifierForID("LSArtworkSize")) size = page.valueForSpecifier(*row);
    });
    // Tests that check only that the pane opens ask for the page count and ignore the returned
    // value.
    if (pages) *pages = n;
    return size;
  }
  std::string firstPage() const {
    // The name of the first page comes from the source folder, also when the tour runs on a
    // spoiled copy of the bundle, so the start doesn't depend on what a case has changed.
    return test::PaneTour::firstPageClass(std::string(VL_BUNDLE_SOURCE) + "/VeluminePrefsEntry.plist");
  }
  void saveASetting() {
    // The page is made directly, without being pushed, since only the write matters here. It gets
    // its bundle path before a row is asked for, because the rows come from the lists in that
    // folder.
    auto page = ClassRegistry::shared().makePage("OffsetSettingsController");
    page->setBundlePath(VL_BUNDLE_SOURCE);
    PSSpecifier* row = page->specifierForID("LSCustomOffsets");
    // A failure here leaves this helper but not the calling test, which goes on to its own checks
    // of the file.
    ASSERT_TRUE(row);
    page->setValueForSpecifier(Value(true), *row);
  }
  std::vector<std::string> keptAside() const {
    std::vector<std::string> names;
    // The preferences folder must exist, or the iterator throws. The settings test has written a
    // file there before it asks.
    for (const auto& e : fs::directory_iterator(root_.file("User/Library/Preferences")))
      if (e.path().filename().string().find(".unreadable-") != std::string::npos)
        names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(BadInputs, SettingsFiles) {
  const Value kDefault(280);  // the size row's "default"
  std::string deepXml, deepArray;
  // Both strings hold opening tags with nothing to close them, so a reader meets the full depth
  // before any element ends: 50000 nested dictionaries, and 129 arrays that a case places inside
  // one more dictionary.
  for (int i = 0; i < 50000; ++i) deepXml += "<dict><key>a</key>";
  for (int i = 0; i < 129; ++i) deepArray += "<array>";
  // A well-formed binary list, the starting point for the cut file and for the cases that change
  // one trailer field. Each of those cases therefore has a single thing wrong with it.
  std::string good = binary(Value(Dictionary{{"LSArtworkSize", Value(200.0)}, {"x", Value(Array{Value(1)})}}));
  // A file outside the device root that the external entity case refers to. Its text must not turn
  // up in what the pane shows.
  test::TempDir outside;
  outside.write("secret", "SECRET-BYTES");
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  // Each entity stands for ten copies of the one before: lol1 is 10 times "lol", lol2 is 100
  // times, and lol9 is 10^9 times, about 3 GB of text from a file of under 2 KB. A reader that
  // expanded it would run out of time or memory.
  for (int i = 1; i < 10; ++i) {
    std::string prev = i == 1 ? "lol" : "lol" + std::to_string(i - 1);
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&" + prev + ";";
    laughs += "\">";
  }
  laughs += "]><plist><dict><key>LSArtworkSize</key><string>&lol9;</string></dict></plist>";

  // Two outcomes make up nearly the whole table. A file that can't be read shows the default and
  // is kept aside by the next save; a file that can be read shows its own value, however odd its
  // type, and is not kept aside. The row declared as Latin-1 is neither: it shows the default, yet
  // nothing is kept aside.
  struct Case {
    const char* name;
    // A string and not a C pointer, since some rows hold NUL bytes, which would cut a plain
    // literal short.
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
      // libplist's XML reading keeps the last (its binary reading both; the pane takes the first).
      {"a key given twice", xml("<dict><key>LSArtworkSize</key><real>200</real><key>LSArtworkSize</key>"
                                "<real>300</real></dict>"), Value(300.0), false},
      {"real that is not a number", xml("<dict><key>LSArtworkSize</key><real>nan</real></dict>"),
       Value(std::numeric_limits<double>::quiet_NaN()), false},
      {"real out of range", xml("<dict><key>LSArtworkSize</key><real>1e999</real></dict>"),
       Value(std::numeric_limits<double>::infinity()), false},
      // Reads as the nearest integer a value holds; the file keeps its digits.
      {"integer out of range", xml("<dict><key>LSArtworkSize</key><integer>99999999999999999999999</integer></dict>"),
       Value(9223372036854775807LL), false},
      {"very large", std::string(20 * 1024 * 1024, '<'), kDefault, true},
      {"very deep XML", xml(deepXml), kDefault, true},
      {"XML one level too deep", xml("<dict><key>a</key>" + deepArray + "</dict>"), kDefault, true},
      {"very deep binary", deepBinary(200), kDefault, true},
      {"binary offset table past the end", withTrailer(good, 24, 8, 1ull << 40), kDefault, true},
      {"binary offsets of 8 bytes pointing anywhere", withTrailer(good, 6, 1, 8), kDefault, true},
      {"binary object count huge", withTrailer(good, 8, 8, ~0ull), kDefault, true},
      {"binary top object out of range", withTrailer(good, 16, 8, 1000), kDefault, true},
      {"binary reference size 0", withTrailer(good, 7, 1, 0), kDefault, true},
      {"binary string holding a NUL character", binaryWithNulString("LSArtworkSize"), Value(std::string("a\0", 2)),
       false},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF" + xml("<dict><key>LSArtworkSize</key><real>200</real></dict>"),
       Value(200.0), false},
      {"UTF-16 with a byte order mark", std::string("\xFF\xFE<\0p\0l\0i\0s\0t\0>\0", 16), kDefault, true},
      {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><dict><key>LSArtworkSize</key>"
                           "<string>caf\xE9</string></dict></plist>", kDefault, false},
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
  // Goes up once for each row that reaches its end, so the figure reported below is the number of
  // rows really run.
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole folder goes, not just the settings file: a file kept aside by an earlier row would
    // otherwise be counted for this one.
    fs::remove_all(root_.file("User/Library/Preferences"));
    root_.write("User/Library/Preferences/com.mirthwick.velumine.plist", c.bytes);
    // The first tour reads the spoiled file before anything has been written, so what it shows
    // comes from the reading alone.
    int pages = 0;
    Value shown = tour(&pages);
    EXPECT_GE(pages, 1);
    // NaN is unequal to itself, so a comparison would fail even on the right result. This row is
    // tested with isnan instead, here and after the save.
    if (c.shows.asReal() && std::isnan(*c.shows.asReal())) {
      EXPECT_TRUE(shown.asReal() && std::isnan(*shown.asReal())) << shown.describe();
    } else {
      EXPECT_EQ(shown, c.shows);
    }
    // Checked for all rows, though it is the external entity row that could bring the outside
    // file's text in.
    EXPECT_EQ(shown.describe().find("SECRET"), std::string::npos);
    // The save changes another key than the size row's, so a different size afterwards means that
    // the save has damaged or lost an entry.
    saveASetting();
    // The name is compared as a string_view because comparing the pointers would compare
    // addresses. These two rows leave the loop early, so their `keptAside` field is not consulted.
    if (std::string_view(c.name) == "very deep XML" || std::string_view(c.name) == "Latin-1 declared") {
      // Too deep to read to its end, or in an encoding not read: it might be
      // valid, so it is never replaced, and the save fails.
      EXPECT_EQ(root_.read("User/Library/Preferences/com.mirthwick.velumine.plist"), c.bytes);
      // A refused save must leave no second copy behind either.
      EXPECT_TRUE(keptAside().empty());
      ++count;
      continue;
    }
    // Saving one setting changes what no other row shows.
    Value again = tour();
    // The second tour starts from the saved file. A readable file must show the same value as
    // before, and one that was kept aside must still show the default.
    if (c.shows.asReal() && std::isnan(*c.shows.asReal())) {
      EXPECT_TRUE(again.asReal() && std::isnan(*again.asReal())) << again.describe();
    } else {
      EXPECT_EQ(again, shown);
    }
    // Read back from the disk and not through the pane, to prove that the save produced a file
    // that can be read and that holds the new setting.
    auto after = PlistFile::read(settingsPath());
    ASSERT_TRUE(after.ok()) << after.reason();
    EXPECT_EQ(after.value()["LSCustomOffsets"], Value(true));
    // The folder was emptied at the start of the row and there was one save, so a file kept aside
    // must be the only one.
    EXPECT_EQ(keptAside().size(), c.keptAside ? 1u : 0u);
    ++count;
  }
  test::figure("bad inputs: settings files", count);
}

// --- Resource lists ---------------------------------------------------------

// Each way of spoiling a list, applied to every resource list of the pane in
// turn: every page is still shown and every row can be used.
TEST_F(BadInputs, ResourceLists) {
  using Change = std::function<std::optional<std::string>(Dictionary)>;  // none: the list is removed
  // Works on its own copy of the list and returns it as XML. Items that aren't dictionaries are
  // left as they are, and a list without an array of items is encoded unchanged.
  auto eachItem = [](Dictionary list, const std::function<void(Dictionary&)>& change) {
    if (Array* items = list["items"].asArray())
      for (Value& item : *items)
        if (Dictionary* d = item.asDictionary()) change(*d);
    return *PlistCodec::encodeXml(Value(list));
  };
  // `v` is captured by value because the parameter is gone by the time the returned function runs;
  // eachItem can be captured by reference, as it lives until the test ends. The property names
  // stay and only their values change. That includes "id", so these cases can't be checked against
  // the list's ids.
  auto everyProperty = [&](Value v) {
    return [&, v](Dictionary list) {
      return std::optional(eachItem(list, [&](Dictionary& d) {
        for (auto& [k, old] : d) old = v;
      }));
    };
  };
  struct Case {
    const char* name;
    Change change;
    // What a page may show of a spoiled list. NoRows means none at all; SameRows means rows of the
    // original list in their original order, though some may be hidden; AnyRows asks only that the
    // page opens and its rows can be used.
    enum { NoRows, SameRows, AnyRows } rows;
  } cases[] = {
      {"absent", [](Dictionary) { return std::optional<std::string>(); }, Case::NoRows},
      {"not a property list", [](Dictionary) { return std::optional<std::string>("garbage"); }, Case::NoRows},
      {"an array at the top", [](Dictionary) { return std::optional(*PlistCodec::encodeXml(Value(Array{}))); },
       Case::NoRows},
      {"items not an array",
       [](Dictionary l) { l["items"] = Value("x"); return std::optional(*PlistCodec::encodeXml(Value(l))); },
       Case::NoRows},
      {"no items", [](Dictionary l) { l["items"] = Value(Array{}); return std::optional(*PlistCodec::encodeXml(Value(l))); },
       Case::NoRows},
      {"items that are not dictionaries",
       [](Dictionary l) {
         // Four items of different types, none of them a dictionary, so none can describe a row.
         l["items"] = Value(Array{Value(1), Value("row"), Value(Array{}), Value(true)});
         return std::optional(*PlistCodec::encodeXml(Value(l)));
       },
       Case::NoRows},
      {"binary form", [](Dictionary l) { return std::optional(binary(Value(l))); }, Case::SameRows},
      {"binary with a NUL character", [](Dictionary) { return std::optional(binaryWithNulString("items")); },
       Case::NoRows},
      {"rows without ids", [&](Dictionary l) { return std::optional(eachItem(l, [](Dictionary& d) { d.erase("id"); })); },
       Case::AnyRows},
      {"every other row missing",
       [](Dictionary l) {
         // Keeps the items at 0, 2, 4 and so on; a list of five keeps three. Group headings and
         // the rows that belong to them may be parted by this.
         Array kept;
         if (Array* items = l["items"].asArray())
           for (std::size_t i = 0; i < items->size(); i += 2) kept.push_back((*items)[i]);
         l["items"] = Value(kept);
         return std::optional(*PlistCodec::encodeXml(Value(l)));
       },
       Case::AnyRows},
      {"rows in reverse order",
       [](Dictionary l) {
         if (Array* items = l["items"].asArray()) std::reverse(items->begin(), items->end());
         return std::optional(*PlistCodec::encodeXml(Value(l)));
       },
       Case::AnyRows},
      {"every row twice",
       [](Dictionary l) {
         if (Array* items = l["items"].asArray()) {
           // The copy is needed because a vector's own range must not be inserted into the vector
           // itself: growing it would invalidate the iterators being read.
           Array twice = *items;
           twice.insert(twice.end(), items->begin(), items->end());
           *items = twice;
         }
         return std::optional(*PlistCodec::encodeXml(Value(l)));
       },
       Case::AnyRows},
      {"two thousand rows",
       [](Dictionary l) {
         // Whole copies are added until there are at least 2000 rows, so the total can go over: a
         // list of 30 ends at 67 copies, 2010 rows. The test for an empty list keeps the loop from
         // running for ever.
         Array many;
         if (const Array* items = l["items"].asArray())
           while (!items->empty() && many.size() < 2000) many.insert(many.end(), items->begin(), items->end());
         l["items"] = Value(many);
         return std::optional(*PlistCodec::encodeXml(Value(l)));
       },
       Case::AnyRows},
      {"every property a number", everyProperty(Value(7)), Case::AnyRows},
      {"every property a string", everyProperty(Value("x")), Case::AnyRows},
      {"every property a dictionary", everyProperty(Value(Dictionary{})), Case::AnyRows},
      {"every property an array", everyProperty(Value(Array{Value(1)})), Case::AnyRows},
      {"bounds swapped",
       [&](Dictionary l) {
         return std::optional(eachItem(l, [](Dictionary& d) {
           // Both bounds must be there, since indexing a dictionary by a missing key would add the
           // key and change more than the order of the bounds.
           if (d.count("min") && d.count("max")) std::swap(d["min"], d["max"]);
         }));
       },
       Case::SameRows},
      {"bounds huge, negative and not numbers",
       [&](Dictionary l) {
         return std::optional(eachItem(l, [](Dictionary& d) {
           // Rows without a "min" are left alone. The others get a lower bound far below any real
           // one, an upper bound that isn't a number, and a default that is out of all proportion.
           if (!d.count("min")) return;
           d["min"] = Value(-1e300);
           d["max"] = Value("lots");
           d["default"] = Value(1e300);
         }));
       },
       Case::SameRows},
      {"list choices and titles of different lengths",
       [&](Dictionary l) {
         return std::optional(eachItem(l, [](Dictionary& d) {
           // Three values against one title: code that takes a title by the index of its value
           // would read past the end at the second. The pair is given to all rows, not just to
           // those that offer a choice.
           d["validValues"] = Value(Array{Value(1), Value(2), Value(3)});
           d["validTitles"] = Value(Array{Value("one")});
         }));
       },
       Case::SameRows},
      {"unknown cells, cell classes and pages",
       [&](Dictionary l) {
         return std::optional(eachItem(l, [](Dictionary& d) {
           d["cell"] = Value("NoSuchCell");
           d["cellClass"] = Value("NoSuchCellClass");
           d["detail"] = Value("NoSuchController");
         }));
       },
       Case::SameRows},
      {"handlers that do not exist",
       [&](Dictionary l) {
         return std::optional(eachItem(l, [](Dictionary& d) {
           // The page is asked to read, write and press through names that nothing implements, and
           // must still keep its rows.
           d["set"] = Value("noSuch:specifier:");
           d["get"] = Value("noSuch:");
           d["action"] = Value("noSuch:");
         }));
       },
       Case::SameRows},
  };

  const std::string bundle = root_.file("Library/PreferenceBundles/VeluminePrefs.bundle");
  std::vector<std::string> lists;
  for (const auto& e : fs::directory_iterator(VL_BUNDLE_SOURCE))
    if (e.path().filename().string().ends_with("Prefs.plist")) lists.push_back(e.path().filename().string());
  // With no lists the loops below would do nothing and the test would pass without having checked
  // anything.
  ASSERT_FALSE(lists.empty());
  int count = 0;
  for (const Case& c : cases) {
    for (const std::string& list : lists) {
      SCOPED_TRACE(std::string(c.name) + " in " + list);
      // A fresh copy for each pair of case and list, so exactly one list is spoiled at a time and
      // the other pages come from good ones.
      fs::remove_all(bundle);
      fs::create_directories(bundle);
      fs::copy(VL_BUNDLE_SOURCE, bundle, fs::copy_options::recursive);
      // The unspoiled contents are kept, because the rows shown are compared with them further
      // down.
      Dictionary original = PlistFile::read(bundle + "/" + list).value();
      std::optional<std::string> bytes = c.change(original);
      if (bytes)
        root_.write("Library/PreferenceBundles/VeluminePrefs.bundle/" + list, *bytes);
      else
        fs::remove(bundle + "/" + list);

      // Cuts off the six characters of ".plist": "OffsetPrefs.plist" becomes "OffsetPrefs", the
      // form in which a page gives the name of its list.
      std::string listName = list.substr(0, list.size() - 6);
      bool sawList = false;
      test::PaneTour tour(*navigation_, bundle);
      int pages = tour.run(firstPage(), [&](PSListController& page) {
        // The rows are compared only on the page that loaded the spoiled list, but the rows of the
        // other pages are touched as well.
        if (page.loadedListName() == listName) {
          sawList = true;
          std::vector<std::string> ids, expected;
          for (auto& row : page.specifiers()) ids.push_back(row->identifier());
          // Kept in a local because `all` points into it.
          const Value items = Value(original)["items"];
          if (const Array* all = items.asArray())
            for (const Value& item : *all)
              if (const std::string* id = item["id"].asString()) expected.push_back(*id);
          if (c.rows == Case::SameRows) {
            // Pages that hide rows by stored state show a part of the list, in list order.
            std::size_t at = 0;
            // Checks for a subsequence with one pass over the list. For a list a, b, c, d, the
            // rows a, c match: `at` goes to 1, skips b, matches c and ends at 3. The rows c, a
            // fail, since after c the search for a runs to the end. A row shown twice fails in the
            // same way.
            for (const std::string& id : ids) {
              while (at < expected.size() && expected[at] != id) ++at;
              EXPECT_LT(at, expected.size()) << id << " is not in the list, or out of order";
              ++at;
            }
          }
          if (c.rows == Case::NoRows) {
            EXPECT_EQ(ids, std::vector<std::string>{});
          }
        }
        // A user touching every row: switches and sliders changed, buttons
        // pressed (on the first screenfuls of a very long page).
        // Handlers may move rows, so each is found again by its id.
        std::vector<std::string> ids;
        // The ids are collected before anything is touched, since a handler that changes the rows
        // would upset a loop running over them.
        for (auto& row : page.specifiers())
          if (ids.size() < 100) ids.push_back(row->identifier());
        for (const std::string& id : ids) {
          PSSpecifier* row = page.specifierForID(id);
          // An earlier handler may have taken this row away, which is allowed.
          if (!row) continue;
          if (row->cellType() == PSCellType::Switch) page.setValueForSpecifier(Value(true), *row);
          if (row->cellType() == PSCellType::Slider) page.setValueForSpecifier(Value(1.0), *row);
          if (row->cellType() == PSCellType::Button) page.performActionForSpecifier(*row);
        }
        // Gives work that the handlers have put on the run loop its turn while the page is still
        // open, so that trouble there shows up under this case.
        RunLoop::main().advance(1'000'000);
      });
      EXPECT_GE(pages, 1);
      // A list whose rows are all kept is found by the page that loads it.
      if (c.rows == Case::SameRows) {
        // Without this, a page that failed to load its list would skip the comparison above and
        // the case would pass unchecked.
        EXPECT_TRUE(sawList);
      }
      ++count;
    }
  }
  test::figure("bad inputs: resource lists (cases x lists)", count);
}

// --- Entry lists ------------------------------------------------------------

// Entry lists of other bundles beside the pane's: each bad one is passed
// over with a reason, never loaded from outside the bundles folder, and the
// pane still loads and shows.
TEST_F(BadInputs, EntryLists) {
  // Wraps the given fields as the value of "entry", the shape the loader looks for. The row whose
  // entry is a string is therefore built by hand.
  auto entry = [](Dictionary e) { return *PlistCodec::encodeXml(Value(Dictionary{{"entry", Value(e)}})); };
  // Two stages can turn an entry down. A file that has no usable entry isn't listed at all; one
  // with a bad bundle name is listed and then refused when it is loaded.
  struct Case {
    const char* name;
    std::string bytes;
    bool listed;  // whether the loader lists it as an entry (then loading it fails)
  } cases[] = {
      {"not a property list", "garbage", false},
      {"empty", "", false},
      {"entry not a dictionary", *PlistCodec::encodeXml(Value(Dictionary{{"entry", Value("x")}})), false},
      {"bundle climbing out", entry({{"bundle", Value("../../../tmp/x")}, {"detail", Value("X")}}), true},
      {"bundle is a parent", entry({{"bundle", Value("..")}, {"detail", Value("X")}}), true},
      {"bundle empty", entry({{"bundle", Value("")}, {"detail", Value("X")}}), true},
      {"bundle not a string", entry({{"bundle", Value(7)}, {"detail", Value("X")}}), true},
      {"bundle that is not installed", entry({{"bundle", Value("Missing")}, {"detail", Value("X")}}), true},
      {"binary with a NUL character", binaryWithNulString("entry"), false},
      {"very deep", xml(std::string(200, ' ') + "<dict><key>entry</key>" + std::string(300, '<') + "</dict>"), false},
  };
  const std::string folder = root_.file("Library/PreferenceLoader/Preferences");
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the folder, so the single file written next is the only possible source of an entry
    // and the count must be 0 or 1.
    fs::remove_all(folder);
    root_.write("Library/PreferenceLoader/Preferences/Other.plist", c.bytes);
    std::vector<BundleLoader::Entry> entries = BundleLoader::entries();
    EXPECT_EQ(entries.size(), c.listed ? 1u : 0u);
    for (const BundleLoader::Entry& e : entries) {
      auto loaded = BundleLoader::load(e);
      EXPECT_FALSE(loaded.ok());
      // The reason belongs to a failed result, so it is asked for only after the failure is
      // established.
      if (!loaded.ok()) {
        EXPECT_FALSE(loaded.reason().empty());
      }
    }
    ++count;
  }

  // All of them at once beside the pane's own, through the host program.
  test::TempDir device;
  // The root is prepared first, so that the pane's own entry list is in the folder before the bad
  // ones join it.
  ASSERT_EQ(test::runProgram({"--root", device.path(), "init"}).status, 0);
  int n = 0;
  // A number in each name keeps the files from overwriting one another, and none of the names is
  // that of the pane's own entry list.
  for (const Case& c : cases) device.write("Library/PreferenceLoader/Preferences/Other" + std::to_string(n++) + ".plist", c.bytes);
  auto shown = test::runProgram({"--root", device.path(), "show", "OffsetPrefs"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  // A row of the offsets page in the output proves that the pane was really loaded, which the exit
  // status alone would not.
  EXPECT_NE(shown.out.find("LSArtworkSize"), std::string::npos) << shown.out;
  EXPECT_FALSE(fs::exists("/tmp/x.bundle"));
  test::figure("bad inputs: entry lists", count);
}

// --- The system version -----------------------------------------------------

TEST_F(BadInputs, SystemVersions) {
  // The expected results follow a comparison by numbers and not by text: "10" is later than 8.1
  // although "1" sorts before "8", leading zeros don't count, and "8" alone is earlier than "8.1".
  // Where there is no digit, the order of the bytes decides: "-" lies below the digits and "v"
  // above them.
  struct Case {
    std::string version;
    bool iOS81OrLater;
  } cases[] = {
      {"", false},
      {"8", false},
      {"8.0.2", false},
      {"8.1", true},
      {"8.1.0", true},
      {"08.01", true},
      {"8.10", true},
      {"10", true},
      {"-8.1", false},
      {"8.-1", false},
      {"8.1beta", true},
      {"8.1\n", true},
      {"v8.1", true},
      {"\xEF\xBC\x98.1", true},  // a full-width 8: bytes above every digit
      {"\xFF\xFE", true},
      {"99999999999999999999999999999999.0", true},
      {"0000000000000000000000000000000008.1", true},
      {std::string(100000, '9'), true},
      {std::string(100000, '.'), false},
  };
  int count = 0;
  for (const Case& c : cases) {
    // Shortened to 40 characters, since two of the versions are 100000 characters long and would
    // flood a failure message.
    SCOPED_TRACE("\"" + c.version.substr(0, 40) + "\"");
    // Must come before the tour, so that the pages are built for this version.
    useDevice("iphone", c.version);
    EXPECT_EQ(isIOS81OrLater, c.iOS81OrLater);
    int pages = 0;
    tour(&pages);
    EXPECT_GE(pages, 1);
    ++count;
  }
  test::figure("bad inputs: system versions", count);
}

// --- Typed values and hex codes ------------------------------------------------

// What a user types into a slider row's value dialog (the size row, 100 to 320).
TEST_F(BadInputs, TypedSliderValues) {
  // The accepted rows show how the text is read: leading spaces and a plus sign are passed over,
  // reading stops at the first character that isn't a digit, and a fraction is dropped rather than
  // rounded (100.9 gives 100). A result outside 100 to 320 is refused, and so is text with no
  // number in it.
  struct Case {
    std::string text;
    Value stored;  // none: refused with the error alert
  } cases[] = {
      {"200", Value(200)},
      {"  +150", Value(150)},
      {"300abc", Value(300)},
      {"100.9", Value(100)},
      {"", Value()},
      {"-200", Value()},
      {"5000", Value()},
      {"99999999999999999999999999999999", Value()},
      {"-99999999999999999999999999999999", Value()},
      {"18446744073709551816", Value()},  // 2^64 + 200: would wrap into the bounds
      {"\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x90", Value()},  // full-width digits
      {"\xD9\xA2\xD9\xA0\xD9\xA0", Value()},  // Arabic-Indic digits
      {"2\xCC\x81" "00", Value()},  // a combining mark after the first digit: reads 2
      {std::string(100000, '1'), Value()},
      {std::string("2\0" "00", 4), Value()},
  };
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text.substr(0, 40) + "\"");
    // With the settings file gone, a value found after the dialog can only come from this row, and
    // a refused text leaves nothing to find.
    fs::remove(settingsPath());
    PSListController& page = push("OffsetSettingsController");
    PSSpecifier* row = page.specifierForID("LSArtworkSize");
    ASSERT_TRUE(row);
    // The cell may be of another class if the row's cell class wasn't found; the cast then gives
    // null and the test stops here instead of calling through it.
    auto* cell = dynamic_cast<VLBetterSliderCell*>(page.table().cellForRow(row));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(EventGenerator().tap(cell->entryButton()));
    AlertView* entry = Application::shared().frontmostAlert();
    ASSERT_TRUE(entry && entry->textFieldAtIndex(0));
    entry->textFieldAtIndex(0)->typeText(c.text);
    // Button 1 confirms the dialog. For a text that is refused, this is what brings up the error
    // alert.
    ASSERT_TRUE(EventGenerator().tapDialogButton(1));
    auto file = PlistFile::read(settingsPath());
    // If nothing has been saved there is no file to read, which counts as none and so matches the
    // refused rows.
    Value stored = file.ok() ? Value(*file)["LSArtworkSize"] : Value();
    EXPECT_EQ(stored, c.stored);
    AlertView* front = Application::shared().frontmostAlert();
    if (c.stored.isNone()) {
      ASSERT_TRUE(front);
      // The tag tells the error alert from the entry dialog, which would also be a frontmost
      // alert.
      EXPECT_EQ(front->tag(), VLBetterSliderCell::kErrorAlertTag);
      ASSERT_TRUE(EventGenerator().tapDialogButton(0));
      // Once the error is dismissed there must be an alert in front again, so that the user can go
      // on; its button 0 then closes it without a save.
      ASSERT_TRUE(Application::shared().frontmostAlert());
      ASSERT_TRUE(EventGenerator().tapDialogButton(0));
    }
    EXPECT_TRUE(Application::shared().visibleAlerts().empty());
    // The page is taken off again, so the next row gets a new page and cell with nothing left from
    // this one.
    navigation_->popViewController(false);
    RunLoop::main().advance(1'000'000);
    ++count;
  }
  test::figure("bad inputs: typed slider values", count);
}

// Codes typed into the colour information view, and stored colour values as
// the settings file may hold them.
TEST_F(BadInputs, HexCodes) {
  // The same text is read under two rules. Typed, it must be a whole code of three or six hex
  // digits or it is refused. Stored, it always gives a colour: the hex digits up to the first
  // other character form a number, whose last three bytes are red, green and blue. So "34 aa dc"
  // is refused when typed, but stored it reads as 0x000034, a dark blue.
  struct Case {
    std::string typed;             // after the "#" the dialog starts with
    std::optional<Colour> chosen;  // none: refused with the invalid-code alert
    Colour stored;                 // the same text read as a stored value
  } cases[] = {
      {"34aadc", Colour(0x34 / 255.0, 0xaa / 255.0, 0xdc / 255.0, 1), Colour(0x34 / 255.0, 0xaa / 255.0, 0xdc / 255.0, 1)},
      {"1F334A", Colour(0x1f / 255.0, 0x33 / 255.0, 0x4a / 255.0, 1), Colour(0x1f / 255.0, 0x33 / 255.0, 0x4a / 255.0, 1)},
      {"", std::nullopt, Colour(0, 0, 0, 1)},
      {"fff", Colour(1, 1, 1, 1), Colour(0, 0xf / 255.0, 1, 1)},  // typed: the short form
      {"123456789abcdef0", std::nullopt,
       Colour(0xbc / 255.0, 0xde / 255.0, 0xf0 / 255.0, 1)},  // stored: only the last six digits count
      {std::string(100000, 'f'), std::nullopt, Colour(1, 1, 1, 1)},
      {"-34aadc", std::nullopt, Colour(0, 0, 0, 1)},
      {"+34aadc", std::nullopt, Colour(0, 0, 0, 1)},
      {"zz", std::nullopt, Colour(0, 0, 0, 1)},
      {"0x12", std::nullopt, Colour(0, 0, 0, 1)},
      {"34 aa dc", std::nullopt, Colour(0, 0, 0x34 / 255.0, 1)},
      {"\xEF\xBC\x93\xEF\xBC\x94", std::nullopt, Colour(0, 0, 0, 1)},  // full-width digits
      {"34\xC3\xA9", std::nullopt, Colour(0, 0, 0x34 / 255.0, 1)},
      {std::string("34\0aadc", 7), std::nullopt, Colour(0, 0, 0x34 / 255.0, 1)},
  };
  PKColorInfoView view(Rect(0, 0, 66, 80));
  // Differs from all the colours the table accepts, so a view that still has it has taken nothing
  // from the dialog.
  const Colour before(0.2, 0.4, 0.6, 1);
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.typed.substr(0, 40) + "\"");
    // The stored reading is checked on its own, before the dialog and without the view.
    EXPECT_EQ(colourFromHexString("#" + c.typed), c.stored);
    // One view serves all the rows, so its colour is put back before each of them.
    view.setColor(before);
    TapGestureRecognizer tap;
    view.handleTapFrom(tap);
    AlertView* entry = Application::shared().frontmostAlert();
    ASSERT_TRUE(entry && entry->textFieldAtIndex(0));
    entry->textFieldAtIndex(0)->typeText(c.typed);
    ASSERT_TRUE(EventGenerator().tapDialogButton(1));
    if (c.chosen) {
      EXPECT_EQ(view.color(), c.chosen);
      // The label shows the code worked out from the colour, not the typed text, so the short form
      // "fff" must appear there written out like other codes.
      EXPECT_EQ(view.hexColorLabel().text(), hexStringFromColour(*c.chosen));
    } else {
      // A refused code leaves the colour alone. The alert for it has its own tag, and dismissing
      // it leads back to an alert that button 0 closes.
      EXPECT_EQ(view.color(), before);
      AlertView* invalid = Application::shared().frontmostAlert();
      ASSERT_TRUE(invalid);
      EXPECT_EQ(invalid->tag(), PKColorInfoView::kInvalidCodeTag);
      ASSERT_TRUE(EventGenerator().tapDialogButton(0));
      ASSERT_TRUE(Application::shared().frontmostAlert());
      ASSERT_TRUE(EventGenerator().tapDialogButton(0));
    }
    EXPECT_TRUE(Application::shared().visibleAlerts().empty());
    ++count;
  }
  // No stored value at all gives the clear colour, unlike a text without hex digits, which gives
  // opaque black.
  EXPECT_EQ(colourFromHexString(std::nullopt), Colour::clear());
  test::figure("bad inputs: hex codes", count);
}

}  // namespace
}  // namespace vl
