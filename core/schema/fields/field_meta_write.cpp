// A field's catalog row made from its definition.
#include "core/schema/fields/field_meta_write.hpp"

namespace velk::core::schema {

FieldMetaRow field_meta_row_of(std::string_view table_ident, const FieldDef& field) {
  FieldMetaRow row;
  row.table_ident = std::string(table_ident);
  row.field_ident = field.ident;
  row.display_name = field.display_name;
  row.type_tag = std::string(field_type_kind_name(field.field_type));
  row.type_json = field_type_to_stored(field.field_type, field.shown);
  row.display_order = field.display_order;
  row.formula = field.formula;
  row.rules_json = rules_to_json(field.rules);
  row.formatting_json = highlights_to_json(field.formatting);
  return row;
}

}  // namespace velk::core::schema
