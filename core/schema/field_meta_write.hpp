// A field's catalog row and type_json made from its definition.
#pragma once

#include <string>
#include <string_view>

#include "core/db/field_meta.hpp"
#include "core/schema/field_def.hpp"

namespace velk::core::schema {

// The type's JSON, with a "shown" member holding only the display settings that apply to the
// type and differ from the plain display.
std::string type_json(const FieldType& type, const Shown& shown);

FieldMetaRow field_meta_row_of(std::string_view table_ident, const FieldDef& field);

// The rule list as stored: none without rules.
std::optional<std::string> rules_json(const std::vector<Rule>& rules);

}  // namespace velk::core::schema
