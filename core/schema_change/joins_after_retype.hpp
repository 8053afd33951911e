// Whether a field's new type would leave a relationship matching on it unable to meet its other side.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/fields/field_type.hpp"
#include "core/value/said/said.hpp"

namespace velk::core::schema_change {

struct BrokenJoin {
  std::string text;  // English wording of the refusal
  Said said;
};

// The first relationship (by name) that matches on `field` of `table`, could meet its other side
// and could not once the field holds `to`: a whole number matched with a text never equals it, so
// every related panel and summary over it would find nothing. A relationship whose sides could not
// meet before is not this change's doing, and one whose table or field has gone is left out.
velk::Expected<std::optional<BrokenJoin>, CoreError> join_broken_by_retype(const Connection& db, const TableDef& table,
                                                                           std::string_view field, const FieldType& to);

}  // namespace velk::core::schema_change
