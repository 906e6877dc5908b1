/*
 * Turns property lists into `Value` trees and back by picking the XML or binary routines of
 * `plistforms` and translating their problems into refusals. Decoding goes by the first bytes
 * alone. Editing keeps the form found, except that XML unable to hold a new value is decoded whole
 * and rewritten as binary. No state is kept between calls.
 */
#include "host/foundation/PlistCodec.h"

#include "host/foundation/PlistForms.h"

namespace vl {

namespace {

// There is no default case, so a value outside the enumerators reaches the last line and counts as
// corrupt.
PlistCodec::Refusal refusalOf(plistforms::Fault f) {
  switch (f) {
    case plistforms::Fault::None: return PlistCodec::Refusal::None;
    case plistforms::Fault::Corrupt: return PlistCodec::Refusal::Corrupt;
    case plistforms::Fault::Limit: return PlistCodec::Refusal::Limit;
  }
  return PlistCodec::Refusal::Corrupt;
}

// `depth` is the number of containers already around `v`. Only containers are refused at the
// limit, so a plain value inside the 512th still passes. Started at 0, 512 nested arrays pass and
// a 513th fails; the test comes before the descent, which bounds the recursion too.
bool withinDepth(const Value& v, int depth) {
  if (const Array* a = v.asArray()) {
    if (depth >= PlistCodec::kMaxDepth) return false;
    for (const Value& item : *a)
      if (!withinDepth(item, depth + 1)) return false;
  }
  if (const Dictionary* d = v.asDictionary()) {
    if (depth >= PlistCodec::kMaxDepth) return false;
    for (const auto& [key, item] : *d)
      if (!withinDepth(item, depth + 1)) return false;
  }
  return true;
}

std::string noBinaryForm(const std::string& key) {
  return key + ": an integer past 128 bits, which the binary form cannot hold";
}

}  // namespace

// All eight bytes must match: empty input, or a list starting `bplist15`, goes to the XML reader,
// which then decides.
PlistCodec::Form PlistCodec::formOf(std::string_view bytes) {
  return bytes.starts_with("bplist00") ? Form::Binary : Form::Xml;
}

PlistCodec::Decoded PlistCodec::decodeChecked(std::string_view bytes) {
  plistforms::Decoded d;
  plistforms::Problem p =
      formOf(bytes) == Form::Binary ? plistforms::binaryDecode(bytes, &d) : plistforms::xmlDecode(bytes, &d);
  if (!p.ok()) return {refusalOf(p.fault), p.reason, {}};
  return {Refusal::None, {}, std::move(d.value)};
}

Result<Value> PlistCodec::decode(std::string_view bytes) {
  Decoded d = decodeChecked(bytes);
  if (d.refusal != Refusal::None) return Failure{d.reason};
  return std::move(d.value);
}

PlistCodec::Entry PlistCodec::decodeEntry(std::string_view bytes, std::string_view key) {
  Entry e;
  e.value = formOf(bytes) == Form::Binary ? plistforms::binaryEntry(bytes, key, e.readable)
                                          : plistforms::xmlEntry(bytes, key, e.readable);
  e.value = asEntry(std::move(e.value));
  return e;
}

std::optional<Value> PlistCodec::asEntry(std::optional<Value> value) {
  // Pages read as they always have: a UID, null or fill, which means nothing
  // as a setting, as no value; an integer past 64 bits as the nearest end.
  if (value && value->asOpaque()) value = Value();
  if (value && value->asWideInteger()) value = Value(static_cast<long long>(value->integerValue()));
  return value;
}

PlistCodec::Edited PlistCodec::edit(std::string_view bytes, const Changes& changes) {
  // Depth starts at 1 because the value will sit inside the top dictionary: 511 nested arrays
  // pass, 512 do not. `Refusal::None` with a reason and no bytes blames the change, not the file,
  // so `PlistFile::edit` fails without setting the file aside.
  for (const auto& [key, value] : changes)
    if (value && !withinDepth(*value, 1)) return {Refusal::None, "value nested too deep", std::nullopt};
  std::string out;
  plistforms::Problem p;
  if (formOf(bytes) == Form::Binary) {
    for (const auto& [key, value] : changes)
      if (value && !plistforms::binaryCanHold(*value)) return {Refusal::None, noBinaryForm(key), std::nullopt};
    p = plistforms::binaryEdit(bytes, changes, out);
  } else {
    bool fits = true;
    // Each value is tested inside a one-entry dictionary so that its key is tested with it.
    for (const auto& [key, value] : changes)  // a key removed is not written
      if (value && !value->isNone()) fits = fits && plistforms::xmlCanHold(Value(Dictionary{{key, *value}}));
    if (fits) {
      p = plistforms::xmlEdit(bytes, changes, out);
    } else {
      // XML cannot hold the new text: the whole list goes to binary, which
      // holds every entry XML can, unless one is past what a value holds.
      Decoded d = decodeChecked(bytes);
      if (d.refusal != Refusal::None) return {d.refusal, d.reason, std::nullopt};
      Dictionary* dict = d.value.asDictionary();
      if (!dict) return {Refusal::Corrupt, "top level is not a dictionary", std::nullopt};
      // Changes apply in order, so the last one for a key wins; a missing value and a none value
      // both erase.
      for (const auto& [key, value] : changes) {
        if (value && !value->isNone())
          dict->insert_or_assign(key, *value);
        else
          dict->erase(key);
      }
      // The whole dictionary is tested, not just the changes, since an untouched entry may be an
      // integer past 128 bits.
      if (!plistforms::binaryCanHold(d.value) || !plistforms::isText(d.value))
        return {Refusal::None,
                "text with control characters needs the binary form, which cannot hold every entry of this file",
                std::nullopt};
      return {Refusal::None, {}, plistforms::binaryDocument(d.value)};
    }
  }
  if (!p.ok()) return {refusalOf(p.fault), p.reason, std::nullopt};
  return {Refusal::None, {}, std::move(out)};
}

// XML is preferred and binary is the fallback; a value too deep is turned away before either is
// tried.
std::optional<std::string> PlistCodec::encode(const Value& value) {
  if (!withinDepth(value, 0)) return std::nullopt;
  if (plistforms::xmlCanHold(value)) return plistforms::xmlDocument(value);
  if (!plistforms::binaryCanHold(value)) return std::nullopt;
  return plistforms::binaryDocument(value);
}

std::optional<std::string> PlistCodec::encodeXml(const Value& value) {
  if (!plistforms::xmlCanHold(value) || !withinDepth(value, 0)) return std::nullopt;
  return plistforms::xmlDocument(value);
}

bool PlistCodec::binaryHolds(const Value& value) { return plistforms::binaryCanHold(value); }

// Makes none of the checks `encode` does: ask `binaryHolds` first, as `withinReach` does.
std::string PlistCodec::encodeBinary(const Value& value) { return plistforms::binaryDocument(value); }

}  // namespace vl
