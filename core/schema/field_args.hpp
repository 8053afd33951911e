// Arguments of the field commands: naming a field, setting one of its settings, changing its type.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/schema/field_default.hpp"
#include "core/schema/field_type.hpp"
#include "core/schema/highlight.hpp"
#include "core/schema/identifier.hpp"
#include "core/schema/new_field.hpp"
#include "core/schema/rule.hpp"
#include "core/schema/shown.hpp"
#include "core/variable/counter.hpp"

namespace velk::core {

// drop_field, set_field_unique, clear_field_unique, list_choices, number_records, field_usage
// and ensure_sort_index: which table, and which field of it.
struct TableFieldArgs {
  Identifier table;
  Identifier field;
  bool operator==(const TableFieldArgs&) const = default;
};

struct CheckFormulaArgs {
  Identifier table;
  std::string formula;
  bool operator==(const CheckFormulaArgs&) const = default;
};

struct RenameFieldArgs {
  Identifier table;
  Identifier field;
  std::string display_name;
  bool operator==(const RenameFieldArgs&) const = default;
};

struct SetFieldRequiredArgs {
  Identifier table;
  Identifier field;
  bool required = false;
  bool operator==(const SetFieldRequiredArgs&) const = default;
};

struct SetFieldFormattingArgs {
  Identifier table;
  Identifier field;
  std::vector<Highlight> formatting;  // the whole new list, in order of precedence
  bool operator==(const SetFieldFormattingArgs&) const = default;
};

struct SetFieldShownArgs {
  Identifier table;
  Identifier field;
  Shown shown;  // required here, although a FieldDef's `shown` has a default
  bool operator==(const SetFieldShownArgs&) const = default;
};

struct AddFieldArgs {
  Identifier table;
  NewField field;
  bool operator==(const AddFieldArgs&) const = default;
};

struct SetFieldRulesArgs {
  Identifier table;
  Identifier field;
  std::vector<Rule> rules;  // the whole new list; may be empty
  bool operator==(const SetFieldRulesArgs&) const = default;
};

struct SetFieldDefaultArgs {
  Identifier table;
  Identifier field;
  std::optional<FieldDefault> default_value;  // written as null when none
  std::optional<Counter> counts;              // left out when none
  bool operator==(const SetFieldDefaultArgs&) const = default;
};

// check_field_type and change_field_type.
struct FieldTypeChangeArgs {
  Identifier table;
  Identifier field;
  FieldType field_type;
  std::optional<std::string> formula;  // left out when none
  bool keep_values = false;            // left out when false
  bool operator==(const FieldTypeChangeArgs&) const = default;
};

}  // namespace velk::core
