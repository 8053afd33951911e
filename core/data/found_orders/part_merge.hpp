// Merging the best records of each range of ids, as the bounded sort of each part kept them, by the
// values that sort compared, without reading the records again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/statement.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// How one ORDER BY term compares two values, as SQLite compares them: by type first (nothing,
// numbers, texts, blobs), numbers by value, texts under velk_text or byte by byte, blobs byte by byte.
struct MergeTerm {
  std::string expression;  // the term without its direction
  bool descending = false;
  bool by_collation = false;  // texts under velk_text; else byte by byte
};

// The terms of an order read so, from its ORDER BY terms (each an expression, an optional
// "COLLATE velk_text", then ASC or DESC); none when a term's texts would compare otherwise: a bare
// column of `table` declared with a collation of its own, or a term of any other form.
velk::Expected<std::optional<std::vector<MergeTerm>>, CoreError> merge_terms(const Connection& db,
                                                                             std::string_view table,
                                                                             const std::vector<std::string>& terms);

// One value a part's statement sorted on, as SQLite held it.
struct SortedValue {
  int type = 0;  // SQLite's fundamental type
  std::int64_t whole = 0;
  double real = 0;
  std::string bytes;
};

// A record a part kept: its id and its terms' values.
struct PartRow {
  std::int64_t id = 0;
  std::vector<SortedValue> values;
};

// The value in a column of the statement's row, as SQLite holds it.
SortedValue sorted_column(Statement& stmt, int column);

// The rows of a statement selecting an id and then each term's expression, at most `most`.
velk::Expected<std::vector<PartRow>, CoreError> step_part_rows(Statement& stmt, std::size_t terms, std::size_t most);

// Negative, zero or positive as SQLite's ORDER BY puts `a` before, beside or after `b` on one term.
int compare_sorted(const SortedValue& a, const SortedValue& b, const MergeTerm& term);

// The first `rows` ids of the parts together, each part in the terms' order already.
std::vector<std::int64_t> merge_parts(const std::vector<std::vector<PartRow>>& parts,
                                      const std::vector<MergeTerm>& terms, std::size_t rows);

}  // namespace velk::core::data
