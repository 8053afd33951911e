// `execute`: one engine request of the page, run on the calling window's database.
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/command_json.hpp"
#include "shell/commands/window_handlers.hpp"

namespace velk::shell {

Answer<Written<core::protocol::Response>> handle_execute(CallContext& call) {
  auto command = core::protocol::command_from_parsed_value(call.args.value("command"));
  if (!command) return refused(invalid_args_text("execute", "command", command.error().text()));
  return execute_read_command(call, *command);
}

Answer<Written<core::protocol::Response>> execute_read_command(CallContext& call,
                                                               const core::protocol::Command& command) {
  // A CSV export writes a file: only to a path picked in a save dialog, once per pick.
  if (command.kind() == core::protocol::kinds::export_csv) {
    const std::string& path = command.args<core::protocol::kinds::export_csv>().path;
    if (!call.shell.windows().may_write(path)) {
      return refused(core::value::CommandError::denied(ungranted_path_message(path)));
    }
  }
  EngineAnswer answer = call.desk->run_command(command);
  if (!answer) return refused(answer.error());
  return Written<core::protocol::Response>{std::move(*answer)};
}

}  // namespace velk::shell
