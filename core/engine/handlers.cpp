// The handlers of the database and table listing commands and of the engine's own state
// commands (news, maintenance), the table of every handler built so far; every other
// kind answers that it is not built yet.
#include "core/engine/handlers.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/db/meta.hpp"
#include "core/db/share_on_open.hpp"
#include "core/engine/edit_handlers.hpp"
#include "core/engine/handle_check_formula.hpp"
#include "core/engine/handle_list_choices.hpp"
#include "core/engine/history_handlers.hpp"
#include "core/engine/lock_handlers.hpp"
#include "core/engine/read_handlers.hpp"
#include "core/engine/relate_handlers.hpp"
#include "core/engine/schema_handlers.hpp"
#include "core/schema/load_table_def.hpp"
#include "core/schema/table_view.hpp"
#include "core/value/to_command_error.hpp"
#include "core/value/said_build.hpp"
#include "core/value/utf8.hpp"

namespace velk::core {
namespace {

template <class T>
std::unexpected<CommandError> core_failure(const std::expected<T, CoreError>& r) {
  return std::unexpected(to_command_error(r.error()));
}

Answer not_built(Engine&, const Caller&, const Command& command) {
  return std::unexpected(CommandError::internal(
      fmt::format("the command {} is not available in this version of the engine yet", command.name())));
}

Answer handle_ping(Engine&, const Caller&, const Command& c) {
  return Response::make<ResponseKind::pong>({c.args<CommandKind::ping>().token});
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
  return Response::make<ResponseKind::database>(std::move(info));
}

Answer handle_rename_database(Engine& engine, const Caller&, const Command& c) {
  const std::string name(trim_white_space(c.args<CommandKind::rename_database>().display_name));
  if (name.empty()) {
    return std::unexpected(CommandError::invalid("a database needs a name").with_said(said("schema.databaseNeedsName")));
  }
  if (auto done = set_meta_value(engine.database.connection, "display_name", name); !done) return core_failure(done);
  publish_notice(engine, notice::DatabaseRenamed{name});
  return Response::make<ResponseKind::done>();
}

Answer handle_set_share_on_open(Engine& engine, const Caller&, const Command& c) {
  if (auto done = store_share_on_open(engine.database, c.args<CommandKind::set_share_on_open>().on); !done) {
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
  const std::string& table = c.args<CommandKind::describe_table>().table;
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
  return Response::make<ResponseKind::news>(collect_news(engine, caller, c.args<CommandKind::catch_up>().seen));
}

Answer handle_enter_maintenance(Engine& engine, const Caller& caller, const Command& c) {
  if (engine.maintenance) {
    if (engine.maintenance->belongs_to(caller)) return Response::make<ResponseKind::maintenance>(MaintenanceState{true, caller.name, {}});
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
  if (!blocking.empty() && !c.args<CommandKind::enter_maintenance>().force) return Response::make<ResponseKind::maintenance>(MaintenanceState{false, std::nullopt, std::move(blocking)});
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

constexpr std::array<Handler, command_kind_count> build_table() {
  std::array<Handler, command_kind_count> t{};
  for (Handler& h : t) h = &not_built;
  auto set = [&](CommandKind k, Handler h) { t[static_cast<std::size_t>(k)] = h; };
  set(CommandKind::ping, &handle_ping);
  set(CommandKind::describe_database, &handle_describe_database);
  set(CommandKind::rename_database, &handle_rename_database);
  set(CommandKind::set_share_on_open, &handle_set_share_on_open);
  set(CommandKind::list_tables, &handle_list_tables);
  set(CommandKind::describe_table, &handle_describe_table);
  set(CommandKind::check_formula, &handle_check_formula);
  set(CommandKind::list_choices, &handle_list_choices);
  set(CommandKind::lock_record, &handle_lock_record);
  set(CommandKind::unlock_record, &handle_unlock_record);
  set(CommandKind::catch_up, &handle_catch_up);
  set(CommandKind::record_history, &handle_record_history);
  set(CommandKind::table_history, &handle_table_history);
  set(CommandKind::sign_ins, &handle_sign_ins);
  set(CommandKind::enter_maintenance, &handle_enter_maintenance);
  set(CommandKind::leave_maintenance, &handle_leave_maintenance);
  set(CommandKind::create_table, &handle_create_table);
  set(CommandKind::add_field, &handle_add_field);
  set(CommandKind::drop_field, &handle_drop_field);
  set(CommandKind::add_unique_together, &handle_add_unique_together);
  set(CommandKind::drop_unique_together, &handle_drop_unique_together);
  set(CommandKind::set_field_unique, &handle_set_field_unique);
  set(CommandKind::clear_field_unique, &handle_clear_field_unique);
  set(CommandKind::set_field_required, &handle_set_field_required);
  set(CommandKind::set_field_rules, &handle_set_field_rules);
  set(CommandKind::set_field_formatting, &handle_set_field_formatting);
  set(CommandKind::set_field_shown, &handle_set_field_shown);
  set(CommandKind::set_field_default, &handle_set_field_default);
  set(CommandKind::drop_table, &handle_drop_table);
  set(CommandKind::rename_table, &handle_rename_table);
  set(CommandKind::set_table_folder, &handle_set_table_folder);
  set(CommandKind::rename_field, &handle_rename_field);
  set(CommandKind::reorder_fields, &handle_reorder_fields);
  set(CommandKind::field_usage, &handle_field_usage);
  set(CommandKind::check_field_type, &handle_check_field_type);
  set(CommandKind::change_field_type, &handle_change_field_type);
  set(CommandKind::commit_edit, &handle_commit_edit);
  set(CommandKind::restore_deleted, &handle_restore_deleted);
  set(CommandKind::fill_field, &handle_fill_field);
  set(CommandKind::query_rows, &handle_query_rows);
  set(CommandKind::found_ids, &handle_found_ids);
  set(CommandKind::locate_record, &handle_locate_record);
  set(CommandKind::export_csv, &handle_export_csv);
  set(CommandKind::export_csv_text, &handle_export_csv_text);
  set(CommandKind::read_records, &handle_read_records);
  set(CommandKind::ensure_sort_index, &handle_ensure_sort_index);
  set(CommandKind::list_relationships, &handle_list_relationships);
  set(CommandKind::related_rows, &handle_related_rows);
  set(CommandKind::save_relationship, &handle_save_relationship);
  set(CommandKind::delete_relationship, &handle_delete_relationship);
  return t;
}

constexpr std::array<Handler, command_kind_count> handlers = build_table();

}  // namespace

const std::array<Handler, command_kind_count>& handler_table() { return handlers; }

bool has_handler(CommandKind kind) { return handlers[static_cast<std::size_t>(kind)] != &not_built; }

}  // namespace velk::core
