// Reading a found set's whole order of ids at once, by SQLite's own ORDER BY.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/reading/read_memo.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/find/find_sql.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// Every id the condition selects in the order of `terms`; `text_columns` (quoted) are the text
// sort columns whose values decide whether the collation and the sort key agree. A reading that
// `stop` turns true on the way ends with an error.
velk::Expected<FoundOrder, CoreError> read_found_order(const Connection& db, std::string_view source_name,
                                                       const FindSql& records, std::vector<std::string> terms,
                                                       const std::vector<std::string>& text_columns,
                                                       const std::atomic<bool>* stop = nullptr);

}  // namespace velk::core::data
