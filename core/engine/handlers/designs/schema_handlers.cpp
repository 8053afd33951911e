// The table and field definition commands: checks of the engine's own, the schema change, and
// the table's definition read again for the answer.
#include "core/engine/handlers/designs/schema_handlers.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "core/data/history/history_upkeep.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/handlers/designs/design_handlers.hpp"
#include "core/engine/commits/kept_copies_design.hpp"
#include "core/engine/commits/new_table_checks.hpp"
#include "core/engine/basics/small_routines.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/schema_change/add_table.hpp"
#include "core/schema_change/field_changes.hpp"
#include "core/schema_change/field_default_change.hpp"
#include "core/schema_change/field_flags.hpp"
#include "core/schema_change/field_rename.hpp"
#include "core/schema_change/field_rules.hpp"
#include "core/schema_change/field_usage_of.hpp"
#include "core/schema_change/table_settings.hpp"
#include "core/schema_change/unique_together.hpp"
#include "core/schema_change/unfinished_import.hpp"
#include "core/schema/fields/currency_check.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/make_ident.hpp"
#include "core/schema/names/name_checks.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/system_columns.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/name_filters.hpp"
#include "core/value/errors/command_failure.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/value/text/utf8.hpp"
#include "core/variable/variable_name_taken.hpp"

namespace velk::core::engine {
namespace {

// The table's stored definition as the answer, not narrowed to the caller.
Answer reload(Engine& engine, std::string_view table) {
  auto def = load_table_def(engine.database.connection, table);
  if (!def) return failed(def.error());
  return Response::make<ResponseKind::table>(std::move(*def));
}

Answer reload_after(Engine& engine, std::string_view table, const velk::Expected<void, CoreError>& done) {
  if (!done) return failed(done.error());
  return reload(engine, table);
}

CommandError field_taken(std::string_view name) {
  return CommandError::conflict(fmt::format("a field named '{}' already exists", name))
      .with_said(said("schema.fieldTaken", {{"field", std::string(name)}}));
}

}  // namespace

Answer handle_create_table(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::create_table>();
  std::vector<NewField> fields = args.fields;
  for (NewField& f : fields) drop_legacy_numbering_default(f.default_value);
  auto def = validate_new_table(engine, args.display_name, fields);
  if (!def) return std::unexpected(def.error());
  if (auto done = add_table(engine.database, *def, engine.schema_settings); !done) return failed(done.error());
  // In the same transaction as the table, so a table left by a run cut short is known for one.
  if (args.import_run) {
    if (auto kept = begin_import_record(engine.database.connection, def->ident, *args.import_run); !kept) {
      return failed(kept.error());
    }
  }
  return reload(engine, def->ident);
}

Answer handle_add_field(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::add_field>();
  NewField given = args.field;
  drop_legacy_numbering_default(given.default_value);
  const Connection& db = engine.database.connection;
  auto def = load_table_def(db, args.table);
  if (!def) return failed(def.error());
  const std::string name(trim_white_space(given.display_name));
  if (name.empty())
    return std::unexpected(CommandError::invalid("a field needs a name").with_said(said("schema.fieldNeedsName")));
  if (field_named(def->fields, name)) return std::unexpected(field_taken(name));
  if (auto free = variable_name_taken(db, args.table, def->display_name, name); !free) return failed(free.error());
  if (auto ok = check_type_currency(given.field_type, name); !ok) return failed(ok.error());
  auto remembered = remembered_field_idents(db, args.table);
  if (!remembered) return failed(remembered.error());
  std::set<std::string> taken(system_columns.begin(), system_columns.end());
  taken.insert(remembered->begin(), remembered->end());
  std::int64_t order = 0;
  for (const FieldDef& f : def->fields) {
    taken.insert(f.ident);
    order = std::max(order, f.display_order + 1);
  }
  FieldDef field;
  field.ident = make_ident(name, "field", taken);
  field.display_name = name;
  field.field_type = tidy_field_type(given.field_type);
  field.required = given.required;
  field.unique = given.unique;
  field.display_order = order;
  field.calculated = given.formula.has_value();
  field.formula = given.formula;
  field.default_value = given.default_value;
  return reload_after(engine, args.table, add_field(engine.database, args.table, field, engine.schema_settings));
}

Answer handle_drop_field(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::drop_field>();
  auto before = load_table_def(engine.database.connection, args.table);
  if (!before) return failed(before.error());
  if (auto done = drop_field(engine.database, args.table, args.field, engine.schema_settings); !done) {
    return failed(done.error());
  }
  // The deleted records kept for putting back leave the field as the table's records did.
  if (const FieldDef* gone = field_by_ident(*before, args.field)) {
    if (auto carried = carry_field_change(engine, *before, *gone, std::nullopt, caller); !carried) {
      return failed(carried.error());
    }
  }
  return reload(engine, args.table);
}

Answer handle_add_unique_together(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::add_unique_together>();
  return reload_after(engine, args.table,
                      set_unique_rule(engine.database, args.table, args.fields, engine.schema_settings));
}

Answer handle_drop_unique_together(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::drop_unique_together>();
  return reload_after(engine, args.table,
                      drop_unique_rule(engine.database, args.table, args.fields, engine.schema_settings));
}

Answer handle_set_field_unique(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::set_field_unique>();
  return reload_after(engine, args.table,
                      set_field_unique(engine.database, args.table, args.field, engine.schema_settings));
}

Answer handle_clear_field_unique(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::clear_field_unique>();
  return reload_after(engine, args.table,
                      clear_field_unique(engine.database, args.table, args.field, engine.schema_settings));
}

Answer handle_set_field_required(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::set_field_required>();
  return reload_after(
      engine, args.table,
      set_field_required(engine.database, args.table, args.field, args.required, engine.schema_settings));
}

Answer handle_set_field_rules(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::set_field_rules>();
  return reload_after(engine, args.table,
                      set_field_rules(engine.database, args.table, args.field, args.rules, engine.schema_settings));
}

Answer handle_set_field_formatting(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::set_field_formatting>();
  return reload_after(engine, args.table,
                      store_field_formatting(engine.database, args.table, args.field, args.formatting,
                                             engine.schema_settings, journal_unreadable_style(engine)));
}

Answer handle_set_field_shown(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::set_field_shown>();
  return reload_after(engine, args.table,
                      set_field_shown(engine.database, args.table, args.field, args.shown, engine.schema_settings));
}

Answer handle_set_field_default(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::set_field_default>();
  if (args.counts) {
    return reload_after(
        engine, args.table,
        set_field_counter(engine.database, args.table, args.field, args.counts, engine.schema_settings));
  }
  auto done =
      set_field_default_value(engine.database, args.table, args.field, args.default_value, engine.schema_settings);
  if (!done) return failed(done.error());
  return reload_after(engine, args.table,
                      set_field_counter(engine.database, args.table, args.field, std::nullopt, engine.schema_settings));
}

Answer handle_drop_table(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::drop_table>();
  // A list of dropped tables that no longer read is set aside by the drop; the journal hears of it.
  const auto aside = [&] { return meta_value(engine.database.connection, "retired_tables_unreadable"); };
  const auto before = aside();
  if (auto done = drop_table(engine.database, args.table, engine.schema_settings); !done) return failed(done.error());
  if (const auto after = aside(); before && after && *before != *after) {
    engine.hooks.journal("the list of dropped tables did not read; it was kept aside and a new list begun");
  }
  return Response::make<ResponseKind::done>();
}

Answer handle_rename_table(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::rename_table>();
  return reload_after(engine, args.table,
                      rename_table(engine.database, args.table, args.display_name, engine.schema_settings));
}

Answer handle_set_table_folder(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::set_table_folder>();
  return reload_after(engine, args.table,
                      set_table_folder(engine.database, args.table, args.folder, engine.schema_settings));
}

Answer handle_rename_field(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::rename_field>();
  auto def = load_table_def(engine.database.connection, args.table);
  if (!def) return failed(def.error());
  const std::string name(trim_white_space(args.display_name));
  if (!name.empty()) {
    if (other_field_named(def->fields, args.field, name)) return std::unexpected(field_taken(name));
    if (auto free = check_storage_name(def->fields, args.field, name); !free) return std::unexpected(free.error());
    const FieldDef* own = field_by_ident(*def, args.field);
    if (own == nullptr || names_differ(name, own->display_name)) {
      auto free = variable_name_taken(engine.database.connection, args.table, def->display_name, name);
      if (!free) return failed(free.error());
    }
  }
  return reload_after(engine, args.table,
                      rename_field(engine.database, args.table, args.field, args.display_name, engine.schema_settings));
}

Answer handle_reorder_fields(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::reorder_fields>();
  return reload_after(engine, args.table,
                      reorder_fields(engine.database, args.table, args.fields, engine.schema_settings));
}

// A field the caller's role hides is answered as one the table does not have: where it is used,
// and which roles hide it, are the owner's to know.
Answer handle_field_usage(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::field_usage>();
  auto hidden = hidden_fields_for(engine, caller.user_id, caller.full_rights, args.table);
  if (!hidden) return std::unexpected(hidden.error());
  if (std::any_of(hidden->begin(), hidden->end(), [&](const FieldDef& f) { return f.ident == args.field; })) {
    return failed(no_such_field(args.field, table_display_name(engine, args.table)));
  }
  auto usage = field_usage_of(engine.database, args.table, args.field, engine.schema_settings);
  if (!usage) return failed(usage.error());
  return Response::make<ResponseKind::usage>(std::move(*usage));
}

namespace {

// The new type for a retype: tidied, its currency checked under the field's display name.
velk::Expected<FieldType, CommandError> prepared_type(Engine& engine, const FieldTypeChangeArgs& args) {
  FieldType to = tidy_field_type(args.field_type);
  auto def = load_table_def(engine.database.connection, args.table);
  if (!def) return failed(def.error());
  const FieldDef* field = field_by_ident(*def, args.field);
  const std::string name = field_display_name_or(field, args.field);
  if (auto ok = check_type_currency(to, name); !ok) return failed(ok.error());
  return to;
}

// With a formula the type is the formula's; otherwise the prepared new type.
velk::Expected<FieldChangeRequest, CommandError> request_of(Engine& engine, const FieldTypeChangeArgs& args) {
  FieldChangeRequest request{tidy_field_type(args.field_type), args.formula, args.keep_values};
  if (!args.formula) {
    auto to = prepared_type(engine, args);
    if (!to) return std::unexpected(to.error());
    request.to = std::move(*to);
  }
  return request;
}

}  // namespace

Answer handle_check_field_type(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::check_field_type>();
  auto request = request_of(engine, args);
  if (!request) return std::unexpected(request.error());
  auto change = check_field_type(engine.database, args.table, args.field, *request, engine.schema_settings);
  if (!change) return failed(change.error());
  // The deleted records kept for putting back are converted with the table's, so they are counted too.
  if (!change->blocked && !request->formula) {
    auto def = load_table_def(engine.database.connection, args.table);
    if (!def) return failed(def.error());
    if (const FieldDef* field = field_by_ident(*def, args.field)) {
      auto copies = tally_kept_copies(engine, args.table, *field, request->to);
      if (!copies) return failed(copies.error());
      add_copies_tally(change->kept, change->lost, change->examples, *copies);
    }
  }
  return Response::make<ResponseKind::conversion>(std::move(*change));
}

Answer handle_change_field_type(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::change_field_type>();
  auto request = request_of(engine, args);
  if (!request) return std::unexpected(request.error());
  // The records the change converts are stamped and remembered as changed by the caller.
  ChangeSettings settings = engine.schema_settings;
  settings.author = caller;
  auto before = load_table_def(engine.database.connection, args.table);
  if (!before) return failed(before.error());
  auto change = change_field_type(engine.database, args.table, args.field, *request, settings);
  if (!change) return failed(change.error());
  // In the change's transaction: the deleted records kept for putting back go through the same
  // conversion, and their losses are counted and written to the history with the table's.
  auto after = load_table_def(engine.database.connection, args.table);
  if (!after) return failed(after.error());
  const FieldDef* was = field_by_ident(*before, args.field);
  const FieldDef* now = field_by_ident(*after, args.field);
  if (was != nullptr && now != nullptr) {
    auto carried = carry_field_change(engine, *before, *was, *now, caller);
    if (!carried) return failed(carried.error());
    add_copies_tally(change->kept, change->lost, change->examples, *carried);
  }
  return Response::make<ResponseKind::conversion>(std::move(*change));
}

}  // namespace velk::core::engine
