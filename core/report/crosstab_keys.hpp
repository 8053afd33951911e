// The keys of a crosstab: read down the side and across the top, with subtotal keys between the
// groups they close, and their texts, which key the cells.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/connection.hpp"
#include "core/expected.hpp"
#include "core/report/report_sql.hpp"
#include "core/schema/field_def.hpp"
#include "core/value/core_error.hpp"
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

// With subtotals, each run of keys sharing their first f parts is followed by that leading part,
// deeper subtotals first; the empty key is never added.
std::vector<CrosstabKey> with_subtotal_keys(std::span<const CrosstabKey> keys, bool subtotals);

// 0 first, then each depth of the keys in order of first appearance.
std::vector<std::size_t> key_depths(std::span<const CrosstabKey> keys);

}  // namespace velk::core::report
