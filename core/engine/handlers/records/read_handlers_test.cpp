// The reading and export commands through the engine: what each kind of caller may see, search
// and sort on, how a located record is worded, and the bytes of a CSV export. The cases of
// pages, places and found ids run plainly and once more with the engine keeping each found set's
// order from the first page on.
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "core/data/csv/csv_export.hpp"
#include "core/data/found_orders/memo_modes_testing.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"

namespace velk::core::engine {
namespace read_handlers_test {

using testing::data_of;
using testing::EngineFixture;
using testing::said_key;
namespace t = velk::core::testing;
namespace K = kinds;

struct ReadCommandsBase : EngineFixture {
  const Connection& db() { return engine->database.connection; }
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(
        "INSERT INTO t_people (\"_id\", name, salary, code, \"_created_at\") VALUES"
        " (3, '=cmd|x', 30, 'c,d', '2024-01-01 10:00:00'), (4, 'Dee \"D\"', 5, '-7', NULL);"
        "UPDATE _sys_table_meta SET last_id = 6 WHERE table_ident = 't_people';"
        "CREATE TABLE t_orders (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, who TEXT, qty INTEGER);"
        "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_orders', 'Orders');"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
        " ('t_orders', 'who', 'Who', 'text', '{\"kind\":\"text\"}', 1),"
        " ('t_orders', 'qty', 'Qty', 'integer', '{\"kind\":\"integer\"}', 2);"
        "INSERT INTO t_orders (who, qty) VALUES ('a', 3), ('b', 4);"
        "INSERT INTO _sys_permissions (role_id, table_ident, can_read, field_access) VALUES"
        " (3, 't_orders', 1, '{\"qty\":\"hidden\"}');"
        "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'Orders', 't_people', 't_orders'),"
        " (2, 'Elsewhere', 't_orders', 't_orders');"
        "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES"
        " (1, 0, 'code', 'who'), (2, 0, 'who', 'who');"));
  }
  static Find on(std::string field, velk::core::find::Test test, std::optional<std::string> via = std::nullopt) {
    return Find{{FindRequest{{Criterion{.field = std::move(field), .via = std::move(via), .test = std::move(test)}}}}};
  }
  Answer rows(const Caller& who, std::optional<Find> find, std::vector<SortKey> sort = {}, std::uint64_t offset = 0,
              std::uint32_t limit = 50) {
    return run(who, Command::make<K::query_rows>({"t_people", std::move(find), std::move(sort), offset, limit}));
  }
  Answer locate(const Caller& who, std::int64_t id, std::optional<std::string> made = std::nullopt,
                std::optional<Find> find = std::nullopt, std::vector<SortKey> sort = {}) {
    return run(who,
               Command::make<K::locate_record>({"t_people", id, std::move(find), std::move(sort), std::move(made)}));
  }
  Answer text_export(const Caller& who, std::optional<Find> find = std::nullopt,
                     std::optional<std::vector<Identifier>> columns = std::nullopt) {
    return run(who, Command::make<K::export_csv_text>(
                        {"t_people", std::move(find), {{"nowhere", false}}, std::move(columns)}));
  }
  static std::vector<std::int64_t> ids_of(const RowPage& p) {
    std::vector<std::int64_t> out;
    for (const Row& r : p.rows) out.push_back(r.id);
    return out;
  }
  std::string error_text(const Answer& a) { return a ? "" : command_error_text(a.error()); }
};

struct ReadCommands : ReadCommandsBase, ::testing::WithParamInterface<t::MemoMode> {
  void SetUp() override {
    ReadCommandsBase::SetUp();
    engine->read_memo = ReadMemo(t::memo_limits(GetParam()));
  }
};

TEST_P(ReadCommands, ReaderSeesNoHiddenFieldAndClerkOnlyItsRows) {
  const RowPage all = data_of<ResponseKind::rows>(rows(t::full_caller, std::nullopt, {{"salary", true}}).value());
  EXPECT_EQ(all.columns, (std::vector<std::string>{"name", "salary", "code"}));
  EXPECT_EQ(ids_of(all), (std::vector<std::int64_t>{3, 2, 1, 4}));

  const RowPage read = data_of<ResponseKind::rows>(rows(t::reader_caller, std::nullopt, {{"name", false}}).value());
  EXPECT_EQ(read.columns, (std::vector<std::string>{"name", "code"}));
  for (const Row& r : read.rows) EXPECT_EQ(r.values.size(), 2u);

  const RowPage clerk = data_of<ResponseKind::rows>(rows(t::clerk_caller, std::nullopt).value());
  EXPECT_EQ(ids_of(clerk), (std::vector<std::int64_t>{1, 3, 4}));
  EXPECT_EQ(clerk.table_total, 3u);
  const Answer found = run(t::clerk_caller, Command::make<K::found_ids>({"t_people", std::nullopt, {{"name", true}}}));
  EXPECT_EQ(data_of<ResponseKind::ids>(found.value()).size(), 3u);
}

TEST_P(ReadCommands, NoFindCommandSearchesOrSortsOnAHiddenField) {
  const Find rich = on("salary", test::MoreThan{Value::integer(15)});
  const std::vector<std::pair<std::string, Answer>> searched{
      {"query_rows", rows(t::reader_caller, rich)},
      {"found_ids", run(t::reader_caller, Command::make<K::found_ids>({"t_people", rich, {}}))},
      {"locate_record", locate(t::reader_caller, 1, std::nullopt, rich)},
      {"export_csv_text", text_export(t::reader_caller, rich)},
  };
  for (const auto& [name, answer] : searched) EXPECT_EQ(said_key(answer), "denied.searchHidden") << name;
  EXPECT_EQ(error_text(searched[0].second),
            "not permitted: search by 'Salary' in 'People': your role does not show that field");

  EXPECT_EQ(said_key(rows(t::reader_caller, std::nullopt, {{"salary", false}})), "schema.noSuchField");
  EXPECT_EQ(said_key(locate(t::reader_caller, 1, std::nullopt, std::nullopt, {{"salary", false}})),
            "schema.noSuchField");
  // Full rights search anything.
  const RowPage mine = data_of<ResponseKind::rows>(rows(t::full_caller, rich).value());
  EXPECT_EQ(ids_of(mine), (std::vector<std::int64_t>{2, 3}));
}

TEST_P(ReadCommands, FindsThroughRelationshipsAreCheckedAtTheFarTable) {
  // Ann's code 'a' and Bob's 'b' each have an order.
  const Find small = on("qty", test::LessThan{Value::integer(4)}, "Orders");
  EXPECT_EQ(ids_of(data_of<ResponseKind::rows>(rows(t::full_caller, small).value())), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(said_key(rows(t::reader_caller, small)), "denied.searchHidden") << "qty is hidden at the far table";
  EXPECT_EQ(said_key(rows(t::clerk_caller, small)), "denied.read") << "the clerk may not read the orders";
  const Find by_who = on("who", test::Is{Value::text("a")}, "Orders");
  EXPECT_EQ(ids_of(data_of<ResponseKind::rows>(rows(t::reader_caller, by_who).value())),
            (std::vector<std::int64_t>{1}));
  const Find astray = on("who", test::Is{Value::text("a")}, "Elsewhere");
  EXPECT_EQ(said_key(rows(t::full_caller, astray)), "join.notFrom");
  EXPECT_EQ(said_key(rows(t::full_caller, on("who", test::Is{Value::text("a")}, "Gone"))), "join.noSuch");
}

TEST_P(ReadCommands, LocatingWordsWhatTheCallerMayLearn) {
  ASSERT_TRUE(db().exec("DELETE FROM t_people WHERE \"_id\" = 4"));
  struct Case {
    const Caller* who;
    std::int64_t id;
    std::optional<std::string> made;
    std::string want;  // a said key, or "@n" for a position
  };
  const Case cases[] = {
      {&t::full_caller, 3, std::nullopt, "@2"},
      {&t::full_caller, 3, "2024-01-01 10:00:00", "@2"},
      {&t::full_caller, 3, "2024-01-01 10:00:01", "record.notTheOne"},
      {&t::full_caller, 4, std::nullopt, "record.deleted"},
      {&t::full_caller, 6, std::nullopt, "record.deleted"},
      {&t::full_caller, 7, std::nullopt, "record.none"},
      {&t::full_caller, 0, std::nullopt, "record.none"},
      {&t::clerk_caller, 2, std::nullopt, "record.noneInSight"},
      {&t::clerk_caller, 4, std::nullopt, "record.noneInSight"},
      {&t::clerk_caller, 7, std::nullopt, "record.noneInSight"},
      {&t::clerk_caller, 3, std::nullopt, "@1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.who->name, c.id));
    const Answer a = locate(*c.who, c.id, c.made);
    if (c.want.starts_with("@")) {
      ASSERT_TRUE(a) << error_text(a);
      EXPECT_EQ(data_of<ResponseKind::located>(*a).position, std::stoull(c.want.substr(1)));
    } else {
      EXPECT_EQ(said_key(a), c.want);
    }
  }
  EXPECT_EQ(error_text(locate(t::full_caller, 4)), "not found: record 4 in 'People' any more — it has been deleted");
  EXPECT_EQ(error_text(locate(t::clerk_caller, 2)),
            "invalid request: There is no record 2 in 'People' that you can see.");
  const Answer left_out = locate(t::full_caller, 1, std::nullopt, on("name", test::Is{Value::text("Bob")}));
  ASSERT_TRUE(left_out);
  EXPECT_EQ(data_of<ResponseKind::located>(*left_out).position, std::nullopt);
}

TEST_P(ReadCommands, LocatingInsideASortedFoundSet) {
  const Find paid = on("salary", test::AtLeast{Value::integer(10)});
  const std::vector<SortKey> sort{{"salary", true}};
  const auto ids =
      data_of<ResponseKind::ids>(run(t::full_caller, Command::make<K::found_ids>({"t_people", paid, sort})).value());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2, 1}));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const Answer a = locate(t::full_caller, ids[i], std::nullopt, paid, sort);
    ASSERT_TRUE(a);
    EXPECT_EQ(data_of<ResponseKind::located>(*a).position, i);
  }
}

TEST_P(ReadCommands, ExportToAFileIsForThisComputersWindowOnly) {
  const std::string path = (folder / "out.csv").string();
  for (const Caller* desk : {&t::admin_caller, &t::reader_caller}) {
    const Answer a = run(*desk, Command::make<K::export_csv>({"t_people", std::nullopt, {}, path, std::nullopt}));
    EXPECT_EQ(said_key(a), "denied.exportAtHost") << desk->name;
  }
  EXPECT_FALSE(std::filesystem::exists(path)) << "no file is written for a desk";
  const Answer text =
      run(t::admin_caller, Command::make<K::export_csv_text>({"t_people", std::nullopt, {}, std::nullopt}));
  ASSERT_TRUE(text) << error_text(text);

  const Answer file =
      run(t::full_caller, Command::make<K::export_csv>({"t_people", std::nullopt, {}, path, std::nullopt}));
  ASSERT_TRUE(file) << error_text(file);
  EXPECT_EQ(data_of<ResponseKind::exported>(*file).records, 4u);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes, data_of<ResponseKind::csv_text>(*text).text) << "both forms give the same bytes";
  EXPECT_EQ(bytes,
            "\xEF\xBB\xBFName,Salary,Code\r\n"
            "Ann,10,a\r\nBob,20,b\r\n'=cmd|x,30,\"c,d\"\r\n\"Dee \"\"D\"\"\",5,-7\r\n");
}

TEST_P(ReadCommands, TextExportFollowsSightColumnsAndSort) {
  const Answer a = run(
      t::clerk_caller,
      Command::make<K::export_csv_text>(
          {"t_people", std::nullopt, {{"name", true}}, std::vector<Identifier>{"code", "nowhere", "name", "code"}}));
  ASSERT_TRUE(a) << error_text(a);
  const CsvText& csv = data_of<ResponseKind::csv_text>(*a);
  EXPECT_EQ(csv.records, 3u);
  EXPECT_EQ(csv.text,
            "\xEF\xBB\xBF"
            "Code,Name,Code\r\n-7,\"Dee \"\"D\"\"\",-7\r\na,Ann,a\r\n\"c,d\",'=cmd|x,\"c,d\"\r\n");
  const Answer hidden =
      run(t::reader_caller,
          Command::make<K::export_csv_text>({"t_people", std::nullopt, {}, std::vector<Identifier>{"salary"}}));
  ASSERT_TRUE(hidden);
  EXPECT_EQ(data_of<ResponseKind::csv_text>(*hidden).text, "\xEF\xBB\xBF\r\n\r\n\r\n\r\n\r\n")
      << "the hidden field is skipped";
  EXPECT_EQ(said_key(text_export(t::full_caller)), "schema.noSuchField");
}

TEST_P(ReadCommands, ExportNeverWritesOverTheDatabase) {
  const std::string path = engine->database.path.string();
  const Answer a =
      run(t::full_caller, Command::make<K::export_csv>({"t_people", std::nullopt, {}, path, std::nullopt}));
  ASSERT_FALSE(a);
  EXPECT_NE(error_text(a).find("is the database itself"), std::string::npos) << error_text(a);
  EXPECT_EQ(data_of<ResponseKind::rows>(rows(t::full_caller, std::nullopt).value()).rows.size(), 4u);
  const Answer nowhere =
      run(t::full_caller, Command::make<K::export_csv>(
                              {"t_people", std::nullopt, {}, (folder / "no/such/dir.csv").string(), std::nullopt}));
  EXPECT_NE(error_text(nowhere).find("cannot be written"), std::string::npos) << error_text(nowhere);
}

TEST_P(ReadCommands, TextExportPastTheLimitIsRefused) {
  // 34 records of a megabyte each pass 32 MiB; 30 stay under it.
  ASSERT_TRUE(
      db().exec("DELETE FROM t_people; WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 34) "
                "INSERT INTO t_people (\"_id\", name) SELECT x, replace(hex(zeroblob(524288)), '00', 'ab') FROM c"));
  const Answer big =
      run(t::full_caller, Command::make<K::export_csv_text>({"t_people", std::nullopt, {}, std::nullopt}));
  EXPECT_EQ(said_key(big), "export.tooMany");
  ASSERT_TRUE(db().exec("DELETE FROM t_people WHERE \"_id\" > 30"));
  const Answer fits =
      run(t::full_caller, Command::make<K::export_csv_text>({"t_people", std::nullopt, {}, std::nullopt}));
  ASSERT_TRUE(fits) << error_text(fits);
  EXPECT_EQ(data_of<ResponseKind::csv_text>(*fits).records, 30u);
}

INSTANTIATE_TEST_SUITE_P(PlainAndKept, ReadCommands, t::all_memo_modes, t::memo_mode_name);

}  // namespace read_handlers_test
}  // namespace velk::core::engine

namespace velk::core::engine {
namespace read_handlers_test {

using testing::data_of;
using testing::said_key;
namespace t = velk::core::testing;

struct RecordsById : ReadCommandsBase {
  std::vector<std::int64_t> ids(const Caller& who, std::vector<std::int64_t> asked) {
    const Answer a = run(who, Command::make<kinds::read_records>({"t_people", std::move(asked)}));
    std::vector<std::int64_t> out;
    for (const Row& r : data_of<ResponseKind::records>(a.value()).rows) out.push_back(r.id);
    return out;
  }
};

TEST_F(RecordsById, RecordsComeInTheOrderAskedOnceEachWithinTheCallersSight) {
  EXPECT_EQ(ids(t::full_caller, {3, 1, 3, 99, 2}), (std::vector<std::int64_t>{3, 1, 2}));
  EXPECT_EQ(ids(t::clerk_caller, {2, 1}), (std::vector<std::int64_t>{1})) << "Bob lies outside the clerk's filter";
  const Answer none = run(t::reader_caller, Command::make<kinds::read_records>({"t_people", {}}));
  EXPECT_EQ(data_of<ResponseKind::records>(none.value()).columns, (std::vector<std::string>{"name", "code"}))
      << "no ids: the visible columns and no rows";
  EXPECT_TRUE(data_of<ResponseKind::records>(none.value()).rows.empty());
  std::vector<std::int64_t> long_list(1000, 99);
  long_list.push_back(1);
  EXPECT_TRUE(ids(t::full_caller, long_list).empty()) << "past the first thousand ids nothing is read";
}

TEST_P(ReadCommands, ASortIndexIsMadeOnceForFieldsThatAreNotText) {
  const auto ensure = [&](const Caller& who, std::string field) {
    return run(who, Command::make<kinds::ensure_sort_index>({"t_people", std::move(field)}));
  };
  const auto indexes = [&] {
    return db()
        .first_int64(
            "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name LIKE 'idx\\_%\\_sort' "
            "ESCAPE '\\'")
        .value()
        .value_or(0);
  };
  EXPECT_TRUE(ensure(t::full_caller, "name"));
  EXPECT_EQ(indexes(), 0) << "text sorts through its keys: no index";
  EXPECT_TRUE(ensure(t::full_caller, "salary"));
  EXPECT_TRUE(ensure(t::full_caller, "salary"));
  EXPECT_EQ(indexes(), 1);
  EXPECT_EQ(db().first_text("SELECT tbl_name FROM sqlite_schema WHERE name = 'idx_t_people_salary_sort'").value(),
            std::optional<std::string>("t_people"));
  EXPECT_EQ(said_key(ensure(t::full_caller, "nope")), "schema.noSuchField");
  EXPECT_EQ(said_key(ensure(t::reader_caller, "salary")), "denied.schema");
}

// A field access rule that cannot be read must not leave the fields it was meant to hide open.
TEST_P(ReadCommands, AnUnreadableFieldRuleRefusesInsteadOfShowingTheField) {
  for (const char* stored : {R"(["qty"])", R"({"qty":"secret"})", "not json"}) {
    SCOPED_TRACE(stored);
    auto update =
        db().prepare("UPDATE _sys_permissions SET field_access = ?1 WHERE role_id = 3 AND table_ident = 't_orders'");
    ASSERT_TRUE(update);
    update->bind(1, std::string(stored));
    ASSERT_TRUE(update->step());
    const Answer a = run(t::reader_caller, Command::make<K::query_rows>({"t_orders", std::nullopt, {}, 0, 50}));
    ASSERT_FALSE(a);
    EXPECT_NE(error_text(a).find("'Reader'"), std::string::npos) << error_text(a);
  }
}

}  // namespace read_handlers_test
}  // namespace velk::core::engine
