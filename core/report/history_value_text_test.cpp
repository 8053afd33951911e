// History keeps a value as its JSON text, and keeps nothing for no value.
#include "core/report/history_value_text.hpp"

#include <gtest/gtest.h>

namespace velk::core::report {
namespace history_value_text_test {

TEST(HistoryValueText, WritesTheValuesOwnForm) {
  EXPECT_EQ(history_value_text(Value::text("a")), R"({"type":"text","value":"a"})");
  EXPECT_EQ(history_value_text(Value::decimal("12.50")), R"({"type":"decimal","value":"12.50"})");
  EXPECT_FALSE(history_value_text(Value::null()).has_value());
  EXPECT_FALSE(history_value_text(std::nullopt).has_value());
}

}  // namespace history_value_text_test
}  // namespace velk::core::report
