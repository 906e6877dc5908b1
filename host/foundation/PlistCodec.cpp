#include "host/foundation/PlistCodec.h"

#include <plist/plist.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <locale.h>
#include <memory>
#include <vector>

namespace vl {

namespace {

// libplist formats and parses reals with the C library, which follows the
// thread's locale: switch the thread to "C" while it runs.
class CLocaleScope {
 public:
  CLocaleScope() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    previous_ = c ? uselocale(c) : nullptr;
  }
  ~CLocaleScope() {
    if (previous_) uselocale(previous_);
  }

 private:
  locale_t previous_;
};

struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

Value toValue(plist_t node, int depth) {
  if (!node || depth > PlistCodec::kMaxDepth) return {};
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      return Value(static_cast<long long>(u));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING: {
      char* s = nullptr;
      plist_get_string_val(node, &s);
      Value v(std::string(s ? s : ""));
      free(s);
      return v;
    }
    case PLIST_DATA: {
      char* d = nullptr;
      uint64_t len = 0;
      plist_get_data_val(node, &d, &len);
      Data data(reinterpret_cast<uint8_t*>(d), reinterpret_cast<uint8_t*>(d) + (d ? len : 0));
      free(d);
      return Value(std::move(data));
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      return Value(Date{sec + usec / 1e6});
    }
    case PLIST_ARRAY: {
      Array a;
      uint32_t n = plist_array_get_size(node);
      a.reserve(n);
      for (uint32_t i = 0; i < n; ++i) a.push_back(toValue(plist_array_get_item(node, i), depth + 1));
      return Value(std::move(a));
    }
    case PLIST_DICT: {
      Dictionary d;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        if (!item) {
          free(key);
          break;
        }
        // A key given twice reads as its first entry, as a lookup of the one
        // key finds it: reading one setting and reading them all must agree.
        std::string name(key ? key : "");
        if (!d.count(name)) d.emplace(std::move(name), toValue(item, depth + 1));
        free(key);
      }
      free(it);
      return Value(std::move(d));
    }
    default: return {};  // uid, key: not part of a settings file
  }
}

plist_t fromValue(const Value& v, int depth) {
  if (depth > PlistCodec::kMaxDepth) return nullptr;
  switch (v.type()) {
    case Value::Type::None: return nullptr;
    case Value::Type::Boolean: return plist_new_bool(*v.asBoolean());
    case Value::Type::Integer: return plist_new_uint(static_cast<uint64_t>(*v.asInteger()));
    case Value::Type::Real: return plist_new_real(*v.asReal());
    case Value::Type::String: return plist_new_string(v.asString()->c_str());
    case Value::Type::Data:
      return plist_new_data(reinterpret_cast<const char*>(v.asData()->data()), v.asData()->size());
    case Value::Type::Date: {
      // libplist holds whole seconds in 32 bits: a date read from a file may
      // lie beyond them, and converting it unclamped is undefined.
      double s = std::clamp(v.asDate()->seconds, double{INT32_MIN}, double{INT32_MAX});
      auto sec = static_cast<int32_t>(s);
      return plist_new_date(sec, static_cast<int32_t>((s - sec) * 1e6));
    }
    case Value::Type::Array: {
      plist_t a = plist_new_array();
      for (const Value& item : *v.asArray()) {
        plist_t child = fromValue(item, depth + 1);
        if (!child) {
          if (!item.isNone()) {
            plist_free(a);
            return nullptr;
          }
          continue;
        }
        plist_array_append_item(a, child);
      }
      return a;
    }
    case Value::Type::Dictionary: {
      plist_t d = plist_new_dict();
      for (const auto& [key, item] : *v.asDictionary()) {
        plist_t child = fromValue(item, depth + 1);
        if (!child) {
          if (!item.isNone()) {
            plist_free(d);
            return nullptr;
          }
          continue;  // no value: no entry
        }
        plist_dict_set_item(d, key.c_str(), child);
      }
      return d;
    }
  }
  return nullptr;
}

// --- binary checks --------------------------------------------------------

struct BinaryReader {
  std::string_view bytes;
  unsigned offsetSize = 0, refSize = 0;
  uint64_t objectCount = 0, topObject = 0, tableOffset = 0;
  std::size_t nodes = 0;
  std::vector<uint8_t> onPath;

  uint64_t readBE(uint64_t at, unsigned size) const {
    uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
  }

  // Reads a length that follows a marker with low nibble 0xF.
  Status readLength(uint64_t& at, uint64_t end, uint64_t& length) const {
    if (at >= end) return Failure{"length marker out of range"};
    uint8_t m = static_cast<uint8_t>(bytes[at]);
    if ((m & 0xF0) != 0x10) return Failure{"bad length marker"};
    unsigned size = 1u << (m & 0x0F);
    if (size > 8 || at + 1 + size > end) return Failure{"bad length size"};
    length = readBE(at + 1, size);
    at += 1 + size;
    return {};
  }

  Status objectOffset(uint64_t index, uint64_t& at) const {
    if (index >= objectCount) return Failure{"object reference out of range"};
    at = readBE(tableOffset + index * offsetSize, offsetSize);
    if (at < 8 || at >= tableOffset) return Failure{"object offset out of range"};
    return {};
  }

  Status walk(uint64_t index, int depth) {
    if (depth > PlistCodec::kMaxDepth) return Failure{"nesting too deep"};
    if (++nodes > PlistCodec::kMaxNodes) return Failure{"too many objects"};
    uint64_t at = 0;
    if (Status e = objectOffset(index, at); !e.ok()) return e;
    const uint64_t end = tableOffset;
    uint8_t marker = static_cast<uint8_t>(bytes[at]);
    uint8_t high = marker >> 4, low = marker & 0x0F;
    uint64_t length = low;
    uint64_t body = at + 1;
    auto withLength = [&]() -> Status {
      if (low == 0x0F) return readLength(body, end, length);
      return {};
    };
    switch (high) {
      case 0x0:
        if (marker != 0x00 && marker != 0x08 && marker != 0x09 && marker != 0x0F)
          return Failure{"unknown simple object"};
        return {};
      case 0x1:
        if (low > 4 || body + (1u << low) > end) return Failure{"bad integer"};
        return {};
      case 0x2:
        if ((low != 2 && low != 3) || body + (1u << low) > end) return Failure{"bad real"};
        return {};
      case 0x3:
        if (marker != 0x33 || body + 8 > end) return Failure{"bad date"};
        return {};
      case 0x4:
      case 0x5:
      case 0x6: {
        if (Status e = withLength(); !e.ok()) return e;
        uint64_t unit = high == 0x6 ? 2 : 1;
        if (length > end || length * unit > end - body) return Failure{"string or data out of range"};
        // libplist keeps a NUL of a UTF-16 string inside the text it makes,
        // and then aborts on an assertion when the string is read.
        if (high == 0x6)
          for (uint64_t i = 0; i < length; ++i)
            if (bytes[body + 2 * i] == '\0' && bytes[body + 2 * i + 1] == '\0') return Failure{"string holds a NUL character"};
        return {};
      }
      case 0x8:
        if (body + low + 1 > end) return Failure{"bad uid"};
        return {};
      case 0xA:
      case 0xD: {
        if (Status e = withLength(); !e.ok()) return e;
        uint64_t refs = high == 0xD ? length * 2 : length;
        if (length > end || refs > (end - body) / refSize) return Failure{"collection out of range"};
        if (onPath[index]) return Failure{"object refers to itself"};
        onPath[index] = 1;
        for (uint64_t i = 0; i < refs; ++i) {
          uint64_t child = readBE(body + i * refSize, refSize);
          if (high == 0xD && i < length) {
            // keys must be strings
            uint64_t keyAt = 0;
            if (Status e = objectOffset(child, keyAt); !e.ok()) return e;
            uint8_t km = static_cast<uint8_t>(bytes[keyAt]) >> 4;
            if (km != 0x5 && km != 0x6) return Failure{"dictionary key is not a string"};
          }
          if (Status e = walk(child, depth + 1); !e.ok()) return e;
        }
        onPath[index] = 0;
        return {};
      }
      default: return Failure{"unknown object type"};
    }
  }
};

}  // namespace

Status PlistCodec::checkBinary(std::string_view bytes) {
  if (bytes.size() < 8 + 32 + 1) return Failure{"binary property list too short"};
  if (bytes.substr(0, 8) != "bplist00") return Failure{"not a binary property list"};
  if (bytes.size() > kMaxBytes) return Failure{"property list too large"};
  BinaryReader r{bytes};
  uint64_t trailer = bytes.size() - 32;
  r.offsetSize = static_cast<uint8_t>(bytes[trailer + 6]);
  r.refSize = static_cast<uint8_t>(bytes[trailer + 7]);
  r.objectCount = r.readBE(trailer + 8, 8);
  r.topObject = r.readBE(trailer + 16, 8);
  r.tableOffset = r.readBE(trailer + 24, 8);
  if (r.offsetSize < 1 || r.offsetSize > 8 || r.refSize < 1 || r.refSize > 8)
    return Failure{"bad offset or reference size"};
  if (r.objectCount == 0 || r.topObject >= r.objectCount) return Failure{"bad object count"};
  if (r.tableOffset < 9 || r.tableOffset >= trailer) return Failure{"bad offset table position"};
  if (r.objectCount > (trailer - r.tableOffset) / r.offsetSize) return Failure{"offset table out of range"};
  r.onPath.assign(r.objectCount, 0);
  return r.walk(r.topObject, 0);
}

Status PlistCodec::checkXml(std::string_view bytes) {
  if (bytes.size() > kMaxBytes) return Failure{"property list too large"};
  if (bytes.find('\0') != std::string_view::npos) return Failure{"NUL byte in XML"};
  // Count container nesting from the tags alone; libplist recurses per level.
  int depth = 0;
  for (std::size_t i = bytes.find('<'); i != std::string_view::npos; i = bytes.find('<', i + 1)) {
    std::string_view rest = bytes.substr(i + 1);
    bool closing = !rest.empty() && rest[0] == '/';
    if (closing) rest.remove_prefix(1);
    bool container = rest.starts_with("array") || rest.starts_with("dict");
    if (!container) continue;
    std::size_t gt = rest.find('>');
    bool selfClosing = gt != std::string_view::npos && gt > 0 && rest[gt - 1] == '/';
    if (closing) {
      if (depth > 0) --depth;
    } else if (!selfClosing) {
      if (++depth > kMaxDepth) return Failure{"nesting too deep"};
    }
  }
  return {};
}

namespace {

// Checks the bytes and hands them to libplist; no tree and a reason when refused.
Result<PlistPtr> parseChecked(std::string_view bytes) {
  if (bytes.size() > PlistCodec::kMaxBytes) return Failure{"property list too large"};
  bool binary = bytes.size() >= 8 && bytes.substr(0, 8) == "bplist00";
  if (Status checked = binary ? PlistCodec::checkBinary(bytes) : PlistCodec::checkXml(bytes); !checked.ok())
    return Failure{checked.reason()};
  CLocaleScope locale;
  plist_t raw = nullptr;
  if (binary)
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
  else if (bytes.find('<') != std::string_view::npos)
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
  if (!raw) return Failure{"not a property list"};
  return PlistPtr(raw);
}

}  // namespace

Result<Value> PlistCodec::decode(std::string_view bytes) {
  Result<PlistPtr> root = parseChecked(bytes);
  if (!root.ok()) return Failure{root.reason()};
  return toValue(root->get(), 0);
}

PlistCodec::Entry PlistCodec::decodeEntry(std::string_view bytes, std::string_view key) {
  Result<PlistPtr> root = parseChecked(bytes);
  if (!root.ok() || plist_get_node_type(root->get()) != PLIST_DICT) return {};
  std::string k(key);
  plist_t item = plist_dict_get_item(root->get(), k.c_str());
  if (!item) return {true, std::nullopt};
  return {true, toValue(item, 1)};
}

namespace {

std::optional<std::string> toXml(plist_t root) {
  CLocaleScope locale;
  char* xml = nullptr;
  uint32_t len = 0;
  plist_to_xml(root, &xml, &len);
  if (!xml) return std::nullopt;
  std::string out(xml, len);
  plist_to_xml_free(xml);
  return out;
}

}  // namespace

PlistCodec::Edited PlistCodec::setEntry(std::string_view bytes, std::string_view key, const Value& value) {
  if (bytes.starts_with("bplist00")) {
    // A binary list may hold a key twice, which reads as its first entry; its
    // tree written as it is would read as the last. Converted, the first stays.
    Result<Value> decoded = decode(bytes);
    Dictionary* d = decoded.ok() ? decoded->asDictionary() : nullptr;
    if (!d) return {};
    d->insert_or_assign(std::string(key), value);
    return {true, encodeXml(*decoded)};
  }
  Result<PlistPtr> root = parseChecked(bytes);
  if (!root.ok() || plist_get_node_type(root->get()) != PLIST_DICT) return {};
  plist_t item = fromValue(value, 1);
  if (!item) return {true, std::nullopt};
  // A key given twice has its first entry replaced: the one every read finds.
  plist_dict_set_item(root->get(), std::string(key).c_str(), item);
  return {true, toXml(root->get())};
}

std::optional<std::string> PlistCodec::encodeXml(const Value& value) {
  PlistPtr root(fromValue(value, 0));
  if (!root) return std::nullopt;
  return toXml(root.get());
}

std::optional<std::string> PlistCodec::encodeBinary(const Value& value) {
  PlistPtr root(fromValue(value, 0));
  if (!root) return std::nullopt;
  char* bin = nullptr;
  uint32_t len = 0;
  plist_to_bin(root.get(), &bin, &len);
  if (!bin) return std::nullopt;
  std::string out(bin, len);
  plist_to_bin_free(bin);
  return out;
}

}  // namespace vl
