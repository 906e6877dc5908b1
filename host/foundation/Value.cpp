/*
 * Builds integer Values from text, reads Values leniently as booleans and numbers, and renders
 * them for people. The three readings switch on the stored type and give false or 0 for types
 * without a number; strings go through leadingNumber, and integerValue holds results beyond 64
 * bits at the nearest end. describe calls itself for the elements of arrays and dictionaries, and
 * passes strings and keys through printable.
 */
#include "host/foundation/Value.h"

#include "host/foundation/Printable.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace vl {

namespace {

// Leading-number reading of a string, as the platform's string number
// readings do: white space, optional sign, digits, optional fraction.
double leadingNumber(const std::string& s) {
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
  // Remembers where the sign stood, since p moves on: " -12.5kg" reads 12.5 and is negated at the
  // end.
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  double whole = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    whole = whole * 10 + (*p - '0');
    digits = true;
  }
  double frac = 0, scale = 1;
  if (*p == '.') {
    for (++p; *p >= '0' && *p <= '9'; ++p) {
      scale /= 10;
      // For ".25" this adds 2 * 0.1, then 5 * 0.01.
      frac += (*p - '0') * scale;
      digits = true;
    }
  }
  // A sign or point with no digit beside it, such as "-.", reads as 0.
  if (!digits) return 0;
  double v = whole + frac;
  return *start == '-' ? -v : v;
}

// Casting a double outside the 64-bit range is undefined, so NaN and both ends are caught first.
// The largest int64, 2^63 - 1, has no exact double, hence the comparison with 2^63 itself. Values
// in range are cut toward zero: -2.7 gives -2.
std::int64_t saturate(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

// A wide integer's nearest end of the 64-bit range (it lies outside it).
std::int64_t nearestEnd(const WideInteger& w) {
  return w.digits.starts_with('-') ? std::numeric_limits<std::int64_t>::min()
                                   : std::numeric_limits<std::int64_t>::max();
}

}  // namespace

std::string_view Opaque::described() const {
  switch (kind) {
    case Kind::Uid: return "a UID value";
    case Kind::Null: return "a null";
    case Kind::Fill: return "a fill byte";
  }
  return "?";
}

// Takes an optional sign and decimal digits, nothing else: an empty text, a bare sign or a space
// gives a default Value. What fits in 64 bits is stored as a number, the rest as a WideInteger
// that keeps its digits as text.
Value Value::integer(std::string_view text) {
  bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return {};
  // Drops leading zeros so that the length test below counts significant digits. "007" loses two;
  // "000" has no other digit, so the search gives npos and min leaves the last "0".
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
  constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
  // Nineteen digits stay below 10^19, which an unsigned 64-bit m can hold, so the sum cannot
  // overflow. 2^63 itself has 19 digits, so longer text is always out of range.
  if (text.size() <= 19) {
    std::uint64_t m = 0;
    for (char c : text) m = m * 10 + static_cast<std::uint64_t>(c - '0');
    if (!negative && m < kMinMagnitude) return Value(static_cast<long long>(m));
    // The negative side reaches one further: a magnitude of exactly 2^63 is the minimum. It is
    // returned directly, as its positive counterpart does not exist in int64.
    if (negative && m <= kMinMagnitude)
      return Value(m == kMinMagnitude ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(m));
  }
  return Value(WideInteger{(negative ? "-" : "") + std::string(text)});
}

bool Value::boolValue() const {
  switch (type()) {
    case Type::Boolean: return *asBoolean();
    case Type::Integer: return *asInteger() != 0;
    case Type::Real: return *asReal() != 0;
    case Type::WideInteger: return true;  // never zero
    case Type::String: {
      const std::string& s = *asString();
      std::size_t i = s.find_first_not_of(" \t\n");
      if (i == std::string::npos) return false;
      char c = s[i];
      // One letter decides, so "Yes" and "true" hold. Otherwise the leading number does: "0.5" is
      // true, "no" and "0" are false.
      if (c == 'Y' || c == 'y' || c == 'T' || c == 't') return true;
      return leadingNumber(s) != 0;
    }
    default: return false;
  }
}

std::int64_t Value::integerValue() const {
  switch (type()) {
    case Type::Boolean: return *asBoolean() ? 1 : 0;
    case Type::Integer: return *asInteger();
    case Type::Real: return saturate(*asReal());
    case Type::WideInteger: return nearestEnd(*asWideInteger());
    case Type::String: return saturate(leadingNumber(*asString()));
    default: return 0;
  }
}

double Value::doubleValue() const {
  switch (type()) {
    case Type::Boolean: return *asBoolean() ? 1 : 0;
    case Type::Integer: return static_cast<double>(*asInteger());
    case Type::Real: return *asReal();
    case Type::WideInteger: {
      const std::string& d = asWideInteger()->digits;
      return std::strtod(d.c_str(), nullptr);  // decimal or 0x hex, as strtod reads both
    }
    case Type::String: return leadingNumber(*asString());
    default: return 0;
  }
}

const Value& Value::operator[](std::string_view key) const {
  // Static, so the reference returned for a missing key or a non-dictionary outlives the call, and
  // lookups can be chained without checking each step.
  static const Value none;
  const Dictionary* d = asDictionary();
  if (!d) return none;
  auto it = d->find(key);
  return it == d->end() ? none : it->second;
}

std::string_view Value::typeName(Type t) {
  switch (t) {
    case Type::None: return "none";
    case Type::Boolean: return "boolean";
    case Type::Integer: return "integer";
    case Type::Real: return "real";
    case Type::String: return "string";
    case Type::Data: return "data";
    case Type::Date: return "date";
    case Type::Array: return "array";
    case Type::Dictionary: return "dictionary";
    // The same name as Type::Integer: the split is one of storage, not of meaning.
    case Type::WideInteger: return "integer";
    case Type::Opaque: return "opaque";
  }
  return "?";
}

std::string Value::describe() const {
  std::ostringstream os;
  switch (type()) {
    case Type::None: os << "(none)"; break;
    case Type::Boolean: os << (*asBoolean() ? "true" : "false"); break;
    case Type::Integer: os << *asInteger(); break;
    case Type::Real: {
      // Seventeen significant digits tell any two doubles apart; 0.1 comes out as
      // 0.10000000000000001.
      os.precision(17);
      os << *asReal();
      break;
    }
    case Type::String: os << '"' << printable(*asString()) << '"'; break;
    case Type::Data: os << "<data " << asData()->size() << " bytes>"; break;
    case Type::Date: {
      os.precision(17);  // whole: a far date's seconds run past the default six digits
      os << "<date " << asDate()->seconds << ">";
      break;
    }
    case Type::WideInteger: os << asWideInteger()->digits; break;
    case Type::Opaque: {
      const Opaque& o = *asOpaque();
      if (o.kind == Opaque::Kind::Uid) os << "<uid " << o.uid << ">";
      else os << (o.kind == Opaque::Kind::Null ? "<null>" : "<fill>");
      break;
    }
    case Type::Array: {
      os << '[';
      bool first = true;
      for (const Value& v : *asArray()) {
        os << (first ? "" : ", ") << v.describe();
        first = false;
      }
      os << ']';
      break;
    }
    case Type::Dictionary: {
      os << '{';
      bool first = true;
      for (const auto& [k, v] : *asDictionary()) {
        os << (first ? "" : ", ") << printable(k) << ": " << v.describe();
        first = false;
      }
      os << '}';
      break;
    }
  }
  return os.str();
}

void PrintTo(const Value& v, std::ostream* os) {
  *os << Value::typeName(v.type()) << ' ' << v.describe();
}

}  // namespace vl
