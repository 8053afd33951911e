// The sorted ids of a found set kept between readings: their key, reading them once, and the
// records of a slice of them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/read_memo.hpp"
#include "core/data/row.hpp"
#include "core/db/connection.hpp"
#include "core/db/kept_statements.hpp"
#include "core/find/find_sql.hpp"
#include "core/schema/sort_key.hpp"
#include "core/schema/table_def.hpp"
#include "core/value/core_error.hpp"

namespace velk::core {

// Names one found set in one sort: its reading source, its condition and the sort keys; the
// condition's parameters are kept beside it.
std::string found_order_key(std::string_view source_name, const FindSql& records, const std::vector<SortKey>& sort);

// Whether the kept order gives the records in the order of the forwards `terms`: it was read in
// those very terms, or collation and sort key agree on every text key.
bool order_serves(const FoundOrder& order, const std::vector<std::string>& terms);

// Every id the condition selects in the order of `terms`; `text_columns` (quoted) are the text
// sort columns whose values decide whether the collation and the sort key agree.
std::expected<FoundOrder, CoreError> read_found_order(const Connection& db, std::string_view source_name,
                                                      const FindSql& records, std::vector<std::string> terms,
                                                      const std::vector<std::string>& text_columns);

// The records of `ids` in that order, as a page reads them; none when one of them is gone.
std::expected<std::optional<std::vector<Row>>, CoreError> rows_of_ids(const Connection& db,
                                                                      std::string_view source_name,
                                                                      const TableDef& visible, bool audit,
                                                                      std::span<const std::int64_t> ids,
                                                                      KeptStatements* statements);

}  // namespace velk::core
