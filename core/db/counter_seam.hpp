// The least of a counter field's numbering settings that counter storage needs, with its JSON
// members. A stand-in until the numbering records exist; they keep the name Counter and the
// JSON rules (start and step always; letters, digits and next only when set).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velk::core {

struct Counter {
  std::int64_t start = 1;
  std::int64_t step = 1;
  std::string letters;  // the prefix
  std::uint8_t digits = 0;
  std::optional<std::int64_t> next;
  bool operator==(const Counter&) const = default;
};

nlohmann::json counter_to_json(const Counter& counter);
// Needs whole-number start and step; other members default; unknown members are skipped.
std::optional<Counter> counter_from_json(const nlohmann::json& value);

}  // namespace velk::core
