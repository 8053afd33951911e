// The cell value keeps its kind and payload.
#include "core/value/value.hpp"

#include <gtest/gtest.h>

namespace velk::core::value {
namespace value_test {

TEST(Value, KeepsKindAndPayload) {
  EXPECT_TRUE(Value().is_null());
  EXPECT_EQ(Value::integer(-7).as_integer(), -7);
  EXPECT_EQ(Value::decimal("12.50").kind(), ValueKind::decimal);
  EXPECT_TRUE(Value::date("2026-12-15").carries_text());
  EXPECT_FALSE(Value::number(1.5).carries_text());
  // Same text, different kinds: not the same value.
  EXPECT_NE(Value::text("2026-12-15"), Value::date("2026-12-15"));
  EXPECT_EQ(value_kind_name(ValueKind::timestamp), "timestamp");
}

}  // namespace value_test
}  // namespace velk::core::value
