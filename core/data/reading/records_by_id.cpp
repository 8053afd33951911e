// Reading given records by id, as one caller may see them.
#include "core/data/reading/records_by_id.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "core/data/reading/row_reading.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/visible_fields.hpp"

namespace velk::core::data {

velk::Expected<Records, CoreError> read_records_by_id(const Connection& db, std::string_view table,
                                                      const std::vector<std::int64_t>& ids, const Sight& sight) {
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(std::move(def.error()));
  const TableDef visible = remove_hidden_fields(std::move(*def), sight);
  Records out;
  for (const FieldDef& f : visible.fields) out.columns.push_back(f.ident);
  const std::vector<std::int64_t> kept(
      ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), most_records_by_id)));
  if (kept.empty()) return out;

  auto name = read_source_name(db, table);
  if (!name) return std::unexpected(std::move(name.error()));
  std::vector<std::string> marks;
  for (std::size_t i = 1; i <= kept.size(); ++i) marks.push_back(fmt::format("?{}", i));
  std::string condition = fmt::format("{} IN ({})", quote_ident("_id"), fmt::join(marks, ", "));
  if (sight.row_filter) condition = fmt::format("({}) AND ({})", condition, *sight.row_filter);
  auto audit = has_audit_columns(db, table);
  if (!audit) return std::unexpected(std::move(audit.error()));
  auto stmt = db.prepare(
      fmt::format("SELECT {} FROM {} WHERE {}", fmt::join(row_select_list(visible, *audit), ", "), *name, condition));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  for (std::size_t i = 0; i < kept.size(); ++i) stmt->bind(static_cast<int>(i + 1), kept[i]);

  std::map<std::int64_t, Row> by_id;
  while (true) {
    auto step = stmt->step();
    if (!step) return std::unexpected(CoreError(step.error()));
    if (!*step) break;
    auto row = read_row(*stmt, visible, *audit);
    if (!row) return std::unexpected(std::move(row.error()));
    const std::int64_t id = row->id;
    by_id.emplace(id, std::move(*row));
  }
  // Each record goes out once, at the first place its id is asked for.
  for (const std::int64_t id : kept) {
    auto node = by_id.extract(id);
    if (!node.empty()) out.rows.push_back(std::move(node.mapped()));
  }
  return out;
}

}  // namespace velk::core::data
