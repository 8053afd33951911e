// Whether a display name is already taken among a database's tables or one table's fields.
#pragma once

#include <span>
#include <string_view>

#include "core/schema/fields/field_def.hpp"
#include "core/schema/tables/table_def.hpp"

namespace velk::core::schema {

// The taken-name tests compare a stored name, trimmed of white space, with the wanted name as
// given, folding only the ASCII letters; the entry of `ident` itself is passed over.
bool other_table_named(std::span<const TableSummary> tables, std::string_view ident, std::string_view wanted);
bool field_named(std::span<const FieldDef> fields, std::string_view wanted);
bool other_field_named(std::span<const FieldDef> fields, std::string_view ident, std::string_view wanted);

// An entry that names exactly this field, byte for byte; `field_of` gives an entry's field name.
template <class Entry, class FieldOf>
bool contains_name(std::span<const Entry> entries, std::string_view field, FieldOf field_of) {
  for (const Entry& e : entries) {
    if (std::string_view(field_of(e)) == field) return true;
  }
  return false;
}

}  // namespace velk::core::schema
