// Offices that differ only in what a clerk may not see, and the clerk's requests on every command of
// the table, for laying their answers side by side at the engine and at a desk (tests only).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/engine/lived_in_testing.hpp"

namespace velk::core::engine {
namespace sight_twins {

// One office, lived in, with the clerk Dora at work: the engine's own database, of the shape a sharing
// host shares.
struct Office {
  testing::TestFolder folder;
  std::shared_ptr<Engine> engine;
  LivedIn lived;
  Caller dora{"Dora Desk", 0, false, false};

  Office() {
    auto db = create_database_file(folder / "Office.vlk", "Office");
    if (!db || !db->connection.exec(testing::people_setup)) {
      ADD_FAILURE() << "the office's file";
      return;
    }
    EngineHooks hooks;
    hooks.journal = [](std::string_view) {};
    engine = new_engine(std::move(*db), EngineClock{}, std::move(hooks));
    lived = live_in(*engine);
    for (const std::string& failure : lived.failures) ADD_FAILURE() << failure;
    dora = lived_clerk(*engine);
  }
  std::string owner(const std::string& request, const Caller& who = testing::full_caller) {
    std::string answer = handle_request_text(*engine, who, request);
    EXPECT_FALSE(answer.starts_with(R"({"error")")) << request << " -> " << answer;
    return answer;
  }
  void sql(const std::string& text) { EXPECT_TRUE(engine->database.connection.exec(text)) << text; }
};

// What two runs of the same steps tell apart whatever the role hides: the moments written, the file's
// id and folder. A counter's next number is the count of records made, whoever may see them, and it
// is shared by every desk: the clerk's own next record would wear it, so it is set aside too. A
// record's version is compared as it is: a change of fields only the owner sees leaves the version the
// clerk is shown where it was.
inline std::string as_compared(std::string answer, const Office& office) {
  static const std::regex moment(R"(\d{4}-\d\d-\d\d[T ]\d\d:\d\d:\d\d(\.\d+)?Z?)");
  static const std::regex database_id(R"re("database_id":"[^"]*")re");
  static const std::regex counter_next(R"re(("counts":\{[^}]*"next":)\d+)re");
  answer = std::regex_replace(answer, moment, "<moment>");
  answer = std::regex_replace(answer, database_id, R"("database_id":"<id>")");
  answer = std::regex_replace(answer, counter_next, "$1<next>");
  const std::string folder = office.folder.path().string();
  for (std::size_t at = answer.find(folder); at != std::string::npos; at = answer.find(folder, at))
    answer.replace(at, folder.size(), "<folder>");
  return answer;
}

// The clerk's requests, one or more for each command of the table; `{t}` is the orders table, `{f4}`
// its fifth field (Price, which the clerk's role hides), `{mail}` the message table.
struct Road {
  std::string_view command;
  std::string request;
};

inline std::vector<Road> clerks_roads() {
  const auto page = [](std::string_view table) {
    return fmt::format(R"({{"command":"query_rows","args":{{"table":"{}","sort":[],"offset":0,"limit":50}}}})", table);
  };
  return {
      {"ping", R"({"command":"ping","args":{"token":"x"}})"},
      {"describe_database", R"({"command":"describe_database"})"},
      {"list_tables", R"({"command":"list_tables"})"},
      {"describe_table", R"({"command":"describe_table","args":{"table":"{t}"}})"},
      {"describe_table", R"({"command":"describe_table","args":{"table":"t_people"}})"},
      {"describe_table", R"({"command":"describe_table","args":{"table":"{mail}"}})"},
      {"query_rows", page("{t}")},
      {"query_rows", page("t_people")},
      {"query_rows", page("{mail}")},
      {"query_rows", R"({"command":"query_rows","args":{"table":"{t}","sort":[{"field":"{f2}","descending":true}],)"
                     R"("offset":1,"limit":1}})"},
      {"found_ids", R"({"command":"found_ids","args":{"table":"{t}","find":null,"sort":[]}})"},
      {"found_ids", R"({"command":"found_ids","args":{"table":"t_people","find":null,"sort":[]}})"},
      {"read_records", R"({"command":"read_records","args":{"table":"{t}","ids":[1,2,3,4,5,6]}})"},
      {"read_records", R"({"command":"read_records","args":{"table":"t_people","ids":[1,2,3]}})"},
      {"locate_record", R"({"command":"locate_record","args":{"table":"{t}","id":3,"find":null,"sort":[]}})"},
      {"locate_record", R"({"command":"locate_record","args":{"table":"{t}","id":5,"find":null,"sort":[]}})"},
      {"locate_record", R"({"command":"locate_record","args":{"table":"{t}","id":2,"find":null,"sort":[]}})"},
      {"export_csv_text", R"({"command":"export_csv_text","args":{"table":"{t}","find":null,"sort":[]}})"},
      {"export_csv_text", R"({"command":"export_csv_text","args":{"table":"{mail}","find":null,"sort":[]}})"},
      {"export_csv",
       R"({"command":"export_csv","args":{"table":"{t}","find":null,"sort":[],"path":"{folder}/out.csv"}})"},
      {"list_choices", R"({"command":"list_choices","args":{"table":"{t}","field":"{f0}"}})"},
      {"list_choices", R"({"command":"list_choices","args":{"table":"{t}","field":"{f4}"}})"},
      {"field_usage", R"({"command":"field_usage","args":{"table":"{t}","field":"{f4}"}})"},
      {"field_usage", R"({"command":"field_usage","args":{"table":"{t}","field":"{f2}"}})"},
      {"check_formula", R"({"command":"check_formula","args":{"table":"{t}","formula":"{f4} * 2"}})"},
      {"check_formula", R"({"command":"check_formula","args":{"table":"{t}","formula":"nothing * 2"}})"},
      {"check_field_type", R"({"command":"check_field_type","args":{"table":"{t}","field":"{f4}",)"
                           R"("field_type":{"kind":"integer"}}})"},
      {"check_numbering", R"({"command":"check_numbering","args":{"table":"{t}","field":"{f10}",)"
                          R"("counts":{"start":1,"step":1,"letters":"O","digits":3,"next":null}}})"},
      {"record_history", R"({"command":"record_history","args":{"table":"{t}","id":1}})"},
      {"record_history", R"({"command":"record_history","args":{"table":"{t}","id":2}})"},
      {"record_history", R"({"command":"record_history","args":{"table":"{t}","id":3}})"},
      {"record_history", R"({"command":"record_history","args":{"table":"{t}","id":5}})"},
      {"table_history", R"({"command":"table_history","args":{"table":"{t}"}})"},
      {"table_history", R"({"command":"table_history","args":{"table":"t_people"}})"},
      {"catch_up", R"({"command":"catch_up","args":{"seen":0}})"},
      {"list_forms", R"({"command":"list_forms","args":{"table":"{t}"}})"},
      {"list_grids", R"({"command":"list_grids","args":{"table":"{t}"}})"},
      {"list_variables", R"({"command":"list_variables","args":{"table":"{t}"}})"},
      {"variable_usage", R"({"command":"variable_usage","args":{"table":"{t}","ident":"rate"}})"},
      {"list_macros", R"({"command":"list_macros","args":{"table":"{t}"}})"},
      {"macro_usage", R"({"command":"macro_usage","args":{"table":"{t}","name":"Double"}})"},
      {"list_finds", R"({"command":"list_finds","args":{"table":"{t}"}})"},
      {"find_usage", R"({"command":"find_usage","args":{"table":"{t}","name":"Big"}})"},
      {"list_reports", R"({"command":"list_reports"})"},
      {"list_queries", R"({"command":"list_queries"})"},
      {"query_usage", R"({"command":"query_usage","args":{"name":"By item"}})"},
      {"list_pins", R"({"command":"list_pins"})"},
      {"list_relationships", R"({"command":"list_relationships"})"},
      {"list_styles", R"({"command":"list_styles"})"},
      {"list_apps", R"({"command":"list_apps"})"},
      {"list_message_tables", R"({"command":"list_message_tables"})"},
      {"list_roles", R"({"command":"list_roles"})"},
      {"describe_role", R"({"command":"describe_role","args":{"role":"Clerk"}})"},
      {"list_users", R"({"command":"list_users"})"},
      {"list_devices", R"({"command":"list_devices"})"},
      {"sign_ins", R"({"command":"sign_ins","args":{}})"},
      {"request_state", R"({"command":"request_state","args":{"link":1,"request":1}})"},
      {"related_rows", R"({"command":"related_rows","args":{"relationship":"Orders of people","table":"t_people",)"
                       R"("id":1,"sort":[],"offset":0,"limit":50}})"},
      {"related_rows", R"({"command":"related_rows","args":{"relationship":"Orders of people","table":"t_people",)"
                       R"("id":2,"sort":[],"offset":0,"limit":50}})"},
      {"related_rows", R"({"command":"related_rows","args":{"relationship":"People mail","table":"t_people",)"
                       R"("id":1,"sort":[],"offset":0,"limit":50}})"},
      {"related_rows", R"({"command":"related_rows","args":{"relationship":"People mail","table":"t_people",)"
                       R"("id":2,"sort":[],"offset":0,"limit":50}})"},
      {"read_original", R"({"command":"read_original","args":{"table":"{mail}","id":1}})"},
      {"read_original", R"({"command":"read_original","args":{"table":"{mail}","id":2}})"},
      {"read_original", R"({"command":"read_original","args":{"table":"{mail}","id":3}})"},
      {"read_original", R"({"command":"read_original","args":{"table":"{mail}","id":4}})"},
      {"read_messages", R"({"command":"read_messages","args":{"table":"{mail}","files":[{"name":"a.eml",)"
                        R"("bytes":"{bob_mail}"}],"record":null}})"},
      {"run_query", R"({"command":"run_query","args":{"query":{"table":"{t}","group_by":["{f0}"],)"
                    R"("summaries":[{"field":"{f2}","summary":"sum"}]}}})"},
      {"run_query", R"({"command":"run_query","args":{"query":{"table":"{t}","group_by":["{f0}"],)"
                    R"("summaries":[{"field":"{f4}","summary":"sum"}]}}})"},
      {"run_report",
       R"({"command":"run_report","args":{"report":{"name":"Mine","table":"{t}","layout":{"layout":"list",)"
       R"("columns":[{"field":"{f0}"},{"field":"{f2}"}],"totals":[{"field":"{f2}","summary":"sum"}]}}}})"},
      {"run_report",
       R"({"command":"run_report","args":{"report":{"name":"Mine","table":"{t}","layout":{"layout":"crosstab",)"
       R"("down":"{f0}","across":"{f5}","cell":{"field":"{f2}","summary":"count"}}}}})"},
      {"run_report",
       R"({"command":"run_report","args":{"report":{"name":"Mine","table":"{t}","layout":{"layout":"list",)"
       R"("columns":[{"field":"{f4}"}]}}}})"},
      {"ensure_sort_index", R"({"command":"ensure_sort_index","args":{"table":"{t}","field":"{f0}"}})"},
      {"lock_record", R"({"command":"lock_record","args":{"table":"{t}","id":3}})"},
      {"lock_record", R"({"command":"lock_record","args":{"table":"{t}","id":5}})"},
      {"lock_record", R"({"command":"lock_record","args":{"table":"{t}","id":1}})"},
      {"unlock_record", R"({"command":"unlock_record","args":{"table":"{t}","id":1}})"},
      {"unlock_record", R"({"command":"unlock_record","args":{"table":"{t}","id":3}})"},

      // Changes the clerk may try, each in a rehearsal first where there is one.
      {"commit_edit", R"({"command":"commit_edit","args":{"table":"{t}","rehearse":true,"edits":[{"edit":"insert",)"
                      R"("values":{"{f0}":{"type":"text","value":"Cake"},"{f2}":{"type":"integer","value":4},)"
                      R"("{f6}":{"type":"date","value":"2026-03-02"}}}]}})"},
      {"commit_edit", R"({"command":"commit_edit","args":{"table":"{t}","rehearse":true,"edits":[{"edit":"insert",)"
                      R"("values":{"{f0}":{"type":"text","value":"Bread"},"{f2}":{"type":"integer","value":4},)"
                      R"("{f6}":{"type":"date","value":"2026-03-03"}}}]}})"},
      {"commit_edit", R"({"command":"commit_edit","args":{"table":"{t}","rehearse":true,"edits":[{"edit":"update",)"
                      R"("id":1,"version":{v1},"values":{"{f4}":{"type":"decimal","value":"1.00"}}}]}})"},
      {"commit_edit", R"({"command":"commit_edit","args":{"table":"{t}","rehearse":true,"edits":[{"edit":"update",)"
                      R"("id":1,"version":{v1},"values":{"nothing":{"type":"decimal","value":"1.00"}}}]}})"},
      {"commit_edit", R"({"command":"commit_edit","args":{"table":"{t}","edits":[{"edit":"update",)"
                      R"("id":3,"version":0,"values":{"{f2}":{"type":"integer","value":9}}}]}})"},
      {"commit_edit", R"({"command":"commit_edit","args":{"table":"{t}","edits":[{"edit":"update",)"
                      R"("id":5,"version":0,"values":{"{f2}":{"type":"integer","value":9}}}]}})"},
      {"commit_edit", R"({"command":"commit_edit","args":{"table":"{t}","edits":[{"edit":"update",)"
                      R"("id":1,"version":{v1},"values":{"{f1}":{"type":"text","value":"seen by Dora"}}}]}})"},
      {"restore_deleted", R"({"command":"restore_deleted","args":{"table":"{t}","ids":[4]}})"},
      {"restore_deleted", R"({"command":"restore_deleted","args":{"table":"{t}","ids":[6]}})"},
      {"restore_deleted", R"({"command":"restore_deleted","args":{"table":"{t}","ids":[99]}})"},
      {"fill_field", R"({"command":"fill_field","args":{"table":"{t}","find":null,"field":"{f1}",)"
                     R"("formula":"Item","expect":2}})"},
      {"fill_field", R"({"command":"fill_field","args":{"table":"{t}","find":null,"field":"{f1}",)"
                     R"("formula":"Item","expect":3}})"},
      {"save_find", R"({"command":"save_find","args":{"table":"{t}","name":"Mine","find":{"requests":[]}}})"},
      {"delete_find", R"({"command":"delete_find","args":{"table":"{t}","name":"Mine"}})"},
      {"save_form", R"({"command":"save_form","args":{"table":"{t}","form":{"name":"Order card","items":[]},)"
                    R"("rename_from":"Order card"}})"},
      {"delete_form", R"({"command":"delete_form","args":{"table":"{t}","name":"Order card"}})"},
      {"save_grid", R"({"command":"save_grid","args":{"table":"{t}","grid":{"name":"Wide","columns":[]},)"
                    R"("rename_from":"Wide"}})"},
      {"delete_grid", R"({"command":"delete_grid","args":{"table":"{t}","name":"Wide"}})"},
      {"save_variable",
       R"({"command":"save_variable","args":{"table":"{t}","name":"Mine","field_type":{"kind":"integer"}}})"},
      {"delete_variable", R"({"command":"delete_variable","args":{"table":"{t}","ident":"rate"}})"},
      {"save_macro", R"({"command":"save_macro","args":{"table":"{t}","macro":{"name":"Double","steps":[]},)"
                     R"("rename_from":"Double"}})"},
      {"delete_macro", R"({"command":"delete_macro","args":{"table":"{t}","name":"Double"}})"},
      {"save_report",
       R"({"command":"save_report","args":{"report":{"name":"Mine","table":"{t}","layout":{"layout":"letter",)"
       R"("text":"{Item}"}}}})"},
      {"delete_report", R"({"command":"delete_report","args":{"name":"Mine"}})"},
      {"pin_report", R"({"command":"pin_report","args":{"name":"Letter"}})"},
      {"unpin_report", R"({"command":"unpin_report","args":{"name":"Letter"}})"},
      {"save_query", R"({"command":"save_query","args":{"name":"Mine","query":{"table":"{t}","group_by":["{f0}"]}}})"},
      {"pin_query", R"({"command":"pin_query","args":{"name":"Mine"}})"},
      {"unpin_query", R"({"command":"unpin_query","args":{"name":"Mine"}})"},
      {"delete_query", R"({"command":"delete_query","args":{"name":"Mine"}})"},
      {"save_style", R"({"command":"save_style","args":{"style":{"name":"Mine","size_pt":10,"bold":false,)"
                     R"("italic":false,"align":"left","color":"#000000"}}})"},
      {"delete_style", R"({"command":"delete_style","args":{"name":"Mine"}})"},
      {"save_app", R"({"command":"save_app","args":{"app":{"name":"Mine","tables":["{t}"]}}})"},
      {"reorder_apps", R"({"command":"reorder_apps","args":{"names":["Mine","Shop"]}})"},
      {"delete_app", R"({"command":"delete_app","args":{"name":"Mine"}})"},
      {"save_relationship",
       R"({"command":"save_relationship","args":{"relationship":{"name":"Mine",)"
       R"("from":{"table":"t_people","fields":["_id"]},"to":{"table":"{t}","fields":["{f2}"]}}}})"},
      {"delete_relationship", R"({"command":"delete_relationship","args":{"name":"Mine"}})"},
      {"add_messages", R"({"command":"add_messages","args":{"table":"{mail}","files":[{"name":"a.eml",)"
                       R"("bytes":"{bob_mail}"}],"record":null}})"},
      {"set_up_messages",
       R"({"command":"set_up_messages","args":{"setup":{"customers":"{t}","key":"_id","name":"More",)"
       R"("join_name":"More mail","names":{"key":"Order","sent":"Sent","from":"From","to":"To","cc":"Cc",)"
       R"("subject":"Subject","text":"Text","attachments":"Attachments","message_id":"Message id"},)"
       R"("addresses":[{"source":"field","field":"{f10}"}],"keeps_originals":false}}})"},
      {"set_own_password",
       R"({"command":"set_own_password","args":{"current":"wrong words","password":"other long words"}})"},

      // What only an owner or an administrator may do, refused alike.
      {"rename_database", R"({"command":"rename_database","args":{"display_name":"Mine"}})"},
      {"set_share_on_open", R"({"command":"set_share_on_open","args":{"on":true}})"},
      {"create_table", R"({"command":"create_table","args":{"display_name":"Mine","fields":[{"display_name":"A",)"
                       R"("field_type":{"kind":"text"}}]}})"},
      {"add_field",
       R"({"command":"add_field","args":{"table":"{t}","field":{"display_name":"A","field_type":{"kind":"text"}}}})"},
      {"drop_field", R"({"command":"drop_field","args":{"table":"{t}","field":"{f4}"}})"},
      {"add_unique_together", R"({"command":"add_unique_together","args":{"table":"{t}","fields":["{f0}","{f4}"]}})"},
      {"drop_unique_together", R"({"command":"drop_unique_together","args":{"table":"{t}","fields":["{f0}","{f6}"]}})"},
      {"set_field_unique", R"({"command":"set_field_unique","args":{"table":"{t}","field":"{f4}"}})"},
      {"clear_field_unique", R"({"command":"clear_field_unique","args":{"table":"{t}","field":"{f4}"}})"},
      {"set_field_required",
       R"({"command":"set_field_required","args":{"table":"{t}","field":"{f4}","required":true}})"},
      {"set_field_rules", R"({"command":"set_field_rules","args":{"table":"{t}","field":"{f4}","rules":[]}})"},
      {"set_field_formatting",
       R"({"command":"set_field_formatting","args":{"table":"{t}","field":"{f4}","formatting":[]}})"},
      {"set_field_shown",
       R"({"command":"set_field_shown","args":{"table":"{t}","field":"{f4}","shown":{"as":"plain"}}})"},
      {"set_field_default",
       R"({"command":"set_field_default","args":{"table":"{t}","field":"{f4}","default_value":null}})"},
      {"number_records", R"({"command":"number_records","args":{"table":"{t}","field":"{f10}"}})"},
      {"rename_field", R"({"command":"rename_field","args":{"table":"{t}","field":"{f4}","display_name":"Cost"}})"},
      {"reorder_fields", R"({"command":"reorder_fields","args":{"table":"{t}","fields":["{f4}","{f0}"]}})"},
      {"change_field_type", R"({"command":"change_field_type","args":{"table":"{t}","field":"{f4}",)"
                            R"("field_type":{"kind":"integer"}}})"},
      {"rename_table", R"({"command":"rename_table","args":{"table":"{t}","display_name":"Mine"}})"},
      {"set_table_folder", R"({"command":"set_table_folder","args":{"table":"{t}","folder":"Mine"}})"},
      {"drop_table", R"({"command":"drop_table","args":{"table":"{t}"}})"},
      {"create_user",
       R"({"command":"create_user","args":{"login":"eve","display_name":"Eve","password":"long enough words",)"
       R"("role":"Administrator"}})"},
      {"set_password", R"({"command":"set_password","args":{"user_id":10,"password":"long enough words"}})"},
      {"set_user_active", R"({"command":"set_user_active","args":{"user_id":10,"active":false}})"},
      {"set_user_role", R"({"command":"set_user_role","args":{"user_id":{dora},"role":"Administrator"}})"},
      {"delete_user", R"({"command":"delete_user","args":{"user_id":10}})"},
      {"grant", R"({"command":"grant","args":{"role":"Clerk","table":"{t}","permissions":{"read":true,"create":true,)"
                R"("update":true,"delete":true}}})"},
      {"grant_app", R"({"command":"grant_app","args":{"role":"Clerk","app":"Shop","permissions":{"read":true,)"
                    R"("create":true,"update":true,"delete":true}}})"},
      {"revoke_device", R"({"command":"revoke_device","args":{"device_id":1}})"},
      {"enter_maintenance", R"({"command":"enter_maintenance","args":{}})"},
      {"leave_maintenance", R"({"command":"leave_maintenance"})"},

      // What the clerk reads once the others have worked beside him.
      {"catch_up", R"({"command":"catch_up","args":{"seen":0}})"},
      {"query_rows", page("{t}")},
      {"table_history", R"({"command":"table_history","args":{"table":"{t}"}})"},
      {"list_message_tables", R"({"command":"list_message_tables"})"},
  };
}

inline std::string spelt_out(std::string request, const std::map<std::string, std::string>& names) {
  for (const auto& [mark, value] : names) {
    for (std::size_t at = request.find(mark); at != std::string::npos; at = request.find(mark, at + value.size()))
      request.replace(at, mark.size(), value);
  }
  return request;
}

inline std::string version_of(Office& office, std::int64_t id) {
  auto version = office.engine->database.connection.first_int64(
      fmt::format(R"(SELECT "_version" FROM "{}" WHERE "_id" = {})", office.lived.orders, id));
  return version && *version ? std::to_string(**version) : "0";
}

struct Answered {
  std::string request;
  std::string answer;
};

// Every road of the clerk in `office`, each sent by `send` (the engine's own text, or a desk's link)
// and its answer as compared.
using Send = std::function<std::string(const std::string& request)>;
inline std::vector<Answered> clerks_answers(Office& office, const std::vector<Road>& roads, const Send& send) {
  const std::string bob_mail = lived_in::base64_of(lived_in::message("bob@example.org", "Again"));
  std::map<std::string, std::string> names{
      {"{t}", office.lived.orders},
      {"{mail}", office.lived.mail},
      {"{dora}", std::to_string(office.dora.user_id)},
      {"{folder}", office.folder.path().string()},
      {"{bob_mail}", bob_mail.substr(1, bob_mail.size() - 2)},
  };
  for (std::size_t i = 0; i < office.lived.fields.size(); ++i)
    names["{f" + std::to_string(i) + "}"] = office.lived.fields[i];
  std::vector<Answered> out;
  for (const Road& road : roads) {
    // The version of record 1 as the clerk reads it, on his own road: at a desk the host's thread
    // holds the engine, so the file is never read beside it.
    if (road.request.find("{v1}") != std::string::npos) {
      static const std::regex version(R"re("id":1,"version":(\d+))re");
      const std::string read = send(spelt_out(R"({"command":"read_records","args":{"table":"{t}","ids":[1]}})", names));
      std::smatch m;
      names["{v1}"] = std::regex_search(read, m, version) ? m[1].str() : "0";
    }
    const std::string request = spelt_out(road.request, names);
    out.push_back({request, as_compared(send(request), office)});
  }
  return out;
}

// The roads on which two offices answer the clerk apart, each with both answers.
inline std::vector<std::string> apart(const std::vector<Answered>& one, const std::vector<Answered>& other,
                                      const std::vector<Road>& roads) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < roads.size(); ++i) {
    const std::string& a = one[i].answer;
    const std::string& b = other[i].answer;
    if (a == b) continue;
    // The answers from a little before where they part.
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t from = at > 120 ? at - 120 : 0;
    out.push_back(fmt::format("{} #{}: {}\n  one:   …{}\n  other: …{}", roads[i].command, i,
                              one[i].request.substr(0, 200), a.substr(from, 400), b.substr(from, 400)));
  }
  return out;
}

// Three offices made by the same steps, whose clerk's role hides the orders' prices and the people's
// addresses (by which their mail is filed) and keeps Bob and the orders of one out of his sight: the
// first as made; the second with other hidden values (every price, an address, what the records out of
// his sight hold); the third with one more record out of his sight, mail filed on Bob, a change of a
// hidden price only and five holds on a record out of his sight, each made through the engine.
struct Twins {
  Office plain;
  Office other_values;
  Office more_hidden;
};

inline std::unique_ptr<Twins> make_twins() {
  auto twins = std::make_unique<Twins>();
  Office& plain = twins->plain;
  Office& other_values = twins->other_values;
  Office& more_hidden = twins->more_hidden;
  EXPECT_EQ(plain.lived.fields, other_values.lived.fields) << "both offices made by the same steps";
  // The clerk's role hides the people's addresses too, by which their mail is filed.
  for (Office* office : {&plain, &other_values, &more_hidden}) {
    office->owner(
        R"({"command":"grant","args":{"role":"Clerk","table":"t_people","permissions":{"read":true,)"
        R"("create":false,"update":true,"delete":false},"filter":"name <> 'Bob'","field_access":{"code":"hidden"}}})");
  }

  // Other hidden values: every price, and what the records out of his sight hold.
  const std::string price = db::quote_ident(plain.lived.fields[4]);
  const std::string orders = db::quote_ident(plain.lived.orders);
  other_values.sql(fmt::format("UPDATE {0} SET {1} = {1} + 7", orders, price));
  other_values.sql(
      fmt::format(R"(UPDATE {} SET {} = 'Cake' WHERE "_id" = 3)", orders, db::quote_ident(plain.lived.fields[0])));
  other_values.sql("UPDATE t_people SET salary = 99 WHERE name = 'Bob'");
  other_values.sql("UPDATE t_people SET code = 'ann@other.example' WHERE name = 'Ann'");
  other_values.sql(fmt::format("UPDATE {} SET from_ = replace(from_, 'ann@example.com', 'ann@other.example')",
                               db::quote_ident(plain.lived.mail)));

  // One more record out of his sight, mail filed on Bob, and a change of a hidden price only, each made
  // through the engine as the owner makes them.
  const auto& f = more_hidden.lived.fields;
  more_hidden.owner(fmt::format(
      R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"insert","values":{{"{}":{{"type":"text","value":"Cake"}},)"
      R"("{}":{{"type":"integer","value":1}},"{}":{{"type":"date","value":"2026-04-01"}}}}}}]}}}})",
      more_hidden.lived.orders, f[0], f[2], f[6]));
  more_hidden.owner(fmt::format(
      R"({{"command":"add_messages","args":{{"table":"{}","files":[{{"name":"more.eml","bytes":{}}}],"record":null}}}})",
      more_hidden.lived.mail, lived_in::base64_of(lived_in::message("bob@example.org", "More"))));
  more_hidden.owner(
      fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"update","id":2,"version":{},)"
                  R"("values":{{"{}":{{"type":"decimal","value":"99.00"}}}}}}]}}}})",
                  more_hidden.lived.orders, version_of(more_hidden, 2), f[4]));
  for (int cycle = 0; cycle < 5; ++cycle) {
    for (std::string_view command : {"lock_record", "unlock_record"}) {
      const std::string answer = handle_request_text(
          *more_hidden.engine, testing::admin_caller,
          fmt::format(R"({{"command":"{}","args":{{"table":"{}","id":3}}}})", command, more_hidden.lived.orders));
      EXPECT_FALSE(answer.starts_with(R"({"error")")) << answer;
    }
  }

  return twins;
}

}  // namespace sight_twins
}  // namespace velk::core::engine
