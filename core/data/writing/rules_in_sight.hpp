// The must-be-true rules of a table that read a field the writer's role hides: a verdict of such a
// rule would tell the writer the hidden value, so it is never given to them.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "core/data/writing/row_edit.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// One such rule: the field it belongs to, its place among that field's rules, and the stored
// fields the database checks it on (those it names, and those a worked-out field it names reads).
struct RuleOverHidden {
  std::string field;
  std::size_t position = 0;
  std::set<std::string> reads;
};

// None when nothing is hidden. A rule whose formula cannot be read is taken to read every field.
std::vector<RuleOverHidden> rules_over_hidden(const TableDef& full, const std::set<std::string>& hidden);

// Refuses a change of a field one of the rules reads, naming the field as the writer sees it:
// whether the rule would take the change depends on values the writer may not know. A field
// `visible` lacks is passed over, to be answered as no field at all.
velk::Expected<void, CoreError> check_change_in_rule_sight(const std::vector<RuleOverHidden>& rules,
                                                           const TableDef& visible, const FieldValues& values);

// A refused write explained as `explain_constraint_failure` does, except that one of the rules
// is told without its field or formula, which would name what the writer's role hides.
CoreError explain_in_sight(const TableDef& visible, const std::vector<RuleOverHidden>& rules, CoreError error);

}  // namespace velk::core::data
