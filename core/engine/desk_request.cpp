// The sharing host's envelope of a desk's request: the lane, the import's turn, the standing, the
// gates, the older-desk checks, the command, and the answer as the desk's release reads it.
#include "core/engine/desk_request.hpp"

#include "core/engine/rows/command_gates.hpp"
#include "core/engine/desks/desk_request_checks.hpp"
#include "core/engine/engine.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/aside/read_aside.hpp"
#include "core/engine/turns/request_turn.hpp"
#include "core/engine/desks/restore_waiting.hpp"
#include "core/engine/state/turn_holder.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::engine {
namespace {

// The first release whose desks read "net.importRunning" as a wait and ask again.
constexpr DeskVersion desk_told_of_imports = compat::versions::v1_7_5;

CommandError denied_to_desk(std::string action, std::string_view key) {
  return CommandError{value::command_error::Denied{std::move(action), value::said(key)}};
}

}  // namespace

DeskAnswer handle_desk_request(Engine& engine, const DeskAtWork& desk, const Command& command,
                               std::string_view frame_text, const std::function<void(std::string_view)>& note) {
  // A reading whose account and device still hold is served beside the lock, at one state.
  if (auto aside = answer_desk_aside(engine, desk.caller, desk.device_id, desk.created_at, desk.version, command)) {
    return {std::move(*aside)};
  }
  const bool held = engine.mutex().try_lock();
  // Behind an import's turn a desk of this release is told whose import it is and asks again; an
  // older desk, which would take the answer for a failure, waits in line as it always did.
  if (!held && desk.version >= desk_told_of_imports) {
    if (auto turn = engine.turn_for.held()) return {std::unexpected(waiting_for_turn(*turn))};
  }
  bool account_gone = false;
  // The standing, the gates and the command's own reading check the file's state once between
  // them, in the memo's one turn.
  Answer answer = answer_in_turn(
      engine, held,
      [&]() -> Answer {
        const people::DeskStanding standing =
            desk_standing(engine, desk.device_id, desk.caller.user_id, desk.created_at);
        if (standing == people::DeskStanding::account_gone) {
          account_gone = true;
          return std::unexpected(
              denied_to_desk("use this database: the account has been suspended or removed", "denied.accountGone"));
        }
        if (standing == people::DeskStanding::device_revoked) {
          return std::unexpected(denied_to_desk(
              "use this database from this computer: its pairing has been revoked — pair it again from the host's "
              "Sharing screen",
              "denied.deviceRevoked"));
        }
        // Checked under the lock the staging takes, so no change is acknowledged after the desks were told.
        if (auto waiting = refused_while_restore_waits(engine, command)) return std::unexpected(std::move(*waiting));
        if (auto gate = gate_remote_request(engine, desk.caller, command); !gate) return std::unexpected(gate.error());
        auto checked = desk_request_checks(engine, desk.caller, desk.version, command, frame_text, note);
        if (!checked) return std::unexpected(std::move(checked.error()));
        auto answered = handle_request_locked(engine, desk.caller, *checked);
        if (!answered) {
          prepare_error_for_desk(engine, *checked, desk.version, answered.error());
          return answered;
        }
        prepare_answer_for_desk(engine, desk.caller, *checked, desk.version, *answered);
        return answered;
      },
      in_line_for(command.kind()));
  return {std::move(answer), account_gone};
}

}  // namespace velk::core::engine
