// Creating the join index of a relationship side unless one already serves, and dropping it once
// no relationship has the side.
#include "core/relate/join_index.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/formula/letter_case.hpp"
#include "core/relate/relationship_listing.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/expected.hpp"

namespace velk::core::relate {
namespace {

struct IndexColumn {
  std::optional<std::string> name;  // none for the record id and for expressions
  std::string collation;
};

std::optional<std::vector<IndexColumn>> index_columns_with_collation(const Connection& db, const std::string& index) {
  auto stmt = db.prepare("SELECT name, coll FROM pragma_index_xinfo(?1) ORDER BY seqno");
  if (!stmt) return std::nullopt;
  stmt->bind(1, index);
  std::vector<IndexColumn> out;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::nullopt;
    if (!*row) break;
    out.push_back(IndexColumn{stmt->column_optional_text(0), stmt->column_optional_text(1).value_or("")});
  }
  return out;
}

// The first n columns of the index are exactly the side's keys, in any order, compared in binary.
bool serves(const std::vector<IndexColumn>& columns, const Side& side) {
  const std::size_t n = side.fields.size();
  if (columns.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!equal_ignoring_ascii_case(columns[i].collation, "BINARY")) return false;
  }
  return std::ranges::all_of(side.fields, [&](const std::string& field) {
    return std::any_of(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(n),
                       [&](const IndexColumn& c) { return c.name && *c.name == field; });
  });
}

// Whether some plain (not partial) index of the table already serves the side.
bool already_served(const Connection& db, const Side& side) {
  auto list = db.prepare("SELECT name, partial FROM pragma_index_list(?1)");
  if (!list) return false;
  list->bind(1, side.table);
  std::vector<std::string> candidates;
  while (true) {
    auto row = list->step();
    if (!row || !*row) break;
    if (list->column_int64(1) != 0) continue;
    candidates.push_back(list->column_text(0));
  }
  return std::ranges::any_of(candidates, [&](const std::string& index) {
    auto columns = index_columns_with_collation(db, index);
    return columns && serves(*columns, side);
  });
}

}  // namespace

std::string join_index_name(const Side& side) {
  return fmt::format("idx_{}_{}_join", side.table, fmt::join(side.fields, "_"));
}

void ensure_join_index(const Connection& db, const Side& side) {
  if (side.fields.empty() || std::ranges::find(side.fields, "_id") != side.fields.end()) return;
  const std::string name = join_index_name(side);
  auto present = db.first_int64(
      "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = ?1 AND tbl_name = ?2", name, side.table);
  if (!present || present->value_or(0) > 0) return;
  if (already_served(db, side)) return;
  auto def = load_table_def(db, side.table);
  if (!def) return;
  // Worked-out fields are not columns of the table itself.
  const bool plain = std::ranges::all_of(side.fields, [&](const std::string& field) {
    const FieldDef* found = field_by_ident(*def, field);
    return found != nullptr && !found->formula && !found->summarises;
  });
  if (!plain) return;
  std::vector<std::string> columns;
  for (const std::string& field : side.fields) columns.push_back(quote_ident(field));
  velk::ignore(db.run(fmt::format("CREATE INDEX IF NOT EXISTS {} ON {} ({})", quote_ident(name),
                                  quote_ident(side.table), fmt::join(columns, ", "))),
               "the index only speeds the join; without it the join reads the table");
}

void drop_join_index_if_unused(const Connection& db, const Side& side) {
  if (std::ranges::find(side.fields, "_id") != side.fields.end()) return;
  const std::string name = join_index_name(side);
  // Two different sides can give one name (table "a" on "b_c", table "a_b" on "c"), so an index
  // stays while any stored side names it, and only the side's own table loses it.
  if (auto stored = read_relationships(db)) {
    const bool used = std::ranges::any_of(*stored, [&](const Related& r) {
      return join_index_name(r.relationship.from) == name || join_index_name(r.relationship.to) == name;
    });
    if (used) return;
  }
  auto present = db.first_int64(
      "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = ?1 AND tbl_name = ?2", name, side.table);
  if (!present || present->value_or(0) == 0) return;
  velk::ignore(db.run(fmt::format("DROP INDEX IF EXISTS {}", quote_ident(name))),
               "an index left behind only takes room, and goes with its table");
}

}  // namespace velk::core::relate
