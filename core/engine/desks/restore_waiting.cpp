// The restore waiting at the host, as the engine keeps it and refuses desks' changes by it.
#include "core/engine/desks/restore_waiting.hpp"

#include <fmt/format.h>

#include <mutex>

#include "core/engine/rows/command_table.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::engine {

std::optional<std::string> hold_for_staging(Engine& engine) {
  std::scoped_lock hold(engine.mutex());
  std::optional<std::string> before = engine.restore_waiting;
  if (!engine.restore_waiting) engine.restore_waiting.emplace();
  return before;
}

void staging_ended(Engine& engine, const std::optional<std::string>& before, const std::optional<std::string>& staged) {
  std::scoped_lock hold(engine.mutex());
  engine.restore_waiting = staged ? staged : before;
  if (staged && staged != before) publish_notice(engine, notice::RestoreWaiting{*staged});
}

void note_restore_withdrawn(Engine& engine) {
  std::scoped_lock hold(engine.mutex());
  if (!engine.restore_waiting) return;
  engine.restore_waiting.reset();
  publish_notice(engine, notice::RestoreWithdrawn{});
}

std::optional<CommandError> refused_while_restore_waits(const Engine& engine, const Command& command) {
  if (!engine.restore_waiting) return std::nullopt;
  const CommandRow& row = command_row(command.kind());
  // A command that checkpoints after it is one that wrote to the file.
  if (!row.checkpoint && command.kind() != kinds::lock_record) return std::nullopt;
  const std::string& moment = *engine.restore_waiting;
  if (moment.empty()) {
    return CommandError::invalid(
               "a restore is waiting at the computer that holds the database: it will replace the database the "
               "next time it opens there, so this change would be lost — nothing was saved")
        .with_said(said("backup.restoreWaitingNoMoment"));
  }
  return CommandError::invalid(fmt::format("a restore is waiting at the computer that holds the database: it will "
                                           "put the database back to {} the next time it opens there, so this "
                                           "change would be lost — nothing was saved",
                                           moment))
      .with_said(said("backup.restoreWaiting", {{"moment", moment}}));
}

}  // namespace velk::core::engine
