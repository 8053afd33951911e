// The join of a related-records page: the near record's key values, converted to the far keys'
// types, select the far records; every name is quoted and every value bound.
#include "core/data/reading/related_rows.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/data/writing/audit_columns.hpp"
#include "core/data/reading/row_reading.hpp"
#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/find/find_sql.hpp"
#include "core/relate/join_index.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/sql/stored_value.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/visible_fields.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/saturating_sum.hpp"

namespace velk::core::data {
namespace {

CoreError not_from_error(std::string_view name, std::string_view table) {
  return refusal(fmt::format("'{}' does not join anything to '{}'", name, table),
                 said("join.notFrom", {{"name", std::string(name)}, {"table", std::string(table)}}));
}

CoreError no_such_record_error(std::int64_t id, std::string_view table) {
  const std::string id_text = fmt::format("{}", id);
  return refusal(fmt::format("there is no record {} in '{}' that you can see", id_text, table),
                 said("sight.noSuchRecord", {{"id", id_text}, {"table", std::string(table)}}));
}

// Past the largest signed count SQLite would read the number as "no limit"; an offset that far
// skips every record, which is what such an offset asks for.
std::int64_t as_sql_count(std::uint64_t v) {
  return static_cast<std::int64_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::int64_t>::max()));
}

std::string column_of(const std::string& source, const std::string& field) {
  return fmt::format("{}.{}", source, quote_ident(field));
}

// The near record's key values as stored and as values of the near key types; none when the
// record does not exist or lies outside the near row filter.
struct NearKeys {
  std::vector<SqlValue> stored;
  std::vector<Value> values;
};

velk::Expected<std::optional<NearKeys>, CoreError> near_key_values(const Connection& db, const std::string& source,
                                                                   const Side& near,
                                                                   const std::vector<FieldType>& types, std::int64_t id,
                                                                   const Sight& sight) {
  std::vector<std::string> select;
  for (const std::string& field : near.fields) select.push_back(column_of(source, field));
  const std::string suffix = sight.row_filter ? fmt::format(" AND ({})", *sight.row_filter) : std::string();
  auto stmt = db.prepare(fmt::format("SELECT {} FROM {} WHERE {} = ?1{}", fmt::join(select, ", "), source,
                                     column_of(source, "_id"), suffix));
  if (!stmt) return fail(stmt.error());
  stmt->bind(1, id);
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<NearKeys>();
  NearKeys out;
  for (std::size_t i = 0; i < types.size(); ++i) {
    out.stored.push_back(stored_value(*stmt, static_cast<int>(i)));
    out.values.push_back(value_from_column(types[i], out.stored.back()));
  }
  return std::optional<NearKeys>(std::move(out));
}

bool numeric(const FieldType& type) {
  const FieldKind kind = field_kind(type);
  return kind == FieldKind::integer || kind == FieldKind::number || kind == FieldKind::decimal;
}

velk::Expected<std::uint64_t, CoreError> count_joined(const Connection& db, const std::string& source,
                                                      const std::string& condition, const std::vector<SqlValue>& keys) {
  auto stmt = db.prepare(fmt::format("SELECT count(*) FROM {} WHERE {}", source, condition));
  if (!stmt) return fail(stmt.error());
  bind_values(*stmt, keys);
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return 0;
  return static_cast<std::uint64_t>(std::max<std::int64_t>(stmt->column_int64(0), 0));
}

// The relationship followed from one near table: its sides, the far fields the caller may see and
// the key types, read once however many near records it is followed from.
struct PreparedJoin {
  Side near;
  Side far;
  std::string near_display_name;
  TableDef far_visible;
  std::string near_source;
  std::string far_source;
  std::vector<FieldType> near_types;
};

velk::Expected<PreparedJoin, CoreError> prepare_join(const Connection& db, const Relationship& rel,
                                                     std::string_view table, const Sight& near_sight,
                                                     const Sight& far_sight) {
  // Byte equality, `from` first: a relationship of a table with itself goes from `from` to `to`.
  const bool from_near = rel.from.table == table;
  if (!from_near && rel.to.table != table) return std::unexpected(not_from_error(rel.name, table));
  PreparedJoin join{from_near ? rel.from : rel.to, from_near ? rel.to : rel.from, {}, {}, {}, {}, {}};

  auto near_def = load_table_def(db, join.near.table);
  if (!near_def) return std::unexpected(std::move(near_def.error()));
  join.near_display_name = near_def->display_name;
  auto far_def = load_table_def(db, join.far.table);
  if (!far_def) return std::unexpected(std::move(far_def.error()));
  join.far_visible = remove_hidden_fields(std::move(*far_def), far_sight);
  // The far records show the near key values they match, so a near key the caller's role hides
  // is refused as the far one is: the page would otherwise show the hidden value.
  const TableDef near_visible = remove_hidden_fields(*near_def, near_sight);

  auto near_source = read_source_name(db, join.near.table);
  if (!near_source) return std::unexpected(std::move(near_source.error()));
  join.near_source = std::move(*near_source);
  auto far_source = read_source_name(db, join.far.table);
  if (!far_source) return std::unexpected(std::move(far_source.error()));
  join.far_source = std::move(*far_source);

  for (std::size_t i = 0; i < join.near.fields.size(); ++i) {
    auto type = join_key_type(join.near, near_visible, i);
    if (!type) return std::unexpected(missing_key_field_error(join.near.fields, i));
    join.near_types.push_back(std::move(*type));
  }
  return join;
}

// The condition on the far table that selects the records joined to these near keys, and the
// values it binds; within the far row filter.
struct Joined {
  std::string condition;
  std::vector<SqlValue> values;
};

// None when a near key holds a value the far key could not hold: no far record can equal it, so
// the record meets nothing. A join stored before its keys drifted apart in type still opens.
velk::Expected<std::optional<Joined>, CoreError> joined_to(const PreparedJoin& join, const NearKeys& keys,
                                                           const Sight& far_sight) {
  Joined out;
  std::vector<std::string> terms;
  for (std::size_t i = 0; i < join.near.fields.size(); ++i) {
    auto far_type = join_key_type(join.far, join.far_visible, i);
    if (!far_type) return std::unexpected(missing_key_field_error(join.far.fields, i));
    const FieldType& type = *far_type;
    const std::string& field = join.far.fields[i];
    const std::string param = fmt::format("?{}", i + 1);
    if (numeric(join.near_types[i]) && numeric(type)) {
      // Numbers of different kinds or scales meet by value: the stored near key is brought to the
      // far key's scale in SQL, so 20.00 finds 20, and 10.50 finds no whole number instead of
      // failing the page.
      ScaledPair pair = common_scale(param, join.near_types[i], column_of(join.far_source, field), type);
      out.values.push_back(keys.stored[i]);
      terms.push_back(fmt::format("{} = {}", pair.right, pair.left));
      continue;
    }
    const FieldDef* shown = field == "_id" ? nullptr : field_by_ident(join.far_visible, field);
    auto stored = convert_value(keys.values[i], type, shown != nullptr ? shown->display_name : record_number_name);
    if (!stored) return std::optional<Joined>{};
    out.values.push_back(std::move(*stored));
    terms.push_back(fmt::format("{} = {}", column_of(join.far_source, field), param));
  }
  out.condition = fmt::format("{}", fmt::join(terms, " AND "));
  if (far_sight.row_filter) out.condition = fmt::format("{} AND ({})", out.condition, *far_sight.row_filter);
  return out;
}

}  // namespace

velk::Expected<RowPage, CoreError> read_related_rows(const Connection& db, const Relationship& rel,
                                                     const RelatedRequest& request, const Sight& near_sight,
                                                     const Sight& far_sight) {
  auto prepared = prepare_join(db, rel, request.table, near_sight, far_sight);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  const PreparedJoin& join = *prepared;
  const std::uint32_t limit = std::clamp<std::uint32_t>(request.limit, 1, most_page_rows);

  auto keys_read = near_key_values(db, join.near_source, join.near, join.near_types, request.id, near_sight);
  if (!keys_read) return std::unexpected(std::move(keys_read.error()));
  if (!*keys_read) return std::unexpected(no_such_record_error(request.id, join.near_display_name));
  const NearKeys& keys = **keys_read;

  RowPage page;
  for (const FieldDef& field : join.far_visible.fields) page.columns.push_back(field.ident);
  // A record with no key joins nothing, whatever page was asked for.
  if (std::ranges::any_of(keys.values, [](const Value& v) { return v.is_null(); })) return page;

  ensure_join_index(db, join.far);
  auto met = joined_to(join, keys, far_sight);
  if (!met) return std::unexpected(std::move(met.error()));
  if (!*met) return page;
  const Joined* joined = &**met;

  auto order = order_by_terms(join.far_visible, join.far_visible.display_name, request.sort, false,
                              saturating_sum(request.offset, limit), false);
  if (!order) return std::unexpected(std::move(order.error()));

  auto total = count_joined(db, join.far_source, joined->condition, joined->values);
  if (!total) return std::unexpected(std::move(total.error()));
  page.offset = request.offset;
  page.total = *total;
  page.table_total = *total;

  auto audit = has_audit_columns(db, join.far.table);
  if (!audit) return std::unexpected(std::move(audit.error()));
  const std::size_t n = joined->values.size();
  auto stmt = db.prepare(fmt::format("SELECT {} FROM {} WHERE {} ORDER BY {} LIMIT ?{} OFFSET ?{}",
                                     fmt::join(row_select_list(join.far_visible, *audit), ", "), join.far_source,
                                     joined->condition, fmt::join(*order, ", "), n + 1, n + 2));
  if (!stmt) return fail(stmt.error());
  bind_values(*stmt, joined->values);
  stmt->bind(static_cast<int>(n + 1), static_cast<std::int64_t>(limit));
  stmt->bind(static_cast<int>(n + 2), as_sql_count(request.offset));
  if (auto read = read_rows(*stmt, join.far_visible, *audit, page.rows); !read)
    return std::unexpected(std::move(read.error()));
  return page;
}

struct RelatedCounter::Join : PreparedJoin {
  Sight near_sight;
  Sight far_sight;
  bool indexed = false;
};

RelatedCounter::RelatedCounter(const Connection& db, std::unique_ptr<Join> join) : db_(db), join_(std::move(join)) {}
RelatedCounter::RelatedCounter(RelatedCounter&&) noexcept = default;
RelatedCounter::~RelatedCounter() = default;

velk::Expected<RelatedCounter, CoreError> RelatedCounter::prepare(const Connection& db, const Relationship& rel,
                                                                  std::string_view table, const Sight& near_sight,
                                                                  const Sight& far_sight) {
  auto prepared = prepare_join(db, rel, table, near_sight, far_sight);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  auto join = std::make_unique<Join>(Join{std::move(*prepared), near_sight, far_sight, false});
  return RelatedCounter(db, std::move(join));
}

velk::Expected<std::uint64_t, CoreError> RelatedCounter::count(std::int64_t id) {
  Join& join = *join_;
  auto keys_read = near_key_values(db_, join.near_source, join.near, join.near_types, id, join.near_sight);
  if (!keys_read) return std::unexpected(std::move(keys_read.error()));
  if (!*keys_read) return std::unexpected(no_such_record_error(id, join.near_display_name));
  const NearKeys& keys = **keys_read;
  if (std::ranges::any_of(keys.values, [](const Value& v) { return v.is_null(); })) return 0;
  if (!join.indexed) {
    ensure_join_index(db_, join.far);
    join.indexed = true;
  }
  auto joined = joined_to(join, keys, join.far_sight);
  if (!joined) return std::unexpected(std::move(joined.error()));
  if (!*joined) return 0;
  return count_joined(db_, join.far_source, (*joined)->condition, (*joined)->values);
}

}  // namespace velk::core::data
