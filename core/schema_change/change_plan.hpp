// ChangePlan: what analysing a change of a field's type or formula decided.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/schema_change/changed_records.hpp"
#include "core/schema_change/retype_values.hpp"
#include "core/schema_change/type_change.hpp"
#include "core/schema/tables/table_def.hpp"

namespace velk::core::schema_change {

struct ChangePlan {
  std::optional<FieldDef> new_field;  // none: nothing to change (same type, or refused)
  TypeChange change;
  TableDef table;                          // as loaded, before the change
  std::optional<ColumnRetype> conversion;  // the values the rebuild converts into the column
  std::vector<ValueChange> replaced;       // records whose stored value a formula replaces
};

// A refused plan: the finding in the change, nothing to write.
inline ChangePlan block_change(TableDef table, TypeChange change, std::string text, Said said) {
  change.blocked = std::move(text);
  change.blocked_said = std::move(said);
  return ChangePlan{std::nullopt, std::move(change), std::move(table), std::nullopt, {}};
}

}  // namespace velk::core::schema_change
