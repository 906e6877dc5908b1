#pragma once
// The two forms of a property list on disk, read and written by the codec
// itself in one pass each (the codec's header says why). Internal to
// PlistCodec; tests reach them through it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/foundation/Value.h"

namespace vl::plistforms {

// Why bytes were not read: not a property list (or a broken one), or one
// beyond what the reader takes (too deep, too large).
enum class Fault { None, Corrupt, Limit };
struct Problem {
  Fault fault = Fault::None;
  std::string reason;
  bool ok() const { return fault == Fault::None; }
};
inline Problem corrupt(std::string reason) { return {Fault::Corrupt, std::move(reason)}; }
inline Problem limit(std::string reason) { return {Fault::Limit, std::move(reason)}; }

// Changes to a dictionary at the top: a value to set, or none to remove the key.
using Changes = std::vector<std::pair<std::string, std::optional<Value>>>;

// What a full read found.
struct Decoded {
  Value value;
};

// Integers of the binary form's widest (128 signed bits).
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 Uint128;
// `Integer` when 64 signed bits hold `v`, else a `WideInteger` of its digits.
Value integerOf(Int128 v);
// The value of a wide integer when 128 signed bits hold it.
std::optional<Int128> int128Of(const WideInteger& w);
// Whether the binary form holds every integer of the value.
bool binaryCanHold(const Value& value);

// --- XML -------------------------------------------------------------------

// UTF-8 (with or without its byte-order mark) and UTF-16 (little or big
// endian) are read; a declared encoding other than those (or US-ASCII, their
// subset) is refused by name as a limit: the file may well be valid.
Problem xmlDecode(std::string_view bytes, Decoded* out);
// One entry of the dictionary at the top; `readable` false when the bytes
// hold no dictionary up to the entry.
std::optional<Value> xmlEntry(std::string_view bytes, std::string_view key, bool& readable);
// The bytes with `changes` made: every other entry keeps its bytes, and a
// file in UTF-16 stays in it.
Problem xmlEdit(std::string_view bytes, const Changes& changes, std::string& out);
// Whether XML 1.0 can hold every string and key of the value.
bool xmlCanHold(const Value& value);
// Whether every string and key is UTF-8 (what the binary form holds as text).
bool isText(const Value& value);
std::string xmlDocument(const Value& value);

// --- binary ----------------------------------------------------------------

Problem binaryDecode(std::string_view bytes, Decoded* out);
std::optional<Value> binaryEntry(std::string_view bytes, std::string_view key, bool& readable);
// The bytes with `changes` made: every other object is copied as read (only
// references are renumbered), objects nothing refers to any more are dropped.
Problem binaryEdit(std::string_view bytes, const Changes& changes, std::string& out);
std::string binaryDocument(const Value& value);

// Shared text helpers.
void appendUtf8(std::string& out, uint32_t codePoint);

}  // namespace vl::plistforms
