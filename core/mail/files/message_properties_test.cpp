// Code pages and times read out of a message file's fixed-length properties.
#include "core/mail/files/message_properties.hpp"

#include <gtest/gtest.h>

namespace velk::core::mail {
namespace message_properties_test {

using namespace std::chrono;

MessageProperty property(std::uint16_t type, std::uint64_t value) {
  MessageProperty p;
  p.type = type;
  for (std::size_t i = 0; i < 8; ++i) p.value[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return p;
}

TEST(MessageProperties, TimesAreReadFromTheirHundredNanosecondCount) {
  const struct {
    const char* what;
    std::uint64_t ticks;
    std::optional<MessageTime> expected;
  } cases[] = {
      {"the start of 1970", 116'444'736'000'000'000ULL, MessageTime{1970y / January / 1, 0s, 0}},
      {"one tick after the start of the count", 1, MessageTime{1601y / January / 1, 0s, 100}},
      {"a time before 1970 keeps a time of day within the day", 116'444'735'990'000'000ULL,
       MessageTime{1969y / December / 31, 86'399s, 0}},
      {"within a second", 116'444'736'015'000'001ULL, MessageTime{1970y / January / 1, 1s, 500'000'100}},
      {"zero is no time", 0, std::nullopt},
      {"beyond the year 9999", 0xFFFF'FFFF'FFFF'FFFFULL, std::nullopt},
  };
  for (const auto& c : cases) {
    const MessageProperties props{{0x0039, property(property_type_time, c.ticks)}};
    EXPECT_EQ(message_time_property(props, 0x0039), c.expected) << c.what;
  }
}

TEST(MessageProperties, EachReaderTakesOnlyItsOwnTypeAndAMissingPropertyIsNothing) {
  const MessageProperties props{
      {0x3FFD, property(property_type_long, 65001)},
      {0x3FDE, property(property_type_time, 116'444'736'000'000'000ULL)},
      {0x0E06, property(property_type_long, 1)},
      {0x0001, property(property_type_long, 0xFFFF'FFFFULL)},
  };
  EXPECT_EQ(message_long_property(props, 0x3FFD), std::optional<std::int32_t>(65001));
  EXPECT_EQ(message_long_property(props, 0x3FDE), std::nullopt) << "a code page stored as a time";
  EXPECT_EQ(message_time_property(props, 0x0E06), std::nullopt) << "a time stored as an integer";
  EXPECT_EQ(message_long_property(props, 0x0001), std::optional<std::int32_t>(-1)) << "the first four bytes, signed";
  EXPECT_EQ(message_long_property(props, 0x0039), std::nullopt);
  EXPECT_EQ(message_time_property(props, 0x0039), std::nullopt);
}

}  // namespace message_properties_test
}  // namespace velk::core::mail
