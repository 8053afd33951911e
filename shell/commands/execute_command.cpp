// `execute`: one engine request of the page, run on the calling window's database.
#include <fmt/format.h>

#include "shell/commands/handlers.hpp"
#include "shell/engine_request.hpp"

namespace velk::shell {

Reply handle_execute(CallContext& call) {
  const Json& command = call.args.value("command");
  auto request = read_engine_request(command);
  if (!request) {
    return Reply::reject(fmt::format("the command execute was given an argument command that cannot be read: {}",
                                     request.error()));
  }
  // A CSV export writes a file: only to a path picked in a save dialog, once per pick.
  if (request->export_path && !call.shell.windows().may_write(*request->export_path)) {
    return Reply::reject(Json{{"error", "denied"},
                              {"data", {{"action", ungranted_path_message(*request->export_path)}, {"said", nullptr}}}});
  }
  EngineAnswer answer = call.desk->run_command(command);
  if (!answer) return Reply::reject(std::move(answer.error()));
  return Reply::resolve(std::move(*answer));
}

}  // namespace velk::shell
