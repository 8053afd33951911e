// A table's saved forms in the order of their names, ASCII letters folded.
#pragma once

#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design/form.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design {

// A form whose definition does not read is left out without a word.
velk::Expected<std::vector<SavedForm>, CoreError> forms_of_table(const Connection& db, std::string_view table);

}  // namespace velk::core::design
