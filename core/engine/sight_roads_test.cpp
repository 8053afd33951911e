// What a role hides, on a database that has lived: the owner's finds, worksheets, forms and macros
// that read a hidden field are held from a clerk who would change them, a hidden field's use is
// answered as a field that is not there, and the news and a rehearsal name no record the clerk's
// filter keeps from them. The owner and an administrator are answered as before.
#include <gtest/gtest.h>

#include <map>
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
    dora = lived_clerk(*engine);
    t = lived.orders;
    qty = lived.fields[2];
    price = lived.fields[4];
  }
  std::string as(const Caller& who, const std::string& request) { return text(who, request); }
  static bool said(const std::string& answer, std::string_view key) {
    return answer.find(fmt::format(R"("key":"{}")", key)) != std::string::npos;
  }
  static bool refused(const std::string& answer) { return answer.starts_with(R"({"error")"); }
  static std::uint64_t high_in(const std::string& answer) {
    const auto at = answer.find(R"("high":)");
    return at == std::string::npos ? 0 : std::stoull(answer.substr(at + 7));
  }
  std::string news_since(const Caller& who, std::uint64_t seen) {
    return as(who, fmt::format(R"({{"command":"catch_up","args":{{"seen":{}}}}})", seen));
  }
  // Sam, whose role (User) sees every field and record of every table without full rights.
  Caller sees_all() {
    for (const std::string& table : {lived.orders, lived.stock, lived.mail, std::string("t_people")}) {
      const std::string granted =
          as(full_caller, fmt::format(R"({{"command":"grant","args":{{"role":"User","table":"{}","permissions":{{)"
                                      R"("read":true,"create":true,"update":true,"delete":true}},"filter":null,)"
                                      R"("field_access":{{}}}}}})",
                                      table));
      EXPECT_FALSE(refused(granted)) << granted;
    }
    const std::string made = as(full_caller, R"({"command":"create_user","args":{"login":"sam","display_name":"Sam",)"
                                             R"("password":"long enough words","role":"User"}})");
    EXPECT_FALSE(refused(made)) << made;
    auto id = engine->database.connection.first_int64("SELECT id FROM _sys_users WHERE login = 'sam'");
    return Caller{"Sam", id && *id ? **id : -1, false, false};
  }
  // The mark the caller's page resumes from: their own, numbered on what they may hear.
  std::uint64_t mark_of(const Caller& who) { return high_in(news_since(who, 0)); }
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
  // The owner's form and macro on Price are saved; the clerk may not save over them, even unchanged,
  // since what they cannot see of them would go for everyone.
  ASSERT_FALSE(refused(as(full_caller, form("Priced", price, price))));
  ASSERT_FALSE(refused(as(full_caller, macro("Reprice", price))));
  EXPECT_FALSE(refused(as(admin_caller, form("Priced", price, price, true))));
  EXPECT_TRUE(said(as(dora, form("Priced", price, price, true)), "design.formFieldHiddenKept"));
  EXPECT_TRUE(said(as(dora, form("Priced", qty, qty, true)), "design.formFieldHiddenKept"));
  EXPECT_TRUE(said(as(dora, macro("Reprice", price, true)), "design.macroFieldHiddenKept"));
  EXPECT_TRUE(said(as(dora, macro("Reprice", qty, true, "Qty * 3")), "design.macroFieldHiddenKept"));
}

TEST_F(SightRoads, SavedFormsGridsAndMacrosThatUseAHiddenFieldAreHeldAsFindsAre) {
  const Caller sam = sees_all();
  const auto form = [&](std::string_view name, std::vector<Item> items, std::string_view from = "null") {
    const Form f{std::string(name), 96, std::move(items), std::nullopt, std::nullopt};
    return fmt::format(R"({{"command":"save_form","args":{{"table":"{}","form":{},"rename_from":{}}}}})", t,
                       json::to_text(f), from);
  };
  const auto macro = [&](std::string_view name, std::vector<Step> steps, std::string_view from = "null") {
    const Macro m{std::string(name), std::move(steps), std::nullopt};
    return fmt::format(R"({{"command":"save_macro","args":{{"table":"{}","macro":{},"rename_from":{}}}}})", t,
                       json::to_text(m), from);
  };
  const auto grid = [&](std::string_view name, const std::vector<std::string>& fields, std::string_view from = "null") {
    std::string columns;
    for (const std::string& f : fields) columns += fmt::format(R"({}{{"field":"{}"}})", columns.empty() ? "" : ",", f);
    return fmt::format(R"({{"command":"save_grid","args":{{"table":"{}","grid":{{"name":"{}","columns":[{}]}},)"
                       R"("rename_from":{}}}}})",
                       t, name, columns, from);
  };
  const auto deletion = [&](std::string_view command, std::string_view name) {
    return fmt::format(R"({{"command":"{}","args":{{"table":"{}","name":"{}"}}}})", command, t, name);
  };
  const std::vector<Item> priced{item::Field{.field = qty, .at = {}}, item::Field{.field = price, .at = {}}};
  const std::vector<Item> stepped{item::Field{.field = qty, .at = {}},
                                  item::Button{"Go", {}, {step::GoToField{price}}}};
  const std::vector<Item> plain{item::Field{.field = qty, .at = {}}};
  const std::vector<Step> rerate{step::SetField{qty, "Qty * 2"}, step::SetField{price, "1"}};
  const std::vector<Step> reads{step::ShowMessage{"'Paid ' & Price"}};
  const std::vector<Step> recount{step::SetField{qty, "Qty * 2"}};
  // The owner's designs, made anew for each caller below.
  const std::string owners[] = {form("Priced", priced), form("Stepped", stepped), macro("Rerate", rerate),
                                macro("Reads", reads), grid("Paid", {qty, price})};
  const auto make_owners = [&] {
    for (const std::string& request : owners) ASSERT_FALSE(refused(as(full_caller, request))) << request;
  };
  make_owners();

  struct Road {
    std::string request;
    std::string_view key;  // the hold's, or empty where the clerk is answered as before
  };
  const Road roads[] = {
      {form("Priced", plain, R"("Priced")"), "design.formFieldHiddenKept"},
      {form("Priced", priced, R"("Priced")"), "design.formFieldHiddenKept"},
      {form("Renamed", plain, R"("Priced")"), "design.formFieldHiddenKept"},
      {form("Stepped", plain, R"("Stepped")"), "design.formFieldHiddenKept"},
      {deletion("delete_form", "Priced"), "design.formFieldHiddenKept"},
      {deletion("delete_form", "Stepped"), "design.formFieldHiddenKept"},
      {macro("Rerate", recount, R"("Rerate")"), "design.macroFieldHiddenKept"},
      {macro("Renamed", recount, R"("Reads")"), "design.macroFieldHiddenKept"},
      {deletion("delete_macro", "Rerate"), "design.macroFieldHiddenKept"},
      {deletion("delete_macro", "Reads"), "design.macroFieldHiddenKept"},
      {deletion("delete_grid", "Paid"), "design.gridFieldHiddenKept"},
      {deletion("delete_grid", "paid"), "design.gridFieldHiddenKept"},
      // The lived-in designs use only what the clerk sees, and a grid saved over keeps its hidden columns.
      {grid("Paid", {qty}, R"("Paid")"), ""},
      {form("Order card", plain, R"("Order card")"), ""},
      {deletion("delete_grid", "Wide"), ""},
      {deletion("delete_macro", "Double"), ""},
  };
  for (const Road& road : roads) {
    const std::string answer = as(dora, road.request);
    if (road.key.empty()) {
      EXPECT_FALSE(refused(answer)) << road.request << " -> " << answer;
      continue;
    }
    EXPECT_TRUE(said(answer, road.key)) << road.request << " -> " << answer;
    EXPECT_EQ(answer.find(price), std::string::npos) << "the refusal names no hidden field: " << answer;
  }
  // Nothing of the owner's was lost to the clerk: every item, step and column is where it was.
  const auto listed = [&](std::string_view command) {
    return as(full_caller, fmt::format(R"({{"command":"{}","args":{{"table":"{}"}}}})", command, t));
  };
  const std::string forms = listed("list_forms"), macros = listed("list_macros"), grids = listed("list_grids");
  for (const std::string_view name : {"Priced", "Stepped"}) EXPECT_NE(forms.find(name), std::string::npos) << forms;
  EXPECT_EQ(forms.find("Renamed"), std::string::npos) << forms;
  EXPECT_NE(forms.find(fmt::format(R"("field":"{}")", price)), std::string::npos) << forms;
  EXPECT_NE(forms.find(R"("step":"go_to_field")"), std::string::npos) << forms;
  for (const std::string_view name : {"Rerate", "Reads"}) EXPECT_NE(macros.find(name), std::string::npos) << macros;
  EXPECT_NE(macros.find(fmt::format(R"("field":"{}")", price)), std::string::npos) << macros;
  EXPECT_NE(grids.find(fmt::format(R"("field":"{}")", price)), std::string::npos) << grids;

  // The owner, an administrator and a role that sees every field change and delete them as before.
  for (const Caller& who : {full_caller, admin_caller, sam}) {
    for (const std::string& request :
         {form("Priced", plain, R"("Priced")"), macro("Rerate", recount, R"("Rerate")"),
          deletion("delete_form", "Stepped"), deletion("delete_form", "Priced"), deletion("delete_macro", "Reads"),
          deletion("delete_macro", "Rerate"), deletion("delete_grid", "Paid")}) {
      const std::string answer = as(who, request);
      EXPECT_FALSE(refused(answer)) << who.name << ": " << request << " -> " << answer;
    }
    make_owners();
  }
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
  // A macro the owner stored with such a step is held from the clerk as a whole, saved again or not.
  const Step stored{step::SetField{qty, "IF(Price > 10, 3, 2)"}};
  ASSERT_FALSE(refused(as(full_caller, macro("Owners", {stored}))));
  EXPECT_TRUE(said(as(dora, macro("Owners", {stored}, true)), "design.macroFieldHiddenKept"));
  EXPECT_TRUE(
      said(as(dora, macro("Owners", {stored, step::ShowMessage{"Price"}}, true)), "design.macroFieldHiddenKept"));
}

TEST_F(SightRoads, TheClerkIsToldAndNumberedOnlyOnNewsTheClerkMayHear) {
  const Caller sam = sees_all();
  const Caller* const everyone[] = {&dora, &sam, &admin_caller, &full_caller};
  std::map<const Caller*, std::uint64_t> seen;
  for (const Caller* who : everyone) seen[who] = mark_of(*who);
  // An administrator is numbered as the engine numbers its notices, as before. (Sam's mark counts
  // no notice of the mail the message table's narrowing keeps from him.)
  EXPECT_EQ(seen[&admin_caller], seen[&full_caller]);
  const auto version_of = [&](int id) {
    auto version = engine->database.connection.first_int64(
        fmt::format("SELECT \"_version\" FROM {} WHERE \"_id\" = ?1", quote_ident(t)), id);
    return version && *version ? **version : -1;
  };
  const auto change = [&](int id, const std::string& field, std::string_view value) {
    return fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"update","id":{},)"
                       R"("version":{},"values":{{"{}":{}}}}}]}}}})",
                       t, id, version_of(id), field, value);
  };
  const std::string note = R"({"type":"text","value":"changed"})";
  const auto lock = [&](std::string_view command, int id) {
    return fmt::format(R"({{"command":"{}","args":{{"table":"{}","id":{}}}}})", command, t, id);
  };
  // Record 3 is out of the clerk's sight: a change and five lock cycles on it, and a change of
  // record 1's Price alone, are twelve notices the clerk may not hear. Then a change of record 1's
  // Note, which the clerk sees.
  ASSERT_FALSE(refused(as(full_caller, change(3, lived.fields[1], note))));
  for (int i = 0; i < 5; ++i) {
    ASSERT_FALSE(refused(as(full_caller, lock("lock_record", 3))));
    ASSERT_FALSE(refused(as(full_caller, lock("unlock_record", 3))));
  }
  ASSERT_FALSE(refused(as(full_caller, change(1, price, R"({"type":"decimal","value":"7.25"})"))));
  const std::string quiet = news_since(dora, seen[&dora]);
  EXPECT_EQ(high_in(quiet), seen[&dora]) << "the mark counts no notice withheld: " << quiet;
  EXPECT_EQ(quiet.find(R"("notice")"), std::string::npos) << quiet;
  for (const Caller* who : {&sam, &admin_caller, &full_caller}) {
    EXPECT_EQ(high_in(news_since(*who, seen[who])), seen[who] + 12) << who->name;
  }
  ASSERT_FALSE(refused(as(full_caller, change(1, lived.fields[1], note))));
  const std::string row = R"("notice":"row_changed","table":")" + t + R"(","id":)";
  const std::string heard = news_since(dora, seen[&dora]);
  EXPECT_EQ(high_in(heard), seen[&dora] + 1) << heard;
  EXPECT_NE(heard.find(row + "1}"), std::string::npos) << heard;
  EXPECT_EQ(heard.find(R"("id":3)"), std::string::npos) << heard;
  EXPECT_EQ(heard.find(R"("notice")"), heard.rfind(R"("notice")"))
      << "Price's change is no news to the clerk: " << heard;
  // Resumed from the mark it was given, the clerk is told nothing again, and nothing is lost to the
  // others, who hear all thirteen from their marks.
  EXPECT_EQ(news_since(dora, seen[&dora] + 1).find(R"("notice")"), std::string::npos);
  for (const Caller* who : {&sam, &admin_caller, &full_caller}) {
    const std::string all = news_since(*who, seen[who]);
    EXPECT_EQ(high_in(all), seen[who] + 13) << all;
    EXPECT_NE(all.find(row + "3}"), std::string::npos) << all;
    EXPECT_NE(all.find(row + "1}"), std::string::npos) << all;
  }
}

TEST_F(SightRoads, NewsAndARehearsalNameOnlyRecordsTheClerksFilterShows) {
  // Record 3 (Qty 1) is outside the clerk's filter (Qty > 1); record 1 inside it. Each page
  // resumes from its own mark.
  const Caller* const everyone[] = {&dora, &full_caller, &admin_caller};
  std::map<const Caller*, std::uint64_t> seen;
  for (const Caller* who : everyone) seen[who] = mark_of(*who);
  const auto change = [&](int id, std::string_view note) {
    auto version = engine->database.connection.first_int64(
        fmt::format("SELECT \"_version\" FROM {} WHERE \"_id\" = ?1", quote_ident(t)), id);
    return fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"update","id":{},)"
                       R"("version":{},"values":{{"{}":{{"type":"text","value":"{}"}}}}}}]}}}})",
                       t, id, version && *version ? **version : -1, lived.fields[1], note);
  };
  ASSERT_FALSE(refused(as(full_caller, change(3, "hidden change")))) << as(full_caller, change(3, "again"));
  ASSERT_FALSE(refused(as(full_caller, change(1, "seen change"))));
  const std::string row = R"("notice":"row_changed","table":")" + t + R"(","id":)";
  const std::string clerk_news = news_since(dora, seen[&dora]);
  EXPECT_NE(clerk_news.find(row + "1"), std::string::npos) << clerk_news;
  EXPECT_EQ(clerk_news.find(row + "3"), std::string::npos) << clerk_news;
  for (const Caller* who : {&full_caller, &admin_caller}) {
    const std::string news = news_since(*who, seen[who]);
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
  for (const Caller* who : everyone) seen[who] = high_in(news_since(*who, seen[who]));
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
  const std::string clerk_heard = news_since(dora, seen[&dora]);
  EXPECT_NE(clerk_heard.find(deleted + "1}"), std::string::npos) << clerk_heard;
  EXPECT_EQ(clerk_heard.find(deleted + "3}"), std::string::npos) << clerk_heard;
  for (const Caller* who : {&full_caller, &admin_caller}) {
    const std::string heard = news_since(*who, seen[who]);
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
