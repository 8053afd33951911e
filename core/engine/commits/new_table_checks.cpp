// Checking a new table's names and fields, and making their idents.
#include "core/engine/commits/new_table_checks.hpp"

#include <set>

#include <fmt/format.h>

#include "core/db/system_tables/meta.hpp"
#include "core/db/system_tables/schema_queries.hpp"
#include "core/schema/fields/currency_check.hpp"
#include "core/schema/names/make_ident.hpp"
#include "core/schema/tables/system_columns.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::engine {

velk::Expected<TableDef, CommandError> validate_new_table(Engine& engine, std::string_view display_name,
                                                          const std::vector<NewField>& fields) {
  const Connection& db = engine.database.connection;
  if (fields.empty()) {
    return std::unexpected(
        CommandError::invalid("a table needs at least one field").with_said(said("schema.tableNeedsField")));
  }
  const std::string name(trim_white_space(display_name));
  if (name.empty())
    return std::unexpected(CommandError::invalid("a table needs a name").with_said(said("schema.tableNeedsName")));
  auto list = table_summaries(db);
  if (!list) return std::unexpected(to_command_error(list.error()));
  for (const TableSummary& other : *list) {
    if (!names_differ(name, other.display_name)) {
      return std::unexpected(CommandError::conflict(fmt::format("a table named '{}' already exists", name))
                                 .with_said(said("schema.tableTaken", {{"table", name}})));
    }
  }
  std::vector<std::string> names;
  for (const NewField& field : fields) {
    std::string field_name(trim_white_space(field.display_name));
    if (field_name.empty()) {
      return std::unexpected(CommandError::invalid("a field needs a name").with_said(said("schema.fieldNeedsName")));
    }
    if (auto ok = check_type_currency(field.field_type, field_name); !ok) {
      return std::unexpected(to_command_error(ok.error()));
    }
    for (const std::string& earlier : names) {
      if (same_ignoring_ascii_case(earlier, field_name)) {
        return std::unexpected(CommandError::conflict(fmt::format("two fields are named '{}'", field_name))
                                   .with_said(said("schema.fieldTwice", {{"field", field_name}})));
      }
    }
    names.push_back(std::move(field_name));
  }
  auto tables = user_table_names(db);
  if (!tables) return std::unexpected(to_command_error(tables.error()));
  auto retired = read_retired_tables(db);
  if (!retired) return std::unexpected(to_command_error(retired.error()));

  TableDef def;
  def.ident = make_table_ident(name, "record", *tables, *retired);
  def.display_name = name;
  std::set<std::string> taken_fields(system_columns.begin(), system_columns.end());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const NewField& given = fields[i];
    FieldDef f;
    f.ident = make_ident(names[i], "field", taken_fields);
    taken_fields.insert(f.ident);
    f.display_name = names[i];
    f.field_type = tidy_field_type(given.field_type);
    f.required = given.required;
    f.unique = given.unique;
    f.formula = given.formula;
    f.calculated = given.formula.has_value();
    f.default_value = given.default_value;
    f.display_order = static_cast<std::int64_t>(i);
    def.fields.push_back(std::move(f));
  }
  return def;
}

CommandError no_such_field_answer(std::string_view field, std::string_view table) {
  return CommandError::not_found(fmt::format("field '{}'", field))
      .with_said(said("schema.noSuchField", {{"field", std::string(field)}, {"table", std::string(table)}}));
}

bool names_differ(std::string_view name, std::string_view other) {
  return !same_ignoring_ascii_case(name, trim_white_space(other));
}

void drop_legacy_numbering_default(std::optional<FieldDefault>& value) {
  static constexpr std::string_view marker = "(set in Velkora 1.7.4)";
  if (!value) return;
  const auto* expression = std::get_if<field_default::Expression>(&*value);
  if (expression == nullptr) return;
  const std::string_view text = trim_white_space(expression->sql);
  if (text.size() >= marker.size() && text.ends_with(marker) &&
      (text.starts_with("numbered from ") || text.starts_with("the next number: "))) {
    value.reset();
  }
}

}  // namespace velk::core::engine
