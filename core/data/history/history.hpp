// History and HistoryEntry: pages of a table's or a record's change history.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/value/value.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::data {

enum class ChangeKind : std::uint8_t { added, changed, deleted, restored };

constexpr auto describe(json::For<ChangeKind>) {
  return json::names<ChangeKind>("ChangeKind", "added", "changed", "deleted", "restored");
}

struct HistoryEntry {
  std::string table;
  std::int64_t row_id = 0;
  std::optional<std::string> field;       // none for a whole record that held no values
  std::optional<std::string> field_name;  // the field's display name now; none once dropped
  std::string at;                         // UTC "YYYY-MM-DD HH:MM:SS"
  std::string by;
  std::optional<std::int64_t> by_user_id;
  Value old;        // always a whole value; the null value when there was none
  Value new_value;  // "new"
  ChangeKind kind = ChangeKind::changed;
  bool operator==(const HistoryEntry&) const = default;
};

// In the array form all ten members are required.
constexpr auto describe(json::For<HistoryEntry>) {
  using json::member;
  using H = HistoryEntry;
  return json::record("HistoryEntry", member("table", &H::table), member("row_id", &H::row_id),
                      member("field", &H::field), member("field_name", &H::field_name), member("at", &H::at),
                      member("by", &H::by), member("by_user_id", &H::by_user_id), member("old", &H::old),
                      member("new", &H::new_value), member("kind", &H::kind));
}

struct History {
  std::vector<HistoryEntry> entries;  // newest first, at most 500
  bool more = false;
  std::optional<std::string> recorded_since;
  std::optional<std::string> nothing_before;
  bool operator==(const History&) const = default;
};

constexpr auto describe(json::For<History>) {
  using json::member;
  return json::record("History", member("entries", &History::entries), member("more", &History::more),
                      member("recorded_since", &History::recorded_since, json::defaulted),
                      member("nothing_before", &History::nothing_before, json::defaulted));
}

}  // namespace velk::core::data
