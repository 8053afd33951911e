// A commit asked to refuse stranding, on a database that has lived: what its refusal names (and
// within whose sight), that it writes nothing then, that it says nothing on an ordinary save, and
// that it counts what the commit lands on, whatever another connection changed since the page looked.
#include <functional>

#include <fmt/format.h>

#include "core/db/files/open_database.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/relationship_rows.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::engine {
namespace commit_stranding_test {

namespace t = velk::core::testing;
namespace K = kinds;

// Besides the lived-in relationships from a person's number (to the sales and to the mail), a
// person's code now picks out one person, and sales name a person by code: Ann's on two sales
// (one of which the clerk, who sees sales of more than one, cannot see), Bob's on one.
struct CommitStranding : LivedInFixture {
  std::unique_ptr<Engine> second;  // another connection to the file, with an engine of its own
  std::string code;                // the sales' field naming a person by code

  void SetUp() override {
    LivedInFixture::SetUp();
    send(fmt::format(R"({{"command":"add_field","args":{{"table":"{}","field":{{"display_name":"Owner code",)"
                     R"("field_type":{{"kind":"text"}}}}}}}})",
                     lived.orders));
    code = db().first_text(fmt::format("SELECT field_ident FROM _sys_field_meta WHERE table_ident = '{}' AND "
                                       "display_name = 'Owner code'",
                                       lived.orders))
               .value()
               .value_or("");
    send(R"({"command":"set_field_unique","args":{"table":"t_people","field":"code"}})");
    send(fmt::format(R"({{"command":"save_relationship","args":{{"relationship":{{"name":"By code",)"
                     R"("from":{{"table":"t_people","fields":["code"]}},"to":{{"table":"{}","fields":["{}"]}}}}}}}})",
                     lived.orders, code));
    const auto coded =
        db().exec(fmt::format("UPDATE {} SET {} = CASE \"_id\" WHEN 2 THEN 'bob@example.org' "
                              "ELSE 'ann@example.com' END",
                              db::quote_ident(lived.orders), db::quote_ident(code)));
    ASSERT_TRUE(coded) << coded.error().message;
    auto another = open_database_file(engine->database.path, rebuild_view_at_opening);
    ASSERT_TRUE(another) << another.error().text();
    second = new_engine(std::move(*another));
  }

  const Connection& db() { return engine->database.connection; }
  void send(const std::string& request, Engine* on = nullptr) {
    const std::string answer = handle_request_text(on ? *on : *engine, t::full_caller, request);
    ASSERT_FALSE(answer.starts_with(R"({"error")")) << request << " -> " << answer;
  }
  std::int64_t version_of(std::int64_t id) {
    return db()
        .first_int64(fmt::format("SELECT \"_version\" FROM t_people WHERE \"_id\" = {}", id))
        .value()
        .value_or(-1);
  }
  RowEdit update(std::int64_t id, std::string field, Value value) {
    return row_edit::Update{id, version_of(id), {{std::move(field), std::move(value)}}};
  }
  RowEdit remove(std::int64_t id) { return row_edit::Delete{id, version_of(id)}; }
  Answer commit(const Caller& who, std::vector<RowEdit> edits, bool refuse = true) {
    return run(who, Command::make<K::commit_edit>({"t_people", std::move(edits), std::nullopt, refuse}));
  }
  // "committed", or what the refusal names: "at relationship table count [fields]" each, the tables
  // by a short name; any other refusal by its key.
  std::vector<std::string> outcome(const Answer& a) {
    if (a) return {"committed"};
    const auto* conflict = std::get_if<command_error::Conflict>(&a.error().kind);
    if (conflict == nullptr || conflict->stranded.empty())
      return {std::string(a.error().name()) + " " + t::said_key(a)};
    std::vector<std::string> out;
    for (const StrandedRecords& s : conflict->stranded) {
      const std::string table = s.table == lived.orders ? "sales" : s.table == lived.mail ? "mail" : s.table;
      out.push_back(fmt::format("{} {} {} {} [{}]", s.at, s.relationship, table, s.count, fmt::join(s.fields, " ")));
    }
    return out;
  }
  // Bob's mail, as the related-records page counts it: one message, two when the Outlook sample is
  // there to be filed on him too.
  std::string bobs_mail(std::size_t at) {
    const Answer a = run(t::full_caller, Command::make<K::related_rows>({"People mail", "t_people", 2, {}, 0, 1}));
    return fmt::format("{} People mail mail {} []", at, a ? t::data_of<ResponseKind::rows>(*a).total : 0);
  }
  std::string people() {
    return db()
        .first_text(
            "SELECT group_concat(name || ' ' || coalesce(code, '-'), ', ') FROM "
            "(SELECT name, code FROM t_people ORDER BY \"_id\")")
        .value()
        .value_or("");
  }
};

using Strings = std::vector<std::string>;

TEST_F(CommitStranding, NamesWhatEachEditWouldStrandWithinTheCallersSightAndWritesNothing) {
  const auto text = [](std::string_view s) { return Value::text(std::string(s)); };
  struct Case {
    const char* name;
    const Caller* who;
    std::function<std::vector<RowEdit>()> edits;
    Strings named;
  };
  const std::vector<Case> cases{
      {"deleting a person with sales and mail",
       &t::full_caller,
       [&] { return std::vector{remove(1)}; },
       {"0 By code sales 2 []", "0 Orders of people sales 2 []", "0 People mail mail 1 []"}},
      {"a new code on a person sales name",
       &t::full_caller,
       [&] { return std::vector{update(2, "code", text("robert@example.org"))}; },
       {"0 By code sales 1 [code]"}},
      {"a code taken away",
       &t::full_caller,
       [&] { return std::vector{update(2, "code", Value::null())}; },
       {"0 By code sales 1 [code]"}},
      {"the clerk is told only of the sales the clerk may see",
       &t::clerk_caller,
       [&] { return std::vector{update(1, "code", text("ann@example.net"))}; },
       {"0 By code sales 1 [code]"}},
      {"of several edits, only the one that strands",
       &t::full_caller,
       [&] { return std::vector{update(1, "name", text("Anne")), remove(2)}; },
       {"1 By code sales 1 []", "1 Orders of people sales 1 []", bobs_mail(1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = people();
    const Answer a = commit(*c.who, c.edits());
    EXPECT_EQ(outcome(a), c.named);
    ASSERT_FALSE(a);
    EXPECT_EQ(t::said_key(a), "record.strands");
    EXPECT_EQ(people(), before) << "a refused commit leaves every record as it was";
  }
}

TEST_F(CommitStranding, SaysNothingOnAnOrdinarySave) {
  const auto text = [](std::string_view s) { return Value::text(std::string(s)); };
  ASSERT_TRUE(db().exec("INSERT INTO t_people (name, salary) VALUES ('Cy', 5)"));
  struct Case {
    const char* name;
    const Caller* who;
    std::function<std::vector<RowEdit>()> edits;
    bool refuse;
    Strings outcome;
  };
  const std::vector<Case> cases{
      {"a name and a salary changed",
       &t::full_caller,
       [&] { return std::vector{update(1, "name", text("Anne")), update(2, "salary", Value::integer(30))}; },
       true,
       {"committed"}},
      {"a code set to what it was",
       &t::full_caller,
       [&] { return std::vector{update(2, "code", text("bob@example.org"))}; },
       true,
       {"committed"}},
      {"a code given to a person without one",
       &t::full_caller,
       [&] { return std::vector{update(3, "code", text("cy@example.com"))}; },
       true,
       {"committed"}},
      {"deleting a person nothing refers to",
       &t::full_caller,
       [&] { return std::vector{remove(3)}; },
       true,
       {"committed"}},
      {"new records only",
       &t::full_caller,
       [&] { return std::vector<RowEdit>{row_edit::Insert{{{"name", text("Di")}, {"code", text("di@example.com")}}}}; },
       true,
       {"committed"}},
      {"a commit that does not ask: older desks, and saving anyway",
       &t::full_caller,
       [&] { return std::vector{update(2, "code", text("robert@example.org"))}; },
       false,
       {"committed"}},
      {"a stale version is answered first",
       &t::full_caller,
       [&] { return std::vector<RowEdit>{row_edit::Delete{1, 7}}; },
       true,
       {"stale (no said)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(commit(*c.who, c.edits(), c.refuse)), c.outcome);
  }
  EXPECT_EQ(people(), "Anne ann@example.com, Bob robert@example.org, Di di@example.com");
}

TEST_F(CommitStranding, UnderLoadOnlyTheEditThatStrandsIsNamed) {
  ASSERT_TRUE(
      db().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                "INSERT INTO t_people (name, salary) SELECT 'P' || i, i FROM n"));
  std::vector<RowEdit> edits;
  for (std::int64_t id = 3; id <= 302; ++id) edits.push_back(update(id, "salary", Value::integer(id * 2)));
  EXPECT_EQ(outcome(commit(t::full_caller, edits)), Strings{"committed"});
  for (RowEdit& e : edits) std::get<row_edit::Update>(e).version += 1;
  edits.push_back(remove(2));
  EXPECT_EQ(outcome(commit(t::full_caller, edits)),
            (Strings{"300 By code sales 1 []", "300 Orders of people sales 1 []", bobs_mail(300)}));
}

// The page looks (as it once asked, record by record, before sending the commit); then another
// connection changes the related records, or only checkpoints; then the commit lands. What is
// refused is what the commit would strand when it lands, never what the look saw.
TEST_F(CommitStranding, CountsWhatTheCommitLandsOnWhateverChangedSinceTheLook) {
  const auto related_to_bob = [&] {
    const Answer a = run(t::full_caller, Command::make<K::related_rows>({"By code", "t_people", 2, {}, 0, 1}));
    return a ? t::data_of<ResponseKind::rows>(*a).total : 999;
  };
  const std::string sales = db::quote_ident(lived.orders);
  const std::string code_column = db::quote_ident(code);
  struct Case {
    const char* name;
    std::string between;  // run on the other connection after the look
    const char* field;    // Bob's field the commit changes
    Strings outcome;
  };
  const std::string checkpoint = "PRAGMA wal_checkpoint(TRUNCATE)";
  // The deletion comes last: the others are put back as they were after each.
  const std::vector<Case> cases{
      {"a sale given Bob's code since the look",
       fmt::format("UPDATE {} SET {} = 'bob@example.org'", sales, code_column),
       "code",
       {"0 By code sales 3 [code]"}},
      {"nothing changed, the other connection checkpoints", checkpoint, "code", {"0 By code sales 1 [code]"}},
      {"an ordinary change while the other connection checkpoints", checkpoint, "name", {"committed"}},
      {"Bob's one sale deleted since the look",
       fmt::format("DELETE FROM {} WHERE \"_id\" = 2", sales),
       "code",
       {"committed"}},
  };
  const Connection& other = second->database.connection;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(related_to_bob(), 1U) << "the look";
    engine->checkpoint_turn.settle();  // the other connection's checkpoint finds none running
    ASSERT_TRUE(other.exec(c.between)) << c.between;
    EXPECT_EQ(outcome(commit(t::full_caller, {update(2, c.field, Value::text("robert@example.org"))})), c.outcome);
    // Back to the start for the next case, written as another connection writes.
    const auto back = other.exec(
        fmt::format("UPDATE {} SET {} = CASE \"_id\" WHEN 2 THEN 'bob@example.org' ELSE 'ann@example.com' END; "
                    "UPDATE t_people SET name = 'Bob', code = 'bob@example.org' WHERE \"_id\" = 2",
                    sales, code_column));
    ASSERT_TRUE(back) << back.error().message;
  }
}

}  // namespace commit_stranding_test
}  // namespace velk::core::engine
