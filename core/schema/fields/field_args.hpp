// Arguments of the field commands: naming a field, setting one of its settings, changing its type.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/db/system_tables/counter.hpp"
#include "core/json/json.hpp"
#include "core/schema/fields/field_default.hpp"
#include "core/schema/fields/highlight.hpp"
#include "core/schema/names/identifier.hpp"
#include "core/schema/fields/new_field.hpp"
#include "core/schema/rules/rule.hpp"
#include "core/schema/fields/shown.hpp"
#include "core/value/fields/field_type.hpp"

namespace velk::core::schema {

// drop_field, set_field_unique, clear_field_unique, list_choices, number_records, field_usage
// and ensure_sort_index: which table, and which field of it.
struct TableFieldArgs {
  Identifier table;
  Identifier field;
  bool operator==(const TableFieldArgs&) const = default;
};

constexpr auto describe(json::For<TableFieldArgs>) {
  return json::record("TableFieldArgs", json::member("table", &TableFieldArgs::table),
                      json::member("field", &TableFieldArgs::field));
}

struct CheckFormulaArgs {
  Identifier table;
  std::string formula;
  bool operator==(const CheckFormulaArgs&) const = default;
};

constexpr auto describe(json::For<CheckFormulaArgs>) {
  return json::record("CheckFormulaArgs", json::member("table", &CheckFormulaArgs::table),
                      json::member("formula", &CheckFormulaArgs::formula));
}

struct RenameFieldArgs {
  Identifier table;
  Identifier field;
  std::string display_name;
  bool operator==(const RenameFieldArgs&) const = default;
};

constexpr auto describe(json::For<RenameFieldArgs>) {
  return json::record("RenameFieldArgs", json::member("table", &RenameFieldArgs::table),
                      json::member("field", &RenameFieldArgs::field),
                      json::member("display_name", &RenameFieldArgs::display_name));
}

struct SetFieldRequiredArgs {
  Identifier table;
  Identifier field;
  bool required = false;
  bool operator==(const SetFieldRequiredArgs&) const = default;
};

constexpr auto describe(json::For<SetFieldRequiredArgs>) {
  return json::record("SetFieldRequiredArgs", json::member("table", &SetFieldRequiredArgs::table),
                      json::member("field", &SetFieldRequiredArgs::field),
                      json::member("required", &SetFieldRequiredArgs::required));
}

struct SetFieldFormattingArgs {
  Identifier table;
  Identifier field;
  std::vector<Highlight> formatting;  // the whole new list, in order of precedence
  bool operator==(const SetFieldFormattingArgs&) const = default;
};

constexpr auto describe(json::For<SetFieldFormattingArgs>) {
  return json::record("SetFieldFormattingArgs", json::member("table", &SetFieldFormattingArgs::table),
                      json::member("field", &SetFieldFormattingArgs::field),
                      json::member("formatting", &SetFieldFormattingArgs::formatting));
}

struct SetFieldShownArgs {
  Identifier table;
  Identifier field;
  Shown shown;  // required here, although a FieldDef's `shown` has a default
  bool operator==(const SetFieldShownArgs&) const = default;
};

constexpr auto describe(json::For<SetFieldShownArgs>) {
  return json::record("SetFieldShownArgs", json::member("table", &SetFieldShownArgs::table),
                      json::member("field", &SetFieldShownArgs::field),
                      json::member("shown", &SetFieldShownArgs::shown));
}

struct AddFieldArgs {
  Identifier table;
  NewField field;
  bool operator==(const AddFieldArgs&) const = default;
};

constexpr auto describe(json::For<AddFieldArgs>) {
  return json::record("AddFieldArgs", json::member("table", &AddFieldArgs::table),
                      json::member("field", &AddFieldArgs::field));
}

struct SetFieldRulesArgs {
  Identifier table;
  Identifier field;
  std::vector<Rule> rules;  // the whole new list; may be empty
  bool operator==(const SetFieldRulesArgs&) const = default;
};

constexpr auto describe(json::For<SetFieldRulesArgs>) {
  return json::record("SetFieldRulesArgs", json::member("table", &SetFieldRulesArgs::table),
                      json::member("field", &SetFieldRulesArgs::field),
                      json::member("rules", &SetFieldRulesArgs::rules));
}

struct SetFieldDefaultArgs {
  Identifier table;
  Identifier field;
  std::optional<FieldDefault> default_value;  // written as null when none
  std::optional<Counter> counts;              // written as null when none: a counter taken off
  bool operator==(const SetFieldDefaultArgs&) const = default;
};

constexpr auto describe(json::For<SetFieldDefaultArgs>) {
  return json::record("SetFieldDefaultArgs", json::member("table", &SetFieldDefaultArgs::table),
                      json::member("field", &SetFieldDefaultArgs::field),
                      json::member("default_value", &SetFieldDefaultArgs::default_value),
                      json::member("counts", &SetFieldDefaultArgs::counts));
}

// check_field_type and change_field_type.
struct FieldTypeChangeArgs {
  Identifier table;
  Identifier field;
  FieldType field_type;
  std::optional<std::string> formula;  // left out when none
  bool keep_values = false;            // left out when false
  bool operator==(const FieldTypeChangeArgs&) const = default;
};

constexpr auto describe(json::For<FieldTypeChangeArgs>) {
  return json::record("FieldTypeChangeArgs", json::member("table", &FieldTypeChangeArgs::table),
                      json::member("field", &FieldTypeChangeArgs::field),
                      json::member("field_type", &FieldTypeChangeArgs::field_type),
                      json::member("formula", &FieldTypeChangeArgs::formula, json::omit_default),
                      json::member("keep_values", &FieldTypeChangeArgs::keep_values, json::omit_default));
}

}  // namespace velk::core::schema
