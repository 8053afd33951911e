// Counter texts with their zeros and signs, and the values fields of each type get.
#include "core/variable/counter_value.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace velk::core::variable {
namespace counter_value_test {

Counter counter(std::string letters, std::uint8_t digits) {
  Counter c;
  c.start = 1;
  c.step = 1;
  c.letters = std::move(letters);
  c.digits = digits;
  return c;
}

TEST(CounterValue, TextsPadWithZerosBehindTheSign) {
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  const struct {
    const char* letters;
    std::uint8_t digits;
    std::int64_t n;
    const char* text;
  } cases[] = {
      {"C", 4, 7, "C0007"},
      {"C", 4, 12345, "C12345"},
      {"C", 0, 7, "C7"},
      {"", 3, 5, "005"},
      {"C", 4, -5, "C-005"},
      {"C", 2, -5, "C-5"},
      {"INV-", 3, 0, "INV-000"},
      {"", 0, lowest, "-9223372036854775808"},
      {"X", 22, lowest, "X-009223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(counter_text(counter(c.letters, c.digits), c.n), c.text) << c.text;
}

TEST(CounterValue, IntegerFieldsGetTheNumberOthersTheText) {
  const Counter c = counter("C", 3);
  EXPECT_EQ(counter_value(c, field_type::Integer{}, 42), Value::integer(42));
  EXPECT_EQ(counter_value(c, field_type::Text{}, 42), Value::text("C042"));
  EXPECT_EQ(counter_value(counter("", 0), field_type::Text{std::uint32_t{10}}, 42), Value::text("42"));
}

}  // namespace counter_value_test
}  // namespace velk::core::variable
