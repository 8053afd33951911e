// Reading pages, found ids and a record's place: every statement reads from the table's reading
// source, narrowed by the find and the caller's row filter, with every name quoted.
#include "core/data/reading/row_reading.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <sqlite3.h>

#include <fmt/format.h>

#include "core/data/found_orders/collation_order.hpp"
#include "core/data/found_orders/found_order.hpp"
#include "core/data/found_orders/id_places.hpp"
#include "core/data/found_orders/largest_id.hpp"
#include "core/data/reading/next_id.hpp"
#include "core/data/reading/row_layout.hpp"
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
#include "core/value/convert/convert.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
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

// `steady` is answers_steadily of `sql`, where known already.
velk::Expected<std::uint64_t, CoreError> count_rows(const Connection& db, const std::string& sql,
                                                    const std::vector<SqlValue>& params, ReadMemo* memo,
                                                    std::optional<bool> steady = std::nullopt) {
  const bool keep = memo != nullptr && (steady ? *steady : answers_steadily(sql));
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

velk::Expected<std::vector<std::string>, CoreError> key_order_terms_by_collation(const TableDef& visible,
                                                                                 std::string_view table,
                                                                                 const std::vector<SortKey>& sort) {
  std::vector<std::string> terms;
  for (const SortKey& key : sort) {
    const FieldDef* field = field_by_ident(visible, key.field);
    if (field == nullptr) return std::unexpected(no_such_field(key.field, table));
    terms.push_back(key_order_by_collation(quote_ident(field->ident), field->field_type, key.descending));
  }
  terms.push_back(fmt::format("{} ASC", quote_ident("_id")));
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

velk::Expected<void, CoreError> lay_out_rows(Statement& stmt, const TableDef& visible, bool audit, std::string& text) {
  if (auto columns = has_row_columns(stmt, visible, audit); !columns) return columns;
  std::string mended;  // room kept for the texts that are not UTF-8
  TextRoom room(text);
  room.put("[");
  for (bool first = true;; first = false) {
    auto more = stmt.step();
    if (!more) return fail(more.error());
    if (!*more) break;
    if (!first) room.put(",");
    if (auto laid = lay_out_statement_row(stmt, visible, audit, room, mended); !laid) return laid;
  }
  room.put("]");
  return {};
}

namespace {

OrderSource order_source(std::string_view table, const Source& source, const std::string* key = nullptr) {
  return OrderSource{table, source.name, source.visible, source.records, key};
}

// Whether the table counts as large for readings beside the lock: its largest id reaches
// MemoLimits::count_aside_from.
velk::Expected<bool, CoreError> large_table(const Connection& db, std::string_view table, ReadMemo& memo) {
  auto largest = largest_id(db, &memo.statements(), table);
  if (!largest) return fail(largest.error());
  return *largest && **largest >= memo.limits().count_aside_from;
}

// A page of the whole table in id order from the nearest place kept for the state it reads (or,
// where no state shares them, in the memo), the places read first where none are kept and the
// table is no larger than one a read lane reads; none when no place serves it.
velk::Expected<std::optional<std::vector<Row>>, CoreError> page_from_id_place(
    const Connection& db, std::string_view table, const Source& source, const std::optional<SharedTotal>& shared,
    PagePlace place, std::uint64_t total, ReadMemo& memo) {
  std::shared_ptr<const IdPlaces> places;
  if (shared) {
    places = shared->totals->places(shared->state, shared->table);
    if (!places) {
      shared->totals->await_carry();
      places = shared->totals->places(shared->state, shared->table);
    }
  } else {
    places = memo.id_places(table);
  }
  if (!places) {
    if (total >= memo.limits().id_places_read_below) return std::nullopt;
    auto read = read_id_places(db, table, memo.limits().id_place_spacing, &memo.statements());
    if (!read) return std::unexpected(std::move(read.error()));
    places = std::make_shared<const IdPlaces>(std::move(*read));
    if (shared) {
      shared->totals->keep_places(shared->state, shared->table, places);
    } else {
      memo.keep_id_places(std::string(table), places);
    }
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

// What a page reading is asked: read_row_page's arguments, and how the request may wait. With
// `wait_aside`, a deep page whose whole order is not read yet does not wait for it here but is
// handed back pending on its reading aside; with `asides.counts` a page of a large table whose
// counts are not kept hands back those counts to make aside first, with `asides.edges` the edge
// stretch it reads from, and with `asides.stretches` the deep stretch of an order an index walks.
struct PageAsk {
  const Connection& db;
  std::string_view table;
  const Find& find;
  const std::vector<SortKey>& sort;
  std::uint64_t offset = 0;
  std::uint32_t limit = 0;
  const ReadSight& sight;
  ReadMemo* memo = nullptr;  // none where it is not trusted
  bool wait_aside = false;
  AsideReadings asides;
  PageTexts* texts = nullptr;  // kept in the memo, where it is trusted
};

KeptStatements* kept_statements(const PageAsk& ask) { return ask.memo != nullptr ? &ask.memo->statements() : nullptr; }

OrderSource page_order_source(const PageAsk& ask, const Source& source) {
  return order_source(ask.table, source, ask.texts != nullptr ? &ask.texts->order_key : nullptr);
}

// The two counts of a page: the table's records within the row filter, and the found records.
struct PageCounts {
  std::string table;
  std::string found;
};

// The texts of the page's two counts, kept in the memo or made for it, and whether both answer
// steadily, where that is known already.
struct CountTexts {
  const std::string& table;
  const std::string& found;
  std::optional<bool> table_steady;
  std::optional<bool> found_steady;
};

PageCounts page_counts(const Source& source, const ReadSight& sight) {
  const auto& filter = sight.sight.row_filter;
  return PageCounts{
      fmt::format("SELECT count(*) FROM {}{}", source.name, filter ? fmt::format(" WHERE ({})", *filter) : ""),
      fmt::format("SELECT count(*) FROM {}{}", source.name, where_clause(source.records))};
}

// All that makes a page's texts, as one key (ReadMemo::page_texts): each part after its length,
// so no two sets of parts give the same key. The fields' types and the indexes come from the
// table's shape and schema, which the texts go with.
std::string page_texts_key(std::string_view table, const Source& source, const ReadSight& sight,
                           const std::vector<SortKey>& sort) {
  std::string key;
  key.reserve(160);
  const auto add = [&key](std::string_view part) {
    key += std::to_string(part.size());
    key += ':';
    key += part;
  };
  const auto add_optional = [&](const std::optional<std::string>& part) {
    key += part ? '+' : '-';
    if (part) add(*part);
  };
  add(table);
  add(source.name);
  add_optional(source.records.condition);
  add_optional(sight.sight.row_filter);
  key += source.audit ? 'a' : '-';
  for (const FieldDef& field : source.visible.fields) add(field.ident);
  key += '|';
  for (const SortKey& by : sort) {
    add(by.field);
    key += by.descending ? 'd' : 'a';
  }
  return key;
}

// The memo's texts of the page's kind, made the first time.
PageTexts& page_texts(ReadMemo& memo, std::string_view table, const Source& source, const ReadSight& sight,
                      const std::vector<SortKey>& sort) {
  std::string key = page_texts_key(table, source, sight, sort);
  if (PageTexts* kept = memo.page_texts(key)) return *kept;
  PageCounts counts = page_counts(source, sight);
  PageTexts texts;
  texts.table_steady = answers_steadily(counts.table);
  texts.found_steady = answers_steadily(counts.found);
  texts.table_count = std::move(counts.table);
  texts.found_count = std::move(counts.found);
  texts.order_key = found_order_key(source.name, source.records, sort);
  return memo.keep_page_texts(std::move(key), std::move(texts));
}

// With counts aside, the counts a page of a large table needs and the memo does not keep, to be
// made beside the lock; none where the page counts here.
velk::Expected<std::optional<CountsAside>, CoreError> counts_to_make_aside(const PageAsk& ask, const Source& source,
                                                                           const CountTexts& counts) {
  if (!ask.asides.counts || ask.memo == nullptr) return std::nullopt;
  CountsAside aside;
  if (!ask.memo->count(counts.table, {})) aside.counts.push_back({counts.table, {}});
  if (source.records.condition && !ask.memo->count(counts.found, source.records.params)) {
    aside.counts.push_back({counts.found, source.records.params});
  }
  if (aside.counts.empty() || !counts.table_steady.value_or(answers_steadily(counts.table)) ||
      !counts.found_steady.value_or(answers_steadily(counts.found))) {
    return std::nullopt;
  }
  // The largest id bounds the records from above.
  auto large = large_table(ask.db, ask.table, *ask.memo);
  if (!large) return std::unexpected(std::move(large.error()));
  if (!*large) return std::nullopt;
  return aside;
}

// The page with its two totals, counted or taken from the memo; the whole table's total is kept
// for its state where it is shared and none was kept yet.
velk::Expected<RowPage, CoreError> counted_page(const PageAsk& ask, const Source& source, const CountTexts& counts,
                                                const std::optional<SharedTotal>& shared, bool shared_kept) {
  RowPage page;
  page.offset = ask.offset;
  auto table_total = count_rows(ask.db, counts.table, {}, ask.memo, counts.table_steady);
  if (!table_total) return std::unexpected(std::move(table_total.error()));
  page.table_total = *table_total;
  if (shared && !shared_kept) shared->keep(*table_total);
  if (source.records.condition) {
    auto total = count_rows(ask.db, counts.found, source.records.params, ask.memo, counts.found_steady);
    if (!total) return std::unexpected(std::move(total.error()));
    page.total = *total;
  } else {
    page.total = page.table_total;
  }
  for (const FieldDef& field : source.visible.fields) page.columns.push_back(field.ident);
  return page;
}

// Where a page stands in its found set: `n` records of it past the first `m` in the order it is
// read, from the nearer end when `backwards`; how deep it reaches, which a text sort's terms are
// written for (0 where the collation's order serves at any depth); and whether it reaches deep
// enough to read its found set's whole order.
struct PageWindow {
  std::uint64_t size = 0;
  std::uint64_t n = 0;
  std::uint64_t m = 0;
  bool backwards = false;
  std::uint64_t reach = 0;
  bool deep = false;
};

velk::Expected<PageWindow, CoreError> page_window(const PageAsk& ask, const Source& source, std::uint64_t total) {
  PageWindow window;
  window.size = std::clamp<std::uint32_t>(ask.limit, 1, most_page_rows);
  // A deep page of a sorted reading is read from the nearer end, so SQLite never steps over more
  // than half the found records; id order alone is cheap from either end and stays forwards.
  window.backwards = ask.offset < total && !ask.sort.empty() && ask.offset > total / 2;
  window.n = window.size;
  window.m = ask.offset;
  if (window.backwards) {
    window.n = std::min(window.size, total - ask.offset);
    window.m = total - ask.offset - window.n;
  }
  // However deep the page, a text sort keeps the collation's order where an index walks it and the
  // sort key could not order the records any differently; else past the first records it sorts by key.
  window.reach = saturating_sum(window.m, window.n);
  if (window.reach > collation_reach && source.name == quote_ident(ask.table)) {
    auto keep_order = collation_order_serves(ask.db, ask.table, source.visible, ask.sort, ask.memo);
    if (!keep_order) return std::unexpected(std::move(keep_order.error()));
    if (*keep_order) window.reach = 0;
  }
  // A page reaching deep reads its found set's order once; every later page of it is a slice.
  window.deep =
      ask.memo != nullptr && ask.offset < total && saturating_sum(window.m, window.n) > ask.memo->limits().order_from;
  return window;
}

// The texts of the page's order at its reach, kept in the memo's texts of its kind and made the
// first time; none where no memo is trusted.
velk::Expected<const PageOrderTexts*, CoreError> order_texts(const PageAsk& ask, const Source& source,
                                                             const PageWindow& window) {
  if (ask.texts == nullptr) return nullptr;
  // The reach tells only whether a text sort keeps the collation's order (order_by_piece).
  auto& kept = ask.texts->orders[(window.reach > collation_reach ? 2 : 0) + (window.backwards ? 1 : 0)];
  if (!kept) {
    auto forwards = order_by_terms(source.visible, ask.table, ask.sort, false, window.reach, false);
    if (!forwards) return std::unexpected(std::move(forwards.error()));
    auto backwards = order_by_terms(source.visible, ask.table, ask.sort, false, window.reach, true);
    if (!backwards) return std::unexpected(std::move(backwards.error()));
    PageOrderTexts made;
    made.forwards = std::move(*forwards);
    made.backwards = std::move(*backwards);
    made.terms = window.backwards ? made.backwards : made.forwards;
    made.rows_sql = page_rows_sql(source, source.records, made.terms);
    made.walked_fact = walked_fact(page_order_source(ask, source), made.forwards);
    kept = std::move(made);
  }
  return &*kept;
}

// A page reading under way: its source, the page counted, the whole table's shared total, where
// the page stands and its own sorted statement.
struct PageRead {
  Source source;
  RowPage page;
  std::optional<SharedTotal> shared;
  PageWindow window;
  PagePlace place;
  const PageOrderTexts* texts = nullptr;  // where the memo keeps them
};

// The page read whole with its records. A page near either end of a large found set sets the
// reading of its whole order going aside once its own records are read, so that reading never
// holds up the page the person waits for.
velk::Expected<PageReading, CoreError> answered(const PageAsk& ask, PageRead& read, std::vector<Row> rows) {
  read.page.rows = std::move(rows);
  if (ask.memo != nullptr && !read.window.deep) {
    auto aside = read_order_aside(ask.db, page_order_source(ask, read.source), ask.sort, read.page.total, *ask.memo);
    if (!aside) return std::unexpected(std::move(aside.error()));
  }
  return std::move(read.page);
}

// Where no state of the file shares the places (its log names none: nobody wrote to it since it
// was opened), the memo keeps them itself for the whole table, read inside the request's own read
// transaction, so the places and the count the memo trusts by the same mark were read at one state.
bool own_places_serve(const PageAsk& ask, const Source& source) {
  return ask.memo != nullptr && !ask.sight.sight.row_filter && source.name == quote_ident(ask.table) &&
         ask.db.in_transaction() && sqlite3_txn_state(ask.db.handle(), "main") != SQLITE_TXN_WRITE;
}

// A deep page of the whole table in id order starts from a place kept for its state, so it steps
// over a few records, not every one before it; none where no place serves it.
velk::Expected<std::optional<PageReading>, CoreError> id_place_page(const PageAsk& ask, PageRead& read) {
  // The cheap tests first: most pages are sorted or near the start.
  if (ask.memo == nullptr || !ask.sort.empty() || read.source.records.condition || ask.offset >= read.page.total ||
      ask.offset < ask.memo->limits().id_place_spacing || (!read.shared && !own_places_serve(ask, read.source))) {
    return std::nullopt;
  }
  auto rows = page_from_id_place(ask.db, ask.table, read.source, read.shared, read.place, read.page.total, *ask.memo);
  if (!rows) return std::unexpected(std::move(rows.error()));
  if (!*rows) return std::nullopt;
  return answered(ask, read, std::move(**rows));
}

// A page read through the orders the memo keeps or reads: the page it wants of them, its sort's
// terms forwards, and whether a deep stretch of a large table is to be read beside the lock.
struct OrderRead {
  OrderPage wanted;
  std::vector<std::string> forwards;
  bool stretch_aside = false;
};

// The stretch of the order a plan names, kept or read: a large table's is read beside the lock
// where the request may wait so, another's is read here where `read_here`, else none is read.
using Stretch = std::variant<std::shared_ptr<const FoundOrder>, EdgeAside>;
velk::Expected<Stretch, CoreError> planned_stretch(const PageAsk& ask, EdgePlan plan, bool read_here) {
  auto* read = std::get_if<EdgeRead>(&plan);
  if (read == nullptr) return Stretch(std::get<std::shared_ptr<const FoundOrder>>(std::move(plan)));
  if (ask.asides.edges) {
    auto large = large_table(ask.db, ask.table, *ask.memo);
    if (!large) return std::unexpected(std::move(large.error()));
    if (*large) return Stretch(EdgeAside{std::move(*read)});
  }
  if (!read_here) return Stretch(std::shared_ptr<const FoundOrder>());
  auto ids = read_edge(ask.db, *read, kept_statements(ask));
  if (!ids) return std::unexpected(std::move(ids.error()));
  return Stretch(keep_edge(*ask.memo, *read, std::move(*ids)));
}

// The page sliced from a stretch or an order; none where it does not serve the page.
velk::Expected<std::optional<std::vector<Row>>, CoreError> slice_of(const PageAsk& ask, const PageRead& read,
                                                                    const OrderRead& order, const FoundOrder& from) {
  return page_from_order(ask.db, read.source, from, order.forwards, read.page.total, ask.offset, read.window.size,
                         kept_statements(ask));
}

// A jump from the first look to a place early in a large order SQLite sorts need not wait for
// the whole order: the bounded sort of the stretch up to past it, in parts beside the lock,
// serves it and the pages around it.
velk::Expected<std::optional<PageReading>, CoreError> jump_page(const PageAsk& ask, PageRead& read,
                                                                const OrderRead& order) {
  auto plan =
      plan_jump_stretch(ask.db, page_order_source(ask, read.source), ask.sort, order.forwards, order.wanted, *ask.memo);
  if (!plan) return std::unexpected(std::move(plan.error()));
  auto jump = planned_stretch(ask, std::move(*plan), false);
  if (!jump) return std::unexpected(std::move(jump.error()));
  if (auto* edge = std::get_if<EdgeAside>(&*jump)) return PageReading(std::move(*edge));
  const auto& kept = std::get<std::shared_ptr<const FoundOrder>>(*jump);
  if (!kept) return std::nullopt;
  auto sliced = slice_of(ask, read, order, *kept);
  if (!sliced) return std::unexpected(std::move(sliced.error()));
  if (!*sliced) return std::nullopt;
  return answered(ask, read, std::move(**sliced));
}

// The page from its found set's whole order, kept or read now: handed back with the order still
// being read, pending on its reading aside, or with the deep stretch to read beside the lock;
// the records, sliced, where the order serves the page.
using WholeOrderPage = std::variant<PageReading, std::optional<std::vector<Row>>>;
velk::Expected<WholeOrderPage, CoreError> whole_order_page(const PageAsk& ask, PageRead& read, OrderRead& order) {
  const bool deep = read.window.deep;
  std::shared_ptr<OrderJob> aside;
  bool unread = false;
  std::optional<StretchRead> stretch;
  auto found = found_order(ask.db, page_order_source(ask, read.source), ask.sort, deep, *ask.memo, order.wanted,
                           ask.wait_aside && deep ? &aside : nullptr, ask.asides.early && deep ? &unread : nullptr,
                           order.stretch_aside ? &stretch : nullptr);
  if (!found) return std::unexpected(std::move(found.error()));
  if (stretch) return PageReading(StretchAside{std::move(*stretch)});
  if (unread) {
    read.page.order_reading = true;
    return PageReading(std::move(read.page));
  }
  if (aside != nullptr) {
    return PageReading(PendingPage{std::move(read.page), std::move(read.source), std::move(aside),
                                   std::move(order.forwards), std::move(read.place), read.window.size});
  }
  if (!*found) return std::optional<std::vector<Row>>();
  auto sliced = slice_of(ask, read, order, **found);
  if (!sliced) return std::unexpected(std::move(sliced.error()));
  return std::move(*sliced);
}

// Near either end of an order SQLite sorts, the sort the page costs anyway keeps a stretch of
// that end, so the next pages there need not wait for the whole order.
velk::Expected<std::variant<EdgeAside, std::optional<std::vector<Row>>>, CoreError> edge_rows(const PageAsk& ask,
                                                                                              const PageRead& read,
                                                                                              const OrderRead& order) {
  // Where the memo knows an index walks the order, the page's own reading is cheap already and
  // no stretch is planned (plan_edge_stretch would find none).
  if (read.texts != nullptr && !ask.memo->limits().windows_everywhere &&
      ask.memo->fact(read.texts->walked_fact).value_or(false)) {
    return std::optional<std::vector<Row>>();
  }
  auto against = read.texts != nullptr
                     ? velk::Expected<std::vector<std::string>, CoreError>(read.texts->backwards)
                     : order_by_terms(read.source.visible, ask.table, ask.sort, false, read.window.reach, true);
  if (!against) return std::unexpected(std::move(against.error()));
  auto plan = plan_edge_stretch(ask.db, page_order_source(ask, read.source), ask.sort,
                                PageTerms{order.forwards, *against}, order.wanted, *ask.memo);
  if (!plan) return std::unexpected(std::move(plan.error()));
  auto stretch = planned_stretch(ask, std::move(*plan), true);
  if (!stretch) return std::unexpected(std::move(stretch.error()));
  if (auto* aside_edge = std::get_if<EdgeAside>(&*stretch)) return std::move(*aside_edge);
  const auto& edge = std::get<std::shared_ptr<const FoundOrder>>(*stretch);
  if (!edge) return std::optional<std::vector<Row>>();
  auto sliced = slice_of(ask, read, order, *edge);
  if (!sliced) return std::unexpected(std::move(sliced.error()));
  return std::move(*sliced);
}

// With a memo, the page from the orders it keeps or reads: a jump's stretch, the whole order, or
// an edge's stretch, in that order; none where none serves the page and its own statement reads it.
velk::Expected<std::optional<PageReading>, CoreError> ordered_page(const PageAsk& ask, PageRead& read) {
  const bool deep = read.window.deep;
  auto forwards = read.texts != nullptr
                      ? velk::Expected<std::vector<std::string>, CoreError>(read.texts->forwards)
                      : order_by_terms(read.source.visible, ask.table, ask.sort, false, read.window.reach, false);
  if (!forwards) return std::unexpected(std::move(forwards.error()));
  OrderRead order{OrderPage{ask.offset, read.window.size, read.page.total}, std::move(*forwards), false};
  // The walk to a deep place of a large table steps over every record before it, so it too is
  // made beside the lock.
  if (ask.asides.stretches && deep) {
    auto large = large_table(ask.db, ask.table, *ask.memo);
    if (!large) return std::unexpected(std::move(large.error()));
    order.stretch_aside = *large;
  }
  if (deep) {
    auto jumped = jump_page(ask, read, order);
    if (!jumped) return std::unexpected(std::move(jumped.error()));
    if (*jumped) return std::move(*jumped);
  }
  auto whole = whole_order_page(ask, read, order);
  if (!whole) return std::unexpected(std::move(whole.error()));
  if (auto* reading = std::get_if<PageReading>(&*whole)) return std::move(*reading);
  auto rows = std::get<std::optional<std::vector<Row>>>(std::move(*whole));
  if (!rows && !deep) {
    auto edge = edge_rows(ask, read, order);
    if (!edge) return std::unexpected(std::move(edge.error()));
    if (auto* aside_edge = std::get_if<EdgeAside>(&*edge)) return PageReading(std::move(*aside_edge));
    rows = std::get<std::optional<std::vector<Row>>>(std::move(*edge));
  }
  if (!rows) return std::nullopt;
  return answered(ask, read, std::move(*rows));
}

// read_row_page, or with the asides of start_row_page, a page handed back to finish or to read
// beside the lock first: the page counted, then read from a place kept in id order, a kept or
// read order, or else its own sorted statement.
velk::Expected<PageReading, CoreError> read_page(PageAsk ask) {
  // A memo is only trusted outside a transaction, whose changes may yet be rolled back.
  if (ask.memo != nullptr && !ask.memo->refresh(ask.db)) ask.memo = nullptr;
  auto source = source_for(ask.db, ask.table, ask.find, ask.sight, ask.memo);
  if (!source) return std::unexpected(std::move(source.error()));
  std::optional<PageCounts> made;
  if (ask.memo != nullptr) {
    ask.texts = &page_texts(*ask.memo, ask.table, *source, ask.sight, ask.sort);
  } else {
    made = page_counts(*source, ask.sight);
  }
  const CountTexts counts = ask.texts != nullptr ? CountTexts{ask.texts->table_count, ask.texts->found_count,
                                                              ask.texts->table_steady, ask.texts->found_steady}
                                                 : CountTexts{made->table, made->found, std::nullopt, std::nullopt};
  // Outside a read transaction the state may move between two statements, so only a request's
  // own snapshot reads the shared total.
  std::optional<SharedTotal> shared = shared_total(ask.db, ask.table, *source, ask.sight, ask.memo);
  const std::optional<std::uint64_t> shared_kept = shared ? shared->awaited() : std::nullopt;
  if (shared_kept && !ask.memo->count(counts.table, {})) ask.memo->keep_count(counts.table, {}, *shared_kept);
  auto aside = counts_to_make_aside(ask, *source, counts);
  if (!aside) return std::unexpected(std::move(aside.error()));
  if (*aside) return std::move(**aside);
  auto page = counted_page(ask, *source, counts, shared, shared_kept.has_value());
  if (!page) return std::unexpected(std::move(page.error()));
  auto window = page_window(ask, *source, page->total);
  if (!window) return std::unexpected(std::move(window.error()));
  auto texts = order_texts(ask, *source, *window);
  if (!texts) return std::unexpected(std::move(texts.error()));
  auto terms = *texts != nullptr
                   ? velk::Expected<std::vector<std::string>, CoreError>((*texts)->terms)
                   : order_by_terms(source->visible, ask.table, ask.sort, false, window->reach, window->backwards);
  if (!terms) return std::unexpected(std::move(terms.error()));
  PageRead read{std::move(*source),
                std::move(*page),
                std::move(shared),
                *window,
                PagePlace{std::move(*terms), window->n, window->m, window->backwards},
                *texts};
  auto from_place = id_place_page(ask, read);
  if (!from_place) return std::unexpected(std::move(from_place.error()));
  if (*from_place) return std::move(**from_place);
  if (ask.memo != nullptr) {
    auto ordered = ordered_page(ask, read);
    if (!ordered) return std::unexpected(std::move(ordered.error()));
    if (*ordered) return std::move(**ordered);
  }
  if (ask.asides.lay_out && read.texts != nullptr && !read.place.backwards) {
    auto text = lay_out_page_rows(ask.db, read.source, read.place, kept_statements(ask), read.texts->rows_sql);
    if (!text) return std::unexpected(std::move(text.error()));
    read.page.rows_text = std::move(*text);
    return answered(ask, read, {});
  }
  auto rows = read_page_rows(ask.db, read.source, read.place, kept_statements(ask),
                             read.texts != nullptr ? &read.texts->rows_sql : nullptr);
  if (!rows) return std::unexpected(std::move(rows.error()));
  return answered(ask, read, std::move(*rows));
}

}  // namespace

velk::Expected<RowPage, CoreError> read_row_page(const Connection& db, std::string_view table, const Find& find,
                                                 const std::vector<SortKey>& sort, std::uint64_t offset,
                                                 std::uint32_t limit, const ReadSight& sight, ReadMemo* memo) {
  auto read = read_page(PageAsk{db, table, find, sort, offset, limit, sight, memo, false, {}});
  if (!read) return std::unexpected(std::move(read.error()));
  // Without waiting aside no page is left pending.
  return std::get<RowPage>(std::move(*read));
}

velk::Expected<PageReading, CoreError> start_row_page(const Connection& db, std::string_view table, const Find& find,
                                                      const std::vector<SortKey>& sort, std::uint64_t offset,
                                                      std::uint32_t limit, const ReadSight& sight, ReadMemo& memo,
                                                      AsideReadings asides) {
  const bool aside = memo.may_wait_aside();
  return read_page(PageAsk{db, table, find, sort, offset, limit, sight, &memo, aside,
                           AsideReadings{aside && asides.counts, aside && asides.edges, asides.early,
                                         aside && asides.stretches, asides.lay_out}});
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

velk::Expected<bool, CoreError> reads_whole_order(const Connection& db, std::string_view table, const Find& find,
                                                  const std::vector<SortKey>& sort, const ReadSight& sight,
                                                  ReadMemo& memo, bool for_place) {
  if (sort.empty() || !memo.refresh(db)) return false;
  auto source = source_for(db, table, find, sight, &memo);
  if (!source) return std::unexpected(std::move(source.error()));
  return reads_whole_order(db, order_source(table, *source), sort, memo, for_place);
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
