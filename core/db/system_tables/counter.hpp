// Counter: the numbering settings of a field that gives each new record the next number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/json.hpp"

namespace velk::core::db {

struct Counter {
  std::int64_t start = 0;
  std::int64_t step = 0;
  std::string letters;               // written in front of the number; left out when empty
  std::uint8_t digits = 0;           // least count of digits in a text field; left out when 0
  std::optional<std::int64_t> next;  // kept by the engine; a counter the page sends has none
  bool operator==(const Counter&) const = default;
};

constexpr auto describe(json::For<Counter>) {
  return json::record("Counter", json::member("start", &Counter::start), json::member("step", &Counter::step),
                      json::member("letters", &Counter::letters, json::omit_default),
                      json::member("digits", &Counter::digits, json::omit_default),
                      json::member("next", &Counter::next, json::omit_default));
}

}  // namespace velk::core::db
