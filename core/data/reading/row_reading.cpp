// Reading pages, found ids and a record's place: every statement reads from the table's reading
// source, narrowed by the find and the caller's row filter, with every name quoted.
#include "core/data/reading/row_reading.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "core/data/found_orders/collation_order.hpp"
#include "core/data/found_orders/found_order.hpp"
#include "core/data/found_orders/id_places.hpp"
#include "core/data/found_orders/largest_id.hpp"
#include "core/data/reading/next_id.hpp"
#include "core/data/reading/table_shape.hpp"
#include "core/data/found_orders/table_totals.hpp"
#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/sqlite/mapped_reads.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/sql/sql_lists.hpp"
#include "core/schema/sql/stored_value.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/visible_fields.hpp"
#include "core/value/convert.hpp"
#include "core/value/refuse.hpp"
#include "core/value/said_build.hpp"
#include "core/value/saturating_sum.hpp"

namespace velk::core::data {
namespace {

constexpr std::array<std::string_view, 4> audit_columns{"_created_at", "_created_by", "_updated_at", "_updated_by"};

std::string where_clause(const FindSql& source) {
  return source.condition ? fmt::format(" WHERE {}", *source.condition) : std::string();
}

int param_number(std::size_t index) { return static_cast<int>(index); }

using Source = PageSource;

velk::Expected<Source, CoreError> source_for(const Connection& db, std::string_view table, const Find& find,
                                             const ReadSight& sight, ReadMemo* memo = nullptr) {
  auto shape = table_shape(db, table, memo);
  if (!shape) return std::unexpected(std::move(shape.error()));
  Source out{remove_hidden_fields(std::move(shape->def), sight.sight), std::move(shape->source_name), {}, shape->audit};
  auto found = found_rows_sql(db, out.visible, find, sight.through);
  if (!found) return std::unexpected(std::move(found.error()));
  out.records = and_where(std::move(*found), sight.sight.row_filter);
  return out;
}

// Where the whole table's total at the state read is shared (TableTotals), the table and that
// state; none for a reading view, a row filter or a connection whose state has no name.
struct SharedTotal {
  TableTotals* totals = nullptr;
  FileState state;
  std::string table;
  std::optional<std::uint64_t> kept() const { return totals->total(state, table); }
  // The total kept, once a carry that is coming has come when none is kept yet.
  std::optional<std::uint64_t> awaited() const {
    if (auto total = kept()) return total;
    totals->await_carry();
    return kept();
  }
  void keep(std::uint64_t total) const { totals->keep(state, table, total); }
};

std::optional<SharedTotal> shared_total(const Connection& db, std::string_view table, const Source& source,
                                        const ReadSight& sight, const ReadMemo* memo) {
  if (memo == nullptr || memo->totals() == nullptr || sight.sight.row_filter || source.name != quote_ident(table)) {
    return std::nullopt;
  }
  auto state = file_state(db);
  if (!state) return std::nullopt;
  return SharedTotal{memo->totals(), *state, std::string(table)};
}

velk::Expected<std::uint64_t, CoreError> count_rows(const Connection& db, const std::string& sql,
                                                    const std::vector<SqlValue>& params, ReadMemo* memo) {
  const bool keep = memo != nullptr && answers_steadily(sql);
  if (keep) {
    if (auto kept = memo->count(sql, params)) return *kept;
  }
  auto stmt = prepare_kept(db, sql, memo != nullptr ? &memo->statements() : nullptr);
  if (!stmt) return fail(stmt.error());
  bind_values(**stmt, params);
  auto row = (*stmt)->step();
  if (!row) return fail(row.error());
  const std::uint64_t count =
      *row ? static_cast<std::uint64_t>(std::max<std::int64_t>((*stmt)->column_int64(0), 0)) : 0;
  if (keep) memo->keep_count(sql, params, count);
  return count;
}

// Whether the statement gives a row.
velk::Expected<bool, CoreError> any_row(Statement& stmt) {
  auto row = stmt.step();
  if (!row) return fail(row.error());
  return *row;
}

}  // namespace

std::vector<std::string> row_select_list(const TableDef& visible, bool audit) {
  static constexpr std::array<std::string_view, 2> keys{"\"_id\"", "\"_version\""};
  return related_select_list(
      keys, visible.fields,
      audit ? std::span<const std::string_view>(audit_columns) : std::span<const std::string_view>());
}

velk::Expected<std::vector<std::string>, CoreError> order_by_terms(const TableDef& visible, std::string_view table,
                                                                   const std::vector<SortKey>& sort, bool force_key,
                                                                   std::uint64_t reach, bool backwards) {
  std::vector<std::string> terms;
  for (const SortKey& key : sort) {
    const FieldDef* field = field_by_ident(visible, key.field);
    if (field == nullptr) return std::unexpected(no_such_field(key.field, table));
    terms.push_back(
        sort_term(quote_ident(field->ident), field->field_type, key.descending != backwards, force_key, reach));
  }
  terms.push_back(fmt::format("{} {}", quote_ident("_id"), backwards ? "DESC" : "ASC"));
  return terms;
}

namespace {

velk::Expected<void, CoreError> has_row_columns(const Statement& stmt, const TableDef& visible, bool audit) {
  const int needed = static_cast<int>(visible.fields.size()) + 2 + (audit ? 4 : 0);
  if (stmt.column_count() < needed) {
    return fail(
        CoreError::invalid(fmt::format("a reading gave {} columns where {} were needed", stmt.column_count(), needed)));
  }
  return {};
}

// The statement's current result row into `row`, whose values are empty; the columns were checked.
velk::Expected<void, CoreError> fill_row(const Statement& stmt, const TableDef& visible, bool audit, Row& row) {
  if (stmt.column_type(0) != ColumnType::integer || stmt.column_type(1) != ColumnType::integer) {
    return fail(CoreError::invalid("a record's id or version is not a whole number"));
  }
  row.id = stmt.column_int64(0);
  row.version = stmt.column_int64(1);
  row.values.reserve(visible.fields.size());
  for (std::size_t i = 0; i < visible.fields.size(); ++i) {
    row.values.push_back(column_value(visible.fields[i].field_type, stmt, static_cast<int>(i) + 2));
  }
  if (audit) {
    const int n = static_cast<int>(visible.fields.size()) + 2;
    row.audit = Audit{stmt.column_optional_text(n), stmt.column_optional_text(n + 1), stmt.column_optional_text(n + 2),
                      stmt.column_optional_text(n + 3)};
  }
  return {};
}

}  // namespace

velk::Expected<Row, CoreError> read_row(const Statement& stmt, const TableDef& visible, bool audit) {
  if (auto columns = has_row_columns(stmt, visible, audit); !columns)
    return std::unexpected(std::move(columns.error()));
  Row row;
  if (auto filled = fill_row(stmt, visible, audit, row); !filled) return std::unexpected(std::move(filled.error()));
  return row;
}

velk::Expected<void, CoreError> read_rows(Statement& stmt, const TableDef& visible, bool audit,
                                          std::vector<Row>& rows) {
  if (auto columns = has_row_columns(stmt, visible, audit); !columns) return columns;
  while (true) {
    auto more = stmt.step();
    if (!more) return fail(more.error());
    if (!*more) return {};
    if (auto filled = fill_row(stmt, visible, audit, rows.emplace_back()); !filled) return filled;
  }
}

namespace {

OrderSource order_source(std::string_view table, const Source& source) {
  return OrderSource{table, source.name, source.visible, source.records};
}

// Whether the table counts as large for readings beside the lock: its largest id reaches
// MemoLimits::count_aside_from.
velk::Expected<bool, CoreError> large_table(const Connection& db, std::string_view table, ReadMemo& memo) {
  auto largest = largest_id(db, &memo.statements(), table);
  if (!largest) return fail(largest.error());
  return *largest && **largest >= memo.limits().count_aside_from;
}

// A page of the whole table in id order from the nearest place kept for the state it reads, the
// places read first where none are kept and the table is no larger than one a read lane reads;
// none when no place serves it.
velk::Expected<std::optional<std::vector<Row>>, CoreError> page_from_id_place(const Connection& db,
                                                                              const Source& source,
                                                                              const SharedTotal& shared,
                                                                              PagePlace place, std::uint64_t total,
                                                                              ReadMemo& memo) {
  std::shared_ptr<const IdPlaces> places = shared.totals->places(shared.state, shared.table);
  if (!places) {
    shared.totals->await_carry();
    places = shared.totals->places(shared.state, shared.table);
  }
  if (!places) {
    if (total >= memo.limits().id_places_read_below) return std::nullopt;
    auto read = read_id_places(db, shared.table, memo.limits().id_place_spacing, &memo.statements());
    if (!read) return std::unexpected(std::move(read.error()));
    places = std::make_shared<const IdPlaces>(std::move(*read));
    shared.totals->keep_places(shared.state, shared.table, places);
  }
  // Places that disagree with the count at the same state serve nothing.
  if (places->total != total) return std::nullopt;
  const std::optional<IdMark> mark = places->start_for(place.m);
  if (!mark) return std::nullopt;
  place.m -= mark->below;
  auto rows = read_page_from_mark(db, source, *mark, place, &memo.statements());
  if (!rows) return std::unexpected(std::move(rows.error()));
  return std::optional<std::vector<Row>>(std::move(*rows));
}

// read_row_page; with `wait_aside`, a deep page whose whole order is not read yet does not wait
// for it here but is handed back pending on its reading aside, and with `counts_aside` a page of a
// large table whose counts are not kept hands back those counts to make aside first, with
// `edges_aside` the edge stretch it reads from.
velk::Expected<PageReading, CoreError> read_page(const Connection& db, std::string_view table, const Find& find,
                                                 const std::vector<SortKey>& sort, std::uint64_t offset,
                                                 std::uint32_t limit, const ReadSight& sight, ReadMemo* memo,
                                                 bool wait_aside, AsideReadings asides) {
  const bool counts_aside = asides.counts;
  // A memo is only trusted outside a transaction, whose changes may yet be rolled back.
  if (memo != nullptr && !memo->refresh(db)) memo = nullptr;
  auto source = source_for(db, table, find, sight, memo);
  if (!source) return std::unexpected(std::move(source.error()));
  const std::string where = where_clause(source->records);

  RowPage page;
  page.offset = offset;
  const auto& filter = sight.sight.row_filter;
  const std::string table_count =
      fmt::format("SELECT count(*) FROM {}{}", source->name, filter ? fmt::format(" WHERE ({})", *filter) : "");
  const std::string found_count = fmt::format("SELECT count(*) FROM {}{}", source->name, where);
  // Outside a read transaction the state may move between two statements, so only a request's
  // own snapshot reads the shared total.
  const std::optional<SharedTotal> shared = shared_total(db, table, *source, sight, memo);
  std::optional<std::uint64_t> shared_kept = shared ? shared->awaited() : std::nullopt;
  if (shared_kept && !memo->count(table_count, {})) memo->keep_count(table_count, {}, *shared_kept);
  if (counts_aside && memo != nullptr) {
    CountsAside counts;
    if (!memo->count(table_count, {})) counts.counts.push_back({table_count, {}});
    if (source->records.condition && !memo->count(found_count, source->records.params)) {
      counts.counts.push_back({found_count, source->records.params});
    }
    if (!counts.counts.empty() && answers_steadily(table_count) && answers_steadily(found_count)) {
      // The largest id bounds the records from above.
      auto large = large_table(db, table, *memo);
      if (!large) return std::unexpected(std::move(large.error()));
      if (*large) return counts;
    }
  }
  auto table_total = count_rows(db, table_count, {}, memo);
  if (!table_total) return std::unexpected(std::move(table_total.error()));
  page.table_total = *table_total;
  if (shared && !shared_kept) shared->keep(*table_total);
  if (source->records.condition) {
    auto total = count_rows(db, found_count, source->records.params, memo);
    if (!total) return std::unexpected(std::move(total.error()));
    page.total = *total;
  } else {
    page.total = page.table_total;
  }

  const std::uint64_t size = std::clamp<std::uint32_t>(limit, 1, most_page_rows);
  // A deep page of a sorted reading is read from the nearer end, so SQLite never steps over more
  // than half the found records; id order alone is cheap from either end and stays forwards.
  const bool backwards = offset < page.total && !sort.empty() && offset > page.total / 2;
  std::uint64_t n = size;
  std::uint64_t m = offset;
  if (backwards) {
    n = std::min(size, page.total - offset);
    m = page.total - offset - n;
  }
  // However deep the page, a text sort keeps the collation's order where an index walks it and the
  // sort key could not order the records any differently; else past the first records it sorts by key.
  std::uint64_t reach = saturating_sum(m, n);
  if (reach > collation_reach && source->name == quote_ident(table)) {
    auto keep_order = collation_order_serves(db, table, source->visible, sort, memo);
    if (!keep_order) return std::unexpected(std::move(keep_order.error()));
    if (*keep_order) reach = 0;
  }
  for (const FieldDef& field : source->visible.fields) page.columns.push_back(field.ident);
  // A page reaching deep reads its found set's order once; every later page of it is a slice.
  const bool deep = memo != nullptr && offset < page.total && saturating_sum(m, n) > memo->limits().order_from;
  // A page near either end of a large found set sets the reading of its whole order going aside
  // once its own records are read, so that reading never holds up the page the person waits for.
  auto answer = [&]() -> velk::Expected<PageReading, CoreError> {
    if (memo != nullptr && !deep) {
      auto aside = read_order_aside(db, order_source(table, *source), sort, page.total, *memo);
      if (!aside) return std::unexpected(std::move(aside.error()));
    }
    return std::move(page);
  };
  KeptStatements* statements = memo != nullptr ? &memo->statements() : nullptr;
  auto terms = order_by_terms(source->visible, table, sort, false, reach, backwards);
  if (!terms) return std::unexpected(std::move(terms.error()));
  PagePlace place{std::move(*terms), n, m, backwards};
  // A deep page of the whole table in id order starts from a place kept for its state, so it
  // steps over a few records, not every one before it.
  if (shared && sort.empty() && !source->records.condition && offset < page.total &&
      offset >= memo->limits().id_place_spacing) {
    auto rows = page_from_id_place(db, *source, *shared, place, page.total, *memo);
    if (!rows) return std::unexpected(std::move(rows.error()));
    if (*rows) {
      page.rows = std::move(**rows);
      return answer();
    }
  }
  if (memo != nullptr) {
    const OrderPage wanted{offset, size, page.total};
    auto forwards = order_by_terms(source->visible, table, sort, false, reach, false);
    if (!forwards) return std::unexpected(std::move(forwards.error()));
    std::shared_ptr<OrderJob> aside;
    bool unread = false;
    // The walk to a deep place of a large table steps over every record before it, so it too is
    // made beside the lock.
    std::optional<StretchRead> stretch;
    bool stretch_aside = false;
    if (asides.stretches && deep) {
      auto large = large_table(db, table, *memo);
      if (!large) return std::unexpected(std::move(large.error()));
      stretch_aside = *large;
    }
    // The stretch of the order a plan names, kept or read: a large table's is read beside the lock
    // where the request may wait so, another's is read here where `read_here`, else none is read.
    using Stretch = std::variant<std::shared_ptr<const FoundOrder>, EdgeAside>;
    auto planned_stretch = [&](EdgePlan plan, bool read_here) -> velk::Expected<Stretch, CoreError> {
      auto* read = std::get_if<EdgeRead>(&plan);
      if (read == nullptr) return Stretch(std::get<std::shared_ptr<const FoundOrder>>(std::move(plan)));
      if (asides.edges) {
        auto large = large_table(db, table, *memo);
        if (!large) return std::unexpected(std::move(large.error()));
        if (*large) return Stretch(EdgeAside{std::move(*read)});
      }
      if (!read_here) return Stretch(std::shared_ptr<const FoundOrder>());
      auto ids = read_edge(db, *read, statements);
      if (!ids) return std::unexpected(std::move(ids.error()));
      return Stretch(keep_edge(*memo, *read, std::move(*ids)));
    };
    // A jump from the first look to a place early in a large order SQLite sorts need not wait for
    // the whole order: the bounded sort of the stretch up to past it, in parts beside the lock,
    // serves it and the pages around it.
    if (deep) {
      auto plan = plan_jump_stretch(db, order_source(table, *source), sort, *forwards, wanted, *memo);
      if (!plan) return std::unexpected(std::move(plan.error()));
      auto jump = planned_stretch(std::move(*plan), false);
      if (!jump) return std::unexpected(std::move(jump.error()));
      if (auto* edge = std::get_if<EdgeAside>(&*jump)) return std::move(*edge);
      if (const auto& kept = std::get<std::shared_ptr<const FoundOrder>>(*jump)) {
        auto sliced = page_from_order(db, *source, *kept, *forwards, page.total, offset, size, statements);
        if (!sliced) return std::unexpected(std::move(sliced.error()));
        if (*sliced) {
          page.rows = std::move(**sliced);
          return answer();
        }
      }
    }
    auto order =
        found_order(db, order_source(table, *source), sort, deep, *memo, wanted, wait_aside && deep ? &aside : nullptr,
                    asides.early && deep ? &unread : nullptr, stretch_aside ? &stretch : nullptr);
    if (!order) return std::unexpected(std::move(order.error()));
    if (stretch) return StretchAside{std::move(*stretch)};
    if (unread) {
      page.order_reading = true;
      return std::move(page);
    }
    if (aside != nullptr) {
      return PendingPage{std::move(page),      std::move(*source), std::move(aside),
                         std::move(*forwards), std::move(place),   size};
    }
    std::optional<std::vector<Row>> rows;
    if (*order) {
      auto sliced = page_from_order(db, *source, **order, *forwards, page.total, offset, size, statements);
      if (!sliced) return std::unexpected(std::move(sliced.error()));
      rows = std::move(*sliced);
    }
    // Near either end of an order SQLite sorts, the sort the page costs anyway keeps a stretch of
    // that end, so the next pages there need not wait for the whole order.
    if (!rows && !deep) {
      auto against = order_by_terms(source->visible, table, sort, false, reach, true);
      if (!against) return std::unexpected(std::move(against.error()));
      auto plan =
          plan_edge_stretch(db, order_source(table, *source), sort, PageTerms{*forwards, *against}, wanted, *memo);
      if (!plan) return std::unexpected(std::move(plan.error()));
      auto stretch = planned_stretch(std::move(*plan), true);
      if (!stretch) return std::unexpected(std::move(stretch.error()));
      if (auto* aside_edge = std::get_if<EdgeAside>(&*stretch)) return std::move(*aside_edge);
      if (const auto& edge = std::get<std::shared_ptr<const FoundOrder>>(*stretch)) {
        auto sliced = page_from_order(db, *source, *edge, *forwards, page.total, offset, size, statements);
        if (!sliced) return std::unexpected(std::move(sliced.error()));
        rows = std::move(*sliced);
      }
    }
    if (rows) {
      page.rows = std::move(*rows);
      return answer();
    }
  }
  auto rows = read_page_rows(db, *source, place, statements);
  if (!rows) return std::unexpected(std::move(rows.error()));
  page.rows = std::move(*rows);
  return answer();
}

}  // namespace

velk::Expected<RowPage, CoreError> read_row_page(const Connection& db, std::string_view table, const Find& find,
                                                 const std::vector<SortKey>& sort, std::uint64_t offset,
                                                 std::uint32_t limit, const ReadSight& sight, ReadMemo* memo) {
  auto read = read_page(db, table, find, sort, offset, limit, sight, memo, false, {});
  if (!read) return std::unexpected(std::move(read.error()));
  // Without waiting aside no page is left pending.
  return std::get<RowPage>(std::move(*read));
}

velk::Expected<PageReading, CoreError> start_row_page(const Connection& db, std::string_view table, const Find& find,
                                                      const std::vector<SortKey>& sort, std::uint64_t offset,
                                                      std::uint32_t limit, const ReadSight& sight, ReadMemo& memo,
                                                      AsideReadings asides) {
  const bool aside = memo.may_wait_aside();
  return read_page(
      db, table, find, sort, offset, limit, sight, &memo, aside,
      AsideReadings{aside && asides.counts, aside && asides.edges, asides.early, aside && asides.stretches});
}

velk::Expected<std::vector<std::uint64_t>, CoreError> make_counts(const Connection& db, const CountsAside& counts) {
  // A count steps over every page of the smallest index yet reads only each page's header: read
  // through the mapping, in place, rather than copied a page at a time into the cache.
  if (auto mapped = map_for_reading(db); !mapped) return std::unexpected(std::move(mapped.error()));
  const std::uint64_t lost_before = mapped_pages_lost();
  std::vector<std::uint64_t> made;
  for (const auto& [sql, params] : counts.counts) {
    auto count = count_rows(db, sql, params, nullptr);
    if (!count) return std::unexpected(std::move(count.error()));
    made.push_back(*count);
  }
  // A page read as zeros, of a file cut under the mapping, made the counts wrong: none is kept.
  if (mapped_pages_lost() != lost_before) {
    return std::unexpected(CoreError::invalid("the file was cut short while its records were counted"));
  }
  return made;
}

void keep_counts(ReadMemo& memo, const CountsAside& counts, const std::vector<std::uint64_t>& made) {
  for (std::size_t i = 0; i < counts.counts.size() && i < made.size(); ++i) {
    memo.keep_count(counts.counts[i].first, counts.counts[i].second, made[i]);
  }
}

velk::Expected<std::uint64_t, CoreError> step_found_rows(
    const Connection& db, std::string_view table, const Find& find, const std::vector<SortKey>& sort,
    const ReadSight& sight, const std::function<velk::Expected<void, CoreError>(const Statement& row)>& take) {
  auto source = source_for(db, table, find, sight);
  if (!source) return std::unexpected(std::move(source.error()));
  // The collation's order, which agrees with the sort keys a deep page uses and can use an index.
  auto terms = order_by_terms(source->visible, table, sort, false, 0, false);
  if (!terms) return std::unexpected(std::move(terms.error()));
  auto stmt = db.prepare(fmt::format("SELECT {} FROM {}{} ORDER BY {}",
                                     fmt::join(row_select_list(source->visible, false), ", "), source->name,
                                     where_clause(source->records), fmt::join(*terms, ", ")));
  if (!stmt) return fail(stmt.error());
  bind_values(*stmt, source->records.params);
  const int needed = static_cast<int>(source->visible.fields.size()) + 2;
  if (stmt->column_count() < needed) {
    return fail(CoreError::invalid(
        fmt::format("a reading gave {} columns where {} were needed", stmt->column_count(), needed)));
  }
  std::uint64_t taken = 0;
  while (true) {
    auto more = stmt->step();
    if (!more) return fail(more.error());
    if (!*more) break;
    if (stmt->column_type(0) != ColumnType::integer || stmt->column_type(1) != ColumnType::integer) {
      return fail(CoreError::invalid("a record's id or version is not a whole number"));
    }
    if (auto done = take(*stmt); !done) return std::unexpected(std::move(done.error()));
    ++taken;
  }
  return taken;
}

CoreError too_many_ids_error(std::uint64_t most) {
  const std::string shown = fmt::format("{}", most);
  return refusal(
      fmt::format("the find selects more than {} records, too many to list in one answer; find fewer first", shown),
      said("records.tooManyIds", {{"most", shown}}));
}

velk::Expected<std::vector<std::int64_t>, CoreError> list_found_ids(const Connection& db, std::string_view table,
                                                                    const Find& find, const std::vector<SortKey>& sort,
                                                                    const ReadSight& sight, std::uint64_t most,
                                                                    ReadMemo* memo) {
  if (memo != nullptr && !memo->refresh(db)) memo = nullptr;
  auto source = source_for(db, table, find, sight, memo);
  if (!source) return std::unexpected(std::move(source.error()));
  auto terms = order_by_terms(source->visible, table, sort, true, 0, false);
  if (!terms) return std::unexpected(std::move(terms.error()));
  if (memo != nullptr) {
    // Id order alone is read quickly from the table itself, and stops at the most; a sort reads
    // the whole set anyway, so it is kept for the pages and places that follow.
    auto order = found_order(db, order_source(table, *source), sort, !sort.empty(), *memo);
    if (!order) return std::unexpected(std::move(order.error()));
    if (*order && (*order)->whole() && order_serves(**order, *terms)) {
      if ((*order)->ids.size() > most) return std::unexpected(too_many_ids_error(most));
      return (*order)->ids;
    }
  }
  const std::size_t k = source->records.params.size();
  // One id past the most is asked for, so a set over the limit is known without reading it all.
  auto stmt = db.prepare(fmt::format("SELECT {} FROM {}{} ORDER BY {} LIMIT ?{}", quote_ident("_id"), source->name,
                                     where_clause(source->records), fmt::join(*terms, ", "), k + 1));
  if (!stmt) return fail(stmt.error());
  bind_values(*stmt, source->records.params);
  const std::uint64_t asked = std::min<std::uint64_t>(most, std::numeric_limits<std::int64_t>::max() - 1) + 1;
  stmt->bind(param_number(k + 1), static_cast<std::int64_t>(asked));
  std::vector<std::int64_t> ids;
  while (true) {
    auto id = next_id(*stmt);
    if (!id) return std::unexpected(std::move(id.error()));
    if (!*id) return ids;
    if (ids.size() >= most) return std::unexpected(too_many_ids_error(most));
    ids.push_back(**id);
  }
}

velk::Expected<LocateOutcome, CoreError> locate_in_found(const Connection& db, std::string_view table, std::int64_t id,
                                                         const Find& find, const std::vector<SortKey>& sort,
                                                         const ReadSight& sight, const std::optional<std::string>& made,
                                                         ReadMemo* memo) {
  if (memo != nullptr && !memo->refresh(db)) memo = nullptr;
  auto shape = table_shape(db, table, memo);
  if (!shape) return std::unexpected(std::move(shape.error()));
  const std::string* name = &shape->source_name;
  const std::string id_column = quote_ident("_id");

  auto exists = db.prepare(fmt::format("SELECT 1 FROM {} WHERE {} = ?1", *name, id_column));
  if (!exists) return fail(exists.error());
  exists->bind(1, id);
  auto found = any_row(*exists);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) {
    // A failed look-up of the last id counts as none given out: the answer then never claims a deletion.
    std::int64_t last = 0;
    if (auto stmt = db.prepare("SELECT coalesce((SELECT last_id FROM _sys_table_meta WHERE table_ident = ?1), 0)")) {
      stmt->bind(1, table);
      if (auto row = stmt->step(); row && *row) last = stmt->column_int64(0);
    }
    return locate::Missing{id >= 1 && id <= last};
  }

  if (const auto& filter = sight.sight.row_filter) {
    auto seen = db.prepare(fmt::format("SELECT 1 FROM {} WHERE {} = ?1 AND ({})", *name, id_column, *filter));
    if (!seen) return fail(seen.error());
    seen->bind(1, id);
    auto in_sight = any_row(*seen);
    if (!in_sight) return std::unexpected(std::move(in_sight.error()));
    if (!*in_sight) return locate::OutsideSight{};
  }

  if (made) {
    if (!shape->audit) return locate::NotTheOne{};
    auto stamp =
        db.prepare(fmt::format("SELECT {} FROM {} WHERE {} = ?1", quote_ident("_created_at"), *name, id_column));
    if (!stamp) return fail(stamp.error());
    stamp->bind(1, id);
    auto row = stamp->step();
    if (!row) return fail(row.error());
    if (!*row || stamp->column_type(0) != ColumnType::text || stamp->column_bytes(0) != *made) {
      return locate::NotTheOne{};
    }
  }

  TableDef visible = remove_hidden_fields(std::move(shape->def), sight.sight);
  auto records = records_sql(db, visible, find, sight.sight, sight.through);
  if (!records) return std::unexpected(std::move(records.error()));
  auto terms = order_by_terms(visible, table, sort, true, 0, false);
  if (!terms) return std::unexpected(std::move(terms.error()));
  if (memo != nullptr) {
    // The place is a search of the kept order, which the window below would read whole anyway.
    const Source source{std::move(visible), *name, std::move(*records), shape->audit};
    // A kept stretch that holds the record gives its place; else, unless the whole order is kept,
    // where an index walks the order the records before it are counted along the index, and
    // only failing that is the whole order read.
    const auto kept = kept_found_order(order_source(table, source), sort, *memo);
    if (kept && !kept->whole() && order_serves(*kept, *terms)) {
      if (auto at = std::ranges::find(kept->ids, id); at != kept->ids.end()) {
        return locate::InFound{kept->from + static_cast<std::uint64_t>(at - kept->ids.begin())};
      }
    }
    if (!kept || !kept->whole()) {
      auto counted = place_by_count(db, order_source(table, source), sort, id, *memo);
      if (!counted) return std::unexpected(std::move(counted.error()));
      if (*counted) return locate::InFound{**counted};
    }
    auto order = found_order(db, order_source(table, source), sort, true, *memo);
    if (!order) return std::unexpected(std::move(order.error()));
    if (*order && (*order)->whole() && order_serves(**order, *terms)) {
      const auto& ids = (*order)->ids;
      auto at = std::ranges::find(ids, id);
      if (at == ids.end()) return locate::InFound{std::nullopt};
      return locate::InFound{static_cast<std::uint64_t>(at - ids.begin())};
    }
    visible = source.visible;
    records = source.records;
  }
  const std::size_t k = records->params.size();
  auto place = db.prepare(fmt::format(
      "SELECT place FROM (SELECT {} AS id, row_number() OVER (ORDER BY {}) - 1 AS place FROM {}{}) WHERE id = ?{}",
      id_column, fmt::join(*terms, ", "), *name, where_clause(*records), k + 1));
  if (!place) return fail(place.error());
  bind_values(*place, records->params);
  place->bind(param_number(k + 1), id);
  auto row = place->step();
  if (!row) return fail(row.error());
  if (!*row) return locate::InFound{std::nullopt};
  return locate::InFound{static_cast<std::uint64_t>(place->column_int64(0))};
}

}  // namespace velk::core::data
