// The settings file's bytes, XML or binary, as the codec meets them. Whatever
// it accepts must read as every row reads values; a dictionary must survive
// being written back as XML (an update rewrites every entry, storing one
// setting rewrites the others as read) and read again unchanged, as far as
// the XML form holds it. The binary form is only written
// by tests: it must not crash.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/foundation/PlistCodec.h"

namespace {

// What writing keeps of a value read: entries of kinds a settings file does
// not hold (archive references) are left out, and dates are whole seconds in
// 32 bits.
vl::Value writable(const vl::Value& v) {
  if (const vl::Dictionary* d = v.asDictionary()) {
    vl::Dictionary out;
    for (const auto& [key, item] : *d)
      if (!item.isNone()) out.emplace(key, writable(item));
    return vl::Value(std::move(out));
  }
  if (const vl::Array* a = v.asArray()) {
    vl::Array out;
    for (const vl::Value& item : *a)
      if (!item.isNone()) out.push_back(writable(item));
    return vl::Value(std::move(out));
  }
  if (const vl::Date* date = v.asDate())
    return vl::Value(vl::Date{std::trunc(std::clamp(date->seconds, double{INT32_MIN}, double{INT32_MAX}))});
  return v;
}

// Equal, with NaN equal to itself and dates to the second.
bool same(const vl::Value& a, const vl::Value& b) {
  if (a.asReal() && b.asReal() && std::isnan(*a.asReal()) && std::isnan(*b.asReal())) return true;
  if (a.asDate() && b.asDate()) return std::fabs(a.asDate()->seconds - b.asDate()->seconds) < 1;
  if (a.type() != b.type()) return false;
  if (const vl::Array* x = a.asArray()) {
    const vl::Array& y = *b.asArray();
    if (x->size() != y.size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i)
      if (!same((*x)[i], y[i])) return false;
    return true;
  }
  if (const vl::Dictionary* x = a.asDictionary()) {
    const vl::Dictionary& y = *b.asDictionary();
    if (x->size() != y.size()) return false;
    for (auto i = x->begin(), j = y.begin(); i != x->end(); ++i, ++j)
      if (i->first != j->first || !same(i->second, j->second)) return false;
    return true;
  }
  return a == b;
}

void readAsRowsDo(const vl::Value& v) {
  (void)v.boolValue();
  (void)v.integerValue();
  (void)v.floatValue();
  (void)v.describe();
  if (const vl::Dictionary* d = v.asDictionary())
    for (const auto& [key, item] : *d) readAsRowsDo(item);
  if (const vl::Array* a = v.asArray())
    for (const vl::Value& item : *a) readAsRowsDo(item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vl::Result<vl::Value> decoded = vl::PlistCodec::decode(bytes);
  if (!decoded.ok()) return 0;
  readAsRowsDo(*decoded);
  if (auto binary = vl::PlistCodec::encodeBinary(*decoded)) (void)vl::PlistCodec::decode(*binary);
  // A single setting read alone is the same as read with the whole file.
  // (Keys come from resource lists, whose strings hold no NUL.)
  std::string_view someKey = bytes.substr(0, bytes.size() % 17);
  someKey = someKey.substr(0, someKey.find('\0'));
  for (std::string_view key : {someKey, std::string_view("LSArtworkSize")}) {
    vl::PlistCodec::Entry entry = vl::PlistCodec::decodeEntry(bytes, key);
    const vl::Dictionary* d = decoded->asDictionary();
    if (entry.readable != (d != nullptr)) std::abort();
    if (!d) continue;
    auto it = d->find(key);
    if (it == d->end() ? entry.value.has_value() : !entry.value || !same(*entry.value, it->second)) std::abort();
  }
  if (!decoded->asDictionary()) return 0;  // the store reads no other top level
  // Storing one setting edits that entry alone: it reads as stored, every
  // other entry as it would after a write of the whole file.
  vl::PlistCodec::Edited edited = vl::PlistCodec::setEntry(bytes, someKey, vl::Value(7));
  if (!edited.readable || !edited.xml) std::abort();
  vl::Result<vl::Value> stored = vl::PlistCodec::decode(*edited.xml);
  if (!stored.ok() || !stored->asDictionary()) std::abort();
  vl::Dictionary expected = *writable(*decoded).asDictionary();
  expected[std::string(someKey)] = vl::Value(7);
  if (!same(*stored, vl::Value(expected))) std::abort();
  auto again = vl::PlistCodec::encodeXml(*decoded);
  if (!again) std::abort();  // read but cannot be written back
  vl::Result<vl::Value> reread = vl::PlistCodec::decode(*again);
  if (!reread.ok() || !same(*reread, writable(*decoded))) std::abort();  // changed by the round trip
  return 0;
}
