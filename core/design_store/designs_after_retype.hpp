// Carrying a field's new type through the stored designs that read it.
#pragma once

#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/fields/change_use.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/fields/field_type.hpp"

namespace velk::core::design_store {

// Inside the change's run, once the column and its metadata hold the new type: saved finds,
// reports and worksheets are converted, trimmed of what the type cannot give, or deleted when
// they no longer stand; highlights, button and macro steps that worked under the old type and no
// longer do are taken out; row filters that stop deciding become 'false'. `before` and `after`
// are the table's definitions on either side of the change. Nothing happens when the type's kind
// and settings did not change.
velk::Expected<void, CoreError> carry_type_change(ChangeRun& run, const TableDef& before, const TableDef& after,
                                                  std::string_view field, const FieldType& from, const FieldType& to);

// The saved finds that would break, and the reports and worksheets that would break or change,
// were the field to take the new type (`after` being the table's definition with it); in that order, each kind in the
// order it is stored.
velk::Expected<std::vector<ChangeUse>, CoreError> retyped_design_uses(const Connection& db, const TableDef& after,
                                                                      std::string_view field, const FieldType& from,
                                                                      const FieldType& to);

// Whether a change between the types is more than a change of display: another kind, another
// text length, another decimal scale or currency.
bool type_changed(const FieldType& from, const FieldType& to);

}  // namespace velk::core::design_store
