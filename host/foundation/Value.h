#pragma once
// A property-list value: boolean, integer, real, string, data, date, array,
// dictionary, or no value. Integers and booleans stay apart, because the file
// the extension reads must show <integer>1</integer> for one and <true/> for
// the other. Two kinds carry what a file may hold past those, so a whole read
// and write of a file bends nothing: integers past the signed 64-bit range
// (`WideInteger`), and objects with no settings meaning (`Opaque`: a binary
// list's UIDs, nulls and fills).

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vl {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;
using Data = std::vector<std::uint8_t>;

// Seconds since 2001-01-01 00:00:00 UTC, the property-list epoch.
struct Date {
  double seconds = 0;
  bool operator==(const Date&) const = default;
};

// An integer outside the signed 64-bit range, as its exact decimal digits
// ("-" and no leading zeros), or "0x" and hex digits when past 128 bits in hex.
struct WideInteger {
  std::string digits;
  bool operator==(const WideInteger&) const = default;
};

// An object a binary list may hold that no setting means anything by.
struct Opaque {
  enum class Kind { Uid, Null, Fill };
  Kind kind = Kind::Null;
  std::uint64_t uid = 0;  // a UID's number
  bool operator==(const Opaque&) const = default;
  // "a UID value", "a null", "a fill byte": for messages.
  std::string_view described() const;
};

class Value {
 public:
  // New kinds go last: the order is the variant's.
  enum class Type { None, Boolean, Integer, Real, String, Data, Date, Array, Dictionary, WideInteger, Opaque };

  Value() = default;
  Value(bool b) : v_(b) {}
  Value(int i) : v_(std::int64_t{i}) {}
  Value(long i) : v_(std::int64_t{i}) {}
  Value(long long i) : v_(std::int64_t{i}) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(vl::Data d) : v_(std::move(d)) {}
  Value(vl::Date d) : v_(d) {}
  Value(vl::Array a) : v_(std::move(a)) {}
  Value(vl::Dictionary d) : v_(std::move(d)) {}
  Value(vl::WideInteger i) : v_(std::move(i)) {}
  Value(vl::Opaque o) : v_(o) {}
  // The integer `digits` (an optional sign, decimal digits) names: an
  // `Integer` when 64 signed bits hold it, else a `WideInteger`; none when
  // the text is no integer.
  static Value integer(std::string_view digits);

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNone() const { return type() == Type::None; }
  bool isNumber() const {
    return type() == Type::Boolean || type() == Type::Integer || type() == Type::Real || type() == Type::WideInteger;
  }
  bool isString() const { return type() == Type::String; }

  // Boolean reading: a number is true when non-zero; a string when it reads
  // as a non-zero number or "true"/"yes" (as the platform's boolValue does);
  // anything else, and no value, is false.
  bool boolValue() const;
  // Numeric readings; strings are read as leading decimal numbers, anything
  // else as 0. Reals and wide integers beyond the integer range saturate.
  std::int64_t integerValue() const;
  double doubleValue() const;
  float floatValue() const { return static_cast<float>(doubleValue()); }

  const bool* asBoolean() const { return std::get_if<bool>(&v_); }
  const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&v_); }
  const double* asReal() const { return std::get_if<double>(&v_); }
  const std::string* asString() const { return std::get_if<std::string>(&v_); }
  const vl::Data* asData() const { return std::get_if<vl::Data>(&v_); }
  const vl::Date* asDate() const { return std::get_if<vl::Date>(&v_); }
  const vl::Array* asArray() const { return std::get_if<vl::Array>(&v_); }
  const vl::Dictionary* asDictionary() const { return std::get_if<vl::Dictionary>(&v_); }
  const vl::WideInteger* asWideInteger() const { return std::get_if<vl::WideInteger>(&v_); }
  const vl::Opaque* asOpaque() const { return std::get_if<vl::Opaque>(&v_); }
  vl::Array* asArray() { return std::get_if<vl::Array>(&v_); }
  vl::Dictionary* asDictionary() { return std::get_if<vl::Dictionary>(&v_); }

  // Dictionary lookup; no value when this is not a dictionary or lacks the key.
  const Value& operator[](std::string_view key) const;

  // A short readable form: true, 1, 0.5, "text", <data 3 bytes>, <uid 7>, [..], {..}.
  std::string describe() const;
  static std::string_view typeName(Type t);

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, vl::Data, vl::Date,
               vl::Array, vl::Dictionary, vl::WideInteger, vl::Opaque>
      v_;
};

void PrintTo(const Value& v, std::ostream* os);

}  // namespace vl
