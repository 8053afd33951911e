// A stretch read in parts under a bound a sample gives: the very ids a plain reading by the sort
// key gives, where the bound falls inside a run of ties, where the records up to it all lie in one
// part (an import in the sort's order), where it misses (the sampled records hold the smallest
// values, so too few stand up to it and the parts are read without it), under a find with a
// parameter, going down and on two keys, for the end's stretch read from the end, and at the state
// the reading began at while another connection adds records that would come first.
#include "core/data/found_orders/sample_bound.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/data/found_orders/found_order.hpp"
#include "core/data/reading/row_reading.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/schema/tables/load_table_def.hpp"

namespace velk::core::data {
namespace sample_bound_test {

constexpr std::int64_t records = 24000;

// A label of no type, so it keeps numbers and blobs as given, a text and a whole number.
constexpr const char* bound_setup =
    "CREATE TABLE t_bound (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, label, word TEXT, "
    "n INTEGER);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_bound', 'Bound');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_bound', 'label', 'Label', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_bound', 'word', 'Word', 'text', '{\"kind\":\"text\"}', 2),"
    " ('t_bound', 'n', 'N', 'integer', '{\"kind\":\"integer\"}', 3);";

// Values as SQL, many alike under the collation but for accents or case, and of every type.
const std::vector<std::string> values = {"NULL",
                                         "''",
                                         "'apple'",
                                         "'Apple'",
                                         "'äpple'",
                                         "'Straße'",
                                         "'strasse'",
                                         "'STRASSE'",
                                         "'ılık'",
                                         "'Ilık'",
                                         "'Ωμέγα'",
                                         "'東京'",
                                         "'été'",
                                         "'ete'",
                                         "'Été'",
                                         "'Łódź'",
                                         "'lodz'",
                                         "'10'",
                                         "'9'",
                                         "42",
                                         "7",
                                         "3.5",
                                         "'3.5'",
                                         "x'c3a9'",
                                         "x''",
                                         "'a\u0301'",
                                         "'\u00e1'",
                                         "'zebra'",
                                         "CAST(x'ff61' AS TEXT)"};

// Words whose order under the collation is not their bytes' order: case, accents and letters
// beyond ASCII.
const std::vector<std::string> words = {"'apple'",  "'Apple'", "'äpple'", "'Äpple'",  "'banana'",
                                        "'Banana'", "'été'",   "'ete'",   "'Été'",    "'zebra'",
                                        "'Zebra'",  "'Łódź'",  "'lodz'",  "'Straße'", "'strasse'"};

// How the records are laid out by id.
enum class Layout {
  spread,    // equal values far apart, in every part
  letters,   // the words alone, far apart, so the stretch ends among letters the bytes order otherwise
  in_order,  // ids follow the label's order, so every record up to the bound lies in the first part
  sampled,   // the records at the sampled ids hold the smallest label, every other a later one
};

struct Case {
  const char* name;
  Layout layout;
  std::vector<SortKey> sort;
  bool find = false;  // only the records whose n is not a given number
};

struct SampleBound : engine::LivedInFixture {
  const Connection& db() { return engine->database.connection; }

  void fill(Layout layout) {
    ASSERT_TRUE(db().exec(bound_setup));
    const auto n = static_cast<std::int64_t>(values.size());
    std::set<std::int64_t> sampled;
    if (layout == Layout::sampled) {
      for (const std::int64_t id : sample_ids(records, records)) sampled.insert(id);
    }
    std::string sql = "INSERT INTO t_bound (\"_id\", label, word, n) VALUES ";
    for (std::int64_t id = 1; id <= records; ++id) {
      std::string label = values[static_cast<std::size_t>((id * 7919) % n)];
      if (layout == Layout::letters) label = words[static_cast<std::size_t>((id * 7919) % std::ssize(words))];
      if (layout == Layout::in_order) label = fmt::format("'w{:06}'", id / 3);
      if (layout == Layout::sampled) label = sampled.contains(id) ? "'a'" : fmt::format("'b{:06}'", id % 5000);
      sql += fmt::format("{}({}, {}, {}, {})", id == 1 ? "" : ", ", id, label,
                         values[static_cast<std::size_t>((id * 104729 + 3) % n)], id % 13);
    }
    ASSERT_TRUE(db().exec(sql));
  }

  // The ids of the first `rows` records by the sort key, as a plain reading gives them.
  std::vector<std::int64_t> plain_first(const std::vector<std::string>& terms, const FindSql& records_found,
                                        std::uint64_t rows) {
    auto stmt = db().prepare(fmt::format("SELECT \"_id\" FROM t_bound{} ORDER BY {} LIMIT {}",
                                         records_found.condition ? " WHERE " + *records_found.condition : "",
                                         fmt::join(terms, ", "), rows));
    EXPECT_TRUE(stmt);
    std::vector<std::int64_t> ids;
    if (!stmt) return ids;
    for (std::size_t i = 0; i < records_found.params.size(); ++i) {
      (*stmt).bind(static_cast<int>(i) + 1, std::get<std::int64_t>(records_found.params[i]));
    }
    while (stmt->step().value_or(false)) ids.push_back(stmt->column_int64(0));
    return ids;
  }
};

TEST_F(SampleBound, AStretchReadUnderASampledBoundHoldsThePlainReadingsFirstRecords) {
  const std::vector<Case> cases = {
      {"ties, up", Layout::spread, {{"label", false}}},
      {"ties, down", Layout::spread, {{"label", true}}},
      {"two keys", Layout::spread, {{"word", false}, {"label", true}}},
      {"case and accents, up", Layout::letters, {{"label", false}}},
      {"case and accents, down", Layout::letters, {{"label", true}}},
      {"a find with a parameter", Layout::spread, {{"label", false}}, true},
      {"a whole number", Layout::spread, {{"n", true}, {"word", false}}},
      {"in the sort's order", Layout::in_order, {{"label", false}}},
      {"in the sort's order, down", Layout::in_order, {{"label", true}}},
      {"the bound misses", Layout::sampled, {{"label", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(
        db().exec("DROP TABLE IF EXISTS t_bound; DELETE FROM _sys_field_meta WHERE table_ident = 't_bound';"
                  "DELETE FROM _sys_table_meta WHERE table_ident = 't_bound';"));
    fill(c.layout);
    auto def = load_table_def(db(), "t_bound");
    ASSERT_TRUE(def);
    FindSql found;
    if (c.find) {
      found.condition = "\"n\" <> ?1";
      found.params.push_back(SqlValue(std::int64_t{4}));
    }
    const std::uint64_t total = static_cast<std::uint64_t>(records) - (c.find ? records / 13 : 0);
    const std::string name = quote_ident("t_bound");
    const OrderSource source{"t_bound", name, *def, found};
    auto forwards = order_by_terms(*def, "t_bound", c.sort, true, 0, false);
    ASSERT_TRUE(forwards);
    MemoLimits limits;
    limits.window_rows = 100;
    limits.edge_parts = 4;
    limits.edge_parts_from = 0;
    ReadMemo memo(limits);
    // The parts read at the state of a reading, as a page beside the lock does.
    ASSERT_TRUE(db().exec("BEGIN"));
    ASSERT_TRUE(db().exec("SELECT count(*) FROM t_bound"));
    // 1,150 records: more than the sampled ids of the missing bound, few beside the 24,000.
    const OrderPage page{1000, 50, total};
    auto plan = plan_jump_stretch(db(), source, c.sort, *forwards, page, memo);
    ASSERT_TRUE(plan) << plan.error().text();
    const auto* edge = std::get_if<EdgeRead>(&*plan);
    ASSERT_NE(edge, nullptr);
    EXPECT_FALSE(edge->bounded_from.empty());
    const std::vector<std::int64_t> expected = plain_first(*forwards, found, 1150);
    ASSERT_EQ(expected.size(), 1150u);
    auto ids = read_edge_in_parts(db(), *edge, limits);
    ASSERT_TRUE(ids) << ids.error().text();
    EXPECT_EQ(*ids, expected);

    // The end's stretch, read from the end in the order turned round, under a bound of its own.
    auto backwards = order_by_terms(*def, "t_bound", c.sort, true, 0, true);
    ASSERT_TRUE(backwards);
    auto end_plan = plan_edge_stretch(db(), source, c.sort, PageTerms{*forwards, *backwards},
                                      OrderPage{total - 50, 50, total}, memo);
    ASSERT_TRUE(end_plan) << end_plan.error().text();
    const auto* end = std::get_if<EdgeRead>(&*end_plan);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->backwards);
    EXPECT_FALSE(end->bounded_from.empty());
    std::vector<std::int64_t> last = plain_first(*backwards, found, 100);
    std::ranges::reverse(last);
    auto end_ids = read_edge_in_parts(db(), *end, limits);
    ASSERT_TRUE(end_ids) << end_ids.error().text();
    EXPECT_EQ(*end_ids, last);
    ASSERT_TRUE(db().exec("COMMIT"));
  }
}

// Records that would come first, added by another connection once the reading began, are neither
// sampled nor kept by any part; read again at the new state, they come first.
TEST_F(SampleBound, AStretchIsReadAtTheStateItsReadingBeganAtWhileTheTableChanges) {
  fill(Layout::spread);
  auto def = load_table_def(db(), "t_bound");
  ASSERT_TRUE(def);
  const FindSql found;
  const std::string name = quote_ident("t_bound");
  const OrderSource source{"t_bound", name, *def, found};
  const std::vector<SortKey> sort = {{"label", false}};
  auto forwards = order_by_terms(*def, "t_bound", sort, true, 0, false);
  ASSERT_TRUE(forwards);
  MemoLimits limits;
  limits.window_rows = 100;
  limits.edge_parts = 4;
  limits.edge_parts_from = 0;
  auto writer = Connection::open(engine->database.path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(set_up_connection(*writer));
  auto read = [&](std::uint64_t total) {
    ReadMemo memo(limits);
    auto plan = plan_jump_stretch(db(), source, sort, *forwards, OrderPage{1000, 50, total}, memo);
    EXPECT_TRUE(plan);
    const auto* edge = plan ? std::get_if<EdgeRead>(&*plan) : nullptr;
    EXPECT_NE(edge, nullptr);
    if (edge == nullptr) return std::vector<std::int64_t>();
    auto ids = read_edge_in_parts(db(), *edge, limits);
    EXPECT_TRUE(ids) << ids.error().text();
    return ids ? *ids : std::vector<std::int64_t>();
  };
  // 3,000 records with no label, in the last part: they come right after the ones there were,
  // before the empty texts that end the stretch.
  const std::string first_of_all =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
      "INSERT INTO t_bound (label, word, n) SELECT NULL, 'w', 1 FROM c";
  ASSERT_TRUE(db().exec("BEGIN"));
  ASSERT_TRUE(db().exec("SELECT count(*) FROM t_bound"));
  const std::vector<std::int64_t> before = plain_first(*forwards, found, 1150);
  ASSERT_TRUE(writer->exec(first_of_all));
  EXPECT_EQ(read(records), before);
  ASSERT_TRUE(db().exec("COMMIT"));

  ASSERT_TRUE(db().exec("BEGIN"));
  ASSERT_TRUE(db().exec("SELECT count(*) FROM t_bound"));
  const std::vector<std::int64_t> after = plain_first(*forwards, found, 1150);
  EXPECT_NE(after, before);
  EXPECT_GT(after.back(), records);
  EXPECT_EQ(read(records + 3000), after);
  ASSERT_TRUE(db().exec("COMMIT"));
}

}  // namespace sample_bound_test
}  // namespace velk::core::data
