// A table's stored macros, as listed and as the walks and checks see them.
#pragma once

#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/macro/macro.hpp"
#include "core/macro/macro_chain.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::macro {

// By name, ASCII letters folded; a definition that does not read is left out without a word, and
// every check and the save then pass it over.
velk::Expected<std::vector<SavedMacro>, CoreError> macros_of_table(const Connection& db, std::string_view table);

// Each macro's name with its steps, ordered by the bytes of the names.
TableMacros macro_map(const std::vector<SavedMacro>& macros);

// Deletes the macro stored under the trimmed name (ASCII case folded); a name no macro has
// deletes nothing. Forms and macros that still run it keep naming it: the runner tells the
// person the macro is gone, which is kinder than taking steps out of their designs unasked.
velk::Expected<void, CoreError> delete_saved_macro(const Connection& db, std::string_view table, std::string_view name);

}  // namespace velk::core::macro
