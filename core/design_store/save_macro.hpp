// Saving a macro: every check against the table and its designs first, then one transaction
// that writes the row and, for a rename, what named the old name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/macro/macro.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

// Equal once trimmed, ASCII letters compared without regard to case.
bool same_macro_name(std::string_view a, std::string_view b);

// Gives the macro as stored: trimmed name and key, steps with their variable wrappers made afresh.
velk::Expected<Macro, CoreError> save_macro(const Connection& db, std::string_view table, const Macro& given,
                                            const std::optional<std::string>& rename_from);

}  // namespace velk::core::design_store
