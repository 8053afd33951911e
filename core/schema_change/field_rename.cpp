// Renaming a field and the formulas that name it.
#include "core/schema_change/field_rename.hpp"

#include <fmt/format.h>

#include "core/design_store/rename_in_designs.hpp"
#include "core/schema/fields/field_meta_write.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::schema_change {

velk::Expected<void, CoreError> rename_field(const Database& database, std::string_view table, std::string_view ident,
                                             std::string_view display_name, const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto found = table_and_field(db, table, ident);
  if (!found) return std::unexpected(found.error());
  auto* def = &found->first;
  auto* field = &found->second;
  const std::string name(trim_white_space(display_name));
  if (name.empty()) return std::unexpected(refusal("a field needs a name", said("schema.fieldNeedsName")));
  TableDef scope = *def;
  const auto renamed = [&](const std::string& formula) { return settings.rename(scope, formula, ident, name); };

  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  // Other designs first: their formulas resolve through the field's name as it still is.
  if (auto carried = rename_field_in_designs(*run, *def, ident, name); !carried) return carried;
  auto done = run->run(
      "UPDATE _sys_field_meta SET display_name = ?3\n             WHERE table_ident = ?1 AND "
      "field_ident = ?2",
      std::string(table), std::string(ident), name);
  if (!done) return done;
  if (db.changes() == 0) {
    FieldDef next = *field;
    next.display_name = name;
    if (auto counted = run->step("INSERT INTO _sys_field_meta"); !counted) return counted;
    if (auto inserted = insert_field_meta(db, field_meta_row_of(table, next)); !inserted) return inserted;
  }
  for (const FieldDef& f : def->fields) {
    std::optional<std::string> formula = f.formula;
    if (formula) {
      auto next = renamed(*formula);
      if (!next) return std::unexpected(next.error());
      formula = *next;
    }
    std::vector<Rule> rules = f.rules;
    for (Rule& r : rules) {
      if (auto* m = std::get_if<rule::MustBeTrue>(&r)) {
        auto next = renamed(m->formula);
        if (!next) return std::unexpected(next.error());
        m->formula = *next;
      }
    }
    std::vector<Highlight> formatting = f.formatting;
    for (Highlight& h : formatting) {
      auto next = renamed(h.when);
      if (!next) return std::unexpected(next.error());
      h.when = *next;
    }
    if (formula == f.formula && rules == f.rules && formatting == f.formatting) continue;
    if (auto written =
            run->run("UPDATE _sys_field_meta SET formula = ?3, rules = ?4, formatting = ?5\n             "
                     "WHERE table_ident = ?1 AND field_ident = ?2",
                     std::string(table), f.ident, formula, rules_to_json(rules), highlights_to_json(formatting));
        !written) {
      return written;
    }
  }
  // Row filters of the grants on the table read its fields by name too.
  auto filters = db.prepare(
      "SELECT role_id, row_filter FROM _sys_permissions\n             WHERE table_ident = ?1 AND "
      "row_filter IS NOT NULL");
  if (!filters) return std::unexpected(CoreError(filters.error()));
  filters->bind(1, table);
  std::vector<std::pair<std::int64_t, std::string>> rewritten;
  while (true) {
    auto row = filters->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    const std::string filter = filters->column_text(1);
    auto next = renamed(filter);
    if (!next) return std::unexpected(next.error());
    if (*next != filter) rewritten.emplace_back(filters->column_int64(0), *next);
  }
  for (const auto& [role, filter] : rewritten) {
    if (auto written = run->run("UPDATE _sys_permissions SET row_filter = ?3\n             WHERE role_id = ?1 AND "
                                "table_ident = ?2",
                                role, std::string(table), filter);
        !written) {
      return written;
    }
  }
  return run->commit();
}

}  // namespace velk::core::schema_change
