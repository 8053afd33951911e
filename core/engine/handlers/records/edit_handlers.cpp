// The record-editing handlers: rights and locks before the write, and after it the kept copies
// of deleted records, the row notices and the release of the writer's locks.
#include "core/engine/handlers/records/edit_handlers.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "core/data/writing/fill_found.hpp"
#include "core/data/writing/put_back_records.hpp"
#include "core/data/writing/removed_record.hpp"
#include "core/data/writing/row_checks.hpp"
#include "core/data/writing/write_record.hpp"
#include "core/engine/sight/shown_sights.hpp"
#include "core/engine/sight/caller_formula_scope.hpp"
#include "core/engine/commits/commit_stranding.hpp"
#include "core/engine/sight/deletion_sight.hpp"
#include "core/engine/sight/field_choices.hpp"
#include "core/engine/sight/find_sources.hpp"
#include "core/engine/basics/formula_scope_reader.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/commits/kept_copies_design.hpp"
#include "core/engine/messages/message_filing.hpp"
#include "core/engine/commits/record_locks.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/schema_change/unfinished_import.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/errors/command_failure.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {
namespace {

velk::Expected<void, CommandError> require_right(Engine& engine, const Caller& caller, std::string_view table,
                                                 bool TableRights::* right, const char* action, const char* key) {
  if (caller.full_rights) return {};
  auto rights = caller_table_rights(engine, caller.user_id, table);
  if (!rights) return std::unexpected(rights.error());
  if ((*rights).*right) return {};
  const std::string name = table_display_name(engine, table);
  return std::unexpected(denied_error(fmt::format(fmt::runtime(action), name), said(key, {{"table", name}})));
}

// The open savepoint of a rehearsed commit: rolled back when it is taken back, and when it
// leaves scope on a refusal's road.
class Rehearsal {
 public:
  explicit Rehearsal(const Connection& db) : db_(db) {}
  ~Rehearsal() {
    if (open_) velk::ignore(take_back(), "already refusing; the command's own savepoint rolls back the rest");
  }
  Rehearsal(const Rehearsal&) = delete;
  Rehearsal& operator=(const Rehearsal&) = delete;
  velk::Expected<void, SqliteError> take_back() {
    open_ = false;
    return db_.exec("ROLLBACK TO velk_rehearsal; RELEASE velk_rehearsal");
  }

 private:
  const Connection& db_;
  bool open_ = true;
};

}  // namespace

Answer handle_commit_edit(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::commit_edit>();
  const std::string table = args.table;
  if (auto gate = check_record_gate(engine, caller.user_id, caller.full_rights, table, args.edits); !gate) {
    return std::unexpected(gate.error());
  }
  auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, table);
  if (!sight) return std::unexpected(sight.error());
  // With no record held open by anyone there is nothing to expire or to be refused by.
  for (std::size_t p = 0; !engine.locks.empty() && p < args.edits.size(); ++p) {
    std::optional<std::int64_t> id;
    if (const auto* u = std::get_if<row_edit::Update>(&args.edits[p])) id = u->id;
    if (const auto* d = std::get_if<row_edit::Delete>(&args.edits[p])) id = d->id;
    if (!id) continue;
    const LockKey key{table, *id};
    expire_lock(engine, key);
    if (const LockEntry* held = find_lock(engine, key); held != nullptr && !held->belongs_to(caller)) {
      // A record out of the caller's sight is refused as out of sight by the write, locked or not:
      // who holds it, or that anyone does, is not the caller's to learn.
      auto inside = data::record_in_filter(sight->row_filter, engine.database.connection, table, *id);
      if (!inside) return failed(inside.error());
      if (!*inside) continue;
      return std::unexpected(
          CommandError::invalid(
              fmt::format("this record is being edited by {} — try again when they have finished", held->holder))
              .with_said(said("lock.held", {{"holder", held->holder}}))
              .with_at(p));
    }
  }
  // A filing commit leaves its messages' text and attachment list out of the field history: the
  // rows keep them, and a history of every filed body would double what filing stores.
  const bool filing = engine.filing_slot && engine.filing_slot->table == table;
  const std::vector<std::string> unlogged =
      filing ? std::vector<std::string>{engine.filing_slot->text_field, engine.filing_slot->attachments_field}
             : std::vector<std::string>{};
  // The design read for the engine's last commit of row edits serves this one too, when only
  // that commit came between.
  const data::WriteShape* shape = nullptr;
  if (engine.write_shapes.armed()) {
    auto kept = engine.write_shapes.shape(engine.database.connection, table, &engine.read_memo.statements());
    if (!kept) return failed(kept.error());
    shape = *kept;
  }
  // Counted before the write, since a deletion or a new key takes away what the count joins on.
  std::vector<StrandWatch> watched;
  if (args.refuse_stranding) {
    auto watching = watch_stranding(engine, caller, table, args.edits);
    if (!watching) return std::unexpected(watching.error());
    watched = std::move(*watching);
  }
  // A rehearsal writes inside a savepoint of its own, taken back whatever the write answers, so
  // that it meets every rule, unique field and required field the commit would, and leaves no
  // record, history row, counter or kept copy behind.
  std::optional<Rehearsal> rehearsal;
  if (args.rehearse) {
    if (auto begun = engine.database.connection.exec("SAVEPOINT velk_rehearsal"); !begun)
      return failed(CoreError(begun.error()));
    rehearsal.emplace(engine.database.connection);
  }
  // The sights an update may keep the shown version of; a batch that only adds and removes records
  // asks for none.
  data::ShownSights shown;
  if (std::ranges::any_of(args.edits, [](const RowEdit& e) { return std::get_if<row_edit::Update>(&e) != nullptr; })) {
    auto in_use = shown_sights_of(engine, table);
    if (!in_use) return std::unexpected(in_use.error());
    shown = std::move(*in_use);
  }
  auto written =
      write_record(engine.database.connection, table, args.edits, *sight, caller, unlogged,
                   &engine.read_memo.statements(), shape, list_reach_of(engine, caller), args.rehearse, &shown);
  if (!written) return failed(written.error());
  // After a write that stands (a stale version is answered first), and refused with the handler's
  // savepoint rolling the write back.
  if (!watched.empty()) {
    auto stranded = stranded_after(engine, table, std::move(watched));
    if (!stranded) return std::unexpected(stranded.error());
    if (!stranded->empty()) return std::unexpected(stranding_refusal(std::move(*stranded)));
  }
  if (rehearsal) {
    if (auto undone = rehearsal->take_back(); !undone) return failed(CoreError(undone.error()));
    // The id a rehearsed record would get tells how many records came before it; a caller whose
    // role narrows the table would learn of those it does not see. Nothing was stored, so the id
    // means nothing to them: each insert is answered as 0.
    if (sight->row_filter) std::fill(written->outcome.inserted.begin(), written->outcome.inserted.end(), 0);
    return Response::make<ResponseKind::committed>(std::move(written->outcome));
  }
  // A filing commit keeps its messages' originals in the same transaction as their rows: a
  // failure here rolls the rows back with the handler's savepoint.
  if (filing) {
    if (auto kept = keep_message_originals(engine.database.connection, *engine.filing_slot, written->outcome.inserted);
        !kept) {
      return failed(kept.error());
    }
  }
  // An import's batch counts itself in the same transaction as its rows.
  if (args.import_run) {
    if (auto counted =
            advance_import_record(engine.database.connection, table, *args.import_run, written->outcome.inserted);
        !counted) {
      return failed(counted.error());
    }
  }

  // Tested before the copies go into the list, which may push older ones out.
  auto held = filters_holding(engine, table, written->removed);
  if (!held) return failed(held.error());
  std::vector<DeletedRecord> kept;
  for (const RemovedRecord& r : written->removed)
    kept.push_back(DeletedRecord{table, r.id, removed_record_text(r), {}, std::nullopt});
  if (!kept.empty()) remember_deleted(engine, table, std::move(kept));

  for (const std::int64_t id : written->outcome.inserted) publish_notice(engine, notice::RowChanged{table, id});
  for (const RowEdit& edit : args.edits) {
    if (const auto* u = std::get_if<row_edit::Update>(&edit)) {
      std::vector<std::string> written;
      for (const auto& [field, value] : u->values) written.push_back(field);
      publish_update_notice(engine, notice::RowChanged{table, u->id}, std::move(written));
    }
    if (const auto* d = std::get_if<row_edit::Delete>(&edit)) {
      publish_notice(engine, notice::RowDeleted{table, d->id}, std::move((*held)[d->id]));
    }
  }
  std::vector<std::int64_t> freed;
  for (const auto& [key, lock] : engine.locks) {
    if (key.table == table && lock.belongs_to(caller)) freed.push_back(key.id);
  }
  std::sort(freed.begin(), freed.end());
  for (const std::int64_t id : freed) {
    drop_lock(engine, LockKey{table, id});
    publish_notice(engine, notice::RecordFreed{table, id});
  }
  return Response::make<ResponseKind::committed>(std::move(written->outcome));
}

Answer handle_restore_deleted(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::restore_deleted>();
  const std::string table = args.table;
  if (auto right =
          require_right(engine, caller, table, &TableRights::create, "add records to '{}'", "denied.addRecords");
      !right) {
    return std::unexpected(right.error());
  }
  forget_old_deleted(engine);
  auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, table);
  if (!sight) return std::unexpected(sight.error());
  std::vector<RemovedRecord> records;
  for (const std::int64_t id : args.ids) {
    const DeletedRecord* kept = nullptr;
    for (auto it = engine.recently_deleted.rbegin(); it != engine.recently_deleted.rend(); ++it) {
      if (it->table == table && it->id == id) {
        kept = &*it;
        break;
      }
    }
    std::optional<RemovedRecord> copy;
    if (kept != nullptr) copy = removed_record_from_text(kept->record_json);
    // A caller whose role narrows the table is answered of a copy out of their sight, and of one
    // pushed out of the list, which can no longer be judged, as of a record never deleted: before
    // anything else is said of it, since every other answer would tell that the record was there.
    if (sight->row_filter && copy) {
      auto inside = copy_in_filter(engine.database.connection, table, *copy, *sight->row_filter);
      if (!inside) return failed(inside.error());
      if (!*inside) copy.reset();
    }
    if (kept != nullptr && kept->cannot_return && (copy || !sight->row_filter))
      return std::unexpected(*kept->cannot_return);
    if (!copy && !sight->row_filter && deleted_pushed_out(engine, table, id)) {
      const std::string name = table_display_name(engine, table);
      return std::unexpected(
          CommandError::invalid(
              fmt::format("record {} in '{}' can no longer be put back — only the {} records deleted last are kept "
                          "for putting back, and it was not among them; it is in the restore points",
                          id, name, Engine::deleted_capacity))
              .with_said(said(
                  "undelete.pushedOut",
                  {{"id", std::to_string(id)}, {"table", name}, {"count", std::to_string(Engine::deleted_capacity)}})));
    }
    if (!copy) return failed(no_copy_kept(id, table_display_name(engine, table)));
    records.push_back(std::move(*copy));
  }
  // A change of the design that the copies were not carried through is told as what it is, not
  // as the statement SQLite could not run.
  if (auto def = load_table_def(engine.database.connection, table)) {
    for (const RemovedRecord& copy : records) {
      if (auto left = design_left_copy(*def, copy)) return std::unexpected(std::move(*left));
    }
  }
  auto outcome = put_back_deleted_record(engine.database.connection, table, records, *sight, caller);
  if (!outcome) return failed(outcome.error());
  const std::set<std::int64_t> back(outcome->inserted.begin(), outcome->inserted.end());
  std::erase_if(engine.recently_deleted,
                [&](const DeletedRecord& r) { return r.table == table && back.contains(r.id); });
  for (const std::int64_t id : outcome->inserted) publish_notice(engine, notice::RowChanged{table, id});
  return Response::make<ResponseKind::committed>(std::move(*outcome));
}

Answer handle_fill_field(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::fill_field>();
  const std::string table = args.table;
  if (auto right =
          require_right(engine, caller, table, &TableRights::update, "change records in '{}'", "denied.changeRecords");
      !right) {
    return std::unexpected(right.error());
  }
  const auto now = engine.clock.now();
  HeldRecords held;
  for (const auto& [key, lock] : engine.locks) {
    if (key.table == table && !lock.belongs_to(caller) && lock.expires > now) held.emplace(key.id, lock.holder);
  }
  // The find is judged like every other find: no criterion on a field the caller's role hides,
  // here or in a table it reaches.
  auto read_sight = sight_for_find(engine, caller, table, args.find);
  if (!read_sight) return std::unexpected(read_sight.error());
  auto visible = visible_definition(engine, caller, table);
  if (!visible) return std::unexpected(visible.error());
  auto scope = caller_formula_scope(engine, caller, *visible);
  if (!scope) return std::unexpected(scope.error());
  auto shown = shown_sights_of(engine, table);
  if (!shown) return std::unexpected(shown.error());
  auto changed =
      edit_found_records(engine.database.connection, FillRequest{args, read_sight->sight, read_sight->through, *scope,
                                                                 caller, held, list_reach_of(engine, caller), &*shown});
  if (!changed) return failed(changed.error());
  for (const std::int64_t id : *changed) publish_notice(engine, notice::RowChanged{table, id});
  return Response::make<ResponseKind::filled>(Filled{changed->size()});
}

}  // namespace velk::core::engine
