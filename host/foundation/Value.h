#pragma once
// A property-list value: boolean, integer, real, string, data, date, array,
// dictionary, or no value. Integers and booleans stay apart, because the file
// the extension reads must show <integer>1</integer> for one and <true/> for
// the other.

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

class Value {
 public:
  enum class Type { None, Boolean, Integer, Real, String, Data, Date, Array, Dictionary };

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

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNone() const { return type() == Type::None; }
  bool isNumber() const {
    return type() == Type::Boolean || type() == Type::Integer || type() == Type::Real;
  }
  bool isString() const { return type() == Type::String; }

  // Boolean reading: a number is true when non-zero; a string when it reads
  // as a non-zero number or "true"/"yes" (as the platform's boolValue does);
  // anything else, and no value, is false.
  bool boolValue() const;
  // Numeric readings; strings are read as leading decimal numbers, anything
  // else as 0. Reals beyond the integer range saturate.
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
  vl::Array* asArray() { return std::get_if<vl::Array>(&v_); }
  vl::Dictionary* asDictionary() { return std::get_if<vl::Dictionary>(&v_); }

  // Dictionary lookup; no value when this is not a dictionary or lacks the key.
  const Value& operator[](std::string_view key) const;

  // A short readable form: true, 1, 0.5, "text", <data 3 bytes>, [..], {..}.
  std::string describe() const;
  static std::string_view typeName(Type t);

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, vl::Data, vl::Date,
               vl::Array, vl::Dictionary>
      v_;
};

void PrintTo(const Value& v, std::ostream* os);

}  // namespace vl
