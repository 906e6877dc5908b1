#include "host/foundation/Value.h"

#include "host/foundation/Printable.h"

#include <cmath>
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
      frac += (*p - '0') * scale;
      digits = true;
    }
  }
  if (!digits) return 0;
  double v = whole + frac;
  return *start == '-' ? -v : v;
}

std::int64_t saturate(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

}  // namespace

bool Value::boolValue() const {
  switch (type()) {
    case Type::Boolean: return *asBoolean();
    case Type::Integer: return *asInteger() != 0;
    case Type::Real: return *asReal() != 0;
    case Type::String: {
      const std::string& s = *asString();
      std::size_t i = s.find_first_not_of(" \t\n");
      if (i == std::string::npos) return false;
      char c = s[i];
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
    case Type::String: return saturate(leadingNumber(*asString()));
    default: return 0;
  }
}

double Value::doubleValue() const {
  switch (type()) {
    case Type::Boolean: return *asBoolean() ? 1 : 0;
    case Type::Integer: return static_cast<double>(*asInteger());
    case Type::Real: return *asReal();
    case Type::String: return leadingNumber(*asString());
    default: return 0;
  }
}

const Value& Value::operator[](std::string_view key) const {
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
      os.precision(17);
      os << *asReal();
      break;
    }
    case Type::String: os << '"' << printable(*asString()) << '"'; break;
    case Type::Data: os << "<data " << asData()->size() << " bytes>"; break;
    case Type::Date: os << "<date " << asDate()->seconds << ">"; break;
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
