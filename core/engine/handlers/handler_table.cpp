// The handlers of the database and table listing commands and of the engine's own state
// commands (news, maintenance), and the registry of every handler and of the reader a lane reads
// each command with, expanded from the handler and snapshot columns of the command catalogue.
#include "core/engine/handlers/handler_table.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/db/system_tables/meta.hpp"
#include "core/db/places/share_on_open.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/handlers/designs/design_handlers.hpp"
#include "core/engine/handlers/records/edit_handlers.hpp"
#include "core/engine/handlers/records/find_handlers.hpp"
#include "core/engine/handlers/records/check_formula_handler.hpp"
#include "core/engine/handlers/records/list_choices_handler.hpp"
#include "core/engine/handlers/records/history_handlers.hpp"
#include "core/engine/handlers/records/lock_handlers.hpp"
#include "core/engine/handlers/designs/macro_handlers.hpp"
#include "core/engine/messages/message_filing.hpp"
#include "core/engine/sight/news_sight.hpp"
#include "core/engine/handlers/designs/message_handlers.hpp"
#include "core/engine/handlers/records/numbering_handlers.hpp"
#include "core/engine/handlers/designs/people_handlers.hpp"
#include "core/engine/handlers/designs/query_handlers.hpp"
#include "core/engine/handlers/records/read_handlers.hpp"
#include "core/engine/handlers/designs/relate_handlers.hpp"
#include "core/engine/handlers/designs/report_handlers.hpp"
#include "core/engine/handlers/designs/schema_handlers.hpp"
#include "core/engine/handlers/designs/variable_handlers.hpp"
#include "core/engine/aside/read_aside.hpp"
#include "core/protocol/command_catalogue.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::engine {
namespace {

template <class T>
std::unexpected<CommandError> core_failure(const velk::Expected<T, CoreError>& r) {
  return std::unexpected(to_command_error(r.error()));
}

Answer handle_ping(Engine&, const Caller&, const Command& c) {
  return Response::make<ResponseKind::pong>({c.args<kinds::ping>().token});
}

Answer handle_describe_database(Engine& engine, const Caller&, const Command&) {
  const Connection& db = engine.database.connection;
  DatabaseInfo info;
  auto name = meta_value(db, "display_name");
  if (!name) return core_failure(name);
  info.display_name = name->value_or("");
  auto version = user_version(db);
  if (!version) return core_failure(version);
  info.format_version = *version;
  auto count = db.first_int64(
      "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "AND name NOT LIKE '\\_sys\\_%' ESCAPE '\\'");
  if (!count) return std::unexpected(to_command_error(CoreError(count.error())));
  info.table_count = static_cast<std::uint64_t>(count->value_or(0));
  if (engine.maintenance) info.maintenance = engine.maintenance->name;
  auto id = meta_value(db, "database_id");
  if (!id) return core_failure(id);
  info.database_id = *id;
  info.share_on_open = share_on_open_setting(engine.database);
  info.restore_waiting = engine.restore_waiting;
  info.restored_to = engine.restored_to;
  return Response::make<ResponseKind::database>(std::move(info));
}

Answer handle_rename_database(Engine& engine, const Caller&, const Command& c) {
  const std::string name(trim_white_space(c.args<kinds::rename_database>().display_name));
  if (name.empty()) {
    return std::unexpected(
        CommandError::invalid("a database needs a name").with_said(said("schema.databaseNeedsName")));
  }
  if (auto done = set_meta_value(engine.database.connection, "display_name", name); !done) return core_failure(done);
  publish_notice(engine, notice::DatabaseRenamed{name});
  return Response::make<ResponseKind::done>();
}

Answer handle_set_share_on_open(Engine& engine, const Caller&, const Command& c) {
  if (auto done = store_share_on_open(engine.database, c.args<kinds::set_share_on_open>().on); !done) {
    return core_failure(done);
  }
  return Response::make<ResponseKind::done>();
}

Answer handle_list_tables(Engine& engine, const Caller&, const Command&) {
  auto list = table_summaries(engine.database.connection);
  if (!list) return core_failure(list);
  return Response::make<ResponseKind::tables>(std::move(*list));
}

Answer handle_describe_table(Engine& engine, const Caller& caller, const Command& c) {
  const std::string& table = c.args<kinds::describe_table>().table;
  auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, table);
  if (!sight) return std::unexpected(sight.error());
  auto def = load_table_def(engine.database.connection, table);
  if (!def) return core_failure(def);
  TableDef visible = remove_hidden_fields(std::move(*def), *sight);
  RecordRights rights{true, true, true, sight->row_filter.has_value()};
  if (!caller.full_rights) {
    auto r = caller_table_rights(engine, caller.user_id, table);
    if (!r) return std::unexpected(r.error());
    rights.create = r->create;
    rights.update = r->update;
    rights.del = r->del;
  }
  visible.rights = rights;
  return Response::make<ResponseKind::table>(std::move(visible));
}

Answer handle_catch_up(Engine& engine, const Caller& caller, const Command& c) {
  return Response::make<ResponseKind::news>(news_in_sight(engine, caller, c.args<kinds::catch_up>().seen));
}

Answer handle_enter_maintenance(Engine& engine, const Caller& caller, const Command& c) {
  if (engine.maintenance) {
    if (engine.maintenance->belongs_to(caller))
      return Response::make<ResponseKind::maintenance>(MaintenanceState{true, caller.name, {}});
    const std::string& holder = engine.maintenance->name;
    return std::unexpected(
        CommandError::conflict(fmt::format("the database is already closed for maintenance by {}", holder))
            .with_said(said("maintenance.alreadyClosed", {{"holder", holder}})));
  }
  const auto now = engine.clock.now();
  std::erase_if(engine.locks, [&](const auto& entry) { return entry.second.expires <= now; });
  std::vector<std::string> blocking;
  for (const auto& [key, lock] : engine.locks) {
    if (!lock.belongs_to(caller)) blocking.push_back(lock.holder);
  }
  std::sort(blocking.begin(), blocking.end());
  blocking.erase(std::unique(blocking.begin(), blocking.end()), blocking.end());
  if (!blocking.empty() && !c.args<kinds::enter_maintenance>().force)
    return Response::make<ResponseKind::maintenance>(MaintenanceState{false, std::nullopt, std::move(blocking)});
  std::vector<LockKey> freed;
  for (const auto& [key, lock] : engine.locks) {
    if (!lock.belongs_to(caller)) freed.push_back(key);
  }
  for (LockKey& key : freed) {
    engine.locks.erase(key);
    publish_notice(engine, notice::RecordFreed{std::move(key.table), key.id});
  }
  engine.maintenance = MaintenanceHolder{caller.name, caller.full_rights, caller.user_id};
  publish_notice(engine, notice::MaintenanceOn{caller.name});
  return Response::make<ResponseKind::maintenance>(MaintenanceState{true, caller.name, {}});
}

Answer handle_leave_maintenance(Engine& engine, const Caller&, const Command&) {
  if (engine.maintenance) {
    engine.maintenance.reset();
    publish_notice(engine, notice::MaintenanceOff{});
  }
  return Response::make<ResponseKind::maintenance>(MaintenanceState{false, std::nullopt, {}});
}

// The engine holds no desk's requests: the sharing host answers this for the desks signed in to
// it before the engine is asked (net/host/desk_requests.hpp), so any other caller is told that
// nothing is known of the request.
Answer handle_request_state(Engine&, const Caller&, const Command&) {
  return Response::make<ResponseKind::request_state>(RequestState{});
}

// The reading of each command served aside, as its row's snapshot column names it: one(reader).
#define VELK_LANE_none nullptr
#define VELK_LANE_run nullptr
#define VELK_LANE_one(reader) &reader
#define VELK_LANE(name, number, variant, args, answer, rights, notice, since, desk, formula, snapshot, finds, page, \
                  handler)                                                                                          \
  {kinds::name, LaneReader{VELK_LANE_##snapshot}},
constexpr std::array<LaneReader, command_kind_count> lane_readers =
    in_kind_order<LaneReader>({VELK_COMMAND_CATALOGUE(VELK_LANE)});
#undef VELK_LANE
#undef VELK_LANE_none
#undef VELK_LANE_run
#undef VELK_LANE_one

#define VELK_HANDLER(name, number, variant, args, answer, rights, notice, since, desk, formula, snapshot, finds, page, \
                     handler)                                                                                          \
  {kinds::name, &handler},
constexpr std::array<Handler, command_kind_count> handlers =
    in_kind_order<Handler>({VELK_COMMAND_CATALOGUE(VELK_HANDLER)});
#undef VELK_HANDLER

}  // namespace

std::span<const Handler> handler_table() { return handlers; }

LaneReader lane_reader(CommandKind kind) { return lane_readers[static_cast<std::size_t>(kind)]; }

}  // namespace velk::core::engine
