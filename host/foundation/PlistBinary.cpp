// The binary form ("bplist00"): objects, a table of their offsets, a trailer.
// Read by following references from the top object with every offset and
// length checked; written by copying the objects as they are, with only the
// references of arrays and dictionaries renumbered.

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "host/foundation/Assert.h"
#include "host/foundation/PlistCodec.h"
#include "host/foundation/PlistForms.h"

namespace vl::plistforms {

namespace {

// Six bytes that open skips, two width bytes and three 8-byte numbers: 6 + 2 + 24 = 32. finish
// writes the same layout.
constexpr std::size_t kTrailer = 32;

// Numbers in the file are big-endian and of varying width: the bytes 01 2C read with size 2 give
// 300. Nothing is checked here, so the caller must know that at + size lies inside the buffer and
// that size is at most 8, or the first bytes are shifted out.
uint64_t readBE(std::string_view b, uint64_t at, unsigned size) {
  uint64_t v = 0;
  // The cast keeps a byte such as 0xFF from being sign-extended where char is signed, which would
  // set the higher bits too.
  for (unsigned i = 0; i < size; ++i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

void writeBE(std::string& out, uint64_t v, unsigned size) {
  // i is tested before it is decremented, so the unsigned index stops after 0: 300 in two bytes
  // appends 01, then 2C.
  for (unsigned i = size; i-- > 0;) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The widths are powers of two because an integer's marker stores the exponent of its size. 255
// takes one byte, 256 two, 65536 four.
unsigned bytesFor(uint64_t v) {
  if (v <= 0xFF) return 1;
  if (v <= 0xFFFF) return 2;
  if (v <= 0xFFFFFFFFull) return 4;
  return 8;
}

// Where one object lies and what it is.
struct Object {
  uint8_t kind = 0;      // the marker's high nibble
  uint8_t marker = 0;
  // Stays at the marker's low nibble for kinds sized by the marker itself, so a UID's length is
  // its byte count less one.
  uint64_t length = 0;   // count of units, entries or references
  uint64_t body = 0;     // first byte after the marker and length
  uint64_t end = 0;      // past the object's last byte
};

class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b) {}

  Problem open() {
    if (b_.size() > PlistCodec::kMaxBytes) return limit("property list too large");
    if (b_.size() < 8 + kTrailer + 1) return corrupt("binary property list too short");
    if (b_.substr(0, 8) != "bplist00") return corrupt("not a binary property list");
    uint64_t trailer = b_.size() - kTrailer;
    offsetSize_ = static_cast<uint8_t>(b_[trailer + 6]);
    refSize_ = static_cast<uint8_t>(b_[trailer + 7]);
    count_ = readBE(b_, trailer + 8, 8);
    top_ = readBE(b_, trailer + 16, 8);
    table_ = readBE(b_, trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return corrupt("bad offset or reference size");
    if (count_ == 0 || top_ >= count_) return corrupt("bad object count");
    // Objects begin at byte 8, so a table before byte 9 would leave no room for even one.
    if (table_ < 9 || table_ >= trailer) return corrupt("bad offset table position");
    // Dividing the room, rather than multiplying the count, keeps a huge count from overflowing:
    // with 10 bytes of room and 2-byte offsets, 5 objects pass and 6 fail. It also ties the
    // vectors that check allocates to the file's size.
    if (count_ > (trailer - table_) / offsetSize_) return corrupt("offset table out of range");
    return {};
  }

  uint64_t count() const { return count_; }
  uint64_t top() const { return top_; }

  // Parses one object's header and proves that its bytes end before the offset table. It does not
  // look at what the references name; visit does that. On failure o may be partly filled.
  Problem object(uint64_t index, Object& o) const {
    if (index >= count_) return corrupt("object reference out of range");
    uint64_t at = readBE(b_, table_ + index * offsetSize_, offsetSize_);
    if (at < 8 || at >= table_) return corrupt("object offset out of range");
    const uint64_t end = table_;
    o.marker = static_cast<uint8_t>(b_[at]);
    o.kind = o.marker >> 4;
    uint8_t low = o.marker & 0x0F;
    o.length = low;
    o.body = at + 1;
    // A low nibble of 15 means that an integer with the real length follows: 5F 11 01 2C starts a
    // string of 300 bytes, and body moves three bytes on to its text. Below 15 the nibble is the
    // length and body stays.
    auto lengthFollows = [&]() -> Problem {
      if (low != 0x0F) return {};
      if (o.body >= end) return corrupt("length out of range");
      uint8_t m = static_cast<uint8_t>(b_[o.body]);
      if ((m & 0xF0) != 0x10 || (m & 0x0F) > 3) return corrupt("bad length");
      unsigned size = 1u << (m & 0x0F);
      if (o.body + 1 + size > end) return corrupt("bad length");
      o.length = readBE(b_, o.body + 1, size);
      o.body += 1 + size;
      return {};
    };
    auto sized = [&](uint64_t units, uint64_t unit) -> Problem {
      // units is compared with the end first, so its product with a unit of at most 8 cannot
      // overflow. body is never past end here, so the subtraction cannot wrap.
      if (units > end || unit * units > end - o.body) return corrupt("object out of range");
      o.end = o.body + unit * units;
      return {};
    };
    switch (o.kind) {
      case 0x0:
        if (o.marker != 0x00 && o.marker != 0x08 && o.marker != 0x09 && o.marker != 0x0F)
          return corrupt("unknown simple object");
        o.end = o.body;
        return {};
      case 0x1:
        if (low > 4) return corrupt("bad integer");
        return sized(uint64_t{1} << low, 1);
      case 0x2:
        if (low != 2 && low != 3) return corrupt("bad real");
        return sized(uint64_t{1} << low, 1);
      case 0x3:
        if (o.marker != 0x33) return corrupt("bad date");
        return sized(8, 1);
      case 0x4:
      case 0x5:
      case 0x6:
        if (Problem p = lengthFollows(); !p.ok()) return p;
        // A UTF-16 string counts two-byte units, so a length of 3 takes 6 bytes.
        return sized(o.length, o.kind == 0x6 ? 2 : 1);
      case 0x8: {
        // The nibble is the size less one, so 0x81 has two bytes. lengthFollows is not used: 15
        // here means sixteen bytes, not a length to come.
        if (Problem p = sized(low + 1u, 1); !p.ok()) return p;
        // A UID's number: bytes past 64 bits must be zero.
        for (uint64_t i = o.body; i + 8 < o.end; ++i)
          if (b_[i] != 0) return corrupt("UID past 64 bits");
        return {};
      }
      case 0xA:
      case 0xD:
        if (Problem p = lengthFollows(); !p.ok()) return p;
        // Tested before doubling: a dictionary length of 2^63 times two would wrap to 0 and pass
        // as empty.
        if (o.length > end) return corrupt("collection out of range");
        return sized(o.kind == 0xD ? o.length * 2 : o.length, refSize_);
      default: return corrupt("unknown object type");
    }
  }

  // A dictionary lists its keys first, then its values in the same order: with 3 entries, the
  // value of key 1 is reference 4. i must be below refCount.
  uint64_t ref(const Object& o, uint64_t i) const { return readBE(b_, o.body + i * refSize_, refSize_); }
  uint64_t refCount(const Object& o) const {
    return o.kind == 0xA ? o.length : o.kind == 0xD ? o.length * 2 : 0;
  }
  uint64_t offsetOf(uint64_t index) const { return readBE(b_, table_ + index * offsetSize_, offsetSize_); }

  // Every object reached from `root`: offsets and lengths in range,
  // dictionary keys strings, no object containing itself, nesting within the
  // limit. Each object is looked at once, so the cost follows the file's size
  // whatever objects are shared.
  // With `nodes`, also what a full read would make of `root`: its values
  // and the bytes of its strings and data, every sharing expanded.
  Problem check(uint64_t root, uint64_t* nodes = nullptr, uint64_t* bytes = nullptr) {
    state_.assign(count_, 0);
    height_.assign(count_, 0);
    if (nodes) expanded_.assign(count_, 0);
    if (nodes) expandedBytes_.assign(count_, 0);
    Problem p = visit(root, 0);
    if (p.ok() && nodes) *nodes = expanded_[root];
    if (p.ok() && bytes) *bytes = expandedBytes_[root];
    return p;
  }

  // The UTF-8 text of a string object.
  void text(const Object& o, std::string& out) const {
    out.clear();
    if (o.kind == 0x5) {
      // Bytes past ASCII are read as Latin-1, so the text is valid UTF-8.
      for (uint64_t i = 0; i < o.length; ++i) appendUtf8(out, static_cast<uint8_t>(b_[o.body + i]));
      return;
    }
    for (uint64_t i = 0; i < o.length; ++i) {
      uint32_t c = static_cast<uint32_t>(readBE(b_, o.body + 2 * i, 2));
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < o.length) {
        uint32_t low = static_cast<uint32_t>(readBE(b_, o.body + 2 * i + 2, 2));
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
          // skips the second unit.
          appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
          ++i;
          continue;
        }
      }
      // A surrogate without its partner has no UTF-8 form and becomes the replacement character.
      // Only that unit is consumed, so the one after it is still read.
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
      appendUtf8(out, c);
    }
  }

  // Whether a string object holds `key` (ASCII keys are compared in place).
  bool textIs(const Object& o, std::string_view key, std::string& scratch) const {
    if (o.kind == 0x5) {
      if (o.length != key.size()) {
        // Only ASCII bytes keep their length in UTF-8.
        bool ascii = true;
        for (uint64_t i = 0; i < o.length && ascii; ++i) ascii = static_cast<uint8_t>(b_[o.body + i]) < 0x80;
        if (ascii) return false;
      } else if (b_.compare(o.body, o.length, key) == 0) {
        return true;
      }
    }
    text(o, scratch);
    return scratch == key;
  }

  // Builds the value with its children, making a shared object anew for each reference. It
  // recurses without a depth or cycle test of its own, so check must have passed on a root that
  // reaches index.
  Problem decode(uint64_t index, Value& out) const {
    Object o;
    if (Problem p = object(index, o); !p.ok()) return p;
    uint8_t low = o.marker & 0x0F;
    switch (o.kind) {
      case 0x0:
        if (o.marker == 0x08 || o.marker == 0x09)
          out = Value(o.marker == 0x09);
        else
          out = Value(Opaque{o.marker == 0x00 ? Opaque::Kind::Null : Opaque::Kind::Fill, 0});
        return {};
      case 0x1: {
        unsigned size = 1u << low;
        if (size <= 4) {
          // Up to four bytes are unsigned, so a single FF is 255; eight bytes are signed, so eight
          // of them are -1. addValue chooses its widths by the same rule.
          out = Value(static_cast<long long>(readBE(b_, o.body, size)));  // unsigned
        } else if (size == 8) {
          out = Value(static_cast<long long>(static_cast<int64_t>(readBE(b_, o.body, 8))));
        } else {
          // 128 bits, signed: what holds the unsigned values past the signed 64-bit range.
          auto bits = (static_cast<Uint128>(readBE(b_, o.body, 8)) << 64) | readBE(b_, o.body + 8, 8);
          out = integerOf(static_cast<Int128>(bits));
        }
        return {};
      }
      case 0x2: {
        if (low == 2) {
          uint32_t bits = static_cast<uint32_t>(readBE(b_, o.body, 4));
          float f;
          // Copies the bit pattern, since a pointer cast would break the aliasing rules. readBE
          // has already put the bytes in the host's order.
          std::memcpy(&f, &bits, 4);
          out = Value(static_cast<double>(f));
        } else {
          uint64_t bits = readBE(b_, o.body, 8);
          double d;
          std::memcpy(&d, &bits, 8);
          out = Value(d);
        }
        return {};
      }
      case 0x3: {
        uint64_t bits = readBE(b_, o.body, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        out = Value(Date{d});
        return {};
      }
      case 0x4: {
        auto p = reinterpret_cast<const uint8_t*>(b_.data() + o.body);
        out = Value(Data(p, p + o.length));
        return {};
      }
      case 0x5:
      case 0x6: {
        std::string s;
        text(o, s);
        out = Value(std::move(s));
        return {};
      }
      case 0xA: {
        Array a;
        a.reserve(o.length);
        for (uint64_t i = 0; i < o.length; ++i) {
          Value item;
          if (Problem p = decode(ref(o, i), item); !p.ok()) return p;
          a.push_back(std::move(item));
        }
        out = Value(std::move(a));
        return {};
      }
      case 0xD: {
        Dictionary d;
        std::string key;
        for (uint64_t i = 0; i < o.length; ++i) {
          Object k;
          if (Problem p = object(ref(o, i), k); !p.ok()) return p;
          text(k, key);
          Value item;
          if (Problem p = decode(ref(o, o.length + i), item); !p.ok()) return p;
          d.insert_or_assign(key, std::move(item));  // a key given twice reads as its last entry
        }
        out = Value(std::move(d));
        return {};
      }
      case 0x8: {
        // An archive's reference: kept as it is, to be named, never read as a setting.
        unsigned size = static_cast<unsigned>(std::min<uint64_t>(o.length + 1, 8));
        // Only the last eight bytes are read; object has checked that those before them are zero.
        out = Value(Opaque{Opaque::Kind::Uid, readBE(b_, o.end - size, size)});
        return {};
      }
      default: return {};
    }
  }

 private:
  Problem visit(uint64_t index, int depth) {
    if (index >= count_) return corrupt("object reference out of range");
    if (state_[index] == 2) {
      // Reached again by a longer path: its levels count from here too.
      if (depth + height_[index] > PlistCodec::kMaxDepth) return limit("nesting too deep");
      return {};
    }
    if (state_[index] == 1) return corrupt("object refers to itself");
    Object o;
    if (Problem p = object(index, o); !p.ok()) return p;
    uint64_t refs = refCount(o);
    uint64_t expanded = 1;
    // In UTF-8 a Latin-1 byte past ASCII takes two bytes, a UTF-16 unit at most three.
    uint64_t expandedBytes = o.kind == 0x4 || o.kind == 0x5 ? o.length : o.kind == 0x6 ? 3 * o.length : 0;
    if (o.kind == 0x5)
      expandedBytes += static_cast<uint64_t>(std::count_if(b_.begin() + static_cast<std::ptrdiff_t>(o.body),
                                                           b_.begin() + static_cast<std::ptrdiff_t>(o.end),
                                                           [](char c) { return static_cast<uint8_t>(c) >= 0x80; }));
    int height = 0;
    if (o.kind == 0xA || o.kind == 0xD) {
      if (depth >= PlistCodec::kMaxDepth) return limit("nesting too deep");
      state_[index] = 1;
      for (uint64_t i = 0; i < refs; ++i) {
        uint64_t child = ref(o, i);
        if (o.kind == 0xD && i < o.length) {
          Object k;
          if (Problem p = object(child, k); !p.ok()) return p;
          if (k.kind != 0x5 && k.kind != 0x6) return corrupt("dictionary key is not a string");
        }
        if (Problem p = visit(child, depth + 1); !p.ok()) return p;
        height = std::max(height, height_[child]);
        if (!expanded_.empty()) {
          expanded = std::min<uint64_t>(expanded + expanded_[child], uint64_t{1} << 62);
          expandedBytes = std::min<uint64_t>(expandedBytes + expandedBytes_[child], uint64_t{1} << 62);
        }
      }
    }
    state_[index] = 2;
    height_[index] = height + (o.kind == 0xA || o.kind == 0xD ? 1 : 0);
    if (!expanded_.empty()) {
      expanded_[index] = expanded;
      expandedBytes_[index] = expandedBytes;
    }
    return {};
  }

  std::string_view b_;
  unsigned offsetSize_ = 0, refSize_ = 0;
  uint64_t count_ = 0, top_ = 0, table_ = 0;
  std::vector<uint8_t> state_;
  std::vector<int> height_;  // levels of arrays and dictionaries below and including the object
  std::vector<uint64_t> expanded_;
  std::vector<uint64_t> expandedBytes_;
};

// The most values a read may make: more than any settings file holds, and
// never more than a few per byte of the file, so memory follows its size.
uint64_t nodeBudget(std::size_t bytes) { return std::max<uint64_t>(PlistCodec::kMaxNodes, bytes); }

// What a read's strings and data may come to: as much as the largest file
// read, or twice the file (its text widened to UTF-8), so a file sharing one
// string many times cannot make a read take more memory or time than that.
uint64_t byteBudget(std::size_t bytes) { return std::max<uint64_t>(PlistCodec::kMaxExpandedBytes, 2 * uint64_t{bytes}); }

Problem checkExpansion(Reader& r, std::size_t fileBytes) {
  uint64_t nodes = 0, bytes = 0;
  if (Problem p = r.check(r.top(), &nodes, &bytes); !p.ok()) return p;
  if (nodes > nodeBudget(fileBytes)) return limit("too many objects");
  if (bytes > byteBudget(fileBytes))
    return limit("expands to more than " + std::to_string(byteBudget(fileBytes) >> 20) + " MiB of text and data");
  return {};
}

// Writing ------------------------------------------------------------------

class Writer {
 public:
  // Objects are numbered before they are written, so a collection's
  // references are known when its bytes are.
  struct Pending {
    // Copied objects are fetched from the source in finish and New ones carry their finished
    // bytes. NewCollection keeps numbers instead, because the width of a reference depends on how
    // many objects there are in the end.
    enum Kind { Copied, New, NewCollection } kind;
    uint64_t old = 0;          // Copied: the object's number in the source
    std::string bytes;         // New: the object's bytes
    uint8_t marker = 0;        // NewCollection and Copied collections
    std::vector<uint64_t> refs;  // NewCollection: new numbers
  };

  // finish writes the list in order, so the position returned is the object's final number and can
  // be used as a reference at once.
  uint64_t add(Pending p) {
    objects_.push_back(std::move(p));
    return objects_.size() - 1;
  }

  // Children are added before their collection, so its number is above theirs and the value passed
  // in comes last. Nothing is shared: two equal strings become two objects.
  uint64_t addValue(const Value& v) {
    std::string b;
    switch (v.type()) {
      case Value::Type::None:
      case Value::Type::Boolean: b += static_cast<char>(v.asBoolean() && *v.asBoolean() ? 0x09 : 0x08); break;
      case Value::Type::Integer: {
        int64_t i = *v.asInteger();
        // Shorter forms are read as unsigned, so a negative number needs all eight bytes: -1 in
        // one byte would come back as 255.
        if (i < 0 || i > 0xFFFFFFFFll) {
          b += '\x13';
          writeBE(b, static_cast<uint64_t>(i), 8);
        } else {
          unsigned size = bytesFor(static_cast<uint64_t>(i));
          // The nibble is the exponent of the size: 300 becomes 11 01 2C.
          b += static_cast<char>(0x10 | (size == 1 ? 0 : size == 2 ? 1 : 2));
          writeBE(b, static_cast<uint64_t>(i), size);
        }
        break;
      }
      case Value::Type::WideInteger: {
        // The caller has checked that 128 bits hold it (`binaryCanHold`).
        std::optional<Int128> i = int128Of(*v.asWideInteger());
        VL_ASSERT(i.has_value(), "a wide integer past 128 bits has no binary form");
        auto bits = static_cast<Uint128>(i.value_or(0));
        b += '\x14';
        writeBE(b, static_cast<uint64_t>(bits >> 64), 8);
        writeBE(b, static_cast<uint64_t>(bits), 8);
        break;
      }
      case Value::Type::Opaque: {
        const Opaque& o = *v.asOpaque();
        if (o.kind == Opaque::Kind::Uid) {
          unsigned size = bytesFor(o.uid);
          b += static_cast<char>(0x80 | (size - 1));
          writeBE(b, o.uid, size);
        } else {
          b += o.kind == Opaque::Kind::Null ? '\x00' : '\x0F';
        }
        break;
      }
      case Value::Type::Real: {
        uint64_t bits;
        double d = *v.asReal();
        std::memcpy(&bits, &d, 8);
        b += '\x23';
        writeBE(b, bits, 8);
        break;
      }
      case Value::Type::Date: {
        uint64_t bits;
        double d = v.asDate()->seconds;
        std::memcpy(&bits, &d, 8);
        b += '\x33';
        writeBE(b, bits, 8);
        break;
      }
      case Value::Type::Data:
        header(b, 0x4, v.asData()->size());
        b.append(reinterpret_cast<const char*>(v.asData()->data()), v.asData()->size());
        break;
      case Value::Type::String: stringObject(b, *v.asString()); break;
      case Value::Type::Array: {
        Pending p{Pending::NewCollection, 0, {}, 0xA0, {}};
        // None has no form inside a collection, so such items are left out and later ones move up.
        for (const Value& item : *v.asArray())
          if (!item.isNone()) p.refs.push_back(addValue(item));
        return add(std::move(p));
      }
      case Value::Type::Dictionary: {
        Pending p{Pending::NewCollection, 0, {}, 0xD0, {}};
        // Gathered apart because the format wants the keys together before the values, while the
        // pairs are added one by one.
        std::vector<uint64_t> values;
        for (const auto& [key, item] : *v.asDictionary()) {
          if (item.isNone()) continue;
          p.refs.push_back(addString(key));
          values.push_back(addValue(item));
        }
        p.refs.insert(p.refs.end(), values.begin(), values.end());
        return add(std::move(p));
      }
    }
    return add({Pending::New, 0, std::move(b), 0, {}});
  }

  uint64_t addString(const std::string& s) {
    std::string b;
    stringObject(b, s);
    return add({Pending::New, 0, std::move(b), 0, {}});
  }

  // The whole file; `source` and `renumber` give the copied objects.
  std::string finish(uint64_t top, const Reader* source, std::string_view sourceBytes,
                     const std::vector<uint64_t>* renumber) {
    const uint64_t count = objects_.size();
    // The highest number is count - 1, so 256 objects still fit one-byte references and 257 need
    // two. At least one object must have been added.
    const unsigned refSize = bytesFor(count - 1);
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    offsets.reserve(count);
    for (const Pending& p : objects_) {
      offsets.push_back(out.size());
      if (p.kind == Pending::New) {
        out += p.bytes;
      } else if (p.kind == Pending::NewCollection) {
        header(out, p.marker >> 4, (p.marker >> 4) == 0xD ? p.refs.size() / 2 : p.refs.size());
        for (uint64_t r : p.refs) writeBE(out, r, refSize);
      } else {
        Object o;
        (void)source->object(p.old, o);  // checked before
        uint64_t start = source->offsetOf(p.old);
        // A scalar goes across byte for byte, marker and length included, so it keeps the form it
        // had in the source.
        if (o.kind != 0xA && o.kind != 0xD) {
          out.append(sourceBytes.substr(start, o.end - start));
        } else {
          // A collection is rebuilt: its references need the new numbers, and their width may
          // differ from the source's.
          header(out, o.kind, o.length);
          uint64_t refs = source->refCount(o);
          for (uint64_t i = 0; i < refs; ++i) writeBE(out, (*renumber)[source->ref(o, i)], refSize);
        }
      }
    }
    const uint64_t table = out.size();
    // Each offset lies below the table's position, so the width that holds the position holds them
    // too.
    const unsigned offsetSize = bytesFor(table);
    for (uint64_t off : offsets) writeBE(out, off, offsetSize);
    // open looks for the two widths at bytes 6 and 7 of the trailer, so exactly six bytes go
    // before them.
    out.append(6, '\0');
    out += static_cast<char>(offsetSize);
    out += static_cast<char>(refSize);
    writeBE(out, count, 8);
    writeBE(out, top, 8);
    writeBE(out, table, 8);
    return out;
  }

 private:
  static void header(std::string& b, unsigned kind, uint64_t length) {
    // 14 is the longest length the nibble can hold, since 15 announces a length that follows: 14
    // ASCII characters start with 5E, 15 with 5F 10 0F.
    if (length < 15) {
      b += static_cast<char>((kind << 4) | length);
      return;
    }
    b += static_cast<char>((kind << 4) | 0x0F);
    unsigned size = bytesFor(length);
    b += static_cast<char>(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3));
    writeBE(b, length, size);
  }

  // ASCII as it is; anything else as UTF-16 (broken UTF-8 as U+FFFD).
  static void stringObject(std::string& b, const std::string& s) {
    // An empty string passes as ASCII and becomes the single byte 50.
    bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    if (ascii) {
      header(b, 0x5, s.size());
      b += s;
      return;
    }
    std::vector<uint16_t> units;
    for (std::size_t i = 0; i < s.size();) {
      auto c = static_cast<uint8_t>(s[i]);
      uint32_t cp = 0xFFFD;
      // The lead byte's high bits give the sequence's length; 0 marks a continuation byte out of
      // place or a byte from F8 up.
      std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
      bool ok = n > 0 && i + n <= s.size();
      if (ok) {
        cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n && ok; ++k) {
          auto cc = static_cast<uint8_t>(s[i + k]);
          ok = (cc >> 6) == 0x2;
          cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by length, the least code point it may carry: C0 80 decodes to 0 in two bytes,
        // below 0x80, and is refused. Surrogates and numbers past 10FFFF are refused as well.
        static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= least[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
      }
      if (!ok) {
        cp = 0xFFFD;
        // Only one byte is skipped, so a good character after a broken one is still found: E2 41
        // gives U+FFFD, then A.
        n = 1;
      }
      if (cp >= 0x10000) {
        // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten,
        // 0x200, give DE00.
        units.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        units.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      } else {
        units.push_back(static_cast<uint16_t>(cp));
      }
      i += n;
    }
    header(b, 0x6, units.size());
    for (uint16_t u : units) writeBE(b, u, 2);
  }

  std::vector<Pending> objects_;
};

}  // namespace

Value integerOf(Int128 v) {
  // What fits in 64 bits stays a plain integer, so the value below is never 0 and its digits are
  // never empty.
  if (v >= std::numeric_limits<int64_t>::min() && v <= std::numeric_limits<int64_t>::max())
    return Value(static_cast<long long>(v));
  bool negative = v < 0;
  // The magnitude of the least value too: negated as unsigned.
  auto m = static_cast<Uint128>(v);
  if (negative) m = ~m + 1;
  std::string digits;
  for (; m != 0; m /= 10) digits += static_cast<char>('0' + static_cast<int>(m % 10));
  if (negative) digits += '-';
  std::reverse(digits.begin(), digits.end());
  return Value(WideInteger{std::move(digits)});
}

std::optional<Int128> int128Of(const WideInteger& w) {
  std::string_view d = w.digits;
  bool negative = d.starts_with('-');
  if (negative) d.remove_prefix(1);
  unsigned base = 10;
  if (d.starts_with("0x")) {
    base = 16;
    d.remove_prefix(2);
  }
  // The negative side reaches one further: 2^127 against 2^127 - 1.
  const auto limit = (static_cast<Uint128>(1) << 127) - (negative ? 0 : 1);
  Uint128 m = 0;
  for (char c : d) {
    unsigned digit = c >= '0' && c <= '9' ? static_cast<unsigned>(c - '0')
                     : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                                            : 99;
    // Tells whether m * base + digit would pass the limit without computing it, since the product
    // could wrap. With a limit of 127 and base 10, m = 12 takes a 7 (120 / 10 = 12) but not an 8
    // (119 / 10 = 11).
    if (digit >= base || m > (limit - digit) / base) return std::nullopt;
    m = m * base + digit;
  }
  // Negated while still unsigned, so 2^127 becomes the least value without signed overflow.
  return negative ? static_cast<Int128>(~m + 1) : static_cast<Int128>(m);
}

// Only a wide integer can fail, and one at any level makes the whole value fail. Ask before
// addValue, which asserts on it.
bool binaryCanHold(const Value& v) {
  if (const WideInteger* w = v.asWideInteger()) return int128Of(*w).has_value();
  if (const Array* a = v.asArray())
    return std::all_of(a->begin(), a->end(), [](const Value& item) { return binaryCanHold(item); });
  if (const Dictionary* d = v.asDictionary())
    return std::all_of(d->begin(), d->end(), [](const auto& entry) { return binaryCanHold(entry.second); });
  return true;
}

Problem binaryDecode(std::string_view bytes, Decoded* out) {
  Reader r(bytes);
  if (Problem p = r.open(); !p.ok()) return p;
  if (Problem p = checkExpansion(r, bytes.size()); !p.ok()) return p;
  if (!out) return {};
  return r.decode(r.top(), out->value);
}

// Every object is checked, as `binaryDecode` checks them, though only the
// entry is converted: a file the whole read refuses (and the next write
// replaces) gives no setting here either.
std::optional<Value> binaryEntry(std::string_view bytes, std::string_view key, bool& readable) {
  readable = false;
  Reader r(bytes);
  if (!r.open().ok() || !checkExpansion(r, bytes.size()).ok()) return std::nullopt;
  Object top;
  if (!r.object(r.top(), top).ok() || top.kind != 0xD) return std::nullopt;
  readable = true;
  std::string scratch;
  std::optional<uint64_t> found;  // a key given twice reads as its last entry
  for (uint64_t i = 0; i < top.length; ++i) {
    Object k;
    if (!r.object(r.ref(top, i), k).ok() || (k.kind != 0x5 && k.kind != 0x6)) {
      readable = false;
      return std::nullopt;
    }
    if (r.textIs(k, key, scratch)) found = i;
  }
  if (!found) return std::nullopt;
  Value v;
  if (!r.decode(r.ref(top, top.length + *found), v).ok()) return std::nullopt;
  return v;
}

Problem binaryEdit(std::string_view bytes, const Changes& changes, std::string& out) {
  Reader r(bytes);
  if (Problem p = r.open(); !p.ok()) return p;
  // A file the reader refuses is not edited: the change would be kept where no read finds it.
  if (Problem p = checkExpansion(r, bytes.size()); !p.ok()) return p;
  Object top;
  if (Problem p = r.object(r.top(), top); !p.ok()) return p;
  if (top.kind != 0xD) return corrupt("top level is not a dictionary");

  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < changes.size(); ++i) index.emplace(changes[i].first, i);
  std::vector<bool> applied(changes.size(), false);

  // The entries of the new top dictionary: old keys and values by number,
  // changed values as values.
  struct Entry {
    uint64_t oldKey;
    uint64_t oldValue;
    const Value* value;  // set: a new value
  };
  std::vector<Entry> entries;
  entries.reserve(top.length + changes.size());
  std::string key;
  std::vector<std::ptrdiff_t> changeAt(top.length, -1);
  std::vector<uint64_t> last(changes.size(), 0);
  for (uint64_t i = 0; i < top.length; ++i) {
    Object k;
    (void)r.object(r.ref(top, i), k);
    r.text(k, key);
    if (auto it = index.find(key); it != index.end()) {
      changeAt[i] = static_cast<std::ptrdiff_t>(it->second);
      last[it->second] = i;
    }
  }
  for (uint64_t i = 0; i < top.length; ++i) {
    if (changeAt[i] < 0) {
      entries.push_back({r.ref(top, i), r.ref(top, top.length + i), nullptr});
      continue;
    }
    auto c = static_cast<std::size_t>(changeAt[i]);
    const std::optional<Value>& change = changes[c].second;
    // A key given twice has its last entry changed (the one readers take) and the others removed.
    if (last[c] == i && change && !change->isNone()) entries.push_back({r.ref(top, i), 0, &*change});
    applied[c] = true;
  }

  // Objects still reached, in their old order, renumbered from 0.
  std::vector<uint64_t> renumber(r.count(), std::numeric_limits<uint64_t>::max());
  std::vector<uint8_t> reached(r.count(), 0);
  std::vector<uint64_t> stack;
  auto reach = [&](uint64_t root) {
    stack.push_back(root);
    while (!stack.empty()) {
      uint64_t n = stack.back();
      stack.pop_back();
      if (reached[n]) continue;
      reached[n] = 1;
      Object o;
      (void)r.object(n, o);
      for (uint64_t i = 0, refs = r.refCount(o); i < refs; ++i) stack.push_back(r.ref(o, i));
    }
  };
  for (const Entry& e : entries) {
    reach(e.oldKey);
    if (!e.value) reach(e.oldValue);
  }
  Writer w;
  for (uint64_t n = 0; n < r.count(); ++n)
    if (reached[n]) renumber[n] = w.add({Writer::Pending::Copied, n, {}, 0, {}});

  Writer::Pending dict{Writer::Pending::NewCollection, 0, {}, 0xD0, {}};
  std::vector<uint64_t> values;
  for (const Entry& e : entries) {
    dict.refs.push_back(renumber[e.oldKey]);
    values.push_back(e.value ? w.addValue(*e.value) : renumber[e.oldValue]);
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const auto& [name, change] = changes[i];
    if (applied[i] || !change || change->isNone() || index.at(name) != i) continue;
    dict.refs.push_back(w.addString(name));
    values.push_back(w.addValue(*change));
  }
  dict.refs.insert(dict.refs.end(), values.begin(), values.end());
  uint64_t newTop = w.add(std::move(dict));
  out = w.finish(newTop, &r, bytes, &renumber);
  return {};
}

// Nothing is copied, so finish needs no source and no renumbering. addValue returns the top's
// number, as it is added after its children.
std::string binaryDocument(const Value& v) {
  Writer w;
  uint64_t top = w.addValue(v);
  return w.finish(top, nullptr, {}, nullptr);
}

}  // namespace vl::plistforms
