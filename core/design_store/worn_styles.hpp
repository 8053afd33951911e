// That every style the text and field items of a form or certificate wear exists.
#pragma once

#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/design/form.hpp"
#include "core/design_store/styles.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

// Refuses the first item, in order, whose style name is not exactly a stored style's; writes nothing.
velk::Expected<void, CoreError> check_worn_styles(const Connection& db, const Form& form, const TableDef& table,
                                                  std::string_view design, bool certificate,
                                                  const UnreadableStyle& unreadable = {});

}  // namespace velk::core::design_store
