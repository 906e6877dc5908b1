/*
 * Pins how a dynamically typed value reads as a boolean or an integer, and that integer 1 and
 * boolean true stay unequal.
 */
#include "host/foundation/Value.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

TEST(Value, BooleanReadingOfEveryKind) {
  struct Case {
    Value v;
    bool expected;
  } cases[] = {
      {Value(), false},          {Value(true), true},   {Value(false), false}, {Value(0), false},
      {Value(2), true},          {Value(0.0), false},   {Value(0.25), true},   {Value("YES"), true},
      {Value("no"), false},      {Value("1"), true},    {Value("0"), false},   {Value(" 7x"), true},
      {Value(Array{}), false},   {Value(Dictionary{}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v.describe());
    EXPECT_EQ(c.v.boolValue(), c.expected);
  }
}

TEST(Value, IntegersAndBooleansStayApart) {
  EXPECT_NE(Value(1), Value(true));
  EXPECT_EQ(Value(1).type(), Value::Type::Integer);
  EXPECT_EQ(Value(true).type(), Value::Type::Boolean);
  // 1e300 is far beyond 64 bits, so the reading saturates, where a plain cast would be undefined.
  // Text loses its fraction towards zero.
  EXPECT_EQ(Value(1e300).integerValue(), INT64_MAX);
  EXPECT_EQ(Value("-12.9").integerValue(), -12);
}

}  // namespace
}  // namespace vl
