// A field's catalog row made from its definition.
#include "core/schema/field_meta_write.hpp"

#include "core/json/parsed_value.hpp"
#include "core/schema/load_table_def.hpp"

namespace velk::core::schema {

std::string type_json(const FieldType& type, const Shown& shown) {
  const Shown applies = shown_for_type(shown, type);
  if (applies.is_default()) return json::to_text(type);
  // Stored with every object's keys in byte order, "shown" among the type's own.
  auto stored = json::to_parsed_value(type);
  auto shown_value = json::to_parsed_value(applies);
  auto* members = stored ? std::get_if<json::Content::Map>(&stored->node) : nullptr;
  if (members == nullptr || !shown_value) return json::to_text(type);
  members->emplace_back("shown", std::move(*shown_value));
  json::settle_parsed(*stored);
  return json::content_text(*stored);
}

std::optional<std::string> rules_json(const std::vector<Rule>& rules) {
  if (rules.empty()) return std::nullopt;
  return json::to_text(rules);
}

FieldMetaRow field_meta_row_of(std::string_view table_ident, const FieldDef& field) {
  FieldMetaRow row;
  row.table_ident = std::string(table_ident);
  row.field_ident = field.ident;
  row.display_name = field.display_name;
  row.type_tag = std::string(field_type_kind_name(field.field_type));
  row.type_json = type_json(field.field_type, field.shown);
  row.display_order = field.display_order;
  row.formula = field.formula;
  row.rules_json = rules_json(field.rules);
  if (!field.formatting.empty()) row.formatting_json = json::to_text(field.formatting);
  return row;
}

}  // namespace velk::core::schema
