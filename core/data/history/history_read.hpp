// Reading the change history: one page of a table's or a record's entries, newest first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/access/sight.hpp"
#include "core/data/history/history.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

inline constexpr std::uint32_t history_page_size = 500;

using HistoryParam = std::variant<std::string, std::int64_t>;

// One page of the rows the condition selects (it names ?1 and ?2); fields the sight hides are
// left out, rows of no field are kept.
velk::Expected<History, CoreError> read_history(const Connection& db, const TableDef& table, const Sight& sight,
                                                std::string_view condition, const std::array<HistoryParam, 2>& params,
                                                std::uint32_t page);

// Entries at or after `since` (none: from the oldest), only of records the sight's row filter
// lets the caller see now.
velk::Expected<History, CoreError> read_table_history(const Connection& db, std::string_view table,
                                                      const std::optional<std::string>& since, std::uint32_t page,
                                                      const Sight& sight);

// The newest page of one record; a record outside the row filter (or gone, for a filtered
// caller) gives an empty page.
velk::Expected<History, CoreError> read_record_history(const Connection& db, std::string_view table, std::int64_t id,
                                                       const Sight& sight);

}  // namespace velk::core::data
