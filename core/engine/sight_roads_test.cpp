// What a role hides, on a database that has lived: the owner's finds, worksheets, forms and macros
// that read a hidden field are held from a clerk who would change them, a hidden field's use is
// answered as a field that is not there, and the news and a rehearsal name no record the clerk's
// filter keeps from them. The owner and an administrator are answered as before.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "core/engine/lived_in_testing.hpp"

namespace velk::core::engine {
namespace sight_roads_test {

using testing::admin_caller;
using testing::full_caller;

struct SightRoads : LivedInFixture {
  Caller dora{"Dora Desk", 0, false, false};
  std::string t, qty, price;

  void SetUp() override {
    LivedInFixture::SetUp();
    auto id = engine->database.connection.first_int64("SELECT id FROM _sys_users WHERE login = 'dora'");
    ASSERT_TRUE(id && *id);
    dora.user_id = **id;
    t = lived.orders;
    qty = lived.fields[2];
    price = lived.fields[4];
  }
  std::string as(const Caller& who, const std::string& request) { return text(who, request); }
  static bool said(const std::string& answer, std::string_view key) {
    return answer.find(fmt::format(R"("key":"{}")", key)) != std::string::npos;
  }
  static bool refused(const std::string& answer) { return answer.starts_with(R"({"error")"); }
  static std::string find_on(const std::string& field) {
    return json::to_text(Find{{FindRequest{{Criterion{.field = field, .test = test::MoreThan{Value::integer(1)}}}}}});
  }
  std::string save_find(std::string_view name, const std::string& field, std::string_view from = "null") const {
    return fmt::format(R"({{"command":"save_find","args":{{"table":"{}","name":"{}","find":{},"rename_from":{}}}}})", t,
                       name, find_on(field), from);
  }
  std::string save_query(std::string_view name, const std::string& field, std::string_view from = "null") const {
    const Query query{t, {}, {Total{field, Summary::sum, std::nullopt, std::nullopt}}, std::nullopt, {}};
    return fmt::format(R"({{"command":"save_query","args":{{"name":"{}","query":{},"rename_from":{}}}}})", name,
                       json::to_text(query), from);
  }
};

TEST_F(SightRoads, SavedFindsAndWorksheetsThatReadAHiddenFieldAreHeldAsReportsAre) {
  ASSERT_FALSE(refused(as(full_caller, save_find("Dear", price)))) << "the owner saves a find on Price";
  ASSERT_FALSE(refused(as(full_caller, save_query("Takings", price))));
  const std::string del_find = fmt::format(R"({{"command":"delete_find","args":{{"table":"{}","name":"Dear"}}}})", t);
  const std::string del_query = R"({"command":"delete_query","args":{"name":"Takings"}})";

  // The clerk may not save over, rename or delete them, nor save one of their own on Price.
  struct Road {
    std::string request;
    std::string_view key;
  };
  const Road held[] = {
      {save_find("Dear", price, R"("Dear")"), "design.findFieldHiddenKept"},
      {save_find("Dear", qty, R"("Dear")"), "design.findFieldHiddenKept"},
      {save_find("Renamed", qty, R"("Dear")"), "design.findFieldHiddenKept"},
      {save_find("Mine", price), "design.findFieldHiddenKept"},
      {del_find, "design.findFieldHiddenKept"},
      {save_query("Takings", qty, R"("Takings")"), "design.queryFieldHiddenKept"},
      {save_query("Mine", price), "design.queryFieldHiddenKept"},
      {del_query, "design.queryFieldHiddenKept"},
  };
  for (const Road& road : held) {
    const std::string answer = as(dora, road.request);
    EXPECT_TRUE(said(answer, road.key)) << road.request << " -> " << answer;
    EXPECT_EQ(answer.find(price), std::string::npos) << "the refusal names no hidden field: " << answer;
  }
  EXPECT_NE(as(full_caller, R"({"command":"list_queries"})").find("Takings"), std::string::npos);
  EXPECT_NE(as(full_caller, fmt::format(R"({{"command":"list_finds","args":{{"table":"{}"}}}})", t)).find("Dear"),
            std::string::npos);

  // A find and a worksheet on what the clerk sees are theirs to save and to delete.
  EXPECT_FALSE(refused(as(dora, save_find("Many", qty)))) << as(dora, save_find("Many", qty));
  EXPECT_FALSE(
      refused(as(dora, fmt::format(R"({{"command":"delete_find","args":{{"table":"{}","name":"Many"}}}})", t))));
  EXPECT_FALSE(refused(as(dora, save_query("Counted", qty))));

  // An administrator and the owner change them as before.
  EXPECT_FALSE(refused(as(admin_caller, save_find("Dear", price, R"("Dear")"))));
  EXPECT_FALSE(refused(as(admin_caller, save_query("Takings", price, R"("Takings")"))));
  EXPECT_FALSE(refused(as(full_caller, del_find)));
  EXPECT_FALSE(refused(as(full_caller, del_query)));
}

TEST_F(SightRoads, AHiddenFieldsUseIsAnsweredAsAFieldThatIsNotThere) {
  const auto usage = [&](std::string_view field) {
    return fmt::format(R"({{"command":"field_usage","args":{{"table":"{}","field":"{}"}}}})", t, field);
  };
  const std::string hidden = as(dora, usage(price));
  const std::string missing = as(dora, usage("no_such_field"));
  EXPECT_TRUE(said(hidden, "schema.noSuchField")) << hidden;
  // Word for word the answer of a field the table lacks, but for the name asked.
  std::string as_missing = missing;
  as_missing.replace(as_missing.find("no_such_field"), 13, price);
  for (auto at = as_missing.find("no_such_field"); at != std::string::npos; at = as_missing.find("no_such_field"))
    as_missing.replace(at, 13, price);
  EXPECT_EQ(hidden, as_missing);
  EXPECT_FALSE(refused(as(dora, usage(qty))));
  for (const Caller& who : {full_caller, admin_caller}) {
    const std::string answer = as(who, usage(price));
    EXPECT_FALSE(refused(answer)) << answer;
    EXPECT_NE(answer.find("Clerk"), std::string::npos) << "the roles that hide it: " << answer;
  }
}

TEST_F(SightRoads, SavedFormsAndMacrosMayNotNameAFieldTheSaversRoleHides) {
  const auto form = [&](std::string_view name, const std::string& field, const std::string& step_field,
                        bool over = false) {
    Form f{std::string(name), 96, {}, std::nullopt, std::nullopt};
    f.items.push_back(item::Field{.field = field, .at = {}});
    f.items.push_back(item::Button{"Go", {}, {step::GoToField{step_field}}});
    return fmt::format(R"({{"command":"save_form","args":{{"table":"{}","form":{},"rename_from":{}}}}})", t,
                       json::to_text(f), over ? fmt::format(R"("{}")", name) : "null");
  };
  const auto macro = [&](std::string_view name, const std::string& field, bool over = false,
                         std::string formula = "Qty * 2") {
    const Macro m{std::string(name), {step::SetField{field, std::move(formula)}}, std::nullopt};
    return fmt::format(R"({{"command":"save_macro","args":{{"table":"{}","macro":{},"rename_from":{}}}}})", t,
                       json::to_text(m), over ? fmt::format(R"("{}")", name) : "null");
  };
  struct Road {
    std::string request;
    bool held;
  };
  const Road roads[] = {
      {form("Priced", price, qty), true}, {form("Priced", qty, price), true}, {macro("Reprice", price), true},
      {form("Counted", qty, qty), false}, {macro("Recount", qty), false},
  };
  for (const Road& road : roads) {
    const std::string answer = as(dora, road.request);
    EXPECT_EQ(said(answer, "schema.noSuchField"), road.held) << road.request << " -> " << answer;
    EXPECT_EQ(refused(answer), road.held) << answer;
  }
  // The owner's form and macro on Price are saved, and the clerk may save them again unchanged.
  ASSERT_FALSE(refused(as(full_caller, form("Priced", price, price))));
  ASSERT_FALSE(refused(as(full_caller, macro("Reprice", price))));
  EXPECT_FALSE(refused(as(admin_caller, form("Priced", price, price, true))));
  const std::string again = as(dora, form("Priced", price, price, true));
  EXPECT_FALSE(refused(again)) << again;
  EXPECT_FALSE(refused(as(dora, macro("Reprice", price, true))));
  // What is new in them is held as before; what was stored passes.
  const std::string moved = as(dora, form("Priced", qty, price, true));
  EXPECT_FALSE(refused(moved)) << "the step on Price was stored, the item on Qty is the clerk's: " << moved;
  EXPECT_TRUE(said(as(dora, macro("Reprice", price, true, "Qty * 3")), "schema.noSuchField"));
}

TEST_F(SightRoads, AMacroStepWhoseFormulaReadsAHiddenFieldIsRefusedToTheSaver) {
  const auto macro = [&](std::string_view name, std::vector<Step> steps, bool over = false) {
    const Macro m{std::string(name), std::move(steps), std::nullopt};
    return fmt::format(R"({{"command":"save_macro","args":{{"table":"{}","macro":{},"rename_from":{}}}}})", t,
                       json::to_text(m), over ? fmt::format(R"("{}")", name) : "null");
  };
  const auto only_if = [](std::string when, Step carried) {
    return Step{step::OnlyIf{std::move(when), Boxed<Step>(std::move(carried))}};
  };
  struct Road {
    std::vector<Step> steps;
    bool held;
  };
  const Road roads[] = {
      {{step::SetField{qty, "IF(Price > 10, 3, 2)"}}, true},
      {{step::FillField{qty, "IF(Price > 10, 1, 2)"}}, true},
      {{step::ShowMessage{"'Paid ' & Price"}}, true},
      {{step::OpenLink{"'https://example.org/' & Price"}}, true},
      {{step::OnlyIf{"Price > 10", {}}, step::ShowMessage{"Item"}}, true},
      {{step::RunMacroIf{"Price > 10", "Double", std::nullopt}}, true},
      {{only_if("Qty > 1", step::SetField{qty, "IF(Price > 1, 1, 0)"})}, true},
      {{step::SetField{qty, "Qty * 2"}, step::ShowMessage{"Item & ' doubled'"}}, false},
      {{step::OnlyIf{"Qty > 1", {}}, step::ShowMessage{"Item"}, step::RunMacroIf{"Qty > 2", "Double", std::nullopt}},
       false},
  };
  for (const Road& road : roads) {
    const std::string request = macro("Bonus", road.steps);
    const std::string answer = as(dora, request);
    EXPECT_EQ(said(answer, "schema.noSuchField"), road.held) << request << " -> " << answer;
    EXPECT_EQ(refused(answer), road.held) << answer;
    // The owner and an administrator save every one of them as before.
    for (const Caller& who : {full_caller, admin_caller}) {
      const std::string theirs = as(who, macro("Theirs", road.steps, false));
      EXPECT_FALSE(refused(theirs)) << theirs;
      ASSERT_FALSE(
          refused(as(who, fmt::format(R"({{"command":"delete_macro","args":{{"table":"{}","name":"Theirs"}}}})", t))));
    }
    if (!road.held) {
      ASSERT_FALSE(
          refused(as(dora, fmt::format(R"({{"command":"delete_macro","args":{{"table":"{}","name":"Bonus"}}}})", t))));
    }
  }
  // A step the owner stored passes when the clerk saves the macro again; a new one beside it is held.
  const Step stored{step::SetField{qty, "IF(Price > 10, 3, 2)"}};
  ASSERT_FALSE(refused(as(full_caller, macro("Owners", {stored}))));
  const std::string again = as(dora, macro("Owners", {stored}, true));
  EXPECT_FALSE(refused(again)) << again;
  EXPECT_TRUE(said(as(dora, macro("Owners", {stored, step::ShowMessage{"Price"}}, true)), "schema.noSuchField"));
}

TEST_F(SightRoads, NewsAndARehearsalNameOnlyRecordsTheClerksFilterShows) {
  // Record 3 (Qty 1) is outside the clerk's filter (Qty > 1); record 1 inside it.
  const std::string caught_up = as(full_caller, R"({"command":"catch_up","args":{"seen":0}})");
  const auto high_at = caught_up.find(R"("high":)");
  ASSERT_NE(high_at, std::string::npos);
  const std::uint64_t seen = std::stoull(caught_up.substr(high_at + 7));
  const auto change = [&](int id, std::string_view note) {
    auto version = engine->database.connection.first_int64(
        fmt::format("SELECT \"_version\" FROM {} WHERE \"_id\" = ?1", quote_ident(t)), id);
    return fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"update","id":{},)"
                       R"("version":{},"values":{{"{}":{{"type":"text","value":"{}"}}}}}}]}}}})",
                       t, id, version && *version ? **version : -1, lived.fields[1], note);
  };
  ASSERT_FALSE(refused(as(full_caller, change(3, "hidden change")))) << as(full_caller, change(3, "again"));
  ASSERT_FALSE(refused(as(full_caller, change(1, "seen change"))));
  const std::string news_request = fmt::format(R"({{"command":"catch_up","args":{{"seen":{}}}}})", seen);
  const std::string row = R"("notice":"row_changed","table":")" + t + R"(","id":)";
  const std::string clerk_news = as(dora, news_request);
  EXPECT_NE(clerk_news.find(row + "1"), std::string::npos) << clerk_news;
  EXPECT_EQ(clerk_news.find(row + "3"), std::string::npos) << clerk_news;
  for (const Caller& who : {full_caller, admin_caller}) {
    const std::string news = as(who, news_request);
    EXPECT_NE(news.find(row + "1"), std::string::npos) << news;
    EXPECT_NE(news.find(row + "3"), std::string::npos) << news;
  }

  const std::string rehearse = fmt::format(
      R"({{"command":"commit_edit","args":{{"table":"{}","rehearse":true,"edits":[{{"edit":"insert","values":{{)"
      R"("{}":{{"type":"text","value":"Cake"}},"{}":{{"type":"integer","value":4}}}}}}]}}}})",
      t, lived.fields[0], qty);
  const std::string clerk = as(dora, rehearse);
  EXPECT_NE(clerk.find(R"("inserted":[0])"), std::string::npos) << clerk;
  const std::string owner = as(full_caller, rehearse);
  EXPECT_EQ(owner.find(R"("inserted":[0])"), std::string::npos) << owner;
  EXPECT_NE(owner.find(R"("inserted":[)"), std::string::npos) << owner;

  // Deleted, each is news to those who saw it: record 3 to the owner and the administrator only.
  const std::string before = as(full_caller, news_request);
  const auto at = before.find(R"("high":)");
  ASSERT_NE(at, std::string::npos);
  const std::string since = fmt::format(R"({{"command":"catch_up","args":{{"seen":{}}}}})",
                                        before.substr(at + 7, before.find_first_not_of("0123456789", at + 7) - at - 7));
  const auto version_of = [&](int id) {
    auto version = engine->database.connection.first_int64(
        fmt::format("SELECT \"_version\" FROM {} WHERE \"_id\" = ?1", quote_ident(t)), id);
    return version && *version ? **version : -1;
  };
  const std::string gone = as(full_caller, fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[)"
                                                       R"({{"edit":"delete","id":3,"version":{}}},)"
                                                       R"({{"edit":"delete","id":1,"version":{}}}]}}}})",
                                                       t, version_of(3), version_of(1)));
  ASSERT_FALSE(refused(gone)) << gone;
  const std::string deleted = R"("notice":"row_deleted","table":")" + t + R"(","id":)";
  const std::string clerk_heard = as(dora, since);
  EXPECT_NE(clerk_heard.find(deleted + "1}"), std::string::npos) << clerk_heard;
  EXPECT_EQ(clerk_heard.find(deleted + "3}"), std::string::npos) << clerk_heard;
  for (const Caller& who : {full_caller, admin_caller}) {
    const std::string heard = as(who, since);
    EXPECT_NE(heard.find(deleted + "1}"), std::string::npos) << heard;
    EXPECT_NE(heard.find(deleted + "3}"), std::string::npos) << heard;
  }
  // The copies the filters were tested on left none of the records behind.
  auto left = engine->database.connection.first_int64(
      fmt::format("SELECT count(*) FROM {} WHERE \"_id\" IN (1, 3)", quote_ident(t)));
  ASSERT_TRUE(left);
  EXPECT_EQ(left->value_or(-1), 0);
}

}  // namespace sight_roads_test
}  // namespace velk::core::engine
