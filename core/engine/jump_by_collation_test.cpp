// A jump early in a large order of a text field that no index walks: its stretch, read by the
// bounded sort comparing with the collation, holds the very records in the very order a plain
// reading by the sort key gives, ties, accents, case, scripts, empty and missing texts, numbers,
// blobs and broken UTF-8 included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/data/reading/row_reading.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/find/find_sql.hpp"
#include "core/protocol/catalogue/record_rows.hpp"

namespace velk::core::engine {
namespace jump_by_collation_test {

namespace t = velk::core::testing;
namespace K = kinds;

// A label column of no type, so it keeps numbers and blobs as they are given, and a text column.
constexpr const char* mixed_setup =
    "CREATE TABLE t_mixed (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, label, word TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_mixed', 'Mixed');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_mixed', 'label', 'Label', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_mixed', 'word', 'Word', 'text', '{\"kind\":\"text\"}', 2);";

// Values as SQL, many equal under the collation but for accents or case, in several languages'
// letters, with texts that read alike as keys and differ as SQLite's types.
const std::vector<std::string> values = {"NULL",
                                         "''",
                                         "'apple'",
                                         "'Apple'",
                                         "'äpple'",
                                         "'Äpple'",
                                         "'apple '",
                                         "'Straße'",
                                         "'strasse'",
                                         "'STRASSE'",
                                         "'ılık'",
                                         "'Ilık'",
                                         "'İstanbul'",
                                         "'istanbul'",
                                         "'Ωμέγα'",
                                         "'ωμεγα'",
                                         "'東京'",
                                         "'とうきょう'",
                                         "'été'",
                                         "'ete'",
                                         "'Été'",
                                         "'ÉTÉ'",
                                         "'Ærø'",
                                         "'aero'",
                                         "'Øre'",
                                         "'ore'",
                                         "'Łódź'",
                                         "'lodz'",
                                         "'ñandú'",
                                         "'nandu'",
                                         "'10'",
                                         "'9'",
                                         "'١٢'",
                                         "42",
                                         "7",
                                         "3.5",
                                         "'3.5'",
                                         "'42'",
                                         "x'c3a9'",
                                         "x'ff61'",
                                         "CAST(x'ff61' AS TEXT)",
                                         "CAST(x'61ff62' AS TEXT)",
                                         "x''",
                                         "'a\u0301'",
                                         "'\u00e1'",
                                         "'Zebra'",
                                         "'zebra'"};

struct JumpByCollation : LivedInFixture {
  const Connection& db() { return engine->database.connection; }
};

TEST_F(JumpByCollation, AJumpsStretchHoldsThePlainReadingsRecordsInItsOrder) {
  ASSERT_TRUE(db().exec(mixed_setup));
  constexpr int records = 24000;
  std::string fill = "INSERT INTO t_mixed (label, word) VALUES ";
  const auto n = static_cast<int>(values.size());
  for (int i = 0; i < records; ++i) {
    // Spread so that equal values lie far apart in id order, in every part of the ids.
    fill += fmt::format("{}({}, {})", i == 0 ? "" : ", ", values[static_cast<std::size_t>((i * 7919) % n)],
                        values[static_cast<std::size_t>((static_cast<std::int64_t>(i) * 104729 + 3) % n)]);
  }
  ASSERT_TRUE(db().exec(fill));

  // With the whole order, the sort key's, as the plain reading and the order aside read it.
  const std::vector<std::vector<SortKey>> sorts = {
      {{"label", false}}, {{"label", true}}, {{"word", false}, {"label", true}}};
  for (const auto& sort : sorts) {
    SCOPED_TRACE(fmt::format("{} {}", sort.front().field, sort.front().descending));
    // The terms alone: every record in the key's order, whole and bounded.
    std::vector<std::string> by_key;
    std::vector<std::string> by_collation;
    for (const SortKey& key : sort) {
      const std::string column = fmt::format("\"{}\"", key.field);
      by_key.push_back(order_by_piece(column, FieldType{field_type::Text{}}, key.descending, true, 0));
      by_collation.push_back(key_order_by_collation(column, FieldType{field_type::Text{}}, key.descending));
    }
    for (const std::string& limit : {std::string(), std::string(" LIMIT 3000")}) {
      auto ids_in = [&](const std::vector<std::string>& terms) {
        std::vector<std::int64_t> ids;
        auto stmt = db().prepare(
            fmt::format("SELECT \"_id\" FROM t_mixed ORDER BY {}, \"_id\"{}", fmt::join(terms, ", "), limit));
        EXPECT_TRUE(stmt);
        while (stmt && stmt->step().value_or(false)) ids.push_back(stmt->column_int64(0));
        return ids;
      };
      const std::vector<std::int64_t> keyed = ids_in(by_key);
      EXPECT_EQ(keyed.size(), limit.empty() ? std::size_t{records} : std::size_t{3000});
      EXPECT_EQ(ids_in(by_collation), keyed) << limit;
    }
  }

  // Through the engine: the jump right after the first look, before any whole order is read.
  for (const auto& sort : sorts) {
    SCOPED_TRACE(fmt::format("engine {} {}", sort.front().field, sort.front().descending));
    MemoLimits limits;
    // The table counts as large, so its counts and stretches are read beside the lock; its whole
    // order is not read aside (it holds fewer records than that needs), so a jump reads the start's
    // stretch. Stretches reach six records past a page and are read in two parts.
    limits.count_aside_from = 0;
    limits.window_rows = 6;
    limits.edge_parts = 2;
    limits.edge_parts_from = 0;
    engine->read_memo = ReadMemo(limits);
    // Lanes opened before keep the limits they were opened with: none reads these pages.
    engine->read_lanes.keep_at_most(0);
    auto page_at = [&](std::uint64_t offset, std::uint32_t limit) {
      return Command::make<K::query_rows>({"t_mixed", std::nullopt, sort, offset, limit, true});
    };
    auto plain = [&](std::uint64_t offset, std::uint32_t limit) {
      auto page = read_row_page(db(), "t_mixed", {}, sort, offset, limit, {});
      EXPECT_TRUE(page) << (page ? "" : page.error().text());
      return page ? *page : RowPage{};
    };
    auto rows_of = [&](const Answer& answer) {
      EXPECT_TRUE(answer) << command_error_text(answer.error());
      return answer ? t::data_of<ResponseKind::rows>(*answer) : RowPage{};
    };
    EXPECT_EQ(rows_of(handle_request(*engine, t::full_caller, page_at(0, 50))), plain(0, 50));
    // Past the first 2,000 records the sort key orders the texts; 24,000 records in two parts
    // serve a stretch of up to 3,000.
    for (const auto& [offset, limit] : {std::pair{2400u, 50u}, {2450u, 50u}, {2100u, 50u}, {2950u, 6u}}) {
      const RowPage jumped = rows_of(handle_request(*engine, t::full_caller, page_at(offset, limit)));
      EXPECT_FALSE(jumped.order_reading) << offset;
      EXPECT_EQ(jumped, plain(offset, limit)) << "offset " << offset;
    }
    // The whole order, once read, gives the same pages.
    engine->read_memo = ReadMemo(MemoLimits{.aside_from = 0, .count_aside_from = 0});
    for (const std::uint64_t offset : {2400u, 2950u}) {
      EXPECT_EQ(rows_of(handle_request(*engine, t::full_caller,
                                       Command::make<K::query_rows>({"t_mixed", std::nullopt, sort, offset, 50}))),
                plain(offset, 50));
    }
  }
}

}  // namespace jump_by_collation_test
}  // namespace velk::core::engine
