#pragma once
// Property lists to and from bytes, XML or binary, read and written by the
// codec itself in one pass: the cost of every read and write follows the
// file's size, and a write keeps what it was not asked to change as it was
// (XML entries keep their bytes, binary objects are copied). Nothing is
// trusted: nesting, sizes, offsets and references are checked as they are
// met, and reals are read and written the same in every locale.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/foundation/Result.h"
#include "host/foundation/Value.h"

namespace vl {

class PlistCodec {
 public:
  // What the reader takes: beyond these a list is refused as too large or too
  // deep (`Refusal::Limit`), however valid. The depth bounds the reader's
  // recursion: measured at under 1 KB of stack a level (XML; binary half
  // that) in a release build, 512 levels read in a thread of 512 KB of stack,
  // far below the 8 MB threads get, with room for sanitizer builds. The node
  // count bounds what a binary list sharing its objects may expand to (never
  // less than one value per byte of the file), and the expanded size the
  // bytes of its strings and data may come to (never less than twice the file).
  static constexpr std::size_t kMaxBytes = 64 * 1024 * 1024;
  static constexpr int kMaxDepth = 512;
  static constexpr std::size_t kMaxNodes = 4'000'000;
  static constexpr std::size_t kMaxExpandedBytes = 128 * 1024 * 1024;

  enum class Form { Xml, Binary };
  // Why bytes were not read or edited.
  enum class Refusal {
    None,
    Corrupt,  // not a property list, or not a dictionary where one is needed
    Limit,    // beyond the limits above, or in an encoding the reader does not take:
              // a list other readers may well take
  };

  // XML or binary, told apart by the binary magic. A failure says why the bytes are refused.
  static Result<Value> decode(std::string_view bytes);
  // The same, saying whether the bytes were refused for their limits (or
  // for an encoding the reader does not take). Every entry reads exactly:
  // integers past 64 bits as `WideInteger`s, a binary list's UIDs, nulls and
  // fills as `Opaque` values.
  struct Decoded {
    Refusal refusal = Refusal::None;
    std::string reason;
    Value value;
  };
  static Decoded decodeChecked(std::string_view bytes);

  // One entry of a dictionary at the top, converting that entry alone. The
  // rest is checked all the same: bytes that `decode` refuses give no value
  // (and are not `readable`), as a write that replaces them would take them.
  // A readable dictionary without the entry gives no value; nor does an
  // `Opaque` entry, which no setting means anything by. A `WideInteger`
  // entry reads as the nearest end of the 64-bit range, as pages take it.
  struct Entry {
    bool readable = false;  // the bytes hold a dictionary
    std::optional<Value> value;
  };
  static Entry decodeEntry(std::string_view bytes, std::string_view key);
  // What `decodeEntry` makes of an entry read with the rest (`decode`).
  static std::optional<Value> asEntry(std::optional<Value> value);

  // Changes to a dictionary at the top: a value to set, or no value to remove the key.
  using Changes = std::vector<std::pair<std::string, std::optional<Value>>>;
  // The bytes of a dictionary with `changes` made and nothing else changed:
  // binary stays binary; XML stays XML unless a new value holds text XML 1.0
  // cannot (control characters), when the list is written in binary. A key
  // given twice (read as its last entry, as other readers do) has its last
  // entry changed and the others removed, so every reader finds the same value.
  struct Edited {
    Refusal refusal = Refusal::None;
    std::string reason;  // when refused, or when the change cannot be written
    std::optional<std::string> bytes;
  };
  static Edited edit(std::string_view bytes, const Changes& changes);
  // A new file holding `value`: XML when XML can hold it, else binary. None
  // when the value is nested deeper than a reader takes, or neither form
  // holds it (text XML cannot hold beside an integer past 128 bits).
  static std::optional<std::string> encode(const Value& value);
  static Form formOf(std::string_view bytes);

  static std::optional<std::string> encodeXml(const Value& value);  // none when XML cannot hold it
  // Whether the binary form holds every integer of the value (to 128 bits):
  // `encodeBinary` takes only such values.
  static bool binaryHolds(const Value& value);
  static std::string encodeBinary(const Value& value);
};

}  // namespace vl
