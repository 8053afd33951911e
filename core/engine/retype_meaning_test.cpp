// A field's type changed on a database that has lived: the saved finds that would select other
// records go, with the plan naming them and what ran them, and a relationship that could no longer
// meet holds the change back; each read back with SQLite and counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/relationship_rows.hpp"

namespace velk::core::engine {
namespace retype_meaning_test {

namespace t = velk::core::testing;

template <CommandKind K>
Command cmd(CommandArgsOf<K> args) {
  return Command::make<K>(std::move(args));
}

struct RetypeOnLivedIn : LivedInFixture {
  const Connection& db() { return engine->database.connection; }
  const std::string& qty() { return lived.fields[2]; }
  const std::string& person() { return lived.fields[9]; }

  void SetUp() override {
    LivedInFixture::SetUp();
    // Sixty more orders, Qty 0 to 59 with every tenth left empty, for people 1 and 2 in turn.
    std::string edits;
    for (int i = 0; i < 60; ++i) {
      const std::string amount =
          i % 10 == 9 ? R"({"type":"null"})" : fmt::format(R"({{"type":"integer","value":{}}})", i);
      edits += fmt::format(R"({}{{"edit":"insert","values":{{"{}":{{"type":"text","value":"Tea"}},"{}":{},)"
                           R"("{}":{{"type":"integer","value":{}}}}}}})",
                           edits.empty() ? "" : ",", lived.fields[0], qty(), amount, person(), 1 + i % 2);
    }
    const std::string added = t::EngineFixture::text(
        t::full_caller,
        fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{}]}}}})", lived.orders, edits));
    ASSERT_FALSE(added.starts_with(R"({"error")")) << added;
  }

  std::int64_t count(const std::string& sql) {
    auto n = db().first_int64(sql);
    EXPECT_TRUE(n) << sql;
    return n ? n->value_or(-1) : -1;
  }

  std::vector<std::string> texts(const std::string& sql) {
    std::vector<std::string> out;
    auto stmt = db().prepare(sql);
    EXPECT_TRUE(stmt) << sql;
    if (!stmt) return out;
    while (stmt->step().value_or(false)) out.push_back(stmt->column_is_null(0) ? "NULL" : stmt->column_text(0));
    return out;
  }

  void save_find(const std::string& name, const Find& find) {
    const std::string done = t::EngineFixture::text(
        t::full_caller, fmt::format(R"({{"command":"save_find","args":{{"table":"{}","name":"{}","find":{},)"
                                    R"("rename_from":null}}}})",
                                    lived.orders, name, json::to_text(find)));
    ASSERT_FALSE(done.starts_with(R"({"error")")) << done;
  }

  // The records the saved find selects now, as a fill or a macro would run it: its stored
  // definition through the engine.
  std::optional<std::size_t> selected_by(const std::string& name) {
    auto stored = texts(
        fmt::format("SELECT definition FROM _sys_finds WHERE table_ident = '{}' AND name = '{}'", lived.orders, name));
    if (stored.empty()) return std::nullopt;
    auto find = json::from_text<Find>(stored.front());
    EXPECT_TRUE(find);
    if (!find) return std::nullopt;
    const Answer a = run(t::full_caller, cmd<kinds::found_ids>({lived.orders, *find, {}}));
    EXPECT_TRUE(a) << t::said_key(a);
    if (!a) return std::nullopt;
    return t::data_of<ResponseKind::ids>(*a).size();
  }

  std::vector<std::string> goes_of(const TypeChange& plan) {
    std::vector<std::string> out;
    for (const Said& s : plan.goes) {
      std::string line = s.key + ":" + s.params.at("name");
      if (s.params.contains("find")) line += "/" + s.params.at("find");
      out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Qty compared as text: "more than 18" would hold "2" and "3" but not "100"; only the empty tests
// mean the same whatever Qty holds.
TEST_F(RetypeOnLivedIn, AFindThatWouldSelectOtherRecordsGoesAndThePlanSaysWhatGoesWithIt) {
  const std::string q = db::quote_ident(qty());
  const std::string table = db::quote_ident(lived.orders);
  struct Case {
    const char* what;
    FieldType to;
    std::vector<std::string> finds;  // left, by name
    std::vector<std::string> goes;   // the plan's list
  };
  const std::vector<Case> cases = {
      {"whole numbers to numbers keep every find, selecting the same records",
       field_type::Number{},
       {"Big", "Few", "Much", "No qty"},
       {}},
      // The report on Big goes with it, the sums on Qty go from the others, and the macro that
      // runs Big stays but is named.
      {"to text the finds that compare go; the empty test stays",
       field_type::Text{},
       {"No qty"},
       {"change.use.find:Big", "change.use.find:Few", "change.use.find:Much", "change.use.macroRunsFind:Show big/Big",
        "change.use.report:Chart", "change.use.report:Crosstab", "change.use.report:Of big",
        "change.use.report:Order list"}},
      {"to yes or no likewise",
       field_type::Boolean{},
       {"No qty"},
       {"change.use.find:Big", "change.use.find:Few", "change.use.find:Much", "change.use.macroRunsFind:Show big/Big",
        "change.use.report:Chart", "change.use.report:Crosstab", "change.use.report:Of big",
        "change.use.report:Order list"}},
  };
  for (const Case& c : cases) {
    SetUp();
    // Twice works Qty out as a number, and would hold the change back until its formula changed.
    const Answer dropped = run(t::full_caller, cmd<kinds::drop_field>({lived.orders, lived.fields[11]}));
    ASSERT_TRUE(dropped) << t::said_key(dropped);
    save_find("Much", Find{{FindRequest{{Criterion{.field = qty(), .test = test::MoreThan{Value::integer(18)}}}}}});
    save_find("Few", Find{{FindRequest{{Criterion{.field = qty(), .test = test::AtMost{Value::integer(9)}}}}}});
    save_find("No qty", Find{{FindRequest{{Criterion{.field = qty(), .test = test::Empty{}}}}}});
    Report of_big{};
    of_big.name = "Of big";
    of_big.table = lived.orders;
    of_big.layout = layout::List{{ReportColumn{std::nullopt, qty(), std::nullopt, 1}}, std::nullopt, {}};
    of_big.records = records::Saved{"Big"};
    for (const std::string& request :
         {fmt::format(R"({{"command":"save_report","args":{{"report":{},"folder":null,"rename_from":null}}}})",
                      json::to_text(of_big)),
          fmt::format(R"({{"command":"save_macro","args":{{"table":"{}","macro":{},"rename_from":null}}}})",
                      lived.orders, json::to_text(Macro{"Show big", {step::RunFind{"Big"}}, std::nullopt}))}) {
      const std::string saved = t::EngineFixture::text(t::full_caller, request);
      ASSERT_FALSE(saved.starts_with(R"({"error")")) << saved;
    }
    const std::int64_t much = count(fmt::format("SELECT count(*) FROM {} WHERE {} > 18", table, q));
    const std::int64_t empty = count(fmt::format("SELECT count(*) FROM {} WHERE {} IS NULL", table, q));
    ASSERT_EQ(selected_by("Much"), static_cast<std::size_t>(much)) << c.what;
    ASSERT_EQ(selected_by("No qty"), static_cast<std::size_t>(empty)) << c.what;

    // The plan counts the kept copies of deleted records beside the table's own; this case weighs the
    // table's records alone, so the copies the lived-in database keeps are let go first.
    engine->recently_deleted.clear();
    const Answer checked = run(t::full_caller, cmd<kinds::check_field_type>({lived.orders, qty(), c.to, {}, false}));
    ASSERT_TRUE(checked) << c.what << ": " << t::said_key(checked);
    const TypeChange& plan = t::data_of<ResponseKind::conversion>(*checked);
    EXPECT_EQ(goes_of(plan), c.goes) << c.what;
    const auto lost = static_cast<std::int64_t>(plan.lost);
    const Answer changed = run(t::full_caller, cmd<kinds::change_field_type>({lived.orders, qty(), c.to, {}, false}));
    ASSERT_TRUE(changed) << c.what << ": " << t::said_key(changed);

    EXPECT_EQ(texts(fmt::format("SELECT name FROM _sys_finds WHERE table_ident = '{}' ORDER BY name", lived.orders)),
              c.finds)
        << c.what;
    if (c.goes.empty()) {
      EXPECT_EQ(selected_by("Much"), static_cast<std::size_t>(much)) << c.what;
      EXPECT_EQ(texts("SELECT name FROM _sys_reports WHERE name = 'Of big'"), std::vector<std::string>{"Of big"});
    } else {
      EXPECT_TRUE(texts("SELECT name FROM _sys_reports WHERE name = 'Of big'").empty()) << c.what;
    }
    // The values the new type could not hold were emptied, and the empty test finds them too.
    const std::int64_t empty_now = count(fmt::format("SELECT count(*) FROM {} WHERE {} IS NULL", table, q));
    EXPECT_EQ(empty_now, empty + lost) << c.what;
    EXPECT_EQ(selected_by("No qty"), static_cast<std::size_t>(empty_now))
        << c.what << ": the empty test means the same";
    EXPECT_EQ(texts("PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << c.what;
  }
}

// Sales.Person is matched with the people's record number by "Orders of people".
TEST_F(RetypeOnLivedIn, AChangeThatWouldLeaveARelationshipUnableToMeetIsRefusedInWords) {
  const std::string p = db::quote_ident(person());
  const std::string table = db::quote_ident(lived.orders);
  const auto related = [&](std::int64_t id) -> std::optional<std::uint64_t> {
    const Answer a = run(t::full_caller, cmd<kinds::related_rows>({"Orders of people", "t_people", id, {}, 0, 500}));
    EXPECT_TRUE(a) << t::said_key(a);
    if (!a) return std::nullopt;
    return t::data_of<ResponseKind::rows>(*a).total;
  };
  struct Case {
    const char* what;
    FieldType to;
    const char* refused;  // "" when the change goes ahead
  };
  const std::vector<Case> cases = {
      {"text never equals a record number", field_type::Text{}, "change.breaksJoin"},
      {"dates neither", field_type::Date{}, "change.breaksJoin"},
      {"numbers still meet whole numbers", field_type::Number{}, ""},
      {"exact amounts too", field_type::Decimal{2, std::nullopt}, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::int64_t of_one = count(fmt::format("SELECT count(*) FROM {} WHERE {} = 1", table, p));
    const std::int64_t of_two = count(fmt::format("SELECT count(*) FROM {} WHERE {} = 2", table, p));
    ASSERT_GT(of_one, 30) << c.what;
    ASSERT_EQ(related(1), static_cast<std::uint64_t>(of_one)) << c.what;

    const Answer checked = run(t::full_caller, cmd<kinds::check_field_type>({lived.orders, person(), c.to, {}, false}));
    ASSERT_TRUE(checked) << c.what;
    const TypeChange& plan = t::data_of<ResponseKind::conversion>(*checked);
    EXPECT_EQ(plan.blocked_said ? plan.blocked_said->key : "", c.refused) << c.what;
    const Answer changed =
        run(t::full_caller, cmd<kinds::change_field_type>({lived.orders, person(), c.to, {}, false}));
    EXPECT_EQ(t::said_key(changed), c.refused) << c.what;
    if (*c.refused != '\0') {
      EXPECT_EQ(plan.blocked_said->params.at("name"), "Orders of people") << c.what;
      EXPECT_EQ(plan.blocked_said->params.at("other"), "Record number") << c.what;
      EXPECT_EQ(plan.blocked_said->params.at("table"), "People") << c.what;
      EXPECT_NE(plan.blocked->find("Change or remove the relationship first"), std::string::npos) << *plan.blocked;
      EXPECT_EQ(count(fmt::format("SELECT count(*) FROM {} WHERE typeof({}) = 'integer'", table, p)),
                count(fmt::format("SELECT count(*) FROM {} WHERE {} IS NOT NULL", table, p)))
          << c.what << ": the values stay as they were";
    }
    EXPECT_EQ(texts("SELECT count(*) FROM _sys_relationships WHERE name = 'Orders of people'"),
              std::vector<std::string>{"1"})
        << c.what;
    EXPECT_EQ(related(1), static_cast<std::uint64_t>(of_one)) << c.what << ": the panel shows the same records";
    EXPECT_EQ(related(2), static_cast<std::uint64_t>(of_two)) << c.what;
  }
  // Once the relationship is gone, nothing holds the change back.
  ASSERT_TRUE(run(t::full_caller, cmd<kinds::delete_relationship>({"Orders of people", true})));
  const Answer changed =
      run(t::full_caller, cmd<kinds::change_field_type>({lived.orders, person(), field_type::Text{}, {}, false}));
  EXPECT_TRUE(changed) << t::said_key(changed);
}

// A join stored while its keys could meet, whose field was later made text behind its back (by an
// earlier release, or by hand): the related panel opens and shows nothing rather than failing.
TEST_F(RetypeOnLivedIn, APanelOnAJoinWhoseKeysNoLongerMeetShowsNoRecordsRatherThanFailing) {
  ASSERT_TRUE(run(t::full_caller, cmd<kinds::delete_relationship>({"Orders of people", true})));
  ASSERT_TRUE(
      run(t::full_caller, cmd<kinds::change_field_type>({lived.orders, person(), field_type::Text{}, {}, false})));
  ASSERT_TRUE(
      db().run("INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (90, 'Old join', "
               "'t_people', ?1)",
               lived.orders));
  ASSERT_TRUE(
      db().run("INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES "
               "(90, 0, '_id', ?1)",
               person()));
  const Answer a = run(t::full_caller, cmd<kinds::related_rows>({"Old join", "t_people", 1, {}, 0, 50}));
  ASSERT_TRUE(a) << t::said_key(a);
  EXPECT_EQ(t::data_of<ResponseKind::rows>(*a).total, 0u);
  EXPECT_TRUE(t::data_of<ResponseKind::rows>(*a).rows.empty());
}

}  // namespace retype_meaning_test
}  // namespace velk::core::engine
