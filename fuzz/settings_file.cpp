// The settings file's bytes, XML or binary, as the codec meets them. Whatever
// it accepts must read as every row reads values, and must survive being
// written back as XML (an update rewrites every entry) and read again
// unchanged. The binary form is only written by tests: it must not crash.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/foundation/PlistCodec.h"

namespace {

// Equal, with NaN equal to itself.
bool same(const vl::Value& a, const vl::Value& b) {
  if (a.asReal() && b.asReal() && std::isnan(*a.asReal()) && std::isnan(*b.asReal())) return true;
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
  vl::PlistCodec::Decoded decoded = vl::PlistCodec::decode(bytes);
  if (!decoded.value) return 0;
  readAsRowsDo(*decoded.value);
  auto again = vl::PlistCodec::encodeXml(*decoded.value);
  if (!again) std::abort();  // read but cannot be written back
  vl::PlistCodec::Decoded reread = vl::PlistCodec::decode(*again);
  if (!reread.value || !same(*reread.value, *decoded.value)) std::abort();  // changed by the round trip
  if (auto binary = vl::PlistCodec::encodeBinary(*decoded.value)) (void)vl::PlistCodec::decode(*binary);
  return 0;
}
