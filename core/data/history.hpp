// History and HistoryEntry: pages of a table's or a record's change history.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/value.hpp"

namespace velk::core {

enum class ChangeKind : std::uint8_t { added, changed, deleted, restored };

inline constexpr std::array<std::string_view, 4> change_kind_names{"added", "changed", "deleted", "restored"};

struct HistoryEntry {
  std::string table;
  std::int64_t row_id = 0;
  std::optional<std::string> field;       // none for a whole record that held no values
  std::optional<std::string> field_name;  // the field's display name now; none once dropped
  std::string at;                         // UTC "YYYY-MM-DD HH:MM:SS"
  std::string by;
  std::optional<std::int64_t> by_user_id;
  Value old;  // always a whole value; the null value when there was none
  Value new_value;
  ChangeKind kind = ChangeKind::changed;
  bool operator==(const HistoryEntry&) const = default;
};

struct History {
  std::vector<HistoryEntry> entries;  // newest first, at most 500
  bool more = false;
  std::optional<std::string> recorded_since;
  std::optional<std::string> nothing_before;
  bool operator==(const History&) const = default;
};

}  // namespace velk::core
