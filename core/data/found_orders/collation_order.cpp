// Looks for the collation index of each text sort column and probes, through that index, the
// smallest and the largest value for anything but text.
#include "core/data/found_orders/collation_order.hpp"

#include <string>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/fields/field_kind.hpp"

namespace velk::core::data {
namespace {

bool is_text_kind(const FieldType& type) {
  const FieldKind kind = field_kind(type);
  return kind == FieldKind::text || kind == FieldKind::memo;
}

// An index on the table itself, covering every row, whose first column is the field under velk_text.
velk::Expected<bool, CoreError> has_collation_index(const Connection& db, std::string_view table,
                                                    std::string_view field) {
  auto found = db.first_int64(
      "SELECT 1 FROM pragma_index_list(?1) AS il, pragma_index_xinfo(il.name) AS ix "
      "WHERE il.partial = 0 AND ix.seqno = 0 AND ix.key = 1 AND ix.name = ?2 AND ix.coll = 'velk_text' LIMIT 1",
      table, field);
  if (!found) return std::unexpected(CoreError(found.error()));
  return found->has_value();
}

// SQLite puts every number before the texts and every blob after them, collation or not, so the
// smallest and the largest value of the column are texts exactly when all its values are.
velk::Expected<bool, CoreError> holds_only_text(const Connection& db, std::string_view table, std::string_view field) {
  const std::string column = quote_ident(field);
  const std::string source = quote_ident(table);
  const std::string probe = fmt::format(
      "SELECT typeof({0}) FROM {1} WHERE {0} IS NOT NULL ORDER BY {0} COLLATE velk_text {{}} LIMIT 1", column, source);
  for (std::string_view direction : {"ASC", "DESC"}) {
    auto kind = db.first_text(fmt::format(fmt::runtime(probe), direction));
    if (!kind) return std::unexpected(CoreError(kind.error()));
    if (*kind && **kind != "text") return false;
  }
  return true;
}

velk::Expected<bool, CoreError> column_serves(const Connection& db, std::string_view table, std::string_view field) {
  auto indexed = has_collation_index(db, table, field);
  if (!indexed || !*indexed) return indexed;
  return holds_only_text(db, table, field);
}

}  // namespace

velk::Expected<bool, CoreError> collation_order_serves(const Connection& db, std::string_view table,
                                                       const TableDef& visible, const std::vector<SortKey>& sort,
                                                       ReadMemo* memo) {
  bool any_text = false;
  for (const SortKey& key : sort) {
    const FieldDef* field = field_by_ident(visible, key.field);
    if (field == nullptr || !is_text_kind(field->field_type)) continue;
    any_text = true;
    // The unit separator cannot occur in an ident, so no two tables' keys meet.
    std::string fact_key = fmt::format("collation order\x1f{}\x1f{}", table, field->ident);
    std::optional<bool> serves = memo != nullptr ? memo->fact(fact_key) : std::nullopt;
    if (!serves) {
      auto probed = column_serves(db, table, field->ident);
      if (!probed) return std::unexpected(std::move(probed.error()));
      serves = *probed;
      if (memo != nullptr) memo->keep_fact(std::move(fact_key), *probed);
    }
    if (!*serves) return false;
  }
  return any_text;
}

std::vector<std::string> text_sort_columns(const TableDef& visible, const std::vector<SortKey>& sort) {
  std::vector<std::string> out;
  for (const SortKey& key : sort) {
    const FieldDef* field = field_by_ident(visible, key.field);
    if (field != nullptr && is_text_kind(field->field_type)) out.push_back(quote_ident(field->ident));
  }
  return out;
}

}  // namespace velk::core::data
