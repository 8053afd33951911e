// The keys of a crosstab: read down the side and across the top, with subtotal keys between the
// groups they close, and their texts, which key the cells.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/report/sql/report_sql.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/sql_value.hpp"
#include "core/value/value.hpp"

namespace velk::core::report {

// One value per level, outermost first; a leading part of a full key is a subtotal key, and the
// empty key stands for the total row or column.
using CrosstabKey = std::vector<Value>;

// The JSON text of the key's values: "[]" for the empty key.
std::string key_text(std::span<const Value> key);

// Every distinct full key among the records, in the order of the first level, then the second..
velk::Expected<std::vector<CrosstabKey>, CoreError> read_crosstab_keys(const Connection& db, std::string_view source,
                                                                       const Selection& selection,
                                                                       std::span<const FieldDef> levels);

// The distinct full keys met in the groups of a grouped query, which then come out in the order
// read_crosstab_keys gives: a crosstab's keys need no pass over the records of their own.
class CrosstabKeySet {
 public:
  // The levels outlive the set.
  explicit CrosstabKeySet(std::span<const FieldDef> levels) : levels_(levels) {}

  // Adds the key of the parts as stored, unless SQLite's DISTINCT would take it for one in already.
  void add(std::span<const SqlValue> stored);

  std::size_t size() const { return keys_.size(); }

  // Level by level: nothing first, then numbers, then texts (by the text collation where the
  // level is a text, then byte by byte), then other bytes.
  std::vector<CrosstabKey> sorted() const;

 private:
  struct Met {
    std::vector<SqlValue> stored;
    CrosstabKey key;
  };
  std::span<const FieldDef> levels_;
  std::unordered_set<std::string> texts_;
  std::vector<Met> keys_;
};

// With subtotals, each run of keys sharing their first f parts is followed by that leading part,
// deeper subtotals first; the empty key is never added.
std::vector<CrosstabKey> with_subtotal_keys(std::span<const CrosstabKey> keys, bool subtotals);

// 0 first, then each depth of the keys in order of first appearance.
std::vector<std::size_t> key_depths(std::span<const CrosstabKey> keys);

}  // namespace velk::core::report
