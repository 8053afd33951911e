// A database that has lived, made through the engine's own commands as the page and the import would
// send them: a table of every field type with a counter, a calculated field, rules and a unique pair;
// records changed, deleted and put back; a relationship; saved finds and worksheets; forms with
// buttons, a saved grid, a style and an app; a variable; a macro on a key; reports of every layout
// with pins; roles with record filters and hidden fields, users, a device and sign-ins; a message
// table with filed mail; a finished import and an update import (tests only).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/json/json.hpp"
#include "core/mail/text/base64.hpp"
#include "core/people/devices.hpp"
#include "core/people/sign_in_log.hpp"

namespace velk::core::engine {

// What the lived-in database holds, to look for again after a road.
struct LivedIn {
  std::string orders;                 // the table of every field type
  std::string stock;                  // the table a finished import made
  std::string mail;                   // the message table
  std::vector<std::string> fields;    // the orders' field idents, in the order made
  std::vector<std::string> failures;  // the requests the engine refused while it was made
};

namespace lived_in {

inline std::string ident_after(std::string_view answer, std::string_view display_name) {
  const std::regex field(R"re("ident":"([^"]*)","display_name":")re" + std::string(display_name) + "\"");
  std::match_results<std::string_view::const_iterator> m;
  return std::regex_search(answer.begin(), answer.end(), m, field) ? m[1].str() : std::string();
}

inline std::string message(std::string_view from, std::string_view subject) {
  return fmt::format(
      "From: {}\r\nTo: office@example.com\r\nSubject: {}\r\nDate: Tue, 1 Jul 2025 09:30:00 +0200\r\n"
      "Message-ID: <{}@example.com>\r\n\r\nHello.\r\n",
      from, subject, subject);
}

inline std::string base64_of(std::string_view bytes) {
  return json::to_text(mail::Base64Bytes{mail::ByteList(bytes.begin(), bytes.end())});
}

// The Outlook sample of the mail tests, when the source folder is known.
inline std::optional<std::string> outlook_sample() {
  const char* top = std::getenv("VELK_SOURCE_DIR");
  if (top == nullptr) return std::nullopt;
  std::ifstream in(std::string(top) + "/testdata/mail/plain.msg", std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace lived_in

// Runs every request on `engine` as the full-rights caller; a refusal is noted, never thrown.
inline LivedIn live_in(Engine& engine) {
  LivedIn out;
  const auto send = [&](const std::string& request) {
    std::string answer = handle_request_text(engine, testing::full_caller, request);
    if (answer.starts_with(R"({"error")")) out.failures.push_back(request.substr(0, 160) + " -> " + answer);
    return answer;
  };

  // A table of every field type; the calculated field and the counter come with it or after.
  const std::string made = send(R"({"command":"create_table","args":{"display_name":"Sales","fields":[)"
                                R"({"display_name":"Item","field_type":{"kind":"text","max_len":40},"required":true},)"
                                R"({"display_name":"Note","field_type":{"kind":"memo"}},)"
                                R"({"display_name":"Qty","field_type":{"kind":"integer"}},)"
                                R"({"display_name":"Weight","field_type":{"kind":"number"}},)"
                                R"({"display_name":"Price","field_type":{"kind":"decimal","scale":2,"currency":null}},)"
                                R"({"display_name":"Paid","field_type":{"kind":"boolean"}},)"
                                R"({"display_name":"Due","field_type":{"kind":"date"}},)"
                                R"({"display_name":"At","field_type":{"kind":"time"}},)"
                                R"({"display_name":"Logged","field_type":{"kind":"timestamp"}},)"
                                R"({"display_name":"Person","field_type":{"kind":"integer"}},)"
                                R"({"display_name":"Code","field_type":{"kind":"text","max_len":null}},)"
                                R"({"display_name":"Twice","field_type":{"kind":"integer"},"formula":"Qty * 2"}]}})");
  static const std::regex table_ident(R"re("ident":"([^"]*)")re");
  std::smatch m;
  if (std::regex_search(made, m, table_ident)) out.orders = m[1];
  for (const char* name :
       {"Item", "Note", "Qty", "Weight", "Price", "Paid", "Due", "At", "Logged", "Person", "Code", "Twice"}) {
    out.fields.push_back(lived_in::ident_after(made, name));
  }
  const auto& f = out.fields;
  const std::string& t = out.orders;
  send(fmt::format(R"({{"command":"set_field_default","args":{{"table":"{}","field":"{}","default_value":null,)"
                   R"("counts":{{"start":1,"step":1,"letters":"O","digits":3,"next":null}}}}}})",
                   t, f[10]));
  send(fmt::format(
      R"({{"command":"set_field_rules","args":{{"table":"{}","field":"{}","rules":[{{"rule":"one_of",)"
      R"("values":[{{"type":"text","value":"Tea"}},{{"type":"text","value":"Cake"}},{{"type":"text","value":"Bread"}}],)"
      R"("several":false,"from":null}}]}}}})",
      t, f[0]));
  send(fmt::format(R"({{"command":"add_unique_together","args":{{"table":"{}","fields":["{}","{}"]}}}})", t, f[0],
                   f[6]));

  // Records with a history: added, changed, one deleted and put back, one deleted for good.
  const auto insert = [&](std::string_view item, int qty, std::string_view due, int person) {
    return fmt::format(
        R"({{"edit":"insert","values":{{"{}":{{"type":"text","value":"{}"}},"{}":{{"type":"text","value":"a note\nof two lines"}},)"
        R"("{}":{{"type":"integer","value":{}}},"{}":{{"type":"number","value":1.5}},"{}":{{"type":"decimal","value":"12.30"}},)"
        R"("{}":{{"type":"boolean","value":true}},"{}":{{"type":"date","value":"{}"}},"{}":{{"type":"time","value":"09:30:00"}},)"
        R"("{}":{{"type":"timestamp","value":"2026-01-02 03:04:05"}},"{}":{{"type":"integer","value":{}}}}}}})",
        f[0], item, f[1], f[2], qty, f[3], f[4], f[5], f[6], due, f[7], f[8], f[9], person);
  };
  send(fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{},{},{},{}]}}}})", t,
                   insert("Tea", 2, "2026-03-01", 1), insert("Cake", 5, "2026-03-02", 2),
                   insert("Bread", 1, "2026-03-03", 1), insert("Tea", 7, "2026-03-04", 2)));
  send(fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"update","id":1,"version":0,)"
                   R"("values":{{"{}":{{"type":"integer","value":3}}}}}},{{"edit":"delete","id":3,"version":0}},)"
                   R"({{"edit":"delete","id":4,"version":0}}]}}}})",
                   t, f[2]));
  send(fmt::format(R"({{"command":"restore_deleted","args":{{"table":"{}","ids":[3]}}}})", t));

  // How the tables meet, and what people saved to find and see them.
  send(fmt::format(R"({{"command":"save_relationship","args":{{"relationship":{{"name":"Orders of people",)"
                   R"("from":{{"table":"t_people","fields":["_id"]}},"to":{{"table":"{}","fields":["{}"]}}}}}}}})",
                   t, f[9]));
  const Find big{{FindRequest{{Criterion{.field = f[2], .test = test::MoreThan{Value::integer(2)}}}}}};
  send(fmt::format(R"({{"command":"save_find","args":{{"table":"{}","name":"Big","find":{},"rename_from":null}}}})", t,
                   json::to_text(big)));
  const Query by_item{t, {f[0]}, {}, std::nullopt, {}};
  send(fmt::format(R"({{"command":"save_query","args":{{"name":"By item","query":{},"rename_from":null}}}})",
                   json::to_text(by_item)));
  send(fmt::format(
      R"({{"command":"save_variable","args":{{"table":"{}","ident":null,"name":"Rate","field_type":{{"kind":"integer"}},)"
      R"("starts":{{"type":"integer","value":3}}}}}})",
      t));
  Form card{"Order card", 96, {}, std::nullopt, std::nullopt};
  card.items.push_back(item::Field{.field = f[0], .at = {}});
  card.items.push_back(item::Field{.field = f[2], .at = {}});
  card.items.push_back(item::Button{"More", {}, {step::SetField{f[2], "Qty + 1"}}});
  card.items.push_back(item::Related{.relationship = "Orders of people", .columns = {f[0]}, .at = {}, .sort = {}});
  send(fmt::format(R"({{"command":"save_form","args":{{"table":"{}","form":{},"rename_from":null}}}})", t,
                   json::to_text(card)));
  send(fmt::format(
      R"({{"command":"save_grid","args":{{"table":"{}","grid":{{"name":"Wide","columns":[{{"field":"{}","width":120}},)"
      R"({{"field":"{}"}}]}},"rename_from":null}}}})",
      t, f[0], f[2]));
  send(R"({"command":"save_style","args":{"style":{"name":"Heading","size_pt":14,"bold":true,"italic":false,)"
       R"("align":"left","color":"#202020"},"rename_from":null}})");
  send(fmt::format(R"({{"command":"save_app","args":{{"app":{{"name":"Shop","tables":["t_people","{}"]}},)"
                   R"("rename_from":null}}}})",
                   t));
  const Macro bump{"Double", {step::SetField{f[2], "Qty * 2"}, step::ShowMessage{"Item & ' doubled'"}}, "F9"};
  send(fmt::format(R"({{"command":"save_macro","args":{{"table":"{}","macro":{},"rename_from":null}}}})", t,
                   json::to_text(bump)));

  // A report of every layout, two of them pinned with the worksheet.
  const Total qty_sum{f[2], Summary::sum, std::nullopt, std::nullopt};
  std::vector<Report> reports(6);
  for (Report& r : reports) r.table = t;
  reports[0].name = "Order list";
  reports[0].layout = layout::List{{ReportColumn{std::nullopt, f[0], std::nullopt, 1}}, std::nullopt, {qty_sum}};
  reports[1].name = "Certificate";
  reports[1].layout = layout::Certificate{card};
  reports[2].name = "Labels";
  reports[2].layout = layout::Labels{"{Item}", LabelSheet{2, 5, 90, 50, 10, 10, 0, 0, FillOrder::across}};
  reports[3].name = "Letter";
  reports[3].layout = layout::Letter{"Dear customer, your {Item} is ready."};
  layout::Crosstab cross;
  cross.down = f[0];
  cross.across = f[5];
  cross.cell = qty_sum;
  reports[4].name = "Crosstab";
  reports[4].layout = cross;
  reports[5].name = "Chart";
  reports[5].layout = layout::Chart{ChartKind::bar, f[0], qty_sum};
  for (const Report& r : reports) {
    send(fmt::format(R"({{"command":"save_report","args":{{"report":{},"folder":"Sales","rename_from":null}}}})",
                     json::to_text(r)));
  }
  send(R"({"command":"pin_report","args":{"name":"Order list"}})");
  send(R"({"command":"pin_report","args":{"name":"Chart"}})");
  send(R"({"command":"pin_query","args":{"name":"By item"}})");

  // Who may see what: a record filter and a hidden field on the new table, a new clerk.
  send(fmt::format(
      R"({{"command":"grant","args":{{"role":"Clerk","table":"{}","permissions":{{"read":true,"create":true,)"
      R"("update":true,"delete":false}},"filter":"Qty > 1","field_access":{{"{}":"hidden"}}}}}})",
      t, f[4]));
  send(R"({"command":"create_user","args":{"login":"dora","display_name":"Dora Desk","password":"long enough words",)"
       R"("role":"Clerk"}})");
  const Connection& db = engine.database.connection;
  if (auto paired = people::add_device(db, "front-pc"); !paired)
    out.failures.push_back("device: " + paired.error().text());
  for (const auto outcome : {people::SignInOutcome::ok, people::SignInOutcome::wrong_password}) {
    if (auto logged = people::log_signin(db, "clerk", 13, std::nullopt, outcome, std::string("192.168.1.9")); !logged)
      out.failures.push_back("sign-in: " + logged.error().text());
  }

  // A message table over the people, with mail filed on them.
  send(R"({"command":"set_up_messages","args":{"setup":{"customers":"t_people","key":"_id","name":"Mail",)"
       R"("join_name":"People mail","names":{"key":"Person","sent":"Sent","from":"From","to":"To","cc":"Cc",)"
       R"("subject":"Subject","text":"Text","attachments":"Attachments","message_id":"Message id"},)"
       R"("addresses":[{"source":"field","field":"code"}],"label":"name","keeps_originals":true,"form":null}}})");
  const std::string tables = send(R"({"command":"list_message_tables"})");
  if (std::regex_search(tables, m, std::regex(R"re("table":"([^"]*)")re"))) out.mail = m[1];
  db.exec(
        "UPDATE t_people SET code = 'ann@example.com' WHERE \"_id\" = 1; "
        "UPDATE t_people SET code = 'bob@example.org' WHERE \"_id\" = 2")
      .value();
  // Bob is the Outlook sample's addressee, so every message sent finds its person and is filed.
  int sent = 2;
  std::string files = fmt::format(R"({{"name":"offer.eml","bytes":{}}})",
                                  lived_in::base64_of(lived_in::message("Ann <ann@example.com>", "Offer")));
  if (auto outlook = lived_in::outlook_sample()) {
    files += fmt::format(R"(,{{"name":"plain.msg","bytes":{}}})", lived_in::base64_of(*outlook));
    ++sent;
  }
  files += fmt::format(R"(,{{"name":"reply.eml","bytes":{}}})",
                       lived_in::base64_of(lived_in::message("bob@example.org", "Reply")));
  send(fmt::format(R"({{"command":"add_messages","args":{{"table":"{}","files":[{}],"record":null}}}})", out.mail,
                   files));
  const auto filed = db.first_int64("SELECT count(*) FROM " + db::quote_ident(out.mail));
  if (!filed || filed->value_or(0) != sent)
    out.failures.push_back(fmt::format("{} messages sent, {} filed", sent, filed ? filed->value_or(0) : -1));

  // An import that made its table and finished, and an update import into the orders, sent as the
  // import sends its updates: one commit, with no run to record, since it makes no table.
  const std::string stock =
      send(R"({"command":"create_table","args":{"display_name":"Stock","fields":[)"
           R"({"display_name":"Name","field_type":{"kind":"text"}}],"import_run":{"file":"stock.csv","rows":2}}})");
  if (std::regex_search(stock, m, table_ident)) out.stock = m[1];
  const std::string stock_name = lived_in::ident_after(stock, "Name");
  send(fmt::format(
      R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"insert","values":{{"{}":{{"type":"text","value":"flour"}}}}}},)"
      R"({{"edit":"insert","values":{{"{}":{{"type":"text","value":"sugar"}}}}}}],"import_run":{{"file":"stock.csv","rows":2}}}}}})",
      out.stock, stock_name, stock_name));
  send(fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"update","id":2,"version":0,)"
                   R"("values":{{"{}":{{"type":"decimal","value":"13.50"}}}}}}]}}}})",
                   t, f[4]));
  return out;
}

// The requests that show the orders' designs and first records working, as the page would send
// them: roads that add records leave the first ones as they were.
inline std::vector<std::string> orders_at_work_requests(const LivedIn& lived, int orders = 50, int mail = 50) {
  const std::string& t = lived.orders;
  const auto page = [](int rows) {
    return R"(","find":null,"sort":[],"offset":0,"limit":)" + std::to_string(rows) + "}}";
  };
  return {
      R"({"command":"list_forms","args":{"table":")" + t + R"("}})",
      R"({"command":"list_grids","args":{"table":")" + t + R"("}})",
      R"({"command":"list_variables","args":{"table":")" + t + R"("}})",
      R"({"command":"list_macros","args":{"table":")" + t + R"("}})",
      R"({"command":"list_finds","args":{"table":")" + t + R"("}})",
      R"({"command":"describe_table","args":{"table":")" + t + R"("}})",
      R"({"command":"query_rows","args":{"table":")" + t + page(orders),
      R"({"command":"query_rows","args":{"table":")" + lived.mail + page(mail),
  };
}

// The requests that show the designs of the whole file working.
inline std::vector<std::string> file_at_work_requests() {
  return {
      R"({"command":"list_reports"})",        R"({"command":"list_queries"})", R"({"command":"list_pins"})",
      R"({"command":"list_relationships"})",  R"({"command":"list_styles"})",  R"({"command":"list_apps"})",
      R"({"command":"list_message_tables"})", R"({"command":"list_roles"})",   R"({"command":"list_users"})",
  };
}

inline std::vector<std::string> answers_to(Engine& e, const std::vector<std::string>& requests) {
  std::vector<std::string> answers;
  for (const std::string& request : requests) answers.push_back(handle_request_text(e, testing::full_caller, request));
  return answers;
}

// The answer of each request that shows a design working, with the first `orders` and `mail` records.
inline std::vector<std::string> designs_at_work(Engine& e, const LivedIn& lived, int orders = 50, int mail = 50) {
  std::vector<std::string> requests = orders_at_work_requests(lived, orders, mail);
  for (std::string& r : file_at_work_requests()) requests.push_back(std::move(r));
  return answers_to(e, requests);
}

// Ada Admin's paired desk on the lived-in database, as the sharing host knows it at sign-in: its
// device and when her account was made.
struct AdasDesk {
  std::int64_t device = 0;
  std::optional<std::string> account_made;
};
inline AdasDesk adas_desk(Engine& e) {
  AdasDesk desk;
  auto devices = people::read_devices(e.database.connection);
  EXPECT_TRUE(devices && !devices->empty());
  if (devices && !devices->empty()) desk.device = devices->front().id;
  desk.account_made = e.database.connection.first_text("SELECT created_at FROM _sys_users WHERE id = 10").value();
  return desk;
}

// The engine fixture's database, lived in.
// Dora, the clerk whose account live_in makes, as her desk's requests come.
inline Caller lived_clerk(Engine& engine) {
  auto id = engine.database.connection.first_int64("SELECT id FROM _sys_users WHERE login = 'dora'");
  EXPECT_TRUE(id && *id) << "live_in makes Dora's account";
  return Caller{"Dora Desk", id && *id ? **id : 0, false, false};
}

struct LivedInFixture : testing::EngineFixture {
  LivedIn lived;
  void SetUp() override {
    testing::EngineFixture::SetUp();
    lived = live_in(*engine);
    for (const std::string& failure : lived.failures) ADD_FAILURE() << failure;
  }
};

}  // namespace velk::core::engine
