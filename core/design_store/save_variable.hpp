// Saving and deleting a table's variables, with the designs that name them kept in step.
#pragma once

#include <optional>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/fields/field_type.hpp"
#include "core/value/value.hpp"
#include "core/variable/variable.hpp"

namespace velk::core::design_store {

// Without an ident a new variable is made; with one, that variable is renamed, retyped (while no
// button, macro or saved find uses it) or given another starting value. All checks come before
// the one transaction, so a refusal stores nothing.
velk::Expected<Variable, CoreError> save_variable(const Connection& db, std::string_view table,
                                                  const std::optional<std::string>& ident, std::string_view name,
                                                  const FieldType& type, const std::optional<Value>& starts);

// A variable nothing uses goes, and its boxes leave the forms; an unknown one is no error.
velk::Expected<void, CoreError> delete_variable(const Connection& db, std::string_view table, std::string_view ident);

}  // namespace velk::core::design_store
