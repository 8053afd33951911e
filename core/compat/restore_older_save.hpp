// restore_older_desk_save: the stored steps put back in place of the placeholders a desk before
// 1.7.0 was sent, or the save refused when one of them has gone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/compat/desk_version.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/macro/step.hpp"
#include "core/protocol/command.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::compat {

struct PlaceholderSource {
  const Step* step;
  std::string owner;  // the button's label, or the macro's name
};

// The owner of the first placeholder group not given back in full, or none.
std::optional<std::string> restore_placeholders(const Connection& db, const std::vector<Step*>& steps,
                                                const std::vector<PlaceholderSource>& stored);

velk::Expected<void, CoreError> restore_older_desk_save(const Connection& db, Command& command, DeskVersion desk);

}  // namespace velk::core::compat
