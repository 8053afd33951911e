// Storing, removing and looking up a table's saved forms: every check first, then one
// transaction that writes the row and, for a rename, the designs that name the form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/design/form.hpp"
#include "core/design_store/styles.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

// Gives the form as stored: trimmed names, numbers in range, `several` worked out, variable boxes
// and steps dressed for older desks. Form names are compared byte for byte. `settings` carries
// the statement fault of tests.
velk::Expected<Form, CoreError> store_form_definition(const Connection& db, std::string_view table, const Form& given,
                                                      const std::optional<std::string>& rename_from,
                                                      const ChangeSettings& settings = {},
                                                      const UnreadableStyle& unreadable = {});

// The name exactly as sent; a name without a row is no error, and nothing that names it changes.
velk::Expected<void, CoreError> remove_form(const Connection& db, std::string_view table, std::string_view name);

velk::Expected<bool, CoreError> form_exists(const Connection& db, std::string_view table, std::string_view name);

}  // namespace velk::core::design_store
