// A field's catalog row made from its definition, its JSON columns in their stored forms.
#pragma once

#include <string>
#include <string_view>

#include "core/db/system_tables/field_meta.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/schema/fields/field_meta_json.hpp"

namespace velk::core::schema {

FieldMetaRow field_meta_row_of(std::string_view table_ident, const FieldDef& field);

}  // namespace velk::core::schema
