// Setting a field's rules: checked against the rule itself and the records already stored.
#pragma once

#include <string_view>
#include <vector>

#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/rules/rule.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

// The stored order: rules without a list kept in a table first, then those with one, their
// typed values dropped; each group in the order given.
std::vector<Rule> stored_rule_order(const std::vector<Rule>& rules);

// Replaces all rules of the field; refused while stored records break one. Rebuilds the table
// only when a rule its own checks enforce changed.
velk::Expected<void, CoreError> set_field_rules(const Database& db, std::string_view table, std::string_view field,
                                                const std::vector<Rule>& rules, const ChangeSettings& settings = {});

}  // namespace velk::core::schema_change
