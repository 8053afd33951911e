// A counter as the JSON object kept in _sys_field_meta.counts: the counter's own members (start and
// step always; letters, digits, next when set) and, under "was", the highest next number stored
// with each prefix the counter had before. Keys stand in byte order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/system_tables/counter.hpp"

namespace velk::core::db {

// Prefix (the counter's letters) to the highest next number stored with it.
using CounterHistory = std::map<std::string, std::int64_t>;

struct StoredCounter {
  std::optional<Counter> counter;  // none when the members do not read as a counter
  CounterHistory was;              // empty unless every number under "was" is a whole number
};

// Malformed text reads as nothing stored; unknown members are skipped.
StoredCounter read_stored_counter(std::string_view text);

std::string stored_counter_text(const std::optional<Counter>& counter, const CounterHistory& was);

}  // namespace velk::core::db
