// A bound on an order's first term near its first records, found from a sample of the records, so
// the bounded sort of each part keeps only the records up to it and merely steps over the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/data/found_orders/part_merge.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/statement.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::data {

// The condition that keeps the records standing before or beside `bound` (?N) on an order's first
// ORDER BY term (`term`, with its direction), compared as the ORDER BY compares: by the term's
// collation and SQLite's type order, with no affinity applied to the bound; an empty term first
// going up. The bound is never empty. None for a term of another form.
std::optional<std::string> bound_condition(std::string_view term, int bound);

// The statement reading the first term's value of the record of one id (?1 after `params`), within
// the found set; the sample binds each id in turn.
struct SampleRead {
  std::string sql;
  std::vector<SqlValue> params;  // the find's
};

// A value of the first term such that at least `rows` of the found set's `total` records stand at or
// before it, with a margin that leaves a miss unlikely but possible (the caller counts the records
// the bound keeps and reads without it when they are too few), from a sample of the records by ids
// spread over 1..`largest` without regard to their order. None where the sample would not keep
// markedly fewer records than the whole set, or where it reaches the empty value.
velk::Expected<std::optional<SortedValue>, CoreError> sample_bound(const Connection& db, const SampleRead& sample,
                                                                   const MergeTerm& first, std::int64_t largest,
                                                                   std::uint64_t rows, std::uint64_t total);

// The ids sample_bound reads for a table whose largest id is `largest` and a found set of `total`
// records: the same every time, spread over 1..largest, ascending, each once.
std::vector<std::int64_t> sample_ids(std::int64_t largest, std::uint64_t total);

// Binds a value as the statement sorted it.
void bind_sorted(Statement& stmt, int index, const SortedValue& value);

}  // namespace velk::core::data
