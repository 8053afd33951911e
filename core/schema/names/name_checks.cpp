// Whether a display name is already taken among a database's tables or one table's fields.
#include "core/schema/names/name_checks.hpp"

#include "core/value/text/utf8.hpp"

namespace velk::core::schema {
namespace {

bool same_name(std::string_view stored, std::string_view wanted) {
  return same_ignoring_ascii_case(trim_white_space(stored), wanted);
}

}  // namespace

bool other_table_named(std::span<const TableSummary> tables, std::string_view ident, std::string_view wanted) {
  for (const TableSummary& t : tables) {
    if (t.ident != ident && same_name(t.display_name, wanted)) return true;
  }
  return false;
}

bool field_named(std::span<const FieldDef> fields, std::string_view wanted) {
  for (const FieldDef& f : fields) {
    if (same_name(f.display_name, wanted)) return true;
  }
  return false;
}

bool other_field_named(std::span<const FieldDef> fields, std::string_view ident, std::string_view wanted) {
  for (const FieldDef& f : fields) {
    if (f.ident != ident && same_name(f.display_name, wanted)) return true;
  }
  return false;
}

}  // namespace velk::core::schema
