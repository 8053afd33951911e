// History keeps a value as its JSON text, and keeps nothing for no value.
#include "core/report/history_value_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velk::core::report {
namespace history_value_text_test {

TEST(HistoryValueText, WritesTheValuesOwnFormOverWhatTheBufferHeld) {
  struct Case {
    std::optional<Value> value;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases{
      {Value::text("a"), R"({"type":"text","value":"a"})"},
      {Value::decimal("12.50"), R"({"type":"decimal","value":"12.50"})"},
      // Past the integers a double holds exactly, the number is kept as text.
      {Value::integer(9007199254740991), R"({"type":"integer","value":9007199254740991})"},
      {Value::integer(9007199254740992), R"({"type":"integer","value":"9007199254740992"})"},
      {Value::null(), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  std::string out = R"({"type":"text","value":"what the last change kept"})";
  for (const Case& c : cases) {
    const bool written = history_value_text_into(c.value ? &*c.value : nullptr, out);
    EXPECT_EQ(written, c.text.has_value()) << out;
    EXPECT_EQ(out, c.text.value_or("")) << out;
    out = "left over from the last value";
  }
}

}  // namespace history_value_text_test
}  // namespace velk::core::report
