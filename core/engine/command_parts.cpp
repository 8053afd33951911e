// Copying named parts out of a command, leaving it as it is.
#include "core/engine/command_parts.hpp"

namespace velk::core::engine {

std::optional<std::string> form_command_table(const Command& command) {
  switch (command.kind()) {
    case CommandKind::list_forms: return command.args<CommandKind::list_forms>().table;
    case CommandKind::save_form: return command.args<CommandKind::save_form>().table;
    default: return std::nullopt;
  }
}

std::optional<ReportNames> run_report_names(const Command& command) {
  if (command.kind() != CommandKind::run_report) return std::nullopt;
  const auto& args = command.args<CommandKind::run_report>();
  if (!args.found) return std::nullopt;
  return ReportNames{args.report.name, args.report.table};
}

}  // namespace velk::core::engine
