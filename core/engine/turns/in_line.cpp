// Which requests leave their work in line and which wait for the lock themselves.
#include "core/engine/turns/in_line.hpp"

#include "core/engine/turns/one_commit_run.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/command_facts.hpp"

namespace velk::core::engine {

InLine in_line_for(CommandKind kind) {
  if (shares_commit(kind)) return InLine::shares_commit;
  // A run may read a whole table; on a large one it reads beside the lock, from its own thread.
  if (command_facts(kind).snapshot == SnapshotUse::run) return InLine::own_thread;
  // So do found ids and a record's place, which may read a whole order beside the lock.
  if (kind == kinds::found_ids || kind == kinds::locate_record) return InLine::own_thread;
  return InLine::errand;
}

}  // namespace velk::core::engine
