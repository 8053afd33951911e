// Refusing a starting value that is not on the list a field keeps in another table.
#include "core/schema_change/default_on_list.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/schema/tables/load_table_def.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/text_lines.hpp"
#include "core/value/text/utf8.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::schema_change {
namespace {

bool any_several(const FieldDef& field) {
  for (const Rule& r : field.rules) {
    if (const auto* o = std::get_if<rule::OneOf>(&r); o != nullptr && o->several) return true;
  }
  return false;
}

// The first line of a several-values text that is off the list, if any.
std::optional<std::string> line_off_list(const ChoiceSet& keys, const std::string& text) {
  for (const std::string& each : split_lines(text)) {
    const std::string line(trim_white_space(each));
    if (!line.empty() && !on_choice_list(keys, SqlValue(line))) return line;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ChoiceSet> list_choice_keys(const Connection& db, const ListFrom& from, const FieldDef& field) {
  auto values = read_list_choices(db, from);
  if (!values || !*values) return std::nullopt;
  return build_choice_set(**values, field);
}

velk::Expected<void, CoreError> check_default_on_list(const Connection& db, const FieldDef& field) {
  if (!field.default_value) return {};
  const auto* plain = std::get_if<field_default::Value>(&*field.default_value);
  if (plain == nullptr) return {};
  const rule::OneOf* list = table_list_rule(field);
  if (list == nullptr || !list->from->only) return {};
  auto stored = convert_value(plain->value, field.field_type, field.display_name);
  if (!stored) return {};
  const auto keys = list_choice_keys(db, *list->from, field);
  if (!keys || std::holds_alternative<SqlNull>(*stored)) return {};

  std::optional<std::string> offending;
  if (const auto* text = std::get_if<std::string>(&*stored); text != nullptr && any_several(field)) {
    offending = line_off_list(*keys, *text);
  } else if (!on_choice_list(*keys, *stored)) {
    offending = value_text(plain->value);
  }
  if (!offending) return {};
  auto holder = load_table_def(db, list->from->table);
  const std::string list_name = holder ? holder->display_name : list->from->table;
  return std::unexpected(with_said(
      CoreError::invalid(
          fmt::format("New records would start out with '{0}' in '{1}', which is not on its list kept in "
                      "'{2}'. Choose a starting value from the list, or add '{0}' to '{2}' first.",
                      *offending, field.display_name, list_name)),
      said("default.offTableList", {{"field", field.display_name}, {"list", list_name}, {"value", *offending}})));
}

}  // namespace velk::core::schema_change
