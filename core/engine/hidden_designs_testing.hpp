// The owner's designs that read what a role hides, on the engine fixture's people lived in: a
// clerk whose role hides the salaries and keeps Bob out of sight (Ann 10, Bob 20, Cy 62000 and Ab
// 70000 earn, a newcomer 65000; names sort otherwise than salaries), a person whose role sees
// everything, an administrator, and the roads each design is reached by, with what each of them
// must be answered (tests only).
#pragma once

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/engine/engine.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/find/find.hpp"
#include "core/json/json.hpp"

namespace velk::core::engine {

// One road: the request as a desk sends it, what the clerk's answer must hold and must not, and
// what the answers of the owner, the administrator and the person who sees everything must hold.
struct HiddenRoad {
  std::string what;
  std::string request;
  std::string clerk_has;
  std::vector<std::string> clerk_lacks;
  std::string owner_has;
};

struct HiddenDesigns {
  std::int64_t clerk = 0;  // "carl", Clerk: salaries hidden, Bob out of sight
  std::int64_t full = 0;   // "fay", User: granted the people and the payments without limits
  std::int64_t boss = 0;   // "boss", an administrator
  std::vector<HiddenRoad> roads;
  std::vector<std::string> failures;
};

inline constexpr const char* hidden_designs_password = "long enough words";

namespace hidden_designs {

inline std::string find_text(std::string_view field, std::optional<std::string> via, Value value) {
  const Find find{
      {FindRequest{{Criterion{.field = std::string(field), .via = std::move(via), .test = test::Is{value}}}}}};
  return json::to_text(find);
}

inline std::string text_value(std::string_view text) { return fmt::format(R"({{"type":"text","value":"{}"}})", text); }

}  // namespace hidden_designs

// Made through the engine's own commands as the owner would make them, over the lived-in file.
inline HiddenDesigns make_hidden_designs(Engine& engine, const LivedIn& lived) {
  HiddenDesigns out;
  const auto send = [&](const std::string& request) {
    std::string answer = handle_request_text(engine, testing::full_caller, request);
    if (answer.starts_with(R"({"error")")) out.failures.push_back(request.substr(0, 200) + " -> " + answer);
    return answer;
  };
  const auto number_in = [](const std::string& answer) -> std::int64_t {
    std::smatch m;
    return std::regex_search(answer, m, std::regex(R"re("data":(\d+))re")) ? std::stoll(m[1]) : 0;
  };
  const auto add_field = [&](std::string_view shown, std::string_view type, std::string_view formula) {
    const std::string answer =
        send(fmt::format(R"({{"command":"add_field","args":{{"table":"t_people","field":{{"display_name":"{}",)"
                         R"("field_type":{{"kind":"{}"}}{}}}}}}})",
                         shown, type, formula.empty() ? "" : fmt::format(R"(,"formula":"{}")", formula)));
    return lived_in::ident_after(answer, shown);
  };
  const std::string dept = add_field("Dept", "text", "");
  const std::string pay_copy = add_field("Pay copy", "integer", "Salary * 1");
  const std::string band = add_field("Band", "text", "IF(Salary > 60000, 'high', 'low')");
  send(fmt::format(R"({{"command":"set_field_rules","args":{{"table":"t_people","field":"{}","rules":[)"
                   R"({{"rule":"must_be_true","formula":"Salary < 60000 OR Dept <> 'Marketing'"}}]}}}})",
                   dept));
  // A new person starts out earning above the line, so the rule turns away a newcomer in Marketing.
  send(R"({"command":"set_field_default","args":{"table":"t_people","field":"salary",)"
       R"("default_value":{"default":"value","value":{"type":"integer","value":65000}},"counts":null}})");
  const auto person = [&](std::string_view name, int salary, std::string_view in) {
    return fmt::format(R"({{"edit":"insert","values":{{"name":{},"salary":{{"type":"integer","value":{}}},"{}":{}}}}})",
                       hidden_designs::text_value(name), salary, dept, hidden_designs::text_value(in));
  };
  const std::string people =
      send(fmt::format(R"({{"command":"commit_edit","args":{{"table":"t_people","edits":[{},{}]}}}})",
                       person("Cy", 62000, "Sales"), person("Ab", 70000, "Sales")));
  std::smatch m;
  std::int64_t cy = 0;
  if (std::regex_search(people, m, std::regex(R"re("inserted":\[(\d+),)re"))) cy = std::stoll(m[1]);

  // The payments, matched to the people by amount and by name, with lists drawn from the people.
  const std::string made = send(
      R"({"command":"create_table","args":{"display_name":"Payments","fields":[)"
      R"({"display_name":"Amount","field_type":{"kind":"integer"}},{"display_name":"Payee","field_type":{"kind":"text"}},)"
      R"({"display_name":"Rich","field_type":{"kind":"text"}},{"display_name":"Ordered","field_type":{"kind":"text"}}]}})");
  std::string payments;
  if (std::regex_search(made, m, std::regex(R"re("ident":"([^"]*)")re"))) payments = m[1];
  const std::string amount = lived_in::ident_after(made, "Amount");
  const std::string payee = lived_in::ident_after(made, "Payee");
  const std::string rich = lived_in::ident_after(made, "Rich");
  const std::string ordered = lived_in::ident_after(made, "Ordered");
  const auto list = [&](const std::string& field, std::string_view extra) {
    send(fmt::format(R"({{"command":"set_field_rules","args":{{"table":"{}","field":"{}","rules":[{{"rule":"one_of",)"
                     R"("values":[],"several":false,"from":{{"table":"t_people","field":"name"{},"only":true}}}}]}}}})",
                     payments, field, extra));
  };
  list(payee, "");
  list(rich, R"(,"when":{"field":"salary","value":{"type":"integer","value":62000}})");
  list(ordered, R"(,"order_by":"salary")");
  send(fmt::format(R"({{"command":"save_relationship","args":{{"relationship":{{"name":"Pay match",)"
                   R"("from":{{"table":"{}","fields":["{}"]}},"to":{{"table":"t_people","fields":["salary"]}}}}}}}})",
                   payments, amount));
  send(fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[)"
                   R"({{"edit":"insert","values":{{"{}":{{"type":"integer","value":62000}}}}}},)"
                   R"({{"edit":"insert","values":{{"{}":{{"type":"integer","value":5}}}}}}]}}}})",
                   payments, amount, amount));

  // Who sees what.
  const auto grant = [&](std::string_view role, std::string_view table, std::string_view filter,
                         std::string_view access) {
    send(fmt::format(R"({{"command":"grant","args":{{"role":"{}","table":"{}","permissions":{{"read":true,)"
                     R"("create":true,"update":true,"delete":true}},"filter":{},"field_access":{{{}}}}}}})",
                     role, table, filter, access));
  };
  grant("Clerk", "t_people", R"("Name <> 'Bob'")", R"("salary":"hidden")");
  grant("Clerk", payments, "null", "");
  grant("User", "t_people", "null", "");
  grant("User", payments, "null", "");
  grant("User", lived.orders, "null", "");
  const auto user = [&](std::string_view login, std::string_view name, std::string_view role) {
    return number_in(send(fmt::format(R"({{"command":"create_user","args":{{"login":"{}","display_name":"{}",)"
                                      R"("password":"{}","role":"{}"}}}})",
                                      login, name, hidden_designs_password, role)));
  };
  out.clerk = user("carl", "Carl Desk", "Clerk");
  out.full = user("fay", "Fay Full", "User");
  out.boss = user("boss", "Bea Boss", "Administrator");

  using hidden_designs::find_text;
  using hidden_designs::text_value;
  const auto rows = [](std::string_view table, std::string_view find, std::string_view sort) {
    return fmt::format(
        R"({{"command":"query_rows","args":{{"table":"{}","find":{},"sort":[{}],"offset":0,"limit":50}}}})", table,
        find, sort);
  };
  const auto choices = [&](const std::string& field) {
    return fmt::format(R"({{"command":"list_choices","args":{{"table":"{}","field":"{}"}}}})", payments, field);
  };
  const auto rehearse = [&](std::string_view table, std::string_view edit) {
    return fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{}],"rehearse":true}}}})", table,
                       edit);
  };
  const auto insert_one = [](const std::string& field, std::string_view value) {
    return fmt::format(R"({{"edit":"insert","values":{{"{}":{}}}}})", field, text_value(value));
  };
  const auto move_to_marketing = [&](std::int64_t id) {
    return fmt::format(R"({{"edit":"update","id":{},"version":0,"values":{{"{}":{}}}}})", id, dept,
                       text_value("Marketing"));
  };
  const auto newcomer = [&](std::string_view in) {
    return fmt::format(R"({{"edit":"insert","values":{{"name":{},"{}":{}}}}})", text_value("Ed"), dept, text_value(in));
  };
  // The owner's form, macro and grid on the salaries, which the clerk may neither save over nor delete.
  const auto pay_form = [](std::string_view from) {
    return fmt::format(
        R"({{"command":"save_form","args":{{"table":"t_people","form":{{"name":"Pay card","width":60,)"
        R"("items":[{{"item":"field","field":"name","at":{{"x":1,"y":1,"w":20,"h":2}}}},)"
        R"({{"item":"field","field":"salary","at":{{"x":1,"y":4,"w":20,"h":2}}}}]}},"rename_from":{}}}}})",
        from);
  };
  const auto raise = [](std::string_view from) {
    return fmt::format(R"({{"command":"save_macro","args":{{"table":"t_people","macro":{{"name":"Raise","steps":[)"
                       R"({{"step":"set_field","field":"salary","formula":"Salary + 1"}}]}},"rename_from":{}}}}})",
                       from);
  };
  send(pay_form("null"));
  send(raise("null"));
  send(R"({"command":"save_grid","args":{"table":"t_people","grid":{"name":"Paid","columns":[{"field":"name"},)"
       R"({"field":"salary"}]},"rename_from":null}})");
  const std::string committed = R"("response":"committed")";
  const std::string not_on_list = "rule.notOnTableList";
  const std::string quoted_copy = "\"" + pay_copy + "\"";
  const std::string quoted_band = "\"" + band + "\"";
  out.roads = {
      {"the people's records",
       rows("t_people", "null", ""),
       "Cy",
       {quoted_copy, quoted_band, "62000", "high"},
       "62000"},
      {"the people's design",
       R"({"command":"describe_table","args":{"table":"t_people"}})",
       "Dept",
       {"Salary * 1", "IF(Salary", quoted_copy},
       "Salary * 1"},
      {"a find on Band",
       rows("t_people", find_text(band, std::nullopt, Value::text("high")), ""),
       "denied.searchHidden",
       {"62000"},
       "Ab"},
      {"a sort by Pay copy",
       rows("t_people", "null", fmt::format(R"({{"field":"{}","descending":true}})", pay_copy)),
       R"({"error")",
       {"62000", "70000"},
       "70000"},
      {"the people as CSV",
       R"({"command":"export_csv_text","args":{"table":"t_people","find":null,"sort":[],"columns":null}})",
       "Cy",
       {"62000", "Pay copy", "high"},
       "62000"},
      {"a list narrowed by salary", choices(rich), R"("data":[])", {"Cy"}, "Cy"},
      {"a list ordered by salary",
       choices(ordered),
       R"("data":[])",
       {"Ann"},
       R"("data":[{"type":"text","value":"Ann"},)"},
      {"a list of names", choices(payee), "Ann", {"Bob"}, "Bob"},
      {"a rehearsed payee out of sight",
       rehearse(payments, insert_one(payee, "Bob")),
       not_on_list,
       {committed},
       committed},
      {"a rehearsed payee nobody is",
       rehearse(payments, insert_one(payee, "Nobody")),
       not_on_list,
       {committed},
       not_on_list},
      {"a rehearsed payee of the narrowed list",
       rehearse(payments, insert_one(rich, "Cy")),
       not_on_list,
       {committed},
       committed},
      {"a rehearsed move of a high earner",
       rehearse("t_people", move_to_marketing(cy)),
       "sight.ruleReadsHidden",
       {"rule.mustBeTrue", "60000"},
       "rule.mustBeTrue"},
      {"a rehearsed move of a low earner",
       rehearse("t_people", move_to_marketing(1)),
       "sight.ruleReadsHidden",
       {committed},
       committed},
      {"a rehearsed new person in Marketing",
       rehearse("t_people", newcomer("Marketing")),
       "sight.ruleRefusesHidden",
       {"Salary", "60000", "rule.mustBeTrue"},
       "rule.mustBeTrue"},
      {"a rehearsed new person in Sales", rehearse("t_people", newcomer("Sales")), committed, {}, committed},
      {"a find through the join on salary",
       rows(payments, find_text("name", "Pay match", Value::text("Cy")), ""),
       "denied.searchJoinHidden",
       {"62000"},
       "62000"},
      {"the owner's form on the salaries saved over",
       pay_form(R"("Pay card")"),
       "design.formFieldHiddenKept",
       {"salary", committed},
       R"("response":"form")"},
      {"the owner's macro on the salaries saved over",
       raise(R"("Raise")"),
       "design.macroFieldHiddenKept",
       {"salary"},
       R"("response":"macro")"},
      {"the owner's form on the salaries deleted",
       R"({"command":"delete_form","args":{"table":"t_people","name":"Pay card"}})",
       "design.formFieldHiddenKept",
       {"salary", R"("response":"done")"},
       R"("response":"done")"},
      {"the owner's grid with the salaries deleted",
       R"({"command":"delete_grid","args":{"table":"t_people","name":"Paid"}})",
       "design.gridFieldHiddenKept",
       {"salary", "grid_deleted"},
       "grid_deleted"},
      {"the sales, whose worked-out field reads no hidden field",
       rows(lived.orders, "null", ""),
       "\"" + lived.fields[11] + "\"",
       {},
       "\"" + lived.fields[11] + "\""},
  };
  return out;
}

}  // namespace velk::core::engine
