// Counter: the numbering settings of a field that gives each new record the next number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velk::core {

struct Counter {
  std::int64_t start = 0;
  std::int64_t step = 0;
  std::string letters;               // written in front of the number; left out when empty
  std::uint8_t digits = 0;           // least count of digits in a text field; left out when 0
  std::optional<std::int64_t> next{};  // kept by the engine; a counter the page sends has none
  bool operator==(const Counter&) const = default;
};

}  // namespace velk::core
