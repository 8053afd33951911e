// A counter as the JSON object kept in _sys_field_meta.counts, which also carries the prefix
// history beside the counter's own members (start and step always; letters, digits, next when set).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/db/counter.hpp"

namespace velk::core {

nlohmann::json counter_to_json(const Counter& counter);
// Needs whole-number start and step; other members default; unknown members are skipped.
std::optional<Counter> counter_from_json(const nlohmann::json& value);

}  // namespace velk::core
