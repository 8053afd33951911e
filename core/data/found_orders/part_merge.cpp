// Merging the parts' best records by the values their bounded sorts compared.
#include "core/data/found_orders/part_merge.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/db/sqlite/text_collation.hpp"

namespace velk::core::data {
namespace {

constexpr std::string_view by_text = " COLLATE velk_text";

// The order of SQLite's types in a sort: nothing, numbers, texts, blobs.
int type_rank(int type) {
  switch (type) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return 1;
    case SQLITE_TEXT: return 2;
    default: return 3;
  }
}

// A whole number against a real, exactly, as SQLite compares them.
int compare_whole_real(std::int64_t i, double r) {
  if (std::isnan(r)) return 1;
  if (r < -9223372036854775808.0) return 1;
  if (r >= 9223372036854775808.0) return -1;
  const auto y = static_cast<std::int64_t>(r);
  if (i < y) return -1;
  if (i > y) return 1;
  const auto s = static_cast<double>(i);
  if (s < r) return -1;
  if (s > r) return 1;
  return 0;
}

int compare_bytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The bare column a term names, unquoted; none for any other expression.
std::optional<std::string> bare_column(std::string_view expression) {
  if (expression.size() < 2 || expression.front() != '"' || expression.back() != '"') return std::nullopt;
  std::string name;
  for (std::size_t i = 1; i + 1 < expression.size(); ++i) {
    if (expression[i] == '"') {
      if (i + 2 >= expression.size() || expression[i + 1] != '"') return std::nullopt;
      ++i;
    }
    name += expression[i];
  }
  return name;
}

}  // namespace

velk::Expected<std::optional<std::vector<MergeTerm>>, CoreError> merge_terms(const Connection& db,
                                                                             std::string_view table,
                                                                             const std::vector<std::string>& terms) {
  using Terms = std::optional<std::vector<MergeTerm>>;
  std::vector<MergeTerm> out;
  for (const std::string& term : terms) {
    MergeTerm merge;
    std::string_view expression = term;
    if (expression.ends_with(" DESC")) {
      merge.descending = true;
      expression.remove_suffix(5);
    } else if (expression.ends_with(" ASC")) {
      expression.remove_suffix(4);
    } else {
      return Terms();
    }
    if (expression.ends_with(by_text)) {
      merge.by_collation = true;
      expression.remove_suffix(by_text.size());
    } else if (!expression.starts_with("velk_key(")) {
      // A bare column compares its texts by its declared collation: only a byte by byte one is
      // compared so here.
      const std::optional<std::string> column = bare_column(expression);
      if (!column) return Terms();
      const char* collation = nullptr;
      const std::string table_name(table);
      if (sqlite3_table_column_metadata(db.handle(), "main", table_name.c_str(), column->c_str(), nullptr, &collation,
                                        nullptr, nullptr, nullptr) != SQLITE_OK ||
          collation == nullptr || sqlite3_stricmp(collation, "BINARY") != 0) {
        return Terms();
      }
    }
    merge.expression = std::string(expression);
    out.push_back(std::move(merge));
  }
  return Terms(std::move(out));
}

SortedValue sorted_column(Statement& stmt, int column) {
  SortedValue value;
  value.type = sqlite3_column_type(stmt.handle(), column);
  if (value.type == SQLITE_INTEGER) {
    value.whole = stmt.column_int64(column);
  } else if (value.type == SQLITE_FLOAT) {
    value.real = stmt.column_double(column);
  } else if (value.type != SQLITE_NULL) {
    value.bytes = stmt.column_bytes(column);
  }
  return value;
}

velk::Expected<std::vector<PartRow>, CoreError> step_part_rows(Statement& stmt, std::size_t terms, std::size_t most) {
  std::vector<PartRow> rows;
  rows.reserve(most);
  for (;;) {
    auto more = stmt.step();
    if (!more) return std::unexpected(CoreError(more.error()));
    if (!*more || rows.size() >= most) break;
    PartRow row;
    row.id = stmt.column_int64(0);
    row.values.reserve(terms);
    for (std::size_t i = 0; i < terms; ++i) row.values.push_back(sorted_column(stmt, static_cast<int>(i) + 1));
    rows.push_back(std::move(row));
  }
  return rows;
}

int compare_sorted(const SortedValue& a, const SortedValue& b, const MergeTerm& term) {
  int c = 0;
  const int ra = type_rank(a.type);
  const int rb = type_rank(b.type);
  if (ra != rb) {
    c = ra < rb ? -1 : 1;
  } else if (ra == 1) {
    if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER) {
      c = a.whole < b.whole ? -1 : (a.whole > b.whole ? 1 : 0);
    } else if (a.type == SQLITE_FLOAT && b.type == SQLITE_FLOAT) {
      c = a.real < b.real ? -1 : (a.real > b.real ? 1 : 0);
    } else if (a.type == SQLITE_INTEGER) {
      c = compare_whole_real(a.whole, b.real);
    } else {
      c = -compare_whole_real(b.whole, a.real);
    }
  } else if (ra == 2 && term.by_collation) {
    c = db::compare_text(a.bytes, b.bytes);
  } else if (ra >= 2) {
    c = compare_bytes(a.bytes, b.bytes);
  }
  return term.descending ? -c : c;
}

std::vector<std::int64_t> merge_parts(const std::vector<std::vector<PartRow>>& parts,
                                      const std::vector<MergeTerm>& terms, std::size_t rows) {
  auto before = [&](const PartRow& a, const PartRow& b) {
    for (std::size_t i = 0; i < terms.size(); ++i) {
      const int c = compare_sorted(a.values[i], b.values[i], terms[i]);
      if (c != 0) return c < 0;
    }
    return false;
  };
  std::vector<std::size_t> at(parts.size(), 0);
  std::vector<std::int64_t> ids;
  ids.reserve(rows);
  while (ids.size() < rows) {
    const PartRow* best = nullptr;
    std::size_t from = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      if (at[p] >= parts[p].size()) continue;
      const PartRow& head = parts[p][at[p]];
      if (best == nullptr || before(head, *best)) {
        best = &head;
        from = p;
      }
    }
    if (best == nullptr) break;
    ids.push_back(best->id);
    ++at[from];
  }
  return ids;
}

}  // namespace velk::core::data
