// minimum_host_version: each command, its members and its finds tested against the versions that brought them.
#include "core/compat/minimum_host_version.hpp"

#include <algorithm>
#include <string>

#include "core/compat/command_since.hpp"
#include "core/compat/member_needs.hpp"
#include "core/json/parsed_value.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/protocol/command_finds.hpp"
#include "core/protocol/command_json.hpp"
#include "core/report/report_args.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::compat {
namespace {

using namespace versions;

DeskVersion finds_need(const Command& command) {
  DeskVersion need = v1_4_1;
  for (const Find& find : finds_of_command(command)) {
    for (const FindRequest& request : find.requests) {
      for (const Criterion& criterion : request.criteria) {
        if (criterion.variable) need = std::max(need, v1_7_4);
        if (criterion.via) need = std::max(need, v1_7_2);
      }
    }
  }
  return need;
}

// What the command's members ask, read over its written form; a command that cannot be written is
// held back from every host older than the newest any fact names.
DeskVersion arguments_need(const Command& command) {
  const DeskVersion own = command_since(command.kind());
  if (!has_member_needs(command.kind())) return own;
  std::string text;
  if (!write_command(command, text)) return member_needs::newest();
  auto written = json::parsed_value_from_text(text);
  if (!written) return member_needs::newest();
  const json::Content* args = json::member_of(*written, "args");
  return args == nullptr ? own : std::max(own, members_need(command.kind(), *args));
}

}  // namespace

DeskVersion minimum_host_version(const Command& command) {
  return std::max(arguments_need(command), finds_need(command));
}

void rewrite_for_older_host(Command& command, DeskVersion host) {
  if (host >= v1_7_0 || command.kind() != kinds::run_report) return;
  auto args = command.args<kinds::run_report>();
  if (!args.found) return;
  if (args.report.found_set) {
    args.report.records = records::Only{std::move(*args.found)};
    args.report.found_set = false;
  }
  args.found.reset();
  command = Command::make<kinds::run_report>(std::move(args));
}

CommandError older_host_error() {
  CommandError error = CommandError::invalid(
      "The computer sharing this database runs an older Velkora, which can't do that yet. Update it first.");
  error.with_said(said("net.olderHost"));
  return error;
}

velk::Expected<Command, CommandError> command_for_host(Command command, DeskVersion host) {
  rewrite_for_older_host(command, host);
  if (host >= member_needs::newest()) return command;  // nothing asks more of it
  if (host < minimum_host_version(command)) return std::unexpected(older_host_error());
  return command;
}

}  // namespace velk::core::compat
