// A field's catalog row in _sys_field_meta, the CHECK constraints of its rules, and the field
// type a column without a catalog row is read as.
#include "core/db/system_tables/field_meta.hpp"

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"

namespace velk::core::db {

velk::Expected<void, CoreError> insert_field_meta(const Connection& db, const FieldMetaRow& row) {
  auto done = db.run(
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, "
      "display_order, formula, rules, formatting) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
      row.table_ident, row.field_ident, row.display_name, row.type_tag, row.type_json, row.display_order, row.formula,
      row.rules_json, row.formatting_json);
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

std::string constraint_name(std::string_view table_ident, std::string_view field_ident, std::size_t position) {
  return fmt::format("chk_{}_{}_{}", table_ident, field_ident, position);
}

velk::Expected<std::vector<std::string>, CoreError> column_constraints_sql(std::string_view table_ident,
                                                                           std::string_view field_ident,
                                                                           std::span<const bool> fixed_in_schema,
                                                                           const RuleTest& rule_test) {
  std::vector<std::string> clauses;
  for (std::size_t position = 0; position < fixed_in_schema.size(); ++position) {
    if (!fixed_in_schema[position]) continue;
    auto test = rule_test(position);
    if (!test) return std::unexpected(test.error());
    clauses.push_back(fmt::format("CONSTRAINT {} CHECK ({})",
                                  quote_ident(constraint_name(table_ident, field_ident, position)), *test));
  }
  return clauses;
}

FieldType column_affinity(std::string_view declared_type) {
  std::string upper(declared_type);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const auto has = [&](std::string_view part) { return upper.find(part) != std::string::npos; };
  if (has("INT")) return field_type_of(FieldKind::integer);
  if (has("REAL") || has("FLOA") || has("DOUB")) return field_type_of(FieldKind::number);
  return field_type::Text{};
}

}  // namespace velk::core::db
