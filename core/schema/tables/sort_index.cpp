// The index that lets the grid sort a table by one field quickly.
#include "core/schema/tables/sort_index.hpp"

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/value/fields/field_kind.hpp"

namespace velk::core::schema {

velk::Expected<void, CoreError> make_sort_index(const Connection& db, std::string_view table, std::string_view field) {
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(std::move(def.error()));
  const FieldDef* found = nullptr;
  for (const FieldDef& f : def->fields) {
    if (f.ident == field) found = &f;
  }
  if (found == nullptr) return std::unexpected(no_such_field(field, table));
  const FieldKind kind = field_kind(found->field_type);
  if (kind == FieldKind::text || kind == FieldKind::memo) return {};
  const std::string name = fmt::format("idx_{}_{}_sort", table, field);
  if (auto made = db.run(fmt::format("CREATE INDEX IF NOT EXISTS {} ON {} ({})", quote_ident(name), quote_ident(table),
                                     quote_ident(field)));
      !made) {
    return std::unexpected(CoreError(made.error()));
  }
  return {};
}

}  // namespace velk::core::schema
