// Reading table definitions and summaries from _sys_table_meta, _sys_field_meta and SQLite's schema.
#include "core/engine/table_def_reader.hpp"

#include "core/schema/field_meta_json.hpp"

#include <map>

namespace velk::core {
namespace {

bool is_system_name(std::string_view name) { return name.starts_with("_sys_") || name.starts_with("sqlite_"); }

// Unique indexes made by constraints or by the engine (not the rowid's own key): one column
// marks the field unique, several make a unique-together group.
std::expected<void, CoreError> read_uniques(const Connection& db, TableDef& def) {
  auto list = db.prepare("SELECT name FROM pragma_index_list(?1) WHERE \"unique\" = 1 AND origin <> 'pk' ORDER BY seq DESC");
  if (!list) return std::unexpected(CoreError(list.error()));
  list->bind(1, def.ident);
  std::vector<std::string> names;
  while (true) {
    auto row = list->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    names.push_back(list->column_text(0));
  }
  for (const std::string& name : names) {
    auto cols = db.prepare("SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
    if (!cols) return std::unexpected(CoreError(cols.error()));
    cols->bind(1, name);
    std::vector<Identifier> fields;
    while (true) {
      auto row = cols->step();
      if (!row) return std::unexpected(CoreError(row.error()));
      if (!*row) break;
      fields.push_back(cols->column_text(0));
    }
    if (fields.size() == 1) {
      for (FieldDef& f : def.fields) {
        if (f.ident == fields[0]) f.unique = true;
      }
    } else if (fields.size() > 1) {
      def.unique_together.push_back(std::move(fields));
    }
  }
  return {};
}

}  // namespace

std::expected<TableDef, CoreError> load_table_def(const Connection& db, std::string_view table) {
  if (is_system_name(table)) return std::unexpected(CoreError(errors::NoSuchTable{std::string(table)}));
  auto name = db.first_text("SELECT display_name FROM _sys_table_meta WHERE table_ident = ?1", table);
  if (!name) return std::unexpected(CoreError(name.error()));
  if (!*name) return std::unexpected(CoreError(errors::NoSuchTable{std::string(table)}));
  TableDef def;
  def.ident = std::string(table);
  def.display_name = **name;

  // NOT NULL columns, read once (a join on the pragma would run it again for every field).
  std::map<std::string, bool, std::less<>> not_null;
  {
    auto cols = db.prepare("SELECT name, \"notnull\" FROM pragma_table_info(?1)");
    if (!cols) return std::unexpected(CoreError(cols.error()));
    cols->bind(1, table);
    while (true) {
      auto row = cols->step();
      if (!row) return std::unexpected(CoreError(row.error()));
      if (!*row) break;
      not_null[cols->column_text(0)] = cols->column_int64(1) != 0;
    }
  }
  auto stmt = db.prepare(
      "SELECT field_ident, display_name, type_json, display_order, formula, rules, formatting FROM _sys_field_meta "
      "WHERE table_ident = ?1 ORDER BY display_order, field_ident");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, table);
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    FieldDef f;
    f.ident = stmt->column_text(0);
    f.display_name = stmt->column_text(1);
    const std::string type_json = stmt->column_text(2);
    // A stored type that does not read counts as text, so one damaged row never hides a table.
    auto type = field_type_from_stored(type_json);
    if (type) f.field_type = std::move(*type);
    f.shown = shown_from_stored(type_json);
    f.display_order = stmt->column_int64(3);
    f.formula = stmt->column_optional_text(4);
    f.calculated = f.formula.has_value();
    f.rules = rules_from_stored(stmt->column_optional_text(5));
    f.formatting = highlights_from_stored(stmt->column_optional_text(6));
    auto nn = not_null.find(f.ident);
    f.required = nn != not_null.end() && nn->second;
    def.fields.push_back(std::move(f));
  }
  if (auto u = read_uniques(db, def); !u) return std::unexpected(u.error());
  return def;
}

std::expected<std::vector<TableSummary>, CoreError> table_summaries(const Connection& db) {
  auto stmt = db.prepare(
      "SELECT s.name, coalesce(m.display_name, s.name), "
      "(SELECT count(*) FROM _sys_field_meta f WHERE f.table_ident = s.name), m.folder "
      "FROM sqlite_schema s LEFT JOIN _sys_table_meta m ON m.table_ident = s.name "
      "WHERE s.type = 'table' AND s.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "AND s.name NOT LIKE '\\_sys\\_%' ESCAPE '\\' ORDER BY s.name");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<TableSummary> out;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    out.push_back({stmt->column_text(0), stmt->column_text(1),
                   static_cast<std::uint64_t>(stmt->column_int64(2)), stmt->column_optional_text(3)});
  }
  return out;
}

}  // namespace velk::core
