// A clash on a unique value judged by what the writer's role lets them see: one that involves only a
// field the role hides or records its filter leaves out would tell the writer the hidden value, or
// that the hidden record is there, by its very refusal, so it is told in words that name neither.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/access/sight.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/statement.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// Whether `error`, the database's refusal of the statement `sql` (an INSERT or an UPDATE of the
// record `me`, its values bound by `bind`), is a clash on a unique value with nothing the caller
// sees: over a field `sight` hides, or with records only outside its filter. The statement is run
// again inside a savepoint, with the records it clashes with set aside, and the records in sight
// are counted before and after: none set aside in sight means none the caller sees clashes.
velk::Expected<bool, CoreError> clash_out_of_sight(const Connection& db, std::string_view table, const Sight& sight,
                                                   const CoreError& error, std::string_view sql, std::int64_t me,
                                                   const std::function<void(Statement&)>& bind);

// The refusal of such a clash: it names no field, record or value.
CoreError clash_refusal(std::string_view table_name);

}  // namespace velk::core::data
