// What uses a variable among a table's forms, buttons, macros and saved finds, and rewriting
// those designs when the variable gets a new name or goes away.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/variable/variable.hpp"

namespace velk::core::design_store {

// What desks older than 1.7.4 show in a variable's place on a form and in a find.
std::string variable_box_text(std::string_view name);
std::string variable_criterion_text(std::string_view name);

// Forms that show it, buttons and macros whose steps use it, saved finds that compare with it.
// An ident no variable has gives empty lists unless some design still names it.
velk::Expected<VariableUsage, CoreError> variable_usage(const Connection& db, std::string_view table,
                                                        std::string_view ident);

// Inside the caller's transaction: formulas that name the variable get its new name, and the
// texts older desks show are made again; designs that do not name it are not written.
velk::Expected<void, CoreError> rename_variable_in_designs(const Connection& db, std::string_view table,
                                                           const TableDef& def, std::span<const Variable> variables,
                                                           const Variable& stored, const Variable& saved);

// Inside the caller's transaction: takes every box showing the variable off the table's forms.
velk::Expected<std::uint64_t, CoreError> remove_variable_boxes(const Connection& db, std::string_view table,
                                                               std::string_view ident);

}  // namespace velk::core::design_store
