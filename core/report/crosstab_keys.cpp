// Reading and ordering the keys of a crosstab.
#include "core/report/crosstab_keys.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/db/bind_values.hpp"
#include "core/db/row_readers.hpp"
#include "core/report/crosstab_sql.hpp"
#include "core/value/convert.hpp"
#include "core/value/value_json.hpp"

namespace velk::core::report {

std::string key_text(std::span<const Value> key) {
  std::string out = "[";
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (i > 0) out += ',';
    serialize_value(key[i], out);
  }
  out += ']';
  return out;
}

velk::Expected<std::vector<CrosstabKey>, CoreError> read_crosstab_keys(const Connection& db, std::string_view source,
                                                                       const Selection& selection,
                                                                       std::span<const FieldDef> levels) {
  const std::string sql =
      fmt::format("SELECT DISTINCT {} FROM {}{} ORDER BY {}", fmt::join(crosstab_key_sql(levels, {}, source), ", "),
                  source, where_clause(selection), fmt::join(order_by_positions(levels, 0), ", "));
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(*stmt, selection.params);
  std::vector<CrosstabKey> keys;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    CrosstabKey key;
    key.reserve(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
      auto stored = read_stored_value(*stmt, static_cast<int>(i));
      if (!stored) return std::unexpected(CoreError(stored.error()));
      key.push_back(value_from_column(levels[i].field_type, *stored));
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

std::vector<CrosstabKey> with_subtotal_keys(std::span<const CrosstabKey> keys, bool subtotals) {
  std::vector<CrosstabKey> out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const CrosstabKey& key = keys[i];
    out.push_back(key);
    if (!subtotals || key.size() < 2) continue;
    for (std::size_t f = key.size() - 1; f >= 1; --f) {
      const bool continues = i + 1 < keys.size() && keys[i + 1].size() >= f &&
                             std::equal(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(f), keys[i + 1].begin());
      if (!continues) out.emplace_back(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(f));
    }
  }
  return out;
}

std::vector<std::size_t> key_depths(std::span<const CrosstabKey> keys) {
  std::vector<std::size_t> depths{0};
  for (const CrosstabKey& key : keys) {
    if (std::find(depths.begin(), depths.end(), key.size()) == depths.end()) depths.push_back(key.size());
  }
  return depths;
}

}  // namespace velk::core::report
