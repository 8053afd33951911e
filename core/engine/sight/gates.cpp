// Rights gates over accounts, roles and grants; refusals name tables by their display names.
#include "core/engine/sight/gates.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>

#include "core/data/reading/table_shape.hpp"
#include "core/engine/basics/formula_scope_reader.hpp"
#include "core/formula/compile_formula.hpp"
#include "core/formula/formula_references.hpp"
#include "core/formula/tokenize.hpp"

#include "core/people/record_filter_check.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {

CommandError denied_error(std::string action, Said s) {
  return CommandError::denied(std::move(action)).with_said(std::move(s));
}

// The engine's memo when it may be trusted now: brought up to the file's present state, outside a
// transaction that could yet be rolled back or inside a changing command's that has written nothing
// yet (ReadMemo::refresh_for_gates). Every gate answer below is worked out from accounts, roles,
// grants and table definitions in the file, so the memo keeps it as long as those stay unchanged,
// and every request of a restricted caller, and every save, asks the same ones again.
ReadMemo* gates_memo(ReadPlace place) { return place.memo.refresh_for_gates(place.db) ? &place.memo : nullptr; }

namespace {

velk::Expected<AccountStanding, CoreError> standing_of(ReadPlace place, std::int64_t user_id) {
  ReadMemo* memo = gates_memo(place);
  if (memo != nullptr) {
    if (auto kept = memo->standing(user_id)) return *kept;
  }
  auto standing = account_standing(place.db, user_id, &place.memo.statements());
  if (standing && memo != nullptr) memo->keep_standing(user_id, *standing);
  return standing;
}

// The table's definition, kept with the shape the readings use.
velk::Expected<TableDef, CoreError> definition_of(ReadPlace place, std::string_view table) {
  auto shape = table_shape(place.db, table, gates_memo(place));
  if (!shape) return std::unexpected(std::move(shape.error()));
  return std::move(shape->def);
}

}  // namespace

velk::Expected<TableRights, CommandError> caller_table_rights(ReadPlace place, std::int64_t user_id,
                                                              std::string_view table) {
  ReadMemo* memo = gates_memo(place);
  if (memo != nullptr) {
    if (auto kept = memo->rights(user_id, table)) return *kept;
  }
  // The standing is the gate's own, kept for this turn, so only the grants are read here.
  auto standing = standing_of(place, user_id);
  if (!standing) return std::unexpected(to_command_error(standing.error()));
  velk::Expected<TableRights, CoreError> rights = TableRights{true, true, true, true};
  if (!standing->present || !standing->admin) {
    rights = granted_table_rights(place.db, user_id, table, &place.memo.statements());
  }
  if (!rights) return std::unexpected(to_command_error(rights.error()));
  if (memo != nullptr) memo->keep_rights(user_id, table, *rights);
  return *rights;
}

velk::Expected<void, CommandError> check_role_gate(ReadPlace place, std::int64_t user_id, bool full_rights,
                                                   const CommandClass& cls) {
  if (full_rights) return {};
  auto standing = standing_of(place, user_id);
  if (!standing) return std::unexpected(to_command_error(standing.error()));
  if (!standing->present || !standing->active) {
    return std::unexpected(
        denied_error("use this database: the account has been suspended or removed", said("denied.accountGone")));
  }
  switch (cls.kind) {
    case ClassKind::Open: return {};
    case ClassKind::ReadTable:
    case ClassKind::ChangeTable: {
      auto rights = caller_table_rights(place, user_id, cls.table);
      if (!rights) return std::unexpected(rights.error());
      const bool read = cls.kind == ClassKind::ReadTable;
      const bool ok = read ? rights->read : (rights->create || rights->update || rights->del);
      if (ok) return {};
      const std::string name = table_display_name(place, cls.table);
      return std::unexpected(denied_error(read ? "read '" + name + "'" : "change '" + name + "'",
                                          said(read ? "denied.read" : "denied.change", {{"table", name}})));
    }
    case ClassKind::Schema:
    case ClassKind::TypeCheck:
      if (standing->admin) return {};
      return std::unexpected(denied_error("change the database schema", said("denied.schema")));
    case ClassKind::Styles:
      if (standing->admin) return {};
      return std::unexpected(denied_error("change the text styles", said("denied.styles")));
    case ClassKind::Administer:
      if (standing->admin) return {};
      return std::unexpected(denied_error("manage users and devices", said("denied.administer")));
  }
  return {};
}

velk::Expected<void, CommandError> check_record_gate(ReadPlace place, std::int64_t user_id, bool full_rights,
                                                     std::string_view table, const std::vector<RowEdit>& edits) {
  if (full_rights) return {};
  auto rights = caller_table_rights(place, user_id, table);
  if (!rights) return std::unexpected(rights.error());
  for (const RowEdit& edit : edits) {
    const char* key = nullptr;
    const char* action = nullptr;
    if (std::holds_alternative<row_edit::Insert>(edit) && !rights->create) {
      key = "denied.addRecords";
      action = "add records to '{}'";
    } else if (std::holds_alternative<row_edit::Update>(edit) && !rights->update) {
      key = "denied.changeRecords";
      action = "change records in '{}'";
    } else if (std::holds_alternative<row_edit::Delete>(edit) && !rights->del) {
      key = "denied.deleteRecords";
      action = "delete records from '{}'";
    }
    if (key != nullptr) {
      const std::string name = table_display_name(place, table);
      return std::unexpected(denied_error(fmt::format(fmt::runtime(action), name), said(key, {{"table", name}})));
    }
  }
  return {};
}

namespace {

// The definitions one sight reads, each read once however many roles' filters and summaries ask.
class Definitions {
 public:
  explicit Definitions(const Connection& db) : db_(db) {}
  velk::Expected<const TableDef*, CoreError> of(std::string_view table) {
    if (auto it = read_.find(table); it != read_.end()) return &it->second;
    auto def = load_table_def(db_, table);
    if (!def) return std::unexpected(def.error());
    return &read_.emplace(std::string(table), std::move(*def)).first->second;
  }
  const Connection& db() const { return db_; }

 private:
  const Connection& db_;
  std::map<std::string, TableDef, std::less<>> read_;
};

// Each summary field whose formula compiles in the table's scope, with the far tables of the
// relationships it summarises over that are in that scope, in the formula's order.
velk::Expected<std::vector<SummaryField>, CoreError> summary_fields(Definitions& defs, std::string_view table) {
  const Connection& db = defs.db();
  // Every request of a restricted caller asks this; most tables have no summary field (a formula
  // without a column of its own), and that is told without reading the whole definition.
  auto any = db.first_text(
      "SELECT m.field_ident FROM _sys_field_meta m WHERE m.table_ident = ?1 AND m.formula IS NOT NULL AND NOT "
      "EXISTS (SELECT 1 FROM pragma_table_info(?1) c WHERE c.name = m.field_ident) LIMIT 1",
      table);
  if (!any) return std::unexpected(CoreError(any.error()));
  if (!*any) return std::vector<SummaryField>{};
  auto def = defs.of(table);
  if (!def) return std::unexpected(def.error());
  std::vector<SummaryField> out;
  auto scope = formula_scope(db, **def);
  if (!scope) return std::unexpected(scope.error());
  for (const FieldDef& f : (*def)->fields) {
    if (!f.summarises || !f.formula) continue;
    auto compiled = compile_formula(*scope, *f.formula);
    if (!compiled) continue;
    SummaryField field{f.ident, {}};
    for (const std::string& name : compiled->summarises) {
      const auto reach = std::ranges::find(scope->reachable, name, &Reach::name);
      if (reach != scope->reachable.end()) field.over.push_back(reach->far.ident);
    }
    out.push_back(std::move(field));
  }
  return out;
}

// Each worked-out field of the table with the table's own fields its formula reads. A summary is
// compiled in the table's scope, so its join fields count; a calculated field in the table alone.
// A formula that no longer compiles still shows what its column holds, so the fields it names count.
velk::Expected<std::vector<WorkedOutReads>, CoreError> formula_field_reads(Definitions& defs, std::string_view table) {
  const Connection& db = defs.db();
  auto any = db.first_text(
      "SELECT field_ident FROM _sys_field_meta WHERE table_ident = ?1 AND formula IS NOT NULL LIMIT 1", table);
  if (!any) return std::unexpected(CoreError(any.error()));
  if (!*any) return std::vector<WorkedOutReads>{};
  auto def = defs.of(table);
  if (!def) return std::unexpected(def.error());
  const FormulaScope alone{**def, {}, false};
  std::optional<FormulaScope> reaching;
  std::vector<WorkedOutReads> out;
  for (const FieldDef& f : (*def)->fields) {
    if (!f.formula) continue;
    if (f.summarises && !reaching) {
      auto scope = formula_scope(db, **def);
      if (!scope) return std::unexpected(scope.error());
      reaching = std::move(*scope);
    }
    const FormulaScope& scope = f.summarises ? *reaching : alone;
    WorkedOutReads field{f.ident, {}, false};
    if (auto compiled = compile_formula(scope, *f.formula)) {
      field.reads.assign(compiled->uses.begin(), compiled->uses.end());
    } else if (auto tokens = tokenize_formula(*f.formula)) {
      for (const FormulaRef& ref : formula_references(*tokens, scope)) {
        if (ref.table == table) field.reads.push_back(ref.field);
      }
    } else {
      field.unread = true;
    }
    out.push_back(std::move(field));
  }
  return out;
}

}  // namespace

SightReaders sight_readers(const Connection& db) {
  auto defs = std::make_shared<Definitions>(db);
  return SightReaders{
      [defs](std::string_view table, std::string_view filter) -> velk::Expected<std::string, CoreError> {
        auto def = defs->of(table);
        if (!def) return std::unexpected(def.error());
        return record_filter_sql(**def, filter);
      },
      [defs](std::string_view table) { return summary_fields(*defs, table); },
      [defs](std::string_view table) { return formula_field_reads(*defs, table); },
  };
}

velk::Expected<Sight, CommandError> table_rights_for(ReadPlace place, std::int64_t user_id, bool full_rights,
                                                     std::string_view table) {
  if (full_rights) return Sight{};
  ReadMemo* memo = gates_memo(place);
  if (memo != nullptr) {
    if (const Sight* kept = memo->sight(user_id, table)) return *kept;
  }
  // An administrator sees everything; the standing is the gate's own, kept for this turn.
  auto standing = standing_of(place, user_id);
  if (!standing) return std::unexpected(to_command_error(standing.error()));
  if (standing->present && standing->admin) return Sight{};
  SightReaders readers = sight_readers(place.db);
  readers.kept = &place.memo.statements();
  auto sight = user_sight(place.db, user_id, table, readers);
  if (!sight) return std::unexpected(to_command_error(sight.error()));
  if (memo != nullptr) memo->keep_sight(user_id, table, *sight);
  return *sight;
}

velk::Expected<bool, CommandError> can_read_table(ReadPlace place, std::int64_t user_id, bool full_rights,
                                                  std::string_view table) {
  if (full_rights) return true;
  auto rights = caller_table_rights(place, user_id, table);
  if (!rights) return std::unexpected(rights.error());
  return rights->read;
}

velk::Expected<TableDef, CommandError> visible_definition(ReadPlace place, const Caller& caller,
                                                          std::string_view table) {
  auto sight = table_rights_for(place, caller.user_id, caller.full_rights, table);
  if (!sight) return std::unexpected(sight.error());
  auto def = definition_of(place, table);
  if (!def) return std::unexpected(to_command_error(def.error()));
  return remove_hidden_fields(std::move(*def), *sight);
}

velk::Expected<std::vector<FieldDef>, CommandError> hidden_fields_for(ReadPlace place, std::int64_t user_id,
                                                                      bool full_rights, std::string_view table) {
  if (full_rights) return std::vector<FieldDef>{};
  auto sight = table_rights_for(place, user_id, false, table);
  if (!sight) return std::unexpected(sight.error());
  auto def = definition_of(place, table);
  if (!def) return std::unexpected(to_command_error(def.error()));
  TableDef visible = remove_hidden_fields(*def, *sight);
  return fields_not_among(def->fields, visible.fields);
}

velk::Expected<std::string, CoreError> records_source(ReadPlace place, std::string_view table) {
  if (ReadMemo* memo = gates_memo(place)) {
    if (const TableShape* kept = memo->shape(table)) return kept->source_name;
    // The shape is read whole once and kept for what follows; a table whose definition cannot be
    // read is asked for its source alone, as it always was.
    if (auto shape = table_shape(place.db, table, memo)) return std::move(shape->source_name);
  }
  return read_source_name(place.db, table, &place.memo.statements());
}

std::string table_display_name(ReadPlace place, std::string_view table) {
  auto def = definition_of(place, table);
  return def ? def->display_name : std::string(table);
}

velk::Expected<bool, CoreError> table_is_there(ReadPlace place, std::string_view table) {
  ReadMemo* memo = gates_memo(place);
  if (memo != nullptr && memo->table_found(table)) return true;
  auto there = schema::table_exists(place.db, table, &place.memo.statements());
  if (there && *there && memo != nullptr) memo->keep_table_found(std::string(table));
  return there;
}

DeskStanding desk_standing(ReadPlace place, std::int64_t device_id, std::int64_t user_id,
                           const std::optional<std::string>& created_at) {
  ReadMemo* memo = gates_memo(place);
  const std::string key = fmt::format("sharing desk {} {} {}", device_id, user_id, created_at.value_or(""));
  if (memo != nullptr && memo->desk_holds(key)) return DeskStanding::holds;
  auto standing =
      read_desk_standing(place.db, device_id, user_id, created_at, memo != nullptr ? &memo->statements() : nullptr);
  if (!standing) return DeskStanding::device_revoked;
  if (*standing == DeskStanding::holds && memo != nullptr) memo->keep_desk_holds(key);
  return *standing;
}

}  // namespace velk::core::engine
