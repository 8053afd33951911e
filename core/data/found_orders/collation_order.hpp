// Whether a deep sorted reading may keep walking the text collation's order instead of switching
// to the sort key: only where both give the very same records in the very same order, and an
// index in the collation lets SQLite walk that order instead of sorting the whole table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/data/reading/read_memo.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/sort_key.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// True when every text or memo key of `sort` (and there is one) has an index on `table` led by its
// column under velk_text, and its column holds only texts and empty values: SQLite orders numbers
// before texts and blobs after them whatever the collation, while the sort key reads every value
// as text, so any other value could place a record differently. `memo` (may be null) keeps the
// answers while the file stays unchanged.
velk::Expected<bool, CoreError> collation_order_serves(const Connection& db, std::string_view table,
                                                       const TableDef& visible, const std::vector<SortKey>& sort,
                                                       ReadMemo* memo);

// The quoted columns of the text and memo keys of `sort`, the ones whose order the collation and
// the sort key may give differently.
std::vector<std::string> text_sort_columns(const TableDef& visible, const std::vector<SortKey>& sort);

}  // namespace velk::core::data
