// Fuzz target for the sort key's order read by the collation: values made from the input (texts of
// any bytes, numbers, blobs, nothing) in a column of no type on an in-memory database. The order
// by velk_key and the same order read by the collation must give the very same ids, whole and as
// a bounded sort; and two ranges of ids, each sorted so and merged by the values they were sorted
// on, must give the first records of that order too; and a bound at one record's value must keep
// exactly the records standing at or before it, the order's first ones, by the collation's term and
// by the bare column's. Any difference means a jump's page would show other records than the grid
// scrolled to.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/data/found_orders/part_merge.hpp"
#include "core/data/found_orders/sample_bound.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/find/find_sql.hpp"
#include "core/value/fields/field_type.hpp"

namespace core = velk::core;

namespace {

std::vector<std::int64_t> ids_in(const core::db::Connection& db, const std::string& sql) {
  std::vector<std::int64_t> ids;
  auto stmt = db.prepare(sql);
  if (!stmt) std::abort();
  for (;;) {
    auto more = stmt->step();
    if (!more) std::abort();
    if (!*more) return ids;
    ids.push_back(stmt->column_int64(0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto db = core::db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db || !core::db::set_up_connection(*db)) std::abort();
  if (!db->exec("CREATE TABLE t (\"_id\" INTEGER PRIMARY KEY, v)")) std::abort();
  auto insert = db->prepare("INSERT INTO t (v) VALUES (?1)");
  if (!insert) std::abort();
  // Each value: a kind byte, a length byte, then that many bytes.
  std::size_t at = 0;
  int values = 0;
  while (at + 2 <= size && values < 64) {
    const std::uint8_t kind = data[at] % 5;
    const std::size_t length = std::min<std::size_t>(data[at + 1] % 16, size - at - 2);
    const std::string_view bytes(reinterpret_cast<const char*>(data + at + 2), length);
    at += 2 + length;
    insert->reset();
    switch (kind) {
      case 0: break;  // nothing: NULL
      case 1:
        sqlite3_bind_text(insert->handle(), 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        break;
      case 2:
        sqlite3_bind_blob(insert->handle(), 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        break;
      case 3: {
        std::int64_t whole = 0;
        std::memcpy(&whole, bytes.data(), std::min<std::size_t>(bytes.size(), sizeof whole));
        sqlite3_bind_int64(insert->handle(), 1, bytes.size() < 3 ? whole % 100 : whole);
        break;
      }
      default: {
        double real = 0;
        std::memcpy(&real, bytes.data(), std::min<std::size_t>(bytes.size(), sizeof real));
        sqlite3_bind_double(insert->handle(), 1, bytes.size() < 8 ? static_cast<double>(bytes.size()) / 4 : real);
      }
    }
    if (!insert->run()) std::abort();
    ++values;
  }
  const core::value::FieldType text{core::value::field_type::Text{}};
  for (const bool descending : {false, true}) {
    const std::string by_key = core::find::order_by_piece("\"v\"", text, descending, true, 0);
    const std::string by_collation = core::find::key_order_by_collation("\"v\"", text, descending);
    for (const std::string_view limit : {"", " LIMIT 5"}) {
      const std::string tail = fmt::format(", \"_id\" ASC{}", limit);
      const auto keyed = ids_in(*db, "SELECT \"_id\" FROM t ORDER BY " + by_key + tail);
      if (ids_in(*db, "SELECT \"_id\" FROM t ORDER BY " + by_collation + tail) != keyed) std::abort();
    }
    // Two ranges of ids, each its own bounded sort, merged by their values.
    const std::vector<std::string> terms{by_collation, "\"_id\" ASC"};
    auto merging = core::data::merge_terms(*db, "t", terms);
    if (!merging || !*merging) std::abort();
    std::vector<std::vector<core::data::PartRow>> parts;
    for (const char* range : {"\"_id\" <= 20", "\"_id\" > 20"}) {
      auto part = db->prepare(fmt::format("SELECT \"_id\", {} FROM t WHERE {} ORDER BY {}, \"_id\" ASC LIMIT 7",
                                          (**merging)[0].expression, range, by_collation));
      if (!part) std::abort();
      auto rows = core::data::step_part_rows(*part, 2, 7);
      if (!rows) std::abort();
      parts.push_back(std::move(*rows));
    }
    const auto first = ids_in(*db, "SELECT \"_id\" FROM t ORDER BY " + by_key + ", \"_id\" ASC LIMIT 7");
    if (core::data::merge_parts(parts, **merging, 7) != first) std::abort();

    // A bound at the value of one record, chosen by the input.
    if (values == 0) continue;
    const std::int64_t chosen = 1 + static_cast<std::int64_t>(size % static_cast<std::size_t>(values));
    const std::string bare = descending ? "\"v\" DESC" : "\"v\" ASC";
    for (const std::string& term : {by_collation, bare}) {
      auto merge = core::data::merge_terms(*db, "t", {term});
      if (!merge || !*merge) std::abort();
      const core::data::MergeTerm& first_term = (**merge)[0];
      auto read = db->prepare(fmt::format("SELECT \"_id\", {} FROM t", first_term.expression));
      if (!read) std::abort();
      auto all = core::data::step_part_rows(*read, 1, 1000);
      if (!all) std::abort();
      core::data::SortedValue bound;
      for (const auto& row : *all) {
        if (row.id == chosen) bound = row.values[0];
      }
      // No bound is ever empty: the sample gives none then.
      if (bound.type == SQLITE_NULL) continue;
      const auto condition = core::data::bound_condition(term, 1);
      if (!condition) std::abort();
      auto bounded =
          db->prepare(fmt::format("SELECT \"_id\" FROM t WHERE {} ORDER BY {}, \"_id\" ASC", *condition, term));
      if (!bounded) std::abort();
      core::data::bind_sorted(*bounded, 1, bound);
      std::vector<std::int64_t> kept;
      for (;;) {
        auto more = bounded->step();
        if (!more) std::abort();
        if (!*more) break;
        kept.push_back(bounded->column_int64(0));
      }
      // Those at or before the bound, in the order by this term alone.
      const auto ordered = ids_in(*db, fmt::format("SELECT \"_id\" FROM t ORDER BY {}, \"_id\" ASC", term));
      std::vector<std::int64_t> up_to;
      for (const std::int64_t id : ordered) {
        for (const auto& row : *all) {
          if (row.id == id && core::data::compare_sorted(row.values[0], bound, first_term) <= 0) up_to.push_back(id);
        }
      }
      if (kept != up_to) std::abort();
      if (!std::equal(up_to.begin(), up_to.end(), ordered.begin())) std::abort();
    }
  }
  return 0;
}
