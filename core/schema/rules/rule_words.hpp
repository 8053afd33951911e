// What a rule says in words, and the checks a list rule's own settings must pass.
#pragma once

#include <string>
#include <vector>

#include "core/expected.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/said/said.hpp"

namespace velk::core::schema {

// "nothing", "a", "a or b", "a, b or c".
std::string or_list(const std::vector<std::string>& words);

// What the rule requires, without a final full stop.
std::string rule_wording(const Rule& rule, const FieldDef& field);
Said rule_said(const Rule& rule, const FieldDef& field);

// Refuses a several-values list the field cannot hold; every other rule passes.
velk::Expected<void, CoreError> check_rule(const Rule& rule, const FieldDef& field);

}  // namespace velk::core::schema
