// The table and field a starting value, a counter or a numbering is set on.
#include "core/schema/fields/field_for_default.hpp"

#include <fmt/format.h>

#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::schema {

velk::Expected<std::pair<TableDef, FieldDef>, CoreError> field_for_default(const Connection& db, std::string_view table,
                                                                           std::string_view ident) {
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  const FieldDef* field = field_by_ident(*def, ident);
  if (field == nullptr) return std::unexpected(no_such_field(ident, table));
  if (field->calculated) {
    return std::unexpected(refusal(fmt::format("'{}' is worked out from other fields, so it holds whatever the formula "
                                               "says from the moment the record exists. There is nothing for it to "
                                               "start out as.",
                                               field->display_name),
                                   said("default.formula", {{"field", field->display_name}})));
  }
  FieldDef copy = *field;
  return std::pair{std::move(*def), std::move(copy)};
}

}  // namespace velk::core::schema
