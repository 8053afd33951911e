// What a command's row and its finds tell of it before any handler runs.
#include "core/engine/rows/command_gates.hpp"

#include "core/engine/rows/command_table.hpp"
#include "core/protocol/command_facts.hpp"
#include "core/protocol/command_finds.hpp"

namespace velk::core::engine {

CommandClass classify_command(const Command& command) {
  const CommandRow& row = command_row(command.kind());
  CommandClass cls{row.cls, {}};
  if (row.cls == ClassKind::ReadTable || row.cls == ClassKind::ChangeTable) cls.table = table_named(command);
  return cls;
}

velk::Expected<void, CommandError> gate_remote_request(Engine& engine, const Caller& caller, const Command& command) {
  return check_role_gate(engine, caller.user_id, caller.full_rights, classify_command(command));
}

bool remote_table_gate(Engine& engine, const Caller& caller, std::string_view table) {
  auto read = can_read_table(engine, caller.user_id, caller.full_rights, table);
  return read && *read;
}

bool carries_variable_find(const Command& command) {
  // The find being saved is kept as written: each screen works its variables out when it runs it.
  if (command_facts(command.kind()).finds == FindsCarried::saved) return false;
  for (const Find& find : finds_of_command(command)) {
    for (const FindRequest& request : find.requests) {
      for (const Criterion& criterion : request.criteria) {
        if (criterion.variable) return true;
      }
    }
  }
  return false;
}

}  // namespace velk::core::engine
