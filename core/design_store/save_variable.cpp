// Saving and deleting a table's variables.
#include "core/design_store/save_variable.hpp"

#include <fmt/format.h>

#include "core/design_store/variable_usage.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/fields/currency_check.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/make_ident.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"
#include "core/value/convert/value_error.hpp"
#include "core/variable/read_variables.hpp"
#include "core/variable/same_name.hpp"
#include "core/variable/variable_usage_items.hpp"

namespace velk::core::design_store {
namespace {

CoreError refused(std::string text, Said message) {
  return with_said(CoreError::invalid(std::move(text)), std::move(message));
}

// A field whose display name matches, ASCII case aside, else one whose ident does.
const FieldDef* field_by_name_or_ident(const TableDef& def, std::string_view name) {
  for (const FieldDef& f : def.fields) {
    if (same_ignoring_ascii_case(f.display_name, name)) return &f;
  }
  for (const FieldDef& f : def.fields) {
    if (same_ignoring_ascii_case(f.ident, name)) return &f;
  }
  return nullptr;
}

// Currency settings alone are no change of type; a text length or a scale is.
bool same_field_type(const FieldType& a, const FieldType& b) {
  if (a.index() != b.index()) return false;
  if (const auto* da = std::get_if<field_type::Decimal>(&a)) return da->scale == std::get<field_type::Decimal>(b).scale;
  return a == b;
}

CoreError in_use(std::string_view text, std::string_view key, std::string_view name, const VariableUsage& usage) {
  const std::vector<SaidItem> items = variable_usage_items(usage);
  std::string uses;
  for (const SaidItem& item : items) uses += (uses.empty() ? "" : ", ") + item.text;
  return refused(fmt::format(fmt::runtime(text), fmt::arg("name", name), fmt::arg("uses", uses)),
                 add_said_list(said(key, {{"name", std::string(name)}}), "uses", items));
}

bool blocks(const VariableUsage& usage) {
  return !usage.buttons.empty() || !usage.macros.empty() || !usage.finds.empty();
}

const Variable* variable_of(const std::vector<Variable>& variables, std::string_view ident) {
  for (const Variable& v : variables) {
    if (v.ident == ident) return &v;
  }
  return nullptr;
}

std::string without_prefix(std::string_view reference) {
  while (reference.starts_with("_var_")) reference.remove_prefix(5);
  return std::string(reference);
}

}  // namespace

velk::Expected<Variable, CoreError> save_variable(const Connection& db, std::string_view table,
                                                  const std::optional<std::string>& ident, std::string_view given_name,
                                                  const FieldType& given_type, const std::optional<Value>& starts) {
  auto exists = table_exists(db, table);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return std::unexpected(CoreError(errors::NoSuchTable{std::string(table)}));
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  const std::string name(trim_white_space(given_name));
  if (name.empty()) return std::unexpected(refused("A variable needs a name.", said("variable.needsName")));
  if (const FieldDef* field = field_by_name_or_ident(*def, name)) {
    return std::unexpected(refused(
        fmt::format(
            "'{}' already has a field called '{}'. A variable and a field can't share a name. Choose another name.",
            def->display_name, field->display_name),
        said("variable.nameIsField", {{"name", field->display_name}, {"table", def->display_name}})));
  }
  FieldType type = tidy_field_type(given_type);
  if (auto* text = std::get_if<field_type::Text>(&type)) text->max_len.reset();
  if (std::holds_alternative<field_type::Memo>(type) || std::holds_alternative<field_type::Timestamp>(type)) {
    return std::unexpected(
        refused("A variable can't hold that. Choose Text, Whole number, Exact amount, Currency, "
                "Number, Yes or no, Date or Time.",
                said("variable.type")));
  }
  if (auto ok = check_type_currency(type, name); !ok) return std::unexpected(ok.error());
  std::optional<Value> kept;
  if (starts && !starts->is_null()) {
    auto converted = convert_value_or_blank(*starts, type, name);
    if (!converted) return std::unexpected(value_error_to_core(converted.error()));
    if (!std::holds_alternative<SqlNull>(*converted)) kept = *starts;
  }
  auto variables = read_variables(db, table);
  if (!variables) return std::unexpected(variables.error());
  const Variable* stored = nullptr;
  if (ident) {
    stored = variable_of(*variables, *ident);
    if (stored == nullptr) {
      const std::string missing = without_prefix(*ident);
      return std::unexpected(refused(
          fmt::format("'{}' has no variable '{}' any more. Somebody may have deleted it.", def->display_name, missing),
          said("variable.noSuch", {{"name", missing}, {"table", def->display_name}})));
    }
  }
  for (const Variable& other : *variables) {
    if (&other == stored || !same_name(other.name, name)) continue;
    return std::unexpected(refused(
        fmt::format("'{}' already has a variable called '{}'. Choose another name.", def->display_name, other.name),
        said("variable.taken", {{"name", other.name}, {"table", def->display_name}})));
  }
  if (stored != nullptr && !same_field_type(stored->field_type, type)) {
    auto usage = variable_usage(db, table, stored->ident);
    if (!usage) return std::unexpected(usage.error());
    if (blocks(*usage)) {
      return std::unexpected(
          in_use("'{name}' is used by {uses}, so the kind of value it holds can't change. Change "
                 "those first.",
                 "variable.typeInUse", stored->name, *usage));
    }
  }
  Variable saved;
  if (stored != nullptr) {
    saved.ident = stored->ident;
  } else {
    const std::string base = make_plain_ident(name, "variable");
    saved.ident = "_var_" + make_unique_ident(make_plain_ident(base, "variable"), [&](std::string_view c) {
                    return variable_of(*variables, "_var_" + std::string(c)) != nullptr;
                  });
  }
  saved.name = name;
  saved.field_type = type;
  saved.starts = kept;
  const std::string definition = json::to_text(saved);
  const ChangeSettings settings;
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto made = run->run(variables_table_sql); !made) return std::unexpected(made.error());
  if (stored != nullptr) {
    if (auto done = run->run("UPDATE _sys_variables SET name = ?3, definition = ?4,\n"
                             "updated_at = datetime('now') WHERE table_ident = ?1 AND ident = ?2",
                             std::string(table), saved.ident, saved.name, definition);
        !done) {
      return std::unexpected(done.error());
    }
    if (stored->name != saved.name) {
      if (auto done = rename_variable_in_designs(db, table, *def, *variables, *stored, saved); !done) {
        return std::unexpected(done.error());
      }
    }
  } else if (auto done = run->run("INSERT INTO _sys_variables (table_ident, ident, name, definition)\n"
                                  "VALUES (?1, ?2, ?3, ?4)",
                                  std::string(table), saved.ident, saved.name, definition);
             !done) {
    return std::unexpected(done.error());
  }
  if (auto done = run->commit(); !done) return std::unexpected(done.error());
  return saved;
}

velk::Expected<void, CoreError> delete_variable(const Connection& db, std::string_view table, std::string_view ident) {
  auto variables = read_variables(db, table);
  if (!variables) return std::unexpected(variables.error());
  const Variable* variable = variable_of(*variables, ident);
  if (variable == nullptr) return {};
  auto usage = variable_usage(db, table, ident);
  if (!usage) return std::unexpected(usage.error());
  if (blocks(*usage)) {
    return std::unexpected(in_use("'{name}' is used by {uses}. Change those first, then delete it.", "variable.inUse",
                                  variable->name, *usage));
  }
  const ChangeSettings settings;
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = run->run("DELETE FROM _sys_variables WHERE table_ident = ?1 AND ident = ?2", std::string(table),
                           std::string(ident));
      !done) {
    return done;
  }
  if (auto removed = remove_variable_boxes(db, table, ident); !removed) return std::unexpected(removed.error());
  return run->commit();
}

}  // namespace velk::core::design_store
