// Checking a role's record filter: a formula of the table's own record alone.
#pragma once

#include <expected>
#include <string_view>

#include "core/schema/compiled_formula.hpp"
#include "core/schema/table_def.hpp"
#include "core/value/core_error.hpp"

namespace velk::core {

// The compiled filter, or the refusal: a text the formula language will not take in the table
// alone (filter.wontDo), one that reads a field summarising other records (filter.summary), or one
// that summarises other records itself. The result type is the caller's to judge.
std::expected<CompiledFormula, CoreError> check_record_filter(const TableDef& table, std::string_view filter);

// A filter that passes the check and decides yes or no.
bool record_filter_works(const TableDef& table, std::string_view filter);

}  // namespace velk::core
