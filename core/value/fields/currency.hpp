// Currency: how the amounts of a decimal field are shown as money.
#pragma once

#include <cstdint>
#include <string>

#include "core/json/json.hpp"

namespace velk::core::value {

// Only the look of amounts; the stored values and their scale stay as they are.
struct Currency {
  std::string symbol;       // "$", "€"; required when read
  bool after = false;       // true: the symbol follows the amount
  std::uint8_t places = 2;  // decimal places shown (the reader's default is 2, not 0)
  bool brackets = false;    // true: a negative amount stands in brackets
  bool operator==(const Currency&) const = default;
};

constexpr auto describe(json::For<Currency>) {
  return json::record("Currency", json::member("symbol", &Currency::symbol),
                      json::member("after", &Currency::after, json::defaulted),
                      json::member("places", &Currency::places, json::defaulted),
                      json::member("brackets", &Currency::brackets, json::defaulted));
}

}  // namespace velk::core::value
