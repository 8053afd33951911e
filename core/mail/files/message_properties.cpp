// Typed values read out of a message file's fixed-length properties: code pages and times.
#include "core/mail/files/message_properties.hpp"

namespace velk::core::mail {
namespace {

std::uint64_t little_endian(const std::array<std::uint8_t, 8>& bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

const MessageProperty* typed(const MessageProperties& properties, std::uint16_t id, std::uint16_t type) {
  auto found = properties.find(id);
  if (found == properties.end() || found->second.type != type) return nullptr;
  return &found->second;
}

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t seconds_before_1970 = 11'644'473'600;
constexpr std::uint64_t ticks_per_second = 10'000'000;
constexpr std::int64_t seconds_per_day = 86'400;

}  // namespace

std::optional<std::int32_t> message_long_property(const MessageProperties& properties, std::uint16_t id) {
  const MessageProperty* p = typed(properties, id, property_type_long);
  if (p == nullptr) return std::nullopt;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(little_endian(p->value, 4)));
}

std::optional<MessageTime> message_time_property(const MessageProperties& properties, std::uint16_t id) {
  const MessageProperty* p = typed(properties, id, property_type_time);
  if (p == nullptr) return std::nullopt;
  const std::uint64_t ticks = little_endian(p->value, 8);
  if (ticks == 0) return std::nullopt;
  const std::int64_t seconds = static_cast<std::int64_t>(ticks / ticks_per_second) - seconds_before_1970;
  std::int64_t day = seconds / seconds_per_day;
  if (seconds % seconds_per_day < 0) --day;  // towards minus infinity
  const std::int64_t second_of_day = seconds - day * seconds_per_day;
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
  if (!date.ok() || date.year() < std::chrono::year{1} || date.year() > std::chrono::year{9999}) return std::nullopt;
  return MessageTime{date, std::chrono::seconds{second_of_day},
                     static_cast<std::uint32_t>((ticks % ticks_per_second) * 100)};
}

}  // namespace velk::core::mail
