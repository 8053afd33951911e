// Saved reports, saved queries and the pin board as each kind of caller may see them.
#include "core/engine/sight/visible_designs.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/engine/engine_testing.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::engine {
namespace visible_designs_test {

using testing::data_of;
using testing::EngineFixture;
namespace t = velk::core::testing;

std::string report_json(const char* name, const char* table) {
  return fmt::format(R"({{"name":"{}","table":"{}","layout":{{"layout":"list","columns":[]}}}})", name, table);
}
std::string query_json(const char* table) { return fmt::format(R"({{"table":"{}"}})", table); }

struct VisibleDesigns : EngineFixture {
  void SetUp() override {
    EngineFixture::SetUp();
    const Connection& db = engine->database.connection;
    ASSERT_TRUE(
        db.exec("CREATE TABLE t_secret (\"_id\" INTEGER PRIMARY KEY, word TEXT);"
                "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_secret', 'Secret');"));
    const struct {
      const char* name;
      const char* folder;
      std::string definition;
    } reports[] = {{"pay", "B", report_json("pay", "t_secret")},
                   {"Secret list", "A", report_json("Secret list", "t_secret")},
                   {"Pay", nullptr, report_json("Pay", "t_people")},
                   {"Broken", nullptr, "{\"name\":"}};
    for (const auto& r : reports) {
      auto stmt = db.prepare("INSERT INTO _sys_reports (name, folder, definition) VALUES (?1, ?2, ?3)");
      ASSERT_TRUE(stmt);
      stmt->bind(1, r.name).bind(3, r.definition);
      if (r.folder != nullptr) stmt->bind(2, r.folder);
      ASSERT_TRUE(stmt->step());
    }
    for (const auto& [name, table] : {std::pair{"Totals", "t_people"}, std::pair{"hidden sums", "t_secret"}}) {
      auto stmt = db.prepare("INSERT INTO _sys_queries (name, definition) VALUES (?1, ?2)");
      ASSERT_TRUE(stmt);
      stmt->bind(1, name).bind(2, query_json(table));
      ASSERT_TRUE(stmt->step());
    }
  }
};

template <class Design, class Name>
std::vector<std::string> names_of(const std::vector<Design>& designs, Name name) {
  std::vector<std::string> out;
  for (const Design& d : designs) out.push_back(name(d));
  return out;
}

TEST_F(VisibleDesigns, EachCallerSeesTheDesignsOfTheTablesItMayRead) {
  using Names = std::vector<std::string>;
  const PinBoard board{{"pay", "Pay", "Gone", "Secret list", "Pay"}, {"Totals", "hidden sums", "Totals"}};
  const struct {
    const char* who;
    const Caller& caller;
    Names reports;
    Names queries;
    PinBoard pins;
  } cases[] = {
      {"full rights", t::full_caller, {"Pay", "Secret list", "pay"}, {"hidden sums", "Totals"}, board},
      {"an administrator",
       t::admin_caller,
       {"Pay", "Secret list", "pay"},
       {"hidden sums", "Totals"},
       {{"pay", "Pay", "Secret list", "Pay"}, {"Totals", "hidden sums", "Totals"}}},
      {"a reader", t::reader_caller, {"Pay"}, {"Totals"}, {{"Pay", "Pay"}, {"Totals", "Totals"}}},
      {"a clerk", t::clerk_caller, {"Pay"}, {"Totals"}, {{"Pay", "Pay"}, {"Totals", "Totals"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    const bool full = c.caller.full_rights;
    auto reports = visible_reports(*engine, c.caller.user_id, full);
    ASSERT_TRUE(reports);
    EXPECT_EQ(names_of(*reports, [](const SavedReport& r) { return r.report.name; }), c.reports);
    auto queries = visible_queries(*engine, c.caller.user_id, full);
    ASSERT_TRUE(queries);
    EXPECT_EQ(names_of(*queries, [](const SavedQuery& q) { return q.name; }), c.queries);
    auto pins = pins_answer(*engine, c.caller.user_id, full, board);
    ASSERT_TRUE(pins);
    EXPECT_EQ(data_of<ResponseKind::pins>(*pins), c.pins);
  }
  // A suspended account never gets this far: the frame's gate refuses it first.
  const auto gate = check_role_gate(*engine, t::suspended_caller.user_id, false, CommandClass{ClassKind::Open, {}});
  ASSERT_FALSE(gate);
  EXPECT_EQ(gate.error(),
            denied_error("use this database: the account has been suspended or removed", said("denied.accountGone")));
}

TEST_F(VisibleDesigns, CanReadTableFollowsTheGrants) {
  const struct {
    const char* who;
    const Caller& caller;
    bool people, secret, gone;
  } cases[] = {
      {"full rights", t::full_caller, true, true, true},
      {"an administrator", t::admin_caller, true, true, true},
      {"a reader", t::reader_caller, true, false, false},
      {"a clerk", t::clerk_caller, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    EXPECT_EQ(can_read_table(*engine, c.caller.user_id, c.caller.full_rights, "t_people"), c.people);
    EXPECT_EQ(can_read_table(*engine, c.caller.user_id, c.caller.full_rights, "t_secret"), c.secret);
    EXPECT_EQ(can_read_table(*engine, c.caller.user_id, c.caller.full_rights, "t_gone"), c.gone);
  }
  ASSERT_TRUE(engine->database.connection.exec("DROP TABLE _sys_permissions"));
  EXPECT_FALSE(can_read_table(*engine, t::reader_caller.user_id, false, "t_people")) << "a failed read is an error";
  EXPECT_EQ(can_read_table(*engine, 0, true, "t_people"), true) << "full rights read nothing";
}

TEST_F(VisibleDesigns, SavedReportsCarryTheirFolderAndStamps) {
  auto reports = visible_reports(*engine, 0, true);
  ASSERT_TRUE(reports);
  ASSERT_EQ(reports->size(), 3u) << "the report whose definition does not read is left out";
  EXPECT_EQ((*reports)[0].folder, std::nullopt);
  EXPECT_EQ((*reports)[1].folder, "A");
  EXPECT_EQ((*reports)[0].report.table, "t_people");
  EXPECT_FALSE((*reports)[0].created_at.empty());
  EXPECT_FALSE((*reports)[0].updated_at.empty());
}

// One hand-damaged row must not take every worksheet from every caller: it is left out, left
// as it is, and written to the journal.
TEST_F(VisibleDesigns, AnUnreadableQueryIsLeftOutUntouchedAndJournalled) {
  std::vector<std::string> journal;
  engine->hooks.journal = [&](std::string_view line) { journal.emplace_back(line); };
  const Connection& db = engine->database.connection;
  ASSERT_TRUE(db.exec("INSERT INTO _sys_queries (name, definition) VALUES ('Odd', '{\"table\":1}')"));
  for (const Caller* caller : {&t::full_caller, &t::reader_caller}) {
    auto queries = visible_queries(*engine, caller->user_id, caller->full_rights);
    ASSERT_TRUE(queries);
    EXPECT_TRUE(std::none_of(queries->begin(), queries->end(), [](const SavedQuery& q) { return q.name == "Odd"; }));
  }
  ASSERT_FALSE(journal.empty());
  EXPECT_NE(journal.front().find("'Odd' cannot be read"), std::string::npos) << journal.front();
  EXPECT_EQ(db.first_text("SELECT definition FROM _sys_queries WHERE name = 'Odd'")->value_or(""), "{\"table\":1}");
  EXPECT_TRUE(pins_answer(*engine, t::reader_caller.user_id, false, PinBoard{}));
}

TEST_F(VisibleDesigns, RightsThatCannotBeReadFailTheListButFullRightsReadNone) {
  ASSERT_TRUE(engine->database.connection.exec("DROP TABLE _sys_permissions"));
  EXPECT_FALSE(visible_reports(*engine, t::reader_caller.user_id, false));
  EXPECT_FALSE(visible_queries(*engine, t::reader_caller.user_id, false));
  EXPECT_FALSE(pins_answer(*engine, t::reader_caller.user_id, false, PinBoard{{"Pay"}, {}}));
  EXPECT_EQ(visible_reports(*engine, 0, true)->size(), 3u);
  EXPECT_TRUE(pins_answer(*engine, 0, true, PinBoard{{"Pay"}, {}}));
}

TEST_F(VisibleDesigns, TheTableOfASavedDesignIsFoundByItsTrimmedNameWithCaseCounting) {
  using Table = std::optional<std::string>;
  const struct {
    const char* name;
    Table report;
    Table query;
  } cases[] = {
      {"Pay", "t_people", std::nullopt},      {"  Pay\t", "t_people", std::nullopt},
      {" pay ", "t_secret", std::nullopt},    {"PAY", std::nullopt, std::nullopt},
      {"Totals ", std::nullopt, "t_people"},  {"totals", std::nullopt, std::nullopt},
      {"Broken", std::nullopt, std::nullopt}, {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto report = saved_report_table(*engine, c.name);
    auto query = saved_query_table(*engine, c.name);
    ASSERT_TRUE(report && query);
    EXPECT_EQ(*report, c.report);
    EXPECT_EQ(*query, c.query);
  }
  ASSERT_TRUE(engine->database.connection.exec("DROP TABLE _sys_reports"));
  EXPECT_FALSE(saved_report_table(*engine, "Pay")) << "a failed read is an error, not a missing report";
}

}  // namespace visible_designs_test
}  // namespace velk::core::engine
