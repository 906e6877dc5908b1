// The settings file's bytes, XML or binary, as the codec meets them. Whatever
// it accepts must read as every row reads values; storing one setting must
// leave every other entry reading as before; a dictionary must survive being
// written anew and read again unchanged, as far as XML holds it.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/foundation/PlistCodec.h"

namespace {

// What writing anew keeps of a value read: entries of no value are left out.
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
  return v;
}

// A value as a page reads it alone: objects of no settings meaning as no
// value, integers past 64 bits as the nearest end.
vl::Value asRowsRead(const vl::Value& v) {
  if (v.asOpaque()) return vl::Value();
  if (v.asWideInteger()) return vl::Value(static_cast<long long>(v.integerValue()));
  return v;
}

// Equal, with NaN equal to itself and dates to the second (XML holds whole seconds).
bool same(const vl::Value& a, const vl::Value& b) {
  if (a.asReal() && b.asReal() && std::isnan(*a.asReal()) && std::isnan(*b.asReal())) return true;
  if (a.asDate() && b.asDate())
    return std::fabs(a.asDate()->seconds - b.asDate()->seconds) < 1 ||
           (std::isnan(a.asDate()->seconds) && std::isnan(b.asDate()->seconds));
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
  if (!decoded.ok()) {
    // Bytes the whole read refuses (which a write replaces) give no setting either.
    vl::PlistCodec::Entry entry = vl::PlistCodec::decodeEntry(bytes, "LSArtworkSize");
    if (entry.readable || entry.value) std::abort();
    return 0;
  }
  readAsRowsDo(*decoded);
  if (vl::PlistCodec::binaryHolds(*decoded)) (void)vl::PlistCodec::decode(vl::PlistCodec::encodeBinary(*decoded));
  // A single setting read alone is the same as read with the whole file.
  // (Keys come from resource lists, whose strings hold no NUL.)
  std::string_view someKey = bytes.substr(0, bytes.size() % 17);
  someKey = someKey.substr(0, someKey.find('\0'));
  // (Nor text that is not UTF-8: the binary form holds text, not bytes.)
  for (std::size_t i = 0; i < someKey.size(); ++i)
    if (static_cast<unsigned char>(someKey[i]) >= 0x80) someKey = someKey.substr(0, i);
  for (std::string_view key : {someKey, std::string_view("LSArtworkSize")}) {
    vl::PlistCodec::Entry entry = vl::PlistCodec::decodeEntry(bytes, key);
    const vl::Dictionary* d = decoded->asDictionary();
    if (entry.readable != (d != nullptr)) std::abort();
    if (!d) continue;
    auto it = d->find(key);
    if (it == d->end() ? entry.value.has_value() : !entry.value || !same(*entry.value, asRowsRead(it->second)))
      std::abort();
  }
  if (!decoded->asDictionary()) return 0;  // the store reads no other top level
  // Storing one setting edits that entry alone: it reads as stored, every
  // other entry as it did.
  vl::PlistCodec::Edited edited = vl::PlistCodec::edit(bytes, {{std::string(someKey), vl::Value(7)}});
  // The form is kept, unless XML cannot hold the key; then the file goes
  // binary, or the write is refused if binary cannot hold every entry.
  const bool xmlHoldsKey = vl::PlistCodec::encodeXml(vl::Value(vl::Dictionary{{std::string(someKey), vl::Value(7)}})).has_value();
  if (edited.refusal != vl::PlistCodec::Refusal::None) std::abort();
  if (!edited.bytes) {
    if (xmlHoldsKey || vl::PlistCodec::formOf(bytes) != vl::PlistCodec::Form::Xml || edited.reason.empty()) std::abort();
    return 0;
  }
  if (vl::PlistCodec::formOf(*edited.bytes) != vl::PlistCodec::formOf(bytes) && xmlHoldsKey) std::abort();
  vl::Result<vl::Value> stored = vl::PlistCodec::decode(*edited.bytes);
  if (!stored.ok() || !stored->asDictionary()) std::abort();
  vl::Dictionary expected = *decoded->asDictionary();
  expected[std::string(someKey)] = vl::Value(7);
  if (!same(*stored, vl::Value(expected))) std::abort();
  // Written anew (XML where it can hold the text), it reads the same.
  if (auto again = vl::PlistCodec::encodeXml(*decoded)) {
    vl::Result<vl::Value> reread = vl::PlistCodec::decode(*again);
    if (!reread.ok() || !same(*reread, writable(*decoded))) std::abort();  // changed by the round trip
  }
  return 0;
}
