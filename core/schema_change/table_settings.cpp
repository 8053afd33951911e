// Field order, field display and highlights, table folders and table names.
#include "core/schema_change/table_settings.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/schema_change/highlight_checks.hpp"
#include "core/schema/fields/field_meta_write.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/name_checks.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::schema_change {
namespace {

bool plain_number(const FieldType& type) {
  const FieldKind kind = field_kind(type);
  return kind == FieldKind::integer || kind == FieldKind::number ||
         (kind == FieldKind::decimal && decimal_currency(type) == nullptr);
}

// Writes one catalog column of a field; a field without a catalog row gets its whole row.
velk::Expected<void, CoreError> set_field_meta(ChangeRun& run, std::string_view column, std::string_view table,
                                               const FieldDef& field, const std::optional<std::string>& value) {
  auto done = run.run(fmt::format("UPDATE _sys_field_meta SET {} = ?3\n             WHERE table_ident = ?1 AND "
                                  "field_ident = ?2",
                                  column),
                      std::string(table), field.ident, value);
  if (!done) return done;
  if (run.db().changes() > 0) return {};
  if (auto counted = run.step("INSERT INTO _sys_field_meta"); !counted) return counted;
  return insert_field_meta(run.db(), field_meta_row_of(table, field));
}

}  // namespace

velk::Expected<void, CoreError> reorder_fields(const Database& database, std::string_view table,
                                               std::span<const std::string> fields, const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  std::vector<std::string> given(fields.begin(), fields.end());
  std::sort(given.begin(), given.end());
  if (std::adjacent_find(given.begin(), given.end()) != given.end()) {
    return std::unexpected(refusal("a field is listed twice in the new order", said("reorder.twice")));
  }
  std::vector<std::string> have;
  for (const FieldDef& f : def->fields) have.push_back(f.ident);
  std::sort(have.begin(), have.end());
  if (have != given) {
    return std::unexpected(
        refusal(fmt::format("the new order has to name every field of '{}' exactly once", def->display_name),
                said("reorder.everyField", {{"table", def->display_name}})));
  }
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  std::int64_t n = 0;
  for (const std::string& ident : fields) {
    if (auto done = run->run("UPDATE _sys_field_meta SET display_order = ?3\n                 WHERE table_ident = ?1 "
                             "AND field_ident = ?2",
                             std::string(table), ident, n++);
        !done) {
      return done;
    }
  }
  return run->commit();
}

velk::Expected<void, CoreError> check_shown(const Shown& shown, std::string_view name, const FieldType& type) {
  if (!shown.separator && !plain_number(type)) {
    return std::unexpected(
        refusal(fmt::format("Only a number can be shown without its thousands separator, and '{}' is not one.", name),
                said("shown.separatorNotNumber", {{"field", std::string(name)}})));
  }
  if ((shown.date == DateShown::year || shown.date == DateShown::month_year) && field_kind(type) != FieldKind::date) {
    return std::unexpected(
        refusal(fmt::format("Only a date can be shown as its year or its month, and '{}' is not one.", name),
                said("shown.dateNotDate", {{"field", std::string(name)}})));
  }
  return {};
}

velk::Expected<void, CoreError> set_field_shown(const Database& database, std::string_view table,
                                                std::string_view ident, const Shown& shown,
                                                const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  auto field = find_field(*def, ident);
  if (!field) return std::unexpected(field.error());
  if (auto ok = check_shown(shown, field->display_name, field->field_type); !ok) return ok;
  if (field->shown == shown) return {};
  FieldDef next = *field;
  next.shown = shown;
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = set_field_meta(*run, "type_json", table, next, field_type_to_stored(next.field_type, shown)); !done) {
    return done;
  }
  return run->commit();
}

velk::Expected<void, CoreError> store_field_formatting(const Database& database, std::string_view table,
                                                       std::string_view ident, const std::vector<Highlight>& formatting,
                                                       const ChangeSettings& settings,
                                                       const UnreadableStyle& unreadable) {
  const Connection& db = database.connection;
  auto found = table_and_field(db, table, ident);
  if (!found) return std::unexpected(found.error());
  auto* field = &found->second;
  if (auto ok = check_highlights(db, found->first, *field, formatting, settings, unreadable); !ok) return ok;
  field->formatting = formatting;
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = set_field_meta(*run, "formatting", table, *field, highlights_to_json(formatting)); !done) return done;
  if (auto done = rebuild_view(db, table, settings.compile); !done) return done;
  return run->commit();
}

velk::Expected<void, CoreError> set_table_folder(const Database& database, std::string_view table,
                                                 const std::optional<std::string>& folder,
                                                 const ChangeSettings& settings) {
  const Connection& db = database.connection;
  std::optional<std::string> trimmed;
  if (folder) {
    std::string t(trim_white_space(*folder));
    if (!t.empty()) trimmed = std::move(t);
  }
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = run->run("UPDATE _sys_table_meta SET folder = ?2, updated_at = datetime('now')\n             WHERE "
                           "table_ident = ?1",
                           std::string(table), trimmed);
      !done) {
    return done;
  }
  if (db.changes() == 0) return std::unexpected(CoreError(errors::NoSuchTable{std::string(table)}));
  return run->commit();
}

velk::Expected<void, CoreError> rename_table(const Database& database, std::string_view table,
                                             std::string_view display_name, const ChangeSettings& settings) {
  const Connection& db = database.connection;
  const std::string name(trim_white_space(display_name));
  auto list = table_summaries(db);
  if (!list) return std::unexpected(list.error());
  if (other_table_named(*list, table, name)) {
    return std::unexpected(conflict_refusal(fmt::format("a table named '{}' already exists", name),
                                            said("schema.tableTaken", {{"table", name}})));
  }
  if (name.empty()) return std::unexpected(refusal("a table needs a name", said("schema.tableNeedsName")));
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = run->run("UPDATE _sys_table_meta SET display_name = ?2, updated_at = datetime('now')\n"
                           "             WHERE table_ident = ?1",
                           std::string(table), name);
      !done) {
    return done;
  }
  if (db.changes() == 0) return std::unexpected(CoreError(errors::NoSuchTable{std::string(table)}));
  return run->commit();
}

}  // namespace velk::core::schema_change
