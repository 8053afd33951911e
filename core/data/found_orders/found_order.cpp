// Reading a found set's ids once in its sort order, whole or a stretch of it, and a page's
// records by those ids.
#include "core/data/found_orders/found_order.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/data/found_orders/collation_order.hpp"
#include "core/data/reading/next_id.hpp"
#include "core/data/found_orders/order_job.hpp"
#include "core/data/found_orders/part_merge.hpp"
#include "core/data/found_orders/reader_at_state.hpp"
#include "core/data/found_orders/sample_bound.hpp"
#include "core/data/reading/row_reading.hpp"
#include "core/data/found_orders/whole_order.hpp"
#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"

namespace velk::core::data {
namespace {

std::string where_of(const FindSql& records) {
  return records.condition ? fmt::format(" WHERE {}", *records.condition) : std::string();
}

std::string ids_sql(std::string_view name, const FindSql& records, const std::vector<std::string>& terms) {
  return fmt::format("SELECT {} FROM {}{} ORDER BY {}", quote_ident("_id"), name, where_of(records),
                     fmt::join(terms, ", "));
}

// Whether SQLite walks the order along an index rather than sorting the found set, so reaching a
// deep place costs a walk and not a sort of everything. Kept as a fact of the memo.
std::string walked_fact_of(const std::string& sql) { return "walked\x1f" + sql; }

velk::Expected<bool, CoreError> walked_by_index(const Connection& db, const std::string& sql, ReadMemo& memo) {
  std::string fact = walked_fact_of(sql);
  if (auto kept = memo.fact(fact)) return *kept;
  auto plan = db.prepare("EXPLAIN QUERY PLAN " + sql);
  if (!plan) return std::unexpected(CoreError(plan.error()));
  bool walked = true;
  while (true) {
    auto more = plan->step();
    if (!more) return std::unexpected(CoreError(more.error()));
    if (!*more) break;
    // A sort of the right part only (ties of the first keys) still walks the index to the place.
    if (plan->column_count() > 3 && plan->column_text(3).find("TEMP B-TREE FOR ORDER BY") != std::string::npos) {
      walked = false;
    }
  }
  memo.keep_fact(std::move(fact), walked);
  return walked;
}

// The ids `stmt` gives, each checked to be a whole number.
velk::Expected<std::vector<std::int64_t>, CoreError> step_ids(Statement& stmt, std::size_t expected) {
  std::vector<std::int64_t> ids;
  ids.reserve(expected);
  while (true) {
    auto id = next_id(stmt);
    if (!id) return std::unexpected(std::move(id.error()));
    if (!*id) return ids;
    ids.push_back(**id);
  }
}

// The reading of the ids at places [from, to) of the order from the nearer end, so SQLite never
// walks more than it must: forwards in `terms`, or backwards in `back` from the last record.
StretchRead plan_stretch(const OrderSource& source, std::string key, std::vector<std::string> terms,
                         const std::vector<std::string>& back, bool collation, std::uint64_t from, std::uint64_t to,
                         std::uint64_t total) {
  StretchRead read;
  read.backwards = total - from < to;
  const std::size_t k = source.records.params.size();
  read.sql = fmt::format("{} LIMIT ?{} OFFSET ?{}", ids_sql(source.name, source.records, read.backwards ? back : terms),
                         k + 1, k + 2);
  read.key = std::move(key);
  read.params = source.records.params;
  read.binds = source.records.params;
  read.binds.push_back(SqlValue(static_cast<std::int64_t>(to - from)));
  read.binds.push_back(SqlValue(static_cast<std::int64_t>(read.backwards ? total - to : from)));
  read.terms = std::move(terms);
  read.collation = collation;
  read.from = from;
  read.to = to;
  read.total = total;
  return read;
}

// The places of the stretch to read for `page`: the rows next to the kept stretch when the page
// borders on it, so scrolling on grows one stretch, else a stretch centred on the page.
std::pair<std::uint64_t, std::uint64_t> stretch_for(const OrderPage& page, const FoundOrder* kept, std::uint64_t rows) {
  const std::uint64_t first = page.offset;
  const std::uint64_t last = std::min(page.total, first + std::min(page.size, page.total - first));
  const std::uint64_t span = std::max(rows, last - first);
  std::uint64_t from = first > span / 2 ? first - span / 2 : 0;
  std::uint64_t to = std::min(page.total, std::max(from + span, last));
  if (kept != nullptr) {
    if (first >= kept->end() && last <= kept->end() + span) {
      from = kept->end();
      to = std::min(page.total, std::max(from + span, last));
    } else if (last <= kept->from && first + span >= kept->from) {
      to = kept->from;
      from = std::min(first, to > span ? to - span : 0);
    }
  }
  return {from, to};
}

// The forwards terms a deep reading takes: the collation's where it serves (an index in it, and
// only texts in its columns), else the sort key's.
struct DeepTerms {
  std::vector<std::string> terms;
  bool collation = false;
};
velk::Expected<DeepTerms, CoreError> deep_terms(const Connection& db, const OrderSource& source,
                                                const std::vector<SortKey>& sort, ReadMemo& memo) {
  bool collation = false;
  if (source.name == quote_ident(source.table)) {
    auto serves = collation_order_serves(db, source.table, source.visible, sort, &memo);
    if (!serves) return std::unexpected(std::move(serves.error()));
    collation = *serves;
  }
  auto terms = order_by_terms(source.visible, source.table, sort, !collation, 0, false);
  if (!terms) return std::unexpected(std::move(terms.error()));
  return DeepTerms{std::move(*terms), collation};
}

}  // namespace

velk::Expected<std::vector<std::int64_t>, CoreError> read_stretch(const Connection& db, const StretchRead& stretch,
                                                                  KeptStatements* statements) {
  auto stmt = prepare_kept(db, stretch.sql, statements);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(**stmt, stretch.binds);
  auto ids = step_ids(**stmt, static_cast<std::size_t>(stretch.to - stretch.from));
  if (ids && stretch.backwards) std::ranges::reverse(*ids);
  return ids;
}

std::shared_ptr<const FoundOrder> keep_stretch(ReadMemo& memo, const StretchRead& stretch,
                                               std::vector<std::int64_t> ids) {
  // Fewer ids than places: the found set moved under the count, and the page goes the plain way.
  if (ids.size() != stretch.to - stretch.from) return nullptr;
  // Where the collation serves, every text sort column holds only texts (the probe behind
  // collation_order_serves), so the stretch serves the sort key's order as well.
  FoundOrder order{std::move(ids), stretch.terms, stretch.collation, stretch.from, stretch.total};
  // A kept stretch of the same reading that this one borders on or overlaps grows by it.
  auto kept = memo.order(stretch.key, stretch.params);
  const FoundOrder* joined =
      kept && kept->total == stretch.total && kept->terms == stretch.terms ? kept.get() : nullptr;
  if (joined != nullptr && joined->from <= stretch.to && stretch.from <= joined->end()) {
    const std::uint64_t start = std::min(stretch.from, joined->from);
    std::vector<std::int64_t> all(static_cast<std::size_t>(std::max(stretch.to, joined->end()) - start));
    std::ranges::copy(joined->ids, all.begin() + static_cast<std::ptrdiff_t>(joined->from - start));
    std::ranges::copy(order.ids, all.begin() + static_cast<std::ptrdiff_t>(stretch.from - start));
    order.ids = std::move(all);
    order.from = start;
  }
  return memo.keep_order(stretch.key, stretch.params, std::move(order));
}

std::string walked_fact(const OrderSource& source, const std::vector<std::string>& terms) {
  return walked_fact_of(ids_sql(source.name, source.records, terms));
}

std::string found_order_key(std::string_view source_name, const FindSql& records, const std::vector<SortKey>& sort) {
  // The unit separator cannot occur in an ident, so no two keys of different sets meet.
  std::string key = fmt::format("{}\x1f{}", source_name, records.condition.value_or(""));
  for (const SortKey& s : sort) key += fmt::format("\x1f{}\x1f{}", s.field, s.descending ? "d" : "a");
  return key;
}

namespace {

std::string key_of(const OrderSource& source, const std::vector<SortKey>& sort) {
  return source.key != nullptr ? *source.key : found_order_key(source.name, source.records, sort);
}

}  // namespace

bool order_serves(const FoundOrder& order, const std::vector<std::string>& terms) {
  return order.orders_agree || order.terms == terms;
}

std::shared_ptr<const FoundOrder> kept_found_order(const OrderSource& source, const std::vector<SortKey>& sort,
                                                   ReadMemo& memo) {
  return memo.order(key_of(source, sort), source.records.params);
}

velk::Expected<std::shared_ptr<const FoundOrder>, CoreError> found_order(const Connection& db,
                                                                         const OrderSource& source,
                                                                         const std::vector<SortKey>& sort, bool read,
                                                                         ReadMemo& memo, std::optional<OrderPage> page,
                                                                         std::shared_ptr<OrderJob>* aside, bool* unread,
                                                                         std::optional<StretchRead>* stretch_aside) {
  std::string key = key_of(source, sort);
  auto kept = memo.order(key, source.records.params);
  if (kept && (kept->whole() || (page && kept->total == page->total && kept->covers(page->offset, page->size)))) {
    return kept;
  }
  // An order read aside for this very state of the file is waited for rather than read again;
  // a page that would not read the order takes it once it is there.
  if (memo.order_aside(key, source.records.params) && (read || memo.order_aside_ready())) {
    auto deep = deep_terms(db, source, sort, memo);
    if (!deep) return std::unexpected(std::move(deep.error()));
    // Nobody awaits the reading for this page, so its state is let go as soon as the order is read.
    if (unread != nullptr && !memo.order_aside_ready()) {
      *unread = true;
      return nullptr;
    }
    if (aside != nullptr && !memo.order_aside_ready()) {
      auto job = memo.order_aside_job(key, source.records.params);
      // A reading that ended meanwhile, with no one waiting, is taken below instead.
      if (job->await()) {
        *aside = std::move(job);
        return nullptr;
      }
    }
    auto taken = memo.take_order_aside(key, source.records.params);
    if (taken && *taken && (**taken)->terms == deep->terms) {
      return memo.keep_order(std::move(key), source.records.params, std::move(**taken));
    }
  }
  if (!read) return nullptr;
  auto deep = deep_terms(db, source, sort, memo);
  if (!deep) return std::unexpected(std::move(deep.error()));
  const bool collation = deep->collation;
  std::vector<std::string>& terms = deep->terms;
  const std::string sql = ids_sql(source.name, source.records, terms);
  if (!answers_steadily(sql)) return nullptr;

  const MemoLimits& limits = memo.limits();
  if (page && page->offset < page->total && limits.window_rows > 0) {
    bool stretch = limits.windows_everywhere;
    if (!stretch) {
      auto walked = walked_by_index(db, sql, memo);
      if (!walked) return std::unexpected(std::move(walked.error()));
      stretch = *walked;
    }
    if (stretch) {
      auto back = order_by_terms(source.visible, source.table, sort, !collation, 0, true);
      if (!back) return std::unexpected(std::move(back.error()));
      // A kept stretch of the same reading that this one borders on or overlaps grows by it.
      const FoundOrder* joined = kept && kept->total == page->total && kept->terms == terms ? kept.get() : nullptr;
      const auto [from, to] = stretch_for(*page, joined, limits.window_rows);
      StretchRead read =
          plan_stretch(source, std::move(key), std::move(terms), *back, collation, from, to, page->total);
      if (stretch_aside != nullptr) {
        *stretch_aside = std::move(read);
        return nullptr;
      }
      auto ids = read_stretch(db, read, &memo.statements());
      if (!ids) return std::unexpected(std::move(ids.error()));
      return keep_stretch(memo, read, std::move(*ids));
    }
  }
  if (aside != nullptr || unread != nullptr) {
    memo.read_order_aside(
        db, key, source.records.params,
        OrderReading{std::string(source.name), source.records, terms, text_sort_columns(source.visible, sort), {}});
    auto job = memo.order_aside_job(key, source.records.params);
    if (job && unread != nullptr) {
      *unread = true;
      return nullptr;
    }
    if (job && aside != nullptr && job->await()) {
      *aside = std::move(job);
      return nullptr;
    }
  }
  auto order =
      read_found_order(db, source.name, source.records, std::move(terms), text_sort_columns(source.visible, sort));
  if (!order) return std::unexpected(std::move(order.error()));
  return memo.keep_order(std::move(key), source.records.params, std::move(*order));
}

velk::Expected<bool, CoreError> reads_whole_order(const Connection& db, const OrderSource& source,
                                                  const std::vector<SortKey>& sort, ReadMemo& memo, bool for_place) {
  if (sort.empty()) return false;
  const std::string key = key_of(source, sort);
  if (auto kept = memo.order(key, source.records.params); kept && kept->whole()) return false;
  if (memo.order_aside(key, source.records.params)) return true;
  auto deep = deep_terms(db, source, sort, memo);
  if (!deep) return std::unexpected(std::move(deep.error()));
  const std::string sql = ids_sql(source.name, source.records, deep->terms);
  if (!for_place || !answers_steadily(sql)) return true;
  auto walked = walked_by_index(db, sql, memo);
  if (!walked) return std::unexpected(std::move(walked.error()));
  return !*walked;
}

velk::Expected<void, CoreError> read_order_aside(const Connection& db, const OrderSource& source,
                                                 const std::vector<SortKey>& sort, std::uint64_t total,
                                                 ReadMemo& memo) {
  const MemoLimits& limits = memo.limits();
  if (sort.empty() || total <= limits.order_from || total < limits.aside_from) return {};
  std::string key = key_of(source, sort);
  if (memo.order_aside(key, source.records.params)) return {};
  if (auto kept = memo.order(key, source.records.params); kept && kept->whole()) return {};
  // Every page near an end of the same found set asks again; that its deep pages read stretches
  // is kept as a fact of the memo's state, under the set's key (which holds its condition) where
  // the set takes no parameters.
  std::string stretches;
  if (limits.window_rows > 0 && source.records.params.empty()) {
    stretches = "read in stretches\x1f" + key;
    if (memo.fact(stretches).value_or(false)) return {};
  }
  auto deep = deep_terms(db, source, sort, memo);
  if (!deep) return std::unexpected(std::move(deep.error()));
  const std::string sql = ids_sql(source.name, source.records, deep->terms);
  if (!answers_steadily(sql)) return {};
  if (limits.window_rows > 0) {
    // Deep pages of an order an index walks read stretches of it, each as cheap as the walk.
    bool stretch = limits.windows_everywhere;
    if (!stretch) {
      auto walked = walked_by_index(db, sql, memo);
      if (!walked) return std::unexpected(std::move(walked.error()));
      stretch = *walked;
    }
    if (stretch) {
      if (!stretches.empty()) memo.keep_fact(std::move(stretches), true);
      return {};
    }
  }
  memo.read_order_aside(db, std::move(key), source.records.params,
                        OrderReading{std::string(source.name),
                                     source.records,
                                     std::move(deep->terms),
                                     text_sort_columns(source.visible, sort),
                                     {}});
  return {};
}

namespace {

// The stretch at the end nearer the page, of `rows` ids; read forwards in `read_in` where given,
// terms that give the very order of `terms.forwards` at less cost.
velk::Expected<EdgePlan, CoreError> plan_stretch_of(const Connection& db, const OrderSource& source,
                                                    const std::vector<SortKey>& sort, const PageTerms& terms,
                                                    const OrderPage& page, ReadMemo& memo, std::uint64_t rows,
                                                    const std::vector<std::string>* read_in = nullptr) {
  const EdgePlan none = std::shared_ptr<const FoundOrder>();
  const MemoLimits& limits = memo.limits();
  if (sort.empty() || rows == 0 || page.offset >= page.total) return none;
  const std::uint64_t last = page.offset + std::min(page.size, page.total - page.offset);
  // The start's stretch where the page lies within it, else the end's where it lies within that;
  // a found set no longer than the stretch is all start.
  const bool at_start = last <= rows;
  if (!at_start && (page.total <= rows || page.offset < page.total - rows)) return none;
  // Kept under keys of their own, so neither stands in for the whole order or a deep stretch.
  std::string key = key_of(source, sort) + "\x1f" + (at_start ? "first" : "last");
  auto kept = memo.order(key, source.records.params);
  if (kept && kept->total == page.total && kept->terms == terms.forwards && kept->covers(page.offset, page.size)) {
    return EdgePlan(std::move(kept));
  }
  const std::string sql = ids_sql(source.name, source.records, terms.forwards);
  if (!answers_steadily(sql)) return none;
  if (!limits.windows_everywhere) {
    // Where an index walks the order, the page's own reading is cheap already.
    auto walked = walked_by_index(db, sql, memo);
    if (!walked) return std::unexpected(std::move(walked.error()));
    if (*walked) return none;
  }
  const std::uint64_t from = at_start ? 0 : page.total - rows;
  const std::uint64_t to = at_start ? std::min(page.total, rows) : page.total;
  // The nearer end is the one SQLite sorts towards, so it keeps no more than the stretch.
  const bool backwards = page.total - from < to;
  const std::size_t k = source.records.params.size();
  const std::vector<std::string>& reading =
      backwards ? terms.backwards : (read_in != nullptr ? *read_in : terms.forwards);
  EdgeRead edge;
  edge.key = std::move(key);
  edge.params = source.records.params;
  edge.sql = fmt::format("{} LIMIT ?{} OFFSET ?{}", ids_sql(source.name, source.records, reading), k + 1, k + 2);
  edge.binds = source.records.params;
  edge.backwards = backwards;
  edge.terms = terms.forwards;
  edge.from = from;
  edge.to = to;
  edge.total = page.total;
  const std::uint64_t skipped = backwards ? page.total - to : from;
  edge.binds.push_back(SqlValue(static_cast<std::int64_t>(to - from)));
  edge.binds.push_back(SqlValue(static_cast<std::int64_t>(skipped)));
  // The best records of the whole set are the best of the best of each range of ids, so a stretch
  // from the very edge may be read in parts. A reading view's records are left whole.
  if (skipped == 0 && source.name == quote_ident(source.table)) {
    const std::string id = quote_ident("_id");
    const std::string within = fmt::format("{} BETWEEN ?{} AND ?{}", id, k + 2, k + 3);
    edge.part_from = fmt::format(" FROM {} WHERE {}{} ORDER BY {} LIMIT ?{}", source.name, within,
                                 source.records.condition ? fmt::format(" AND ({})", *source.records.condition) : "",
                                 fmt::join(reading, ", "), k + 1);
    edge.part_sql = fmt::format("SELECT {}{}", id, edge.part_from);
    if (auto bound = bound_condition(reading.front(), static_cast<int>(k) + 4)) {
      const std::string_view first = reading.front();
      const std::string_view expression = first.substr(0, first.rfind(' '));
      edge.bounded_from =
          fmt::format(" FROM {} WHERE {} AND {}{} ORDER BY {} LIMIT ?{}", source.name, within, *bound,
                      source.records.condition ? fmt::format(" AND ({})", *source.records.condition) : "",
                      fmt::join(reading, ", "), k + 1);
      edge.sample_sql =
          fmt::format("SELECT {} FROM {} WHERE {} = ?{}{}", expression, source.name, id, k + 1,
                      source.records.condition ? fmt::format(" AND ({})", *source.records.condition) : "");
    }
    edge.table = std::string(source.table);
    edge.part_terms = reading;
    edge.largest_sql = fmt::format("SELECT max({}) FROM {}", id, source.name);
    edge.merge_sql = fmt::format("SELECT {} FROM {} WHERE {} IN (SELECT value FROM json_each(?1)) ORDER BY {} LIMIT ?2",
                                 id, source.name, id, fmt::join(reading, ", "));
  }
  return EdgePlan(std::move(edge));
}

}  // namespace

velk::Expected<EdgePlan, CoreError> plan_edge_stretch(const Connection& db, const OrderSource& source,
                                                      const std::vector<SortKey>& sort, const PageTerms& terms,
                                                      const OrderPage& page, ReadMemo& memo) {
  return plan_stretch_of(db, source, sort, terms, page, memo,
                         std::min<std::uint64_t>(memo.limits().window_rows, collation_reach));
}

velk::Expected<EdgePlan, CoreError> plan_jump_stretch(const Connection& db, const OrderSource& source,
                                                      const std::vector<SortKey>& sort,
                                                      const std::vector<std::string>& forwards, const OrderPage& page,
                                                      ReadMemo& memo) {
  const EdgePlan none = std::shared_ptr<const FoundOrder>();
  const MemoLimits& limits = memo.limits();
  if (page.offset >= page.total || limits.window_rows == 0) return none;
  // Where the whole order is kept already, or its reading aside has ended, the page is a slice of it.
  if (auto whole = kept_found_order(source, sort, memo); whole && whole->whole()) return none;
  const std::string key = key_of(source, sort);
  if (memo.order_aside(key, source.records.params) && memo.order_aside_ready()) return none;
  // The stretch reaches a window past the page, so the pages the person scrolls to next are in it.
  const std::uint64_t last = page.offset + std::min(page.size, page.total - page.offset);
  const std::uint64_t rows = std::min(page.total, last + limits.window_rows);
  // Each part keeps its best `rows`, and their merge sorts all the parts keep: past a quarter of the
  // order that costs about what reading the whole order does, which the page waits for then.
  const std::uint64_t parts = std::max(1u, limits.edge_parts);
  if (rows > page.total / 4 / parts) return none;
  // Past the first records a text sorts by its key; the bounded sort compares each record it steps
  // over with the worst it keeps, so it reads the key's order by the collation, and makes no key.
  auto by_key = order_by_terms(source.visible, source.table, sort, true, 0, false);
  if (!by_key) return std::unexpected(std::move(by_key.error()));
  std::optional<std::vector<std::string>> read_in;
  if (*by_key == forwards) {
    auto collating = key_order_terms_by_collation(source.visible, source.table, sort);
    if (!collating) return std::unexpected(std::move(collating.error()));
    read_in = std::move(*collating);
  }
  // A stretch from the very start is never read from the end, so no backwards terms are needed.
  return plan_stretch_of(db, source, sort, PageTerms{forwards, forwards}, page, memo, rows,
                         read_in ? &*read_in : nullptr);
}

velk::Expected<std::vector<std::int64_t>, CoreError> read_edge(const Connection& db, const EdgeRead& edge,
                                                               KeptStatements* statements) {
  auto stmt = prepare_kept(db, edge.sql, statements);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(**stmt, edge.binds);
  auto ids = step_ids(**stmt, static_cast<std::size_t>(edge.to - edge.from));
  if (ids && edge.backwards) std::ranges::reverse(*ids);
  return ids;
}

velk::Expected<std::vector<std::int64_t>, CoreError> read_edge_in_parts(const Connection& db, const EdgeRead& edge,
                                                                        const MemoLimits& limits) {
  const unsigned parts = limits.edge_parts;
  if (parts < 2 || edge.part_sql.empty()) return read_edge(db, edge, nullptr);
  auto largest = db.first_int64(edge.largest_sql);
  if (!largest) return std::unexpected(CoreError(largest.error()));
  const std::int64_t most = largest->value_or(0);
  const std::uint64_t rows = edge.to - edge.from;
  if (most <= 0 || static_cast<std::uint64_t>(most) < limits.edge_parts_from) return read_edge(db, edge, nullptr);
  std::vector<Connection> others;
  for (unsigned i = 1; i < parts; ++i) {
    auto opened = open_at_state(db, nullptr);
    // Where the state cannot be shared once more, the stretch is read in one after all.
    if (!opened) return read_edge(db, edge, nullptr);
    others.push_back(std::move(*opened));
  }
  const std::int64_t step = most / static_cast<std::int64_t>(parts) + 1;
  // Merged here by the values the parts sorted on, the parts' best need not be read again.
  auto merging = merge_terms(db, edge.table, edge.part_terms);
  if (!merging) return std::unexpected(std::move(merging.error()));
  std::string values_sql;
  if (*merging) {
    values_sql = fmt::format("SELECT {}", quote_ident("_id"));
    for (const MergeTerm& term : **merging) values_sql += ", " + term.expression;
    values_sql += edge.part_from;
  }
  std::vector<velk::Expected<std::vector<std::int64_t>, CoreError>> got(parts, std::vector<std::int64_t>());
  std::vector<velk::Expected<std::vector<PartRow>, CoreError>> valued(parts, std::vector<PartRow>());
  // Each part on a connection of its own, side by side, reading its range of ids in `sql`, with
  // the bound on the first term where given.
  auto read_parts = [&](const std::string& sql, const SortedValue* bound) {
    auto part = [&](const Connection& on, unsigned i) {
      const std::int64_t low = i == 0 ? std::numeric_limits<std::int64_t>::min() : step * i;
      const std::int64_t high = i + 1 == parts ? std::numeric_limits<std::int64_t>::max() : step * (i + 1) - 1;
      auto stmt = on.prepare(sql);
      if (!stmt) {
        got[i] = std::unexpected(CoreError(stmt.error()));
        return;
      }
      bind_values(*stmt, edge.params);
      const int k = static_cast<int>(edge.params.size());
      stmt->bind(k + 1, static_cast<std::int64_t>(rows));
      stmt->bind(k + 2, low);
      stmt->bind(k + 3, high);
      if (bound != nullptr) bind_sorted(*stmt, k + 4, *bound);
      if (*merging) {
        valued[i] = step_part_rows(*stmt, (*merging)->size(), static_cast<std::size_t>(rows));
      } else {
        got[i] = step_ids(*stmt, static_cast<std::size_t>(rows));
      }
    };
    std::vector<std::jthread> side;
    for (unsigned i = 1; i < parts; ++i) side.emplace_back(part, std::cref(others[i - 1]), i);
    part(db, 0);
  };
  // The parts' best merged; none where the bound was given and missed.
  auto merged = [&](bool bounded) -> velk::Expected<std::optional<std::vector<std::int64_t>>, CoreError> {
    for (const auto& ids : got) {
      if (!ids) return std::unexpected(ids.error());
    }
    std::vector<std::vector<PartRow>> best;
    std::size_t kept = 0;
    for (auto& rows_of_part : valued) {
      if (!rows_of_part) return std::unexpected(rows_of_part.error());
      kept += rows_of_part->size();
      best.push_back(std::move(*rows_of_part));
    }
    // Fewer records at or before the bound than the stretch holds: the bound missed.
    if (bounded && kept < rows) return std::optional<std::vector<std::int64_t>>();
    std::vector<std::int64_t> ids = merge_parts(best, **merging, static_cast<std::size_t>(rows));
    if (edge.backwards) std::ranges::reverse(ids);
    return std::optional<std::vector<std::int64_t>>(std::move(ids));
  };
  if (*merging && !edge.bounded_from.empty()) {
    // A sample gives a bound on the first term a little past the stretch's last record: each part
    // then keeps only the records up to it, a small share of what it steps over, instead of as many
    // as the whole stretch. Where fewer than the stretch stand up to it, the parts are read
    // without it; a record past the bound stands after every record kept, so the rest is exact.
    auto bound =
        sample_bound(db, SampleRead{edge.sample_sql, edge.params}, (*merging)->front(), most, rows, edge.total);
    if (!bound) return std::unexpected(std::move(bound.error()));
    if (*bound) {
      std::string bounded_sql = fmt::format("SELECT {}", quote_ident("_id"));
      for (const MergeTerm& term : **merging) bounded_sql += ", " + term.expression;
      bounded_sql += edge.bounded_from;
      read_parts(bounded_sql, &**bound);
      auto ids = merged(true);
      if (!ids) return std::unexpected(std::move(ids.error()));
      if (*ids) return std::move(**ids);
    }
  }
  read_parts(*merging ? values_sql : edge.part_sql, nullptr);
  if (*merging) {
    auto ids = merged(false);
    if (!ids) return std::unexpected(std::move(ids.error()));
    return std::move(**ids);
  }
  std::string all = "[";
  for (const auto& ids : got) {
    if (!ids) return std::unexpected(ids.error());
    for (const std::int64_t id : *ids) fmt::format_to(std::back_inserter(all), "{}{}", all.size() > 1 ? "," : "", id);
  }
  all += "]";
  auto merge = db.prepare(edge.merge_sql);
  if (!merge) return std::unexpected(CoreError(merge.error()));
  merge->bind(1, std::string_view(all));
  merge->bind(2, static_cast<std::int64_t>(rows));
  auto ids = step_ids(*merge, static_cast<std::size_t>(rows));
  if (ids && edge.backwards) std::ranges::reverse(*ids);
  return ids;
}

std::shared_ptr<const FoundOrder> keep_edge(ReadMemo& memo, const EdgeRead& edge, std::vector<std::int64_t> ids) {
  // Fewer ids than places: the found set moved under the count, and the page goes the plain way.
  if (ids.size() != edge.to - edge.from) return nullptr;
  return memo.keep_order(edge.key, edge.params, FoundOrder{std::move(ids), edge.terms, false, edge.from, edge.total});
}

velk::Expected<std::optional<std::optional<std::uint64_t>>, CoreError> place_by_count(const Connection& db,
                                                                                      const OrderSource& source,
                                                                                      const std::vector<SortKey>& sort,
                                                                                      std::int64_t id, ReadMemo& memo) {
  using Place = std::optional<std::optional<std::uint64_t>>;
  auto deep = deep_terms(db, source, sort, memo);
  if (!deep) return std::unexpected(std::move(deep.error()));
  const std::vector<std::string>& terms = deep->terms;
  const std::string sql = ids_sql(source.name, source.records, terms);
  if (!answers_steadily(sql)) return Place();
  auto walked = walked_by_index(db, sql, memo);
  if (!walked) return std::unexpected(std::move(walked.error()));
  if (!*walked) return Place();

  const std::size_t k = source.records.params.size();
  const std::string id_column = quote_ident("_id");
  const std::string the_id = fmt::format("?{}", k + 1);
  const std::string found = source.records.condition ? fmt::format(" AND ({})", *source.records.condition) : "";
  auto count_where = [&](std::string_view test) {
    return fmt::format("(SELECT count(*) FROM {} WHERE {}{})", source.name, test, found);
  };
  // The records before this one are those whose first keys equal its own up to some key and
  // which stand before it on that key, and those equal on every key with a smaller id: one count
  // per key, each a range of the index after equal keys, so none walks the whole set.
  std::vector<std::string> parts;
  std::string same;  // the keys so far equal the record's own
  for (std::size_t i = 0; i < sort.size(); ++i) {
    const std::string& term = terms[i];
    const bool descending = term.ends_with(" DESC");
    // The sort key's expression, as the order's term has it without its direction.
    const std::string key = term.substr(0, term.rfind(' '));
    // The record's own key, read as the column reads it, so every comparison below is the one
    // the ORDER BY makes (its collation, and numbers before texts before blobs).
    const std::string own = fmt::format("(SELECT {} FROM {} WHERE {} = {})", key, source.name, id_column, the_id);
    // Empty keys come first going up and last going down.
    const std::string before = count_where(fmt::format("{}{} {} {}", same, key, descending ? ">" : "<", own));
    const std::string empty_before = descending ? fmt::format("CASE WHEN {} IS NULL THEN {} ELSE 0 END", own,
                                                              count_where(fmt::format("{}{} IS NOT NULL", same, key)))
                                                : fmt::format("CASE WHEN {} IS NULL THEN 0 ELSE {} END", own,
                                                              count_where(fmt::format("{}{} IS NULL", same, key)));
    parts.push_back(before);
    parts.push_back(empty_before);
    same += fmt::format("{} IS {} AND ", key, own);
  }
  parts.push_back(count_where(fmt::format("{}{} < {}", same, id_column, the_id)));
  const std::string count = fmt::format("{}", fmt::join(parts, " + "));
  // No row: the find leaves the record out.
  auto stmt =
      prepare_kept(db, fmt::format("SELECT {} FROM {} WHERE {} = {}{}", count, source.name, id_column, the_id, found),
                   &memo.statements());
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(**stmt, source.records.params);
  (*stmt)->bind(static_cast<int>(k + 1), id);
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return Place(std::optional<std::uint64_t>());
  return Place(static_cast<std::uint64_t>(std::max<std::int64_t>((*stmt)->column_int64(0), 0)));
}

velk::Expected<std::optional<std::vector<Row>>, CoreError> rows_of_ids(const Connection& db,
                                                                       std::string_view source_name,
                                                                       const TableDef& visible, bool audit,
                                                                       std::span<const std::int64_t> ids,
                                                                       KeptStatements* statements) {
  auto stmt =
      prepare_kept(db,
                   fmt::format("SELECT {} FROM {} WHERE {} = ?1", fmt::join(row_select_list(visible, audit), ", "),
                               source_name, quote_ident("_id")),
                   statements);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<Row> rows;
  rows.reserve(ids.size());
  for (const std::int64_t id : ids) {
    (*stmt)->reset();
    (*stmt)->bind(1, id);
    auto more = (*stmt)->step();
    if (!more) return std::unexpected(CoreError(more.error()));
    if (!*more) return std::optional<std::vector<Row>>();
    auto row = read_row(**stmt, visible, audit);
    if (!row) return std::unexpected(std::move(row.error()));
    rows.push_back(std::move(*row));
  }
  return std::optional<std::vector<Row>>(std::move(rows));
}

}  // namespace velk::core::data
