// restore_variables_for_older_desk: what a desk older than 1.7.4 drops from a find, a form or a
// macro it saves (variable criteria, variable boxes, wrapped variable steps), put back from the
// texts the stored design keeps for it, or the save refused when a wrapped step has gone.
#pragma once

#include <span>

#include "core/compat/desk_version.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/find/find.hpp"
#include "core/protocol/command.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/variable/variable.hpp"

namespace velk::core::compat {

// Changes the command in place; an error means: answer it and do not run the command.
velk::Expected<void, CoreError> restore_variables_for_older_desk(const Connection& db, Command& command,
                                                                 DeskVersion desk);

// The find part on its own: criteria whose text is a variable's criterion text get the variable
// back, and an `is` among them the comparison the stored find made with it.
void restore_find_variables(Find& find, const Find* stored, std::span<const Variable> variables);

}  // namespace velk::core::compat
