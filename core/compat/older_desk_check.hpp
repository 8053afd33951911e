// older_desk_check: what an older desk's request left out, taken back from the database or refused.
#pragma once

#include "core/expected.hpp"

#include "core/compat/unsent.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/protocol/command.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::compat {

// Changes the command in place; an error means: answer it and do not run the command.
velk::Expected<void, CoreError> older_desk_check(const Connection& db, Command& command, const Unsent& unsent);

}  // namespace velk::core::compat
