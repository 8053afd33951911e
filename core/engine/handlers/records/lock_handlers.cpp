// The handlers that take, renew and give back record locks; the rights gate ran before them.
#include "core/engine/handlers/records/lock_handlers.hpp"

#include <fmt/format.h>

#include "core/engine/sight/gates.hpp"
#include "core/engine/commits/record_locks.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {

Answer handle_lock_record(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::lock_record>();
  const Connection& db = engine.database.connection;
  // A table that is not there is not found, rather than a failed statement.
  auto exists = table_is_there(engine, args.table);
  if (!exists) return std::unexpected(to_command_error(exists.error()));
  if (!*exists) return std::unexpected(to_command_error(errors::NoSuchTable{args.table}));
  // A lock keeps others out while someone edits, so only those who may change or delete take one.
  if (!caller.full_rights) {
    auto rights = caller_table_rights(engine, caller.user_id, args.table);
    if (!rights) return std::unexpected(rights.error());
    if (!rights->update && !rights->del) {
      const std::string name = table_display_name(engine, args.table);
      return std::unexpected(
          denied_error(fmt::format("change records in '{}'", name), said("denied.changeRecords", {{"table", name}})));
    }
  }
  auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, args.table);
  if (!sight) return std::unexpected(sight.error());
  auto source = records_source(engine, args.table);
  if (!source) return std::unexpected(to_command_error(source.error()));
  auto visible = record_visible(db, *source, args.id, sight->row_filter, &engine.read_memo.statements());
  if (!visible) return std::unexpected(to_command_error(visible.error()));
  if (!*visible) {
    const std::string name = table_display_name(engine, args.table);
    return std::unexpected(
        CommandError::invalid(fmt::format("there is no record {} in '{}' that you can see", args.id, name))
            .with_said(said("sight.noSuchRecord", {{"id", std::to_string(args.id)}, {"table", name}})));
  }
  const LockKey key{args.table, args.id};
  expire_lock(engine, key);
  if (const LockEntry* held = find_lock(engine, key); held != nullptr && !held->belongs_to(caller)) {
    return Response::make<ResponseKind::lock>(Lock{false, held->holder});
  }
  // A renewal restarts the whole lease and tells no one.
  const bool renewal = has_lock(engine, key);
  put_lock(engine, key,
           LockEntry{caller.name, engine.clock.now() + engine.lock_lease, caller.full_rights, caller.user_id});
  if (!renewal) publish_record_busy(engine, notice::RecordBusy{args.table, args.id, caller.name}, caller);
  return Response::make<ResponseKind::lock>(Lock{true, caller.name});
}

Answer handle_unlock_record(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::unlock_record>();
  const LockKey key{args.table, args.id};
  // The lease is not looked at: the holder gives back even a lock that ran out.
  if (const LockEntry* held = find_lock(engine, key); held != nullptr && held->belongs_to(caller)) {
    drop_lock(engine, key);
    publish_notice(engine, notice::RecordFreed{args.table, args.id});
  }
  return Response::make<ResponseKind::done>();
}

}  // namespace velk::core::engine
