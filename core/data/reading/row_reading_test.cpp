// Pages, found ids and places on a small table of texts, numbers and dates: every page of every
// order agrees with the whole order, read forwards or from the far end. Every case runs plainly
// and once more with a memo that keeps each found set's order from the first page on.
#include "core/data/reading/row_reading.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "core/data/found_orders/memo_modes_testing.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/value/said/said.hpp"

namespace velk::core::data {
namespace row_reading_test {

namespace t = velk::core::testing;

constexpr const char* items_setup =
    "CREATE TABLE t_items (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, "
    "label TEXT, amount REAL, due TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name, last_id) VALUES ('t_items', 'Items', 12);"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_items', 'label', 'Label', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_items', 'amount', 'Amount', 'number', '{\"kind\":\"number\"}', 2),"
    " ('t_items', 'due', 'Due', 'date', '{\"kind\":\"date\"}', 3);"
    "INSERT INTO t_items (\"_id\", label, amount, due, \"_created_by\") VALUES"
    " (1, 'pear', 3.5, '2024-03-01', 'Ann'), (2, 'Apple', 10, '2023-12-31', NULL), (3, 'banana', -2, '2024-01-15', NULL),"
    " (4, 'apple', 10, '2024-03-01', NULL), (5, NULL, 0.5, NULL, NULL), (6, 'cherry', 7, '2022-06-30', NULL),"
    " (7, 'Banana', -2, '2024-01-15', NULL), (8, 'date', 100, '2025-01-01', NULL), (9, 'elder', 3.5, '2023-05-05', NULL),"
    " (10, 'fig', 1, '2021-01-01', NULL);"
    "CREATE TABLE t_part (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, \"_created_at\" TEXT, "
    "\"_created_by\" TEXT, word TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_part', 'Part');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_part', 'word', 'Word', 'text', '{\"kind\":\"text\"}', 1);"
    "INSERT INTO t_part (word, \"_created_at\", \"_created_by\") VALUES ('x', '2024-01-01 00:00:00', 'Ann');";

struct RowReading : t::EngineFixture, ::testing::WithParamInterface<t::MemoMode> {
  ReadMemo memo{t::memo_limits(GetParam())};
  const Connection& db() { return engine->database.connection; }
  ReadMemo* kept() { return GetParam() != t::MemoMode::plain ? &memo : nullptr; }
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(items_setup));
    if (t::memo_mode_indexes(GetParam())) {
      ASSERT_TRUE(
          db().exec("CREATE INDEX i_items_label ON t_items (label COLLATE velk_text);"
                    "CREATE INDEX i_items_amount ON t_items (amount); CREATE INDEX i_items_due ON t_items (due)"));
    }
  }
  RowPage page(std::vector<SortKey> sort, std::uint64_t offset, std::uint32_t limit, const ReadSight& sight = {},
               const Find& find = {}) {
    auto p = read_row_page(db(), "t_items", find, sort, offset, limit, sight, kept());
    EXPECT_TRUE(p) << (p ? "" : p.error().text());
    return p ? *p : RowPage{};
  }
  static std::vector<std::int64_t> ids(const RowPage& p) {
    std::vector<std::int64_t> out;
    for (const Row& r : p.rows) out.push_back(r.id);
    return out;
  }
};

std::string said_key_of(const CoreError& e) {
  const auto* s = e.as<errors::Said>();
  return s ? s->said.key : "(none)";
}

TEST_P(RowReading, SortsOnNumbersAndDatesWithTiesInIdOrder) {
  struct Case {
    SortKey key;
    std::vector<std::int64_t> want;
  };
  const Case cases[] = {
      {{"amount", false}, {3, 7, 5, 10, 1, 9, 6, 2, 4, 8}},
      {{"amount", true}, {8, 2, 4, 6, 1, 9, 10, 5, 3, 7}},
      {{"due", false}, {5, 10, 6, 9, 2, 3, 7, 1, 4, 8}},
      {{"due", true}, {8, 1, 4, 3, 7, 2, 9, 6, 10, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.key.field, c.key.descending));
    EXPECT_EQ(ids(page({c.key}, 0, 50)), c.want);
    auto found = list_found_ids(db(), "t_items", {}, {c.key}, {}, most_found_ids, kept());
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, c.want);
  }
}

TEST_P(RowReading, TextSortAgreesBetweenCollationAndSortKey) {
  for (bool descending : {false, true}) {
    const std::vector<std::int64_t> paged = ids(page({{"label", descending}}, 0, 50));
    auto keyed = list_found_ids(db(), "t_items", {}, {{"label", descending}}, {}, most_found_ids, kept());
    ASSERT_TRUE(keyed);
    EXPECT_EQ(paged, *keyed) << descending;
    // Letters in order whatever their case; the empty label first when ascending.
    std::vector<std::string> firsts;
    const RowPage p = page({{"label", descending}}, 0, 50);
    for (const Row& r : p.rows) {
      firsts.push_back(
          r.values[0].is_null() ? "" : std::string(1, static_cast<char>(std::tolower(r.values[0].as_text()[0]))));
    }
    if (descending) std::ranges::reverse(firsts);
    EXPECT_TRUE(std::ranges::is_sorted(firsts)) << descending;
  }
}

TEST_P(RowReading, EveryPageMatchesTheWholeOrderFromEitherEnd) {
  const std::vector<SortKey> sorts[] = {{}, {{"amount", true}}, {{"label", false}}, {{"due", false}, {"label", true}}};
  struct Slice {
    std::uint64_t offset;
    std::uint32_t limit;
  };
  const Slice slices[] = {{0, 3}, {3, 3}, {6, 3}, {8, 5}, {9, 1}, {4, 0}, {10, 2}, {99, 5}, {5, 5000}, {UINT64_MAX, 5}};
  for (const auto& sort : sorts) {
    const std::vector<std::int64_t> whole = ids(page(sort, 0, 1000));
    ASSERT_EQ(whole.size(), 10u);
    for (const Slice& s : slices) {
      SCOPED_TRACE(fmt::format("{} keys, offset {} limit {}", sort.size(), s.offset, s.limit));
      const RowPage p = page(sort, s.offset, s.limit);
      const std::size_t from = std::min<std::size_t>(s.offset, whole.size());
      const std::size_t to = std::min<std::size_t>(from + std::max<std::uint32_t>(s.limit, 1), whole.size());
      EXPECT_EQ(ids(p), std::vector<std::int64_t>(whole.begin() + static_cast<std::ptrdiff_t>(from),
                                                  whole.begin() + static_cast<std::ptrdiff_t>(to)));
      EXPECT_EQ(p.offset, s.offset);
      EXPECT_EQ(p.total, 10u);
      EXPECT_EQ(p.table_total, 10u);
    }
  }
}

TEST_P(RowReading, FindAndRowFilterCountSeparately) {
  ReadSight narrowed;
  narrowed.sight.row_filter = "amount > 5";
  const Find big{{FindRequest{{Criterion{.field = "amount", .test = test::MoreThan{Value::number(8)}}}}}};
  const RowPage p = page({{"amount", false}}, 0, 50, narrowed, big);
  EXPECT_EQ(ids(p), (std::vector<std::int64_t>{2, 4, 8}));
  EXPECT_EQ(p.total, 3u);
  EXPECT_EQ(p.table_total, 4u);
  ReadSight nothing;
  nothing.sight.row_filter = "0";
  const RowPage none = page({}, 0, 50, nothing);
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.table_total, 0u);
}

TEST_P(RowReading, HiddenFieldsAreLeftOutAndCannotBeSortedOn) {
  ReadSight reader;
  reader.sight.hidden = {"amount"};
  const RowPage p = page({{"label", false}}, 0, 1, reader);
  EXPECT_EQ(p.columns, (std::vector<std::string>{"label", "due"}));
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_EQ(p.rows[0].values.size(), 2u);
  for (const char* field : {"amount", "nowhere"}) {
    auto refused = read_row_page(db(), "t_items", {}, {{field, false}}, 0, 5, reader, kept());
    ASSERT_FALSE(refused) << field;
    EXPECT_EQ(said_key_of(refused.error()), "schema.noSuchField");
    auto ids_refused = list_found_ids(db(), "t_items", {}, {{field, false}}, reader, most_found_ids, kept());
    ASSERT_FALSE(ids_refused) << field;
    EXPECT_EQ(said_key_of(ids_refused.error()), "schema.noSuchField");
  }
}

// The texts a memo keeps for a kind of page go with all that made them: the sight, the find, the
// row filter and the design, so the page read after a field changed its kind sorts by its new kind.
TEST_P(RowReading, KeptPageTextsFollowTheSightTheFindAndTheDesign) {
  const auto direct = [&](std::string_view order) {
    std::vector<std::int64_t> out;
    auto stmt = db().prepare(fmt::format("SELECT \"_id\" FROM t_items ORDER BY {} ASC, \"_id\" ASC", order));
    EXPECT_TRUE(stmt);
    while (stmt && stmt->step().value_or(false)) out.push_back(stmt->column_int64(0));
    return out;
  };
  ReadSight reader;
  reader.sight.hidden = {"amount"};
  ReadSight narrowed;
  narrowed.sight.row_filter = "\"amount\" > 3";
  const Find some{{FindRequest{{Criterion{.field = "amount", .test = test::AtLeast{Value::number(1)}}}}}};
  const std::vector<SortKey> by_label{{"label", false}};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(ids(page(by_label, 0, 50)), direct("\"label\" COLLATE velk_text"));
    const RowPage hidden = page(by_label, 0, 50, reader);
    EXPECT_EQ(hidden.columns, (std::vector<std::string>{"label", "due"}));
    ASSERT_EQ(hidden.rows.size(), 10u);
    EXPECT_EQ(hidden.rows[0].values.size(), 2u);
    const RowPage all = page(by_label, 0, 50);
    EXPECT_EQ(all.columns, (std::vector<std::string>{"label", "amount", "due"}));
    ASSERT_EQ(all.rows.size(), 10u);
    EXPECT_EQ(all.rows[0].values.size(), 3u);
    const RowPage found = page(by_label, 0, 50, {}, some);
    EXPECT_EQ(found.total, 7u);
    EXPECT_EQ(found.table_total, 10u);
    const RowPage within = page(by_label, 0, 50, narrowed);
    EXPECT_EQ(within.total, 6u);
    EXPECT_EQ(within.table_total, 6u);
    EXPECT_EQ(page({{"label", true}}, 0, 50).rows.front().id, direct("\"label\" COLLATE velk_text").back());
  }
  // The label becomes a number: it sorts as SQLite sorts the values, not by the text collation.
  ASSERT_TRUE(
      db().exec("UPDATE _sys_field_meta SET type_tag = 'number', type_json = '{\"kind\":\"number\"}' "
                "WHERE table_ident = 't_items' AND field_ident = 'label'"));
  ASSERT_NE(direct("\"label\""), direct("\"label\" COLLATE velk_text"));
  EXPECT_EQ(ids(page(by_label, 0, 50)), direct("\"label\""));
  EXPECT_EQ(ids(page(by_label, 0, 50, reader)), direct("\"label\""));
}

TEST_P(RowReading, AuditValuesOnlyWhenAllFourColumnsExist) {
  const RowPage p = page({}, 0, 1);
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_EQ(p.rows[0].audit.created_by, "Ann");
  auto part = read_row_page(db(), "t_part", {}, {}, 0, 5, {}, kept());
  ASSERT_TRUE(part);
  ASSERT_EQ(part->rows.size(), 1u);
  EXPECT_EQ(part->rows[0].audit, Audit{});
  EXPECT_EQ(part->rows[0].values, std::vector<Value>{Value::text("x")});
}

TEST_P(RowReading, SortTermsQuoteEveryNameAndSwitchToTheKeyWhenDeep) {
  TableDef def;
  def.ident = "t";
  FieldDef odd;
  odd.ident = "we\"ird";
  odd.field_type = FieldType{field_type::Text{}};
  def.fields.push_back(odd);
  auto near = order_by_terms(def, "t", {{"we\"ird", false}}, false, 2000, false);
  ASSERT_TRUE(near);
  EXPECT_EQ(*near, (std::vector<std::string>{"\"we\"\"ird\" COLLATE velk_text ASC", "\"_id\" ASC"}));
  auto deep = order_by_terms(def, "t", {{"we\"ird", true}}, false, 2001, true);
  ASSERT_TRUE(deep);
  EXPECT_EQ(*deep, (std::vector<std::string>{"velk_key(\"we\"\"ird\") ASC", "\"_id\" DESC"}));
  EXPECT_EQ(row_select_list(def, true),
            (std::vector<std::string>{"\"_id\"", "\"_version\"", "\"we\"\"ird\"", "\"_created_at\"", "\"_created_by\"",
                                      "\"_updated_at\"", "\"_updated_by\""}));
}

TEST_P(RowReading, PlacesFollowTheFoundIdsOfTheSameOrder) {
  const Find some{{FindRequest{{Criterion{.field = "amount", .test = test::AtLeast{Value::number(1)}}}}}};
  for (const std::vector<SortKey>& sort :
       {std::vector<SortKey>{{"amount", true}}, std::vector<SortKey>{{"label", false}}}) {
    auto found = list_found_ids(db(), "t_items", some, sort, {}, most_found_ids, kept());
    ASSERT_TRUE(found);
    for (std::size_t i = 0; i < found->size(); ++i) {
      auto where = locate_in_found(db(), "t_items", (*found)[i], some, sort, {}, std::nullopt, kept());
      ASSERT_TRUE(where);
      EXPECT_EQ(*where, LocateOutcome(locate::InFound{i})) << (*found)[i];
    }
  }
  auto left_out = locate_in_found(db(), "t_items", 3, some, {}, {}, std::nullopt, kept());
  ASSERT_TRUE(left_out);
  EXPECT_EQ(*left_out, LocateOutcome(locate::InFound{std::nullopt}));
}

TEST_P(RowReading, PlacesInSortsOnSeveralKeysFollowTheFoundIds) {
  // Ties on the first key, empty values on every key and both directions; with the indexes the
  // places are counted along them, key by key, and once more along an index of two keys.
  const Find some{{FindRequest{{Criterion{.field = "amount", .test = test::AtLeast{Value::number(1)}}}}}};
  const std::vector<SortKey> sorts[] = {{{"amount", true}, {"label", false}},
                                        {{"due", false}, {"label", true}},
                                        {{"label", false}, {"amount", false}},
                                        {{"due", true}, {"amount", false}, {"label", false}},
                                        {{"label", true}, {"due", true}}};
  for (const bool two_keys : {false, true}) {
    if (two_keys) {
      ASSERT_TRUE(
          db().exec("UPDATE t_items SET label = NULL, due = NULL WHERE \"_id\" = 6;"
                    "CREATE INDEX i_items_due_label ON t_items (due, label COLLATE velk_text DESC)"));
    }
    for (const Find& find : {Find{}, some}) {
      for (const auto& sort : sorts) {
        auto found = list_found_ids(db(), "t_items", find, sort, {});
        ASSERT_TRUE(found);
        for (std::int64_t id = 1; id <= 11; ++id) {
          SCOPED_TRACE(fmt::format("id {} first key {} two keys {}", id, sort.front().field, two_keys));
          auto at = std::ranges::find(*found, id);
          auto where = locate_in_found(db(), "t_items", id, find, sort, {}, std::nullopt, kept());
          ASSERT_TRUE(where) << where.error().text();
          if (id == 11) {
            EXPECT_TRUE(std::holds_alternative<locate::Missing>(*where));
          } else if (at == found->end()) {
            EXPECT_EQ(*where, LocateOutcome(locate::InFound{std::nullopt}));
          } else {
            EXPECT_EQ(*where, LocateOutcome(locate::InFound{static_cast<std::uint64_t>(at - found->begin())}));
          }
        }
      }
    }
  }
}

TEST_P(RowReading, LocateOutcomesOutsideTheFoundSet) {
  ASSERT_TRUE(
      db().exec("DELETE FROM t_items WHERE \"_id\" = 9; UPDATE t_items SET \"_created_at\" = "
                "'2024-01-01 10:00:00' WHERE \"_id\" = 1"));
  ReadSight narrowed;
  narrowed.sight.row_filter = "amount > 5";
  struct Case {
    std::int64_t id;
    std::optional<std::string> made;
    const ReadSight* sight;
    LocateOutcome want;
  };
  const ReadSight open{};
  const Case cases[] = {
      {9, std::nullopt, &open, locate::Missing{true}},        {12, std::nullopt, &open, locate::Missing{true}},
      {13, std::nullopt, &open, locate::Missing{false}},      {0, std::nullopt, &open, locate::Missing{false}},
      {1, std::nullopt, &narrowed, locate::OutsideSight{}},   {1, "2024-01-01 10:00:00", &open, locate::InFound{0}},
      {1, "2024-01-01 10:00:01", &open, locate::NotTheOne{}}, {2, "", &open, locate::NotTheOne{}},
  };
  for (const Case& c : cases) {
    auto got = locate_in_found(db(), "t_items", c.id, {}, {}, *c.sight, c.made, kept());
    ASSERT_TRUE(got) << c.id;
    EXPECT_EQ(*got, c.want) << c.id << " " << c.made.value_or("(none)");
  }
  auto part = locate_in_found(db(), "t_part", 1, {}, {}, open, "2024-01-01 00:00:00", kept());
  ASSERT_TRUE(part);
  EXPECT_EQ(*part, LocateOutcome(locate::NotTheOne{})) << "a table without all four audit columns";
}

TEST_P(RowReading, FoundIdsPastTheLimitAreRefusedNotCut) {
  // The limit is lowered for the test; the ids of the table are ten.
  const Find all{};
  auto refused = list_found_ids(db(), "t_items", all, {{"label", false}}, {}, 9, kept());
  ASSERT_FALSE(refused);
  EXPECT_EQ(said_key_of(refused.error()), "records.tooManyIds");
  EXPECT_EQ(refused.error().text(),
            "the find selects more than 9 records, too many to list in one answer; find fewer first");
  auto exactly = list_found_ids(db(), "t_items", all, {{"label", false}}, {}, 10, kept());
  ASSERT_TRUE(exactly);
  EXPECT_EQ(exactly->size(), 10u);
  ReadSight narrowed;
  narrowed.sight.row_filter = "amount > 5";
  auto fewer = list_found_ids(db(), "t_items", all, {}, narrowed, 4, kept());
  ASSERT_TRUE(fewer) << "the limit counts what the caller may see";
  EXPECT_EQ(*fewer, (std::vector<std::int64_t>{2, 4, 6, 8}));
  static_assert(most_found_ids == 1'000'000);
}

INSTANTIATE_TEST_SUITE_P(PlainAndKept, RowReading, t::all_memo_modes, t::memo_mode_name);

}  // namespace row_reading_test
}  // namespace velk::core::data
