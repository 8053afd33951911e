// The design an older desk's request replaces, as stored: looked up by its former or own name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/design/form.hpp"
#include "core/expected.hpp"
#include "core/macro/macro.hpp"
#include "core/report/report.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::compat {

// `rename_from` when given, else the design's own name; trimmed at both ends.
std::string stored_lookup_name(const std::optional<std::string>& rename_from, std::string_view name);

// None when there is no such design or its definition does not read; a database error is returned.
velk::Expected<std::optional<Form>, CoreError> stored_form(const Connection& db, std::string_view table,
                                                           std::string_view name);
velk::Expected<std::optional<Macro>, CoreError> stored_macro(const Connection& db, std::string_view table,
                                                             std::string_view name);
// A report counts only when it is on the same table.
velk::Expected<std::optional<Report>, CoreError> stored_report(const Connection& db, std::string_view table,
                                                               std::string_view name);

}  // namespace velk::core::compat
