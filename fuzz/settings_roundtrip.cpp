// One setting stored into a random valid settings file: the file is made by
// libplist (XML or binary, with entries of every kind, odd ones included:
// unsigned integers past the signed range, control characters, nesting), a
// random value is stored through the settings file's own write path, and
// libplist, reading the result on its own, must find every other entry
// exactly as it was, the stored one as stored, and the form kept (XML only
// where XML can hold the new value). The codec's reader must agree on the
// stored value. Then the file goes out as `dump` prints it and back in as
// `load` reads and writes it: every value must come back exactly. An input
// that is itself a settings file (XML in any encoding, or binary: the corpus
// holds the odd ones) is used as it stands, held to the codec's own reading.

#include <fuzzer/FuzzedDataProvider.h>
#include <plist/plist.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>

#include "host/foundation/FileOps.h"
#include "host/foundation/PlistCodec.h"
#include "host/foundation/PlistFile.h"

namespace {

struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Text as the pane holds it: valid UTF-8, control characters and NUL included.
std::string utf8(FuzzedDataProvider& in, std::size_t max) {
  std::string out;
  for (unsigned char c : in.ConsumeRandomLengthString(max)) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC2 + (c >= 0xC0));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string text(FuzzedDataProvider& in, std::size_t max) {
  std::string s = utf8(in, max);
  return s.substr(0, s.find('\0'));  // libplist's strings end at a NUL
}

plist_t randomNode(FuzzedDataProvider& in, int depth) {
  switch (in.ConsumeIntegralInRange(0, depth < 3 ? 8 : 6)) {
    case 0: return plist_new_bool(in.ConsumeBool());
    case 1: return plist_new_uint(in.ConsumeIntegral<uint64_t>());  // past INT64_MAX too
    case 2: return plist_new_uint(static_cast<uint64_t>(in.ConsumeIntegralInRange<int64_t>(-1000, 1000)));
    case 3: return plist_new_real(in.ConsumeFloatingPoint<double>());
    case 4: return plist_new_string(text(in, 24).c_str());
    case 5: {
      std::string d = in.ConsumeRandomLengthString(16);
      return plist_new_data(d.data(), d.size());
    }
    case 6:
      if (in.ConsumeBool()) return plist_new_uid(in.ConsumeIntegral<uint32_t>());
      return plist_new_date(in.ConsumeIntegral<int32_t>(), 0);
    case 7: {
      plist_t a = plist_new_array();
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) plist_array_append_item(a, randomNode(in, depth + 1));
      return a;
    }
    default: {
      plist_t d = plist_new_dict();
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
        plist_dict_set_item(d, text(in, 8).c_str(), randomNode(in, depth + 1));
      return d;
    }
  }
}

vl::Value randomValue(FuzzedDataProvider& in, int depth) {
  switch (in.ConsumeIntegralInRange(0, depth < 2 ? 6 : 4)) {
    case 0: return vl::Value(in.ConsumeBool());
    case 1: return vl::Value(static_cast<long long>(in.ConsumeIntegral<int64_t>()));
    case 2: return vl::Value(in.ConsumeFloatingPoint<double>());
    case 3: return vl::Value(utf8(in, 24));
    case 4: {
      std::string d = in.ConsumeRandomLengthString(16);
      return vl::Value(vl::Data(d.begin(), d.end()));
    }
    case 5: {
      vl::Array a;
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) a.push_back(randomValue(in, depth + 1));
      return vl::Value(std::move(a));
    }
    default: {
      vl::Dictionary d;
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) d[utf8(in, 8)] = randomValue(in, depth + 1);
      return vl::Value(std::move(d));
    }
  }
}

// A form of a node that two equal nodes share (a dictionary's order aside:
// a file converted to binary lists its entries sorted).
std::string canonical(plist_t node) {
  if (plist_get_node_type(node) == PLIST_DICT) {
    std::map<std::string, std::string> entries;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    for (;;) {
      char* k = nullptr;
      plist_t item = nullptr;
      plist_dict_next_item(node, it, &k, &item);
      if (!item) {
        free(k);
        break;
      }
      entries.emplace(k ? k : "", canonical(item));
      free(k);
    }
    free(it);
    std::string out = "{";
    for (const auto& [k, v] : entries) out += std::to_string(k.size()) + ":" + k + "=" + std::to_string(v.size()) + ":" + v;
    return out + "}";
  }
  if (plist_get_node_type(node) == PLIST_ARRAY) {
    std::string out = "[";
    for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
      std::string v = canonical(plist_array_get_item(node, i));
      out += std::to_string(v.size()) + ":" + v;
    }
    return out + "]";
  }
  PlistPtr wrapper(plist_new_array());
  plist_array_append_item(wrapper.get(), plist_copy(node));
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(wrapper.get(), &bytes, &length);
  std::string out(bytes ? bytes : "", bytes ? length : 0);
  plist_to_bin_free(bytes);
  return out;
}

PlistPtr parse(const std::string& bytes) {
  plist_t p = nullptr;
  if (bytes.starts_with("bplist00"))
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &p);
  else
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &p);
  return PlistPtr(p);
}

bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    if ((n == 2 && c < 0xC2) || (n == 3 && c == 0xE0 && static_cast<unsigned char>(s[i + 1]) < 0xA0) ||
        (n == 3 && c == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0) ||
        (n == 4 && (c > 0xF4 || (c == 0xF0 && static_cast<unsigned char>(s[i + 1]) < 0x90) ||
                    (c == 0xF4 && static_cast<unsigned char>(s[i + 1]) >= 0x90))))
      return false;
    i += n;
  }
  return true;
}

bool hasControl(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
  return false;
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "round trip: %s\n", why.c_str());
  std::abort();
}

class NoFlush : public vl::FileOps {
 public:
  int fsync(int) override { return 0; }
};

const std::string& folder() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vl-fuzz-roundtrip-XXXXXX").string();
    return std::string(mkdtemp(pattern.data()));
  }();
  return path;
}

// Equal, a NaN to a NaN too.
bool same(const vl::Value& a, const vl::Value& b) {
  const double *x = a.asReal(), *y = b.asReal();
  if (x && y && *x != *x) return *y != *y;
  const vl::Array *p = a.asArray(), *q = b.asArray();
  if (p && q) {
    if (p->size() != q->size()) return false;
    for (std::size_t i = 0; i < p->size(); ++i)
      if (!same((*p)[i], (*q)[i])) return false;
    return true;
  }
  const vl::Dictionary *d = a.asDictionary(), *e = b.asDictionary();
  if (d && e) {
    if (d->size() != e->size()) return false;
    for (auto i = d->begin(), j = e->begin(); i != d->end(); ++i, ++j)
      if (i->first != j->first || !same(i->second, j->second)) return false;
    return true;
  }
  return a == b;
}

// The whole file out as `dump` prints it (XML, when XML holds it; else dump
// refuses and there is nothing to load) and in again as `load` reads and
// writes it: the same values, exactly.
void dumpAndLoad(const std::string& settings) {
  vl::Result<vl::Dictionary> whole = vl::PlistFile::read(settings);
  if (!whole.ok()) fail("the settings cannot be read whole: " + whole.reason());
  std::optional<std::string> dumped = vl::PlistCodec::encodeXml(vl::Value(*whole));
  if (!dumped) return;
  const std::string kept = folder() + "/kept.plist", loaded = folder() + "/loaded.plist";
  {
    std::ofstream out(kept, std::ios::binary | std::ios::trunc);
    out << *dumped;
  }
  vl::Result<vl::Dictionary> in = vl::PlistFile::read(kept);
  if (!in.ok()) fail("load cannot read what dump printed: " + in.reason());
  if (!same(vl::Value(*in), vl::Value(*whole))) fail("dump then load's reading changed a value");
  std::filesystem::remove(loaded);
  vl::Status written = vl::PlistFile::update(loaded, [&](vl::Dictionary& d) { d = *in; });
  if (!written.ok()) fail("load cannot write what it read: " + written.reason());
  // Nothing to store makes no file: that reads as no entries.
  vl::Result<vl::Dictionary> back = vl::PlistFile::read(loaded);
  if (!back.ok() && vl::PlistFile::isAbsent(back.failure())) back = vl::Dictionary{};
  if (!back.ok() || !same(vl::Value(*back), vl::Value(*whole))) fail("load wrote other values");
}

// A settings file given as it stands: one entry set, the others kept as the
// codec reads them, then out and in again.
void fromFile(FuzzedDataProvider& in, const std::string& path) {
  const std::string source = in.ConsumeRandomLengthString(4096);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << source;
  }
  vl::Result<vl::Dictionary> before = vl::PlistFile::read(path);
  if (!before.ok()) return;
  const std::string key = utf8(in, 12);
  const vl::Value value = randomValue(in, 0);
  if (!vl::PlistFile::setEntry(path, key, value).ok()) return;  // e.g. binary needed, and an integer it cannot hold
  vl::Result<vl::Dictionary> after = vl::PlistFile::read(path);
  if (!after.ok()) fail("the codec cannot read its own write: " + after.reason());
  vl::Dictionary expected = *before;
  expected.insert_or_assign(key, value);
  if (!same(vl::Value(*after), vl::Value(expected))) fail("an entry changed besides " + key);
  dumpAndLoad(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NoFlush noFlush;
  vl::FileOps::install(&noFlush);
  FuzzedDataProvider in(data, size);
  if (size > 0 && (data[0] == '<' || data[0] == 'b' || data[0] >= 0xEF || data[0] == 0)) {
    fromFile(in, folder() + "/s.plist");
    return 0;
  }
  const bool binary = in.ConsumeBool();
  PlistPtr tree(plist_new_dict());
  for (int n = in.ConsumeIntegralInRange(0, 12); n > 0; --n)
    plist_dict_set_item(tree.get(), text(in, 12).c_str(), randomNode(in, 0));
  std::string source;
  {
    char* bytes = nullptr;
    uint32_t length = 0;
    if (binary) {
      plist_to_bin(tree.get(), &bytes, &length);
    } else {
      plist_to_xml(tree.get(), &bytes, &length);
    }
    source.assign(bytes, length);
    free(bytes);
  }
  // libplist writes control characters into XML as they are: such a file is
  // not valid XML, and not what this target is about. Nor is a carriage
  // return, which every other XML reader reads as a line feed.
  if (!binary && (hasControl(source) || source.find('\r') != std::string::npos)) return 0;
  // Nor is a file libplist cannot read back itself (an empty dictionary in
  // XML). What it reads back is what the result is held to: libplist's own
  // reading of text it wrote is not always the text it was given.
  PlistPtr before = parse(source);
  if (!before || plist_get_node_type(before.get()) != PLIST_DICT) return 0;

  const bool remove = in.ConsumeIntegralInRange(0, 7) == 0;
  std::string key = in.ConsumeBool() ? utf8(in, 12) : [&] {
    // Often a key the file has, as libplist reads it.
    char* k = nullptr;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(before.get(), &it);
    plist_t item = nullptr;
    plist_dict_next_item(before.get(), it, &k, &item);
    free(it);
    std::string s = k ? k : "";
    free(k);
    return s;
  }();
  if (!validUtf8(key)) return 0;  // keys the pane stores are text
  vl::Value value = remove ? vl::Value() : randomValue(in, 0);

  const std::string path = folder() + "/s.plist";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << source;
  }
  vl::Status stored = vl::PlistFile::setEntry(path, key, value);
  if (!stored.ok()) fail("refused: " + stored.reason());  // a valid file and a value: nothing to refuse
  std::ifstream file(path, std::ios::binary);
  std::stringstream ss;
  ss << file.rdbuf();
  const std::string after = ss.str();

  // The form: binary stays binary; XML stays XML unless the value needs binary.
  const bool nowBinary = after.starts_with("bplist00");
  if (binary && !nowBinary) fail("binary became XML");
  if (!nowBinary && hasControl(after)) fail("XML holding control characters");
  if (!binary && nowBinary && (remove || vl::PlistCodec::encodeXml(vl::Value(vl::Dictionary{{key, value}}))))
    fail("went binary without need: " + value.describe());

  PlistPtr reread = parse(after);
  if (!reread || plist_get_node_type(reread.get()) != PLIST_DICT) fail("libplist cannot read the result");
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(before.get(), &it);
  std::size_t others = 0;
  for (;;) {
    char* k = nullptr;
    plist_t item = nullptr;
    plist_dict_next_item(before.get(), it, &k, &item);
    if (!item) {
      free(k);
      break;
    }
    std::string name = k ? k : "";
    free(k);
    if (name == key) continue;
    ++others;
    plist_t now = plist_dict_get_item(reread.get(), name.c_str());
    if (!now || canonical(now) != canonical(item)) fail("an entry nobody touched changed: " + name);
  }
  free(it);
  bool hasKey = plist_dict_get_item(reread.get(), key.c_str()) != nullptr;
  std::size_t expected = others + (remove ? 0 : 1);
  // libplist's keys end at a NUL: a key holding one is compared by the codec alone.
  if (key.find('\0') == std::string::npos && (plist_dict_get_size(reread.get()) != expected || hasKey == remove))
    fail("entries: " + std::to_string(plist_dict_get_size(reread.get())) + " for " + std::to_string(expected) +
         (hasKey ? ", key there" : ", key not there"));

  vl::PlistCodec::Entry entry = vl::PlistCodec::decodeEntry(after, key);
  if (!entry.readable) fail("the codec cannot read the result");
  if (remove ? entry.value.has_value() : !entry.value) fail(remove ? "not removed" : "not stored");
  if (!remove) {
    const vl::Value& got = *entry.value;
    const double* r = value.asReal();
    bool nan = r && *r != *r && got.asReal() && *got.asReal() != *got.asReal();
    if (!nan && !(got == value)) fail("stored " + got.describe() + " for " + value.describe());
  }
  dumpAndLoad(path);
  return 0;
}
