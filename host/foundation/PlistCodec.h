#pragma once
// Property lists to and from bytes, through libplist, with guards in front of
// it: libplist trusts its input (deep nesting recurses without limit, binary
// object tables can reference themselves or fan out exponentially), so bytes
// are checked before it sees them. Reals are read and written in the C locale
// whatever the process locale is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/foundation/Result.h"
#include "host/foundation/Value.h"

namespace vl {

class PlistCodec {
 public:
  static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;
  static constexpr int kMaxDepth = 128;
  static constexpr std::size_t kMaxNodes = 1'000'000;

  // XML or binary, told apart by the binary magic. A failure says why the bytes are refused.
  static Result<Value> decode(std::string_view bytes);
  // One entry of a dictionary at the top: the same checks, but only that
  // entry is converted. A readable dictionary without the entry gives no value.
  struct Entry {
    bool readable = false;  // the bytes hold a dictionary
    std::optional<Value> value;
  };
  static Entry decodeEntry(std::string_view bytes, std::string_view key);
  // The XML form of a dictionary at the top with one entry set. XML is edited
  // in libplist's own tree: the other entries are not converted and are kept
  // as they were read (binary lists, rare, are converted). No XML when the
  // bytes hold no dictionary (`readable` false) or the value cannot be encoded.
  struct Edited {
    bool readable = false;
    std::optional<std::string> xml;
  };
  static Edited setEntry(std::string_view bytes, std::string_view key, const Value& value);
  // The XML form. Values nested deeper than kMaxDepth are refused (empty result).
  static std::optional<std::string> encodeXml(const Value& value);
  static std::optional<std::string> encodeBinary(const Value& value);

  // The checks alone, exposed for tests and fuzzing.
  static Status checkBinary(std::string_view bytes);
  static Status checkXml(std::string_view bytes);
};

}  // namespace vl
