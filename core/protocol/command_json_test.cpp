// Commands as JSON: the envelope on both roads, every kind's arguments, value form and byte counts.
#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/catalogue/design_rows.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/message_rows.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/protocol/catalogue/query_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/relationship_rows.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/protocol/command_catalogue.hpp"
#include "core/protocol/command_json.hpp"

#include <gtest/gtest.h>

#include "core/json/parsed_value.hpp"
#include "core/protocol/protocol_roads_testing.hpp"

namespace velk::core::protocol {
namespace command_json_test {

using testing::without_position;

std::string wire(std::string_view text) {
  auto r = command_from_text(text);
  return r ? "(read)" : r.error().text();
}

// The page's road: the text read as a parsed value, then the command from it. Every case also
// checks that the page's one reading of the text ends exactly as this does.
json::Result<Command> from_page(std::string_view text) {
  auto value = json::parsed_value_from_text(text);
  json::Result<Command> read = value ? command_from_parsed_value(*value) : std::unexpected(value.error());
  auto once = command_from_page_text(text);
  EXPECT_EQ(once.has_value(), read.has_value()) << text;
  if (once && read) EXPECT_EQ(*once, *read) << text;
  if (!once && !read) EXPECT_EQ(once.error().text(), read.error().text()) << text;
  return read;
}

std::string page(std::string_view text) {
  if (!json::parsed_value_from_text(text)) return "(not JSON)";
  auto r = from_page(text);
  return r ? "(read)" : r.error().text();
}

std::string text_of(const Command& c) {
  std::string out;
  EXPECT_TRUE(write_command(c, out));
  return out;
}

const std::string all_names = [] {
  std::string s = "one of ";
  for (std::size_t i = 0; i < command_kind_count; ++i) {
    if (i > 0) s += ", ";
    s += "`" + std::string(command_names[i]) + "`";
  }
  return s;
}();

// The name table finds every kind by its exact name and nothing else: no prefix, no longer text,
// no other case, no name with one byte changed anywhere.
TEST(CommandJson, EveryKindIsFoundByItsExactNameAlone) {
  for (std::size_t kind = 0; kind < command_kind_count; ++kind) {
    const std::string name(command_names[kind]);
    SCOPED_TRACE(name);
    EXPECT_EQ(command_kind_from_name(name), kind);
    EXPECT_EQ(command_kind_from_name(name.substr(0, name.size() - 1)), json::no_name);
    EXPECT_EQ(command_kind_from_name(name + "s"), json::no_name);
    EXPECT_EQ(command_kind_from_name(name + std::string(1, '\0')), json::no_name);
    for (std::size_t at = 0; at < name.size(); ++at) {
      std::string changed = name;
      changed[at] = static_cast<char>(changed[at] ^ 0x20);
      EXPECT_EQ(command_kind_from_name(changed), json::no_name) << changed;
    }
  }
  for (std::string_view text : {"", "x", "PING", "unknown_command", "describe_database_and_more_than_twenty"}) {
    EXPECT_EQ(command_kind_from_name(text), json::no_name) << text;
  }
}

TEST(CommandEnvelope, AcceptedForms) {
  const auto list_tables = Command::make<kinds::list_tables>();
  const auto ping = Command::make<kinds::ping>({"x"});
  struct Case {
    std::string text;
    Command command;
  };
  const Case cases[] = {
      {R"({"command": "list_tables"})", list_tables},
      {R"({"command": "list_tables", "args": null})", list_tables},
      {R"({"command": {"list_tables": null}})", list_tables},
      {R"(["list_tables", null])", list_tables},
      {R"({"args": {"token": "x"}, "command": "ping"})", ping},
      {R"({"command": "ping", "args": {"token": "x"}})", ping},
      {R"({"command": "ping", "args": {"token": "x"}, "extra": [1, 2]})", ping},
      {R"({"note": {"a": [1]}, "args": {"token": "x", "other": 1}, "command": "ping"})", ping},
      {R"({"command": "p\u0069ng", "args": {"token": "x"}})", ping},
      {R"(["ping", {"token": "x"}])", ping},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(command_from_text(c.text), c.command) << c.text;
    EXPECT_EQ(from_page(c.text), c.command) << c.text;
  }
}

TEST(CommandEnvelope, RefusalsOnEachRoad) {
  struct Case {
    std::string text;
    std::string wire;  // without the position
    std::string page;
  };
  const std::string unit_map = "invalid type: map, expected unit variant Command::ListTables";
  const Case cases[] = {
      {R"({"command":"list_tables","args":{}})", unit_map, unit_map},
      {R"({"command":"ping"})", "missing field `args`", "missing field `args`"},
      {R"({"command":"ping","args":{}})", "missing field `token`", "missing field `token`"},
      {R"({"command":"ping","args":null})", "invalid type: null, expected struct variant Command::Ping",
       "invalid type: null, expected struct variant Command::Ping"},
      {R"({"command":"ping","args":{"token":7}})", "invalid type: integer `7`, expected a string",
       "invalid type: integer `7`, expected a string"},
      {R"({"command":"Ping","args":{"token":"x"}})", "unknown variant `Ping`, expected " + all_names,
       "unknown variant `Ping`, expected " + all_names},
      // The name is judged before the arguments, whatever the order.
      {R"({"command":"pong","args":5})", "unknown variant `pong`, expected " + all_names,
       "unknown variant `pong`, expected " + all_names},
      {R"({"args":5,"command":"pong"})", "unknown variant `pong`, expected " + all_names,
       "unknown variant `pong`, expected " + all_names},
      {"{}", "missing field `command`", "missing field `command`"},
      {R"({"args":{"token":"x"}})", "missing field `command`", "missing field `command`"},
      {R"({"command":{"list_tables":1}})", "invalid type: integer `1`, expected unit",
       "invalid type: integer `1`, expected unit"},
      {R"({"command":{}})", "expected value", "invalid value: map, expected map with a single key"},
      {R"({"command":{"list_tables":null,"ping":null}})", "expected value",
       "invalid value: map, expected map with a single key"},
      {R"({"command":5})", "expected value", "invalid type: integer `5`, expected string or map"},
      {R"(["list_tables"])", "invalid length 1, expected adjacently tagged enum Command",
       "invalid length 1, expected adjacently tagged enum Command"},
      {"[]", "invalid length 0, expected adjacently tagged enum Command",
       "invalid length 0, expected adjacently tagged enum Command"},
      {R"([5,null])", "invalid type: integer `5`, expected variant identifier",
       "invalid type: integer `5`, expected variant identifier"},
      {R"([{"list_tables":null},null])", "invalid type: map, expected variant identifier",
       "invalid type: map, expected variant identifier"},
      {R"(["ping",{"token":"x"},3])", "trailing characters", "invalid length 3, expected fewer elements in array"},
      {"null", "invalid type: null, expected adjacently tagged enum Command",
       "invalid type: null, expected adjacently tagged enum Command"},
      {R"("ping")", "invalid type: string \"ping\", expected adjacently tagged enum Command",
       "invalid type: string \"ping\", expected adjacently tagged enum Command"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(without_position(wire(c.text)), c.wire) << c.text;
    EXPECT_EQ(page(c.text), c.page) << c.text;
  }
}

TEST(CommandEnvelope, WireRefusalsCarryTheirPosition) {
  EXPECT_EQ(wire(R"({"command":"ping","command":"ping","args":{"token":"x"}})"),
            "duplicate field `command` at line 1 column 27");
  EXPECT_EQ(wire(R"({"args":{},"args":{},"command":"ping"})"), "duplicate field `args` at line 1 column 17");
  EXPECT_EQ(wire(R"({"command":"ping","args":{"token":"x"},"args":1})"), "duplicate field `args` at line 1 column 45");
  EXPECT_EQ(wire("{\n\"command\":\n5}"), "expected value at line 3 column 1");
  EXPECT_EQ(wire(R"({"command":"ping","args":{"token":"x","token":"y"}})"),
            "duplicate field `token` at line 1 column 45");
  // The page's parsed value keeps one value per key: the last.
  EXPECT_EQ(from_page(R"({"command":"ping","args":{"token":"x","token":"y"}})"), Command::make<kinds::ping>({"y"}));
}

// Commands built in code, with arguments that exercise escapes, optional members and left-out
// members; the kinds that carry design records have example documents below instead.
std::vector<Command> samples() {
  namespace K = kinds;
  NewField nf{"Due \"date\"", field_type::Date{}, true, false, std::nullopt, FieldDefault{field_default::Today{}}};
  std::vector<Command> v;
  v.push_back(Command::make<K::ping>({"a\\b\"c\x01"}));
  v.push_back(Command::make<K::describe_database>());
  v.push_back(Command::make<K::rename_database>({" Shop "}));
  v.push_back(Command::make<K::set_share_on_open>({true}));
  v.push_back(Command::make<K::list_tables>());
  v.push_back(Command::make<K::describe_table>({"t1"}));
  v.push_back(
      Command::make<K::create_table>({"Orders", {nf, NewField{"Qty", field_type::Integer{}, false, false, {}, {}}}}));
  v.push_back(Command::make<K::add_field>({"t1", nf}));
  v.push_back(Command::make<K::drop_field>({"orders", "qty"}));
  v.push_back(Command::make<K::check_formula>({"t1", "Qty * 2"}));
  v.push_back(Command::make<K::add_unique_together>({"t1", {"a", "b"}}));
  v.push_back(Command::make<K::drop_unique_together>({"t1", {}}));
  v.push_back(Command::make<K::set_field_unique>({"t1", "f"}));
  v.push_back(Command::make<K::clear_field_unique>({"t1", "f"}));
  v.push_back(Command::make<K::set_field_required>({"t1", "f", false}));
  v.push_back(Command::make<K::set_field_rules>(
      {"t1", "f", {Rule{rule::Between{Value::integer(1), {}}}, Rule{rule::OneOf{{Value::text("x")}, true, {}}}}}));
  v.push_back(Command::make<K::list_choices>({"t1", "f"}));
  v.push_back(Command::make<K::set_field_formatting>({"t1", "f", {Highlight{"f > 1", "red"}}}));
  v.push_back(Command::make<K::set_field_shown>({"t1", "f", Shown{false, DateShown::year}}));
  v.push_back(Command::make<K::set_field_default>({"t1", "f", {}, Counter{1, 1, "C", 3, {}}}));
  v.push_back(Command::make<K::number_records>({"t1", "f"}));
  v.push_back(Command::make<K::drop_table>({"t1"}));
  v.push_back(Command::make<K::rename_table>({"t1", "Clients"}));
  v.push_back(Command::make<K::set_table_folder>({"t1", std::nullopt}));
  v.push_back(Command::make<K::list_apps>());
  v.push_back(Command::make<K::rename_field>({"t1", "f", ""}));
  v.push_back(Command::make<K::field_usage>({"t1", "f"}));
  v.push_back(Command::make<K::reorder_fields>({"t1", {"b", "a", "a"}}));
  v.push_back(Command::make<K::check_field_type>({"t1", "f", field_type::Decimal{2, Currency{"$"}}, "", true}));
  v.push_back(Command::make<K::change_field_type>({"t1", "f", field_type::Memo{}, std::nullopt, false}));
  v.push_back(Command::make<K::export_csv>({"t1", std::nullopt, {SortKey{"a", true}}, "/tmp/x.csv", std::nullopt}));
  v.push_back(Command::make<K::export_csv_text>({"t1", std::nullopt, {}, std::vector<Identifier>{}}));
  v.push_back(Command::make<K::query_rows>({"t1", std::nullopt, {}, 18446744073709551615u, 4294967295u}));
  v.push_back(Command::make<K::found_ids>({"t1", std::nullopt, {SortKey{"b", false}}}));
  v.push_back(Command::make<K::read_records>({"t1", {5, 3, 5, -1}}));
  v.push_back(Command::make<K::locate_record>({"t1", -5, std::nullopt, {}, "2026-01-01 10:00:00"}));
  v.push_back(Command::make<K::list_reports>());
  v.push_back(Command::make<K::list_pins>());
  v.push_back(Command::make<K::list_queries>());
  v.push_back(Command::make<K::list_styles>());
  v.push_back(Command::make<K::list_relationships>());
  v.push_back(Command::make<K::related_rows>({"Orders", "customers", 7, {}, 0, 50}));
  v.push_back(Command::make<K::ensure_sort_index>({"customers", "born"}));
  v.push_back(Command::make<K::commit_edit>(
      {"t", {RowEdit{row_edit::Insert{{{"a", Value::integer(9007199254740993)}}}}, RowEdit{row_edit::Delete{4, 1}}}}));
  v.push_back(Command::make<K::restore_deleted>({"t", {3, 3, -1}}));
  v.push_back(Command::make<K::fill_field>({"t", std::nullopt, "f", "1", 2}));
  v.push_back(Command::make<K::list_users>());
  v.push_back(Command::make<K::create_user>({"ann", "Ann", PasswordText("s3cret-one"), "Clerk"}));
  v.push_back(Command::make<K::set_password>({-3, PasswordText("s3cret-two")}));
  v.push_back(Command::make<K::set_own_password>({PasswordText("s3cret-old"), PasswordText("s3cret-new")}));
  v.push_back(Command::make<K::list_roles>());
  v.push_back(Command::make<K::lock_record>({"t", 12}));
  v.push_back(Command::make<K::unlock_record>({"t", -12}));
  v.push_back(Command::make<K::catch_up>({18446744073709551615u}));
  v.push_back(Command::make<K::enter_maintenance>({true}));
  v.push_back(Command::make<K::leave_maintenance>());
  v.push_back(Command::make<K::list_devices>());
  v.push_back(Command::make<K::record_history>({"t", 1}));
  v.push_back(Command::make<K::table_history>({"t", "", 4294967295u}));
  v.push_back(Command::make<K::list_message_tables>());
  return v;
}

// One example document for each kind whose arguments carry a design record or name one; `written`
// is the compact form when it differs from the document (members filled in or left out).
struct Example {
  std::string_view kind;
  std::string_view text;
  std::string_view written = {};
};

#define VELK_FIND \
  R"({"requests":[{"criteria":[{"field":"city","test":"is","value":{"type":"text","value":"Oslo"}}],"omit":false}]})"

// A report as its writer writes it: every member but the few left out when unset.
#define VELK_FULL_REPORT \
  R"({"name":"R","table":"t","title":null,"page":{"paper":"a4","orientation":"portrait","margin_mm":15.0},"layout":{"layout":"list","columns":[],"group_by":null,"totals":[]},"records":{"records":"all"},"found_set":false,"every_record":false,"sort":[],"parameters":[],"text_pt":null,"web_template":null})"

const Example examples[] = {
    {"check_numbering",
     R"({"command":"check_numbering","args":{"table":"t","field":"no","counts":{"start":1,"step":1,"letters":"INV-","digits":4}}})"},
    {"save_app", R"({"command":"save_app","args":{"app":{"name":"Shop","tables":["t1","t2"]},"rename_from":null}})"},
    {"delete_app", R"({"command":"delete_app","args":{"name":"Shop"}})"},
    {"reorder_apps", R"({"command":"reorder_apps","args":{"names":["B","A"]}})"},
    {"list_finds", R"({"command":"list_finds","args":{"table":"t"}})"},
    {"save_find",
     R"({"command":"save_find","args":{"table":"t","name":"Oslo","find":)" VELK_FIND R"(,"rename_from":null}})"},
    {"delete_find", R"({"command":"delete_find","args":{"table":"t","name":"Oslo"}})"},
    {"find_usage", R"({"command":"find_usage","args":{"table":"t","name":"Oslo"}})"},
    {"list_forms", R"({"command":"list_forms","args":{"table":"t"}})"},
    {"save_form",
     R"({"command":"save_form","args":{"table":"t","form":{"name":"Card","width":96,"items":[],"when_opened":null,"when_new":null},"rename_from":"Old"}})"},
    {"delete_form", R"({"command":"delete_form","args":{"table":"t","name":"Card"}})"},
    {"list_grids", R"({"command":"list_grids","args":{"table":"t"}})"},
    {"save_grid",
     R"({"command":"save_grid","args":{"table":"t","grid":{"name":"g","columns":[]},"rename_from":null}})"},
    {"delete_grid", R"({"command":"delete_grid","args":{"table":"t","name":"g"}})"},
    {"list_variables", R"({"command":"list_variables","args":{"table":"t"}})"},
    {"save_variable",
     R"({"command":"save_variable","args":{"table":"t","ident":null,"name":"Rate","field_type":{"kind":"integer"},"starts":{"type":"integer","value":3}}})"},
    {"delete_variable", R"({"command":"delete_variable","args":{"table":"t","ident":"_var_1"}})"},
    {"variable_usage", R"({"command":"variable_usage","args":{"table":"t","ident":"_var_1"}})"},
    {"list_macros", R"({"command":"list_macros","args":{"table":"t"}})"},
    {"save_macro",
     R"({"command":"save_macro","args":{"table":"t","macro":{"name":"M","steps":[{"step":"show_all"}],"key":"F11"},"rename_from":null}})"},
    {"delete_macro", R"({"command":"delete_macro","args":{"table":"t","name":"M"}})"},
    {"macro_usage", R"({"command":"macro_usage","args":{"table":"t","name":"M"}})"},
    {"save_report",
     R"({"command":"save_report","args":{"report":{"name":"R","table":"t","layout":{"layout":"list","columns":[],"group_by":null,"totals":[]}},"folder":null,"rename_from":null}})",
     R"({"command":"save_report","args":{"report":)" VELK_FULL_REPORT R"(,"folder":null,"rename_from":null}})"},
    {"delete_report", R"({"command":"delete_report","args":{"name":"R"}})"},
    {"run_report",
     R"({"command":"run_report","args":{"report":{"name":"R","table":"t","layout":{"layout":"list","columns":[],"group_by":null,"totals":[]}},"answers":[]}})",
     R"({"command":"run_report","args":{"report":)" VELK_FULL_REPORT R"(,"answers":[]}})"},
    {"run_query",
     R"({"command":"run_query","args":{"query":{"table":"t","group_by":["city"],"summaries":[],"find":)" VELK_FIND
     R"(,"sort":[]}}})"},
    {"pin_report", R"({"command":"pin_report","args":{"name":"R"}})"},
    {"unpin_report", R"({"command":"unpin_report","args":{"name":"R"}})"},
    {"save_query",
     R"({"command":"save_query","args":{"name":"Q","query":{"table":"t","group_by":[],"summaries":[],"find":null,"sort":[]},"rename_from":null}})"},
    {"delete_query", R"({"command":"delete_query","args":{"name":"Q"}})"},
    {"query_usage", R"({"command":"query_usage","args":{"name":"Q"}})"},
    {"pin_query", R"({"command":"pin_query","args":{"name":"Q"}})"},
    {"unpin_query", R"({"command":"unpin_query","args":{"name":"Q"}})"},
    {"save_style",
     R"({"command":"save_style","args":{"style":{"name":"B","size_pt":9,"bold":false,"italic":false,"align":"left","color":"#000000"},"rename_from":null}})"},
    {"delete_style", R"({"command":"delete_style","args":{"name":"B"}})"},
    {"save_relationship",
     R"({"command":"save_relationship","args":{"relationship":{"name":"Orders","from":{"table":"people","fields":["_id"]},"to":{"table":"orders","fields":["person"]}}}})"},
    {"delete_relationship", R"({"command":"delete_relationship","args":{"name":"Orders","take_dependants":true}})"},
    {"set_user_active", R"({"command":"set_user_active","args":{"user_id":4,"active":false}})"},
    {"set_user_role", R"({"command":"set_user_role","args":{"user_id":4,"role":"Clerk"}})"},
    {"delete_user", R"({"command":"delete_user","args":{"user_id":-4}})"},
    {"describe_role", R"({"command":"describe_role","args":{"role":"Clerk"}})"},
    {"grant",
     R"({"command":"grant","args":{"role":"Clerk","table":"t","permissions":{"read":true,"create":true,"update":false,"delete":false},"filter":null,"field_access":{"price":"read_only"}}})"},
    {"grant_app",
     R"({"command":"grant_app","args":{"role":"Clerk","app":"Shop","permissions":{"read":true,"create":false,"update":false,"delete":false}}})"},
    {"revoke_device", R"({"command":"revoke_device","args":{"device_id":7}})"},
    {"sign_ins", R"({"command":"sign_ins","args":{"since":null,"page":0}})"},
    {"set_up_messages",
     R"({"command":"set_up_messages","args":{"setup":{"customers":"people","key":"email","name":"Mail","join_name":"Customer mail",)"
     R"("names":{"key":"Email","sent":"Sent","from":"From","to":"To","cc":"Cc","subject":"Subject","text":"Text",)"
     R"("attachments":"Attachments","message_id":"Message id"},"addresses":[{"source":"field","field":"email"}],)"
     R"("label":null,"keeps_originals":true,"form":null}}})"},
    {"read_messages",
     R"({"command":"read_messages","args":{"table":"mail","files":[{"name":"a.eml","bytes":"Zm9v"}],"record":null}})"},
    {"add_messages", R"({"command":"add_messages","args":{"table":"mail","files":[],"record":12}})"},
    {"read_original", R"({"command":"read_original","args":{"table":"mail","id":3}})"},
};

#undef VELK_FIND
#undef VELK_FULL_REPORT

// A command read back from every road it is written on: the wire text, the page's sorted value, the
// content form.
void expect_round_trips(const Command& c) {
  std::string text = text_of(c);
  std::uint64_t count = 0;
  command_json_size(c, count);
  EXPECT_EQ(count, text.size()) << text;
  EXPECT_EQ(text.rfind(R"({"command":")", 0), 0u) << "the text form names the command first: " << text;
  EXPECT_EQ(command_from_text(text), c) << text;

  auto value = json::to_parsed_value(c);
  ASSERT_TRUE(value) << text;
  std::string sorted = json::content_text(*value);
  EXPECT_EQ(sorted.size(), text.size()) << sorted;
  if (!command_is_unit(c.kind())) {
    EXPECT_EQ(sorted.rfind(R"({"args":)", 0), 0u) << sorted;
  }
  EXPECT_EQ(command_from_parsed_value(*value), c) << sorted;
  EXPECT_EQ(command_from_text(sorted), c) << sorted;  // the wire road, "args" first
  EXPECT_EQ(from_page(text), c) << text;
  EXPECT_EQ(from_page(sorted), c) << sorted;
  auto content = json::content_from_text(text);
  EXPECT_EQ(command_from_content(*content), c) << text;
}

TEST(CommandJson, TheSamplesRoundTripOnEveryRoad) {
  for (const Command& c : samples()) expect_round_trips(c);
}

// Every kind of the table, a new one included, with the arguments its record starts with, so a row
// needs no sample of its own to be held to reading back what it writes.
TEST(CommandJson, EveryKindRoundTripsFromItsEmptyArguments) {
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (expect_round_trips(Command::make<static_cast<CommandKind>(K)>()), ...);
  }(std::make_index_sequence<command_kind_count>{});
}

TEST(CommandJson, EveryExampleDocumentReadsAndWritesBack) {
  for (const Example& e : examples) {
    SCOPED_TRACE(e.text);
    auto c = command_from_text(e.text);
    if (!c) {
      ADD_FAILURE() << c.error().text();
      continue;
    }
    EXPECT_EQ(c->name(), e.kind);
    std::string text = text_of(*c);
    EXPECT_EQ(text, e.written.empty() ? e.text : e.written);
    std::uint64_t count = 0;
    command_json_size(*c, count);
    EXPECT_EQ(count, text.size());
    auto value = json::to_parsed_value(*c);
    ASSERT_TRUE(value);
    EXPECT_EQ(command_from_parsed_value(*value), *c);
    EXPECT_EQ(command_from_text(json::content_text(*value)), *c);
    EXPECT_EQ(command_from_content(*json::content_from_text(text)), *c);
    EXPECT_EQ(from_page(e.text), *c);
  }
}

// The page's text is read straight into the command where nothing can tell the two readings
// apart, and through the parsed value where something could.
TEST(CommandPageText, ReadsStraightOnlyWhereTheParsedValueAgrees) {
  struct Case {
    std::string_view text;
    bool straight;
  };
  const Case cases[] = {
      {R"({"command":"ping","args":{"token":"abc"}})", true},
      {R"({"args":{"token":"abc"},"command":"ping"})", true},
      {R"( {"command":{"ping":null},"args":{"token":"a\u00e9"},"later":[1,{"x":null}]} )", true},
      {R"(["ping",{"token":"abc"}])", true},
      {R"({"command":"list_tables"})", true},
      {R"({"command":"query_rows","args":{"table":"t","find":null,"sort":[{"field":"name","descending":false}],"offset":0,"limit":50}})",
       true},
      // A repeated key: the parsed value keeps the later one.
      {R"({"command":"ping","args":{"token":5,"token":"abc"}})", false},
      {R"({"command":"ping","args":{"token":"a"},"args":{"token":"b"}})", false},
      {R"({"command":"drop_table","command":"ping","args":{"token":"abc"}})", false},
      // An unknown member is still checked as the parsed value checks it.
      {"{\"command\":\"ping\",\"args\":{\"token\":\"abc\",\"x\":\"\xff\"}}", false},
      {R"({"command":"ping","args":{"token":"abc"}} x)", false},
      {R"({"command":"ping","args":{"token":7}})", false},
      {R"({"command":"nothing","args":{}})", false},
      // Near the page's own layout: each is read as the envelope reads it.
      {"{\"command\":\"ping\",\"args\":{\"token\":\"abc\"}} \n", true},
      {R"({"command":"ping","args": {"token":"abc"} })", true},
      {R"({"command":"pi\u006eg","args":{"token":"abc"}})", true},
      {R"({"command":"ping","args":{"token":"abc"},"later":1})", true},
      {R"({"command":"ping","args":{"token":"abc"},"command":"drop_table"})", false},
      {R"({"command":"ping","args":{"token":"abc"})", false},
      {R"({"command":"ping","args":null})", false},
      {R"({"command":"ping","args":{"token":"abc"}}})", false},
      {"{\"command\":\"pi\nng\",\"args\":{\"token\":\"abc\"}}", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(command_straight_from_page_text(c.text).has_value(), c.straight) << c.text;
    (void)from_page(c.text);  // and both readings end alike
  }
  // The envelope's object counts against the nesting budget however the text is laid out.
  for (const int arrays : {json::nesting_budget - 3, json::nesting_budget - 2}) {
    const std::string text = R"({"command":"ping","args":{"token":"abc","deep":)" + std::string(arrays, '[') +
                             std::string(arrays, ']') + "}}";
    EXPECT_EQ(command_straight_from_page_text(text).has_value(), arrays == json::nesting_budget - 3) << arrays;
    (void)from_page(text);
  }
  EXPECT_EQ(*from_page(R"({"command":"ping","args":{"token":5,"token":"abc"}})"), Command::make<kinds::ping>({"abc"}));
  // The arguments are read where the command keeps them: a straight reading given up part way, or
  // after the arguments, leaves nothing of them behind for the reading that follows.
  namespace K = kinds;
  const std::pair<std::string_view, Command> refilled[] = {
      {R"({"command":"set_table_folder","args":{"table":"t1","folder":"x"},"args":{"table":"t2"}})",
       Command::make<K::set_table_folder>({"t2", {}})},
      {R"({"command":"set_table_folder","args":{"folder":"x","table":"t1","table":"t2"}})",
       Command::make<K::set_table_folder>({"t2", "x"})},
      {R"({"command":"set_table_folder","args":{"table":"t1","folder":"x"},"later":1})",
       Command::make<K::set_table_folder>({"t1", "x"})},
      {R"({"command":"set_table_folder","args":{"table":"t1","folder":"x"},"command":"drop_table"})",
       Command::make<K::drop_table>({"t1"})},
  };
  for (const auto& [text, command] : refilled) EXPECT_EQ(from_page(text), command) << text;
}

TEST(CommandJson, WrittenFormsAndSizes) {
  namespace K = kinds;
  struct Case {
    Command command;
    std::string text;
    std::uint64_t size;
  };
  const Case cases[] = {
      {Command::make<K::list_tables>(), R"({"command":"list_tables"})", 25},
      {Command::make<K::drop_table>({"a\"b"}), R"({"command":"drop_table","args":{"table":"a\"b"}})", 48},
      {Command::make<K::drop_table>({"\xC3\xA9\x01\n"}),
       "{\"command\":\"drop_table\",\"args\":{\"table\":\"\xC3\xA9\\u0001\\n\"}}", 54},
      {Command::make<K::commit_edit>({"t", {}}), R"({"command":"commit_edit","args":{"table":"t","edits":[]}})", 57},
      {Command::make<K::set_share_on_open>({true}), R"({"command":"set_share_on_open","args":{"on":true}})", 50},
      {Command::make<K::set_field_required>({"t", "f", true}),
       R"({"command":"set_field_required","args":{"table":"t","field":"f","required":true}})", 81},
      {Command::make<K::set_field_required>({"t", "f", false}),
       R"({"command":"set_field_required","args":{"table":"t","field":"f","required":false}})", 82},
      {Command::make<K::set_field_default>({"t", "f", {}, {}}),
       R"({"command":"set_field_default","args":{"table":"t","field":"f","default_value":null,"counts":null}})", 99},
      {Command::make<K::related_rows>({"Orders", "customers", 7, {}, 0, 50}),
       R"({"command":"related_rows","args":{"relationship":"Orders","table":"customers","id":7,"sort":[],"offset":0,"limit":50}})",
       118},
      {Command::make<K::related_rows>({"Orders", "customers", -7, {SortKey{"sent", true}}, 100, 50}),
       R"({"command":"related_rows","args":{"relationship":"Orders","table":"customers","id":-7,"sort":[{"field":"sent","descending":true}],"offset":100,"limit":50}})",
       155},
      {Command::make<K::ensure_sort_index>({"customers", "born"}),
       R"({"command":"ensure_sort_index","args":{"table":"customers","field":"born"}})", 75},
      {Command::make<K::catch_up>({0}), R"({"command":"catch_up","args":{"seen":0}})", 40},
      {Command::make<K::field_usage>({"orders", "qty"}),
       R"({"command":"field_usage","args":{"table":"orders","field":"qty"}})", 0},
      {Command::make<K::set_field_shown>({"orders", "qty", Shown{}}),
       R"({"command":"set_field_shown","args":{"table":"orders","field":"qty","shown":{}}})", 0},
      {Command::make<K::check_field_type>({"t", "f", field_type::Memo{}, {}, false}),
       R"({"command":"check_field_type","args":{"table":"t","field":"f","field_type":{"kind":"memo"}}})", 0},
      {Command::make<K::check_field_type>({"t", "f", field_type::Memo{}, {}, true}),
       R"({"command":"check_field_type","args":{"table":"t","field":"f","field_type":{"kind":"memo"},"keep_values":true}})",
       0},
      {Command::make<K::export_csv>({"t", {}, {}, "p", {}}),
       R"({"command":"export_csv","args":{"table":"t","find":null,"sort":[],"path":"p"}})", 0},
      {Command::make<K::export_csv>({"t", {}, {}, "p", std::vector<Identifier>{}}),
       R"({"command":"export_csv","args":{"table":"t","find":null,"sort":[],"path":"p","columns":[]}})", 0},
      {Command::make<K::locate_record>({"t", -5, {}, {}, {}}),
       R"({"command":"locate_record","args":{"table":"t","id":-5,"find":null,"sort":[],"made":null}})", 0},
      {Command::make<K::query_rows>({"t", {}, {}, 18446744073709551615u, 1}),
       R"({"command":"query_rows","args":{"table":"t","find":null,"sort":[],"offset":18446744073709551615,"limit":1}})",
       0},
      {Command::make<K::table_history>({"t", {}, 2}),
       R"({"command":"table_history","args":{"table":"t","since":null,"page":2}})", 0},
      {Command::make<K::fill_field>({"t", {}, "f", "1", 2}),
       R"({"command":"fill_field","args":{"table":"t","find":null,"field":"f","formula":"1","expect":2}})", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(c.command), c.text);
    std::uint64_t count = 0;
    command_json_size(c.command, count);
    EXPECT_EQ(count, c.size == 0 ? c.text.size() : c.size) << c.text;
  }
  // The argument records alone.
  EXPECT_EQ(json::byte_count(CatchUpArgs{0}), 10u);
  EXPECT_EQ(json::byte_count(TableHistoryArgs{"t", {}, 0}), 35u);
  EXPECT_EQ(json::byte_count(TableIdsArgs{"t", {}}), 22u);
  // A running count adds to what it held.
  std::uint64_t running = 100;
  command_json_size(Command::make<K::list_tables>(), running);
  EXPECT_EQ(running, 125u);
}

TEST(CommandJson, ACommitRequestMeasuresEditByEdit) {
  std::vector<RowEdit> edits{RowEdit{row_edit::Insert{{{"a\n", Value::text("é")}}}},
                             RowEdit{row_edit::Update{3, 2, {}}}, RowEdit{row_edit::Delete{-9, 0}}};
  std::uint64_t empty = 0;
  command_json_size(Command::make<kinds::commit_edit>({"t", {}}), empty);
  std::uint64_t sum = empty;
  for (const RowEdit& e : edits) sum += json::byte_count(e);
  sum += edits.size() - 1;
  std::uint64_t whole = 0;
  auto c = Command::make<kinds::commit_edit>({"t", edits});
  command_json_size(c, whole);
  EXPECT_EQ(whole, sum);
  EXPECT_EQ(whole, text_of(c).size());
}

TEST(CommandJson, TheValueFormSortsEveryObject) {
  auto c = Command::make<kinds::set_field_rules>({"t", "f", {Rule{rule::OneOf{{}, false, {}}}}});
  EXPECT_EQ(
      text_of(c),
      R"({"command":"set_field_rules","args":{"table":"t","field":"f","rules":[{"rule":"one_of","values":[],"several":false,"from":null}]}})");
  EXPECT_EQ(
      json::content_text(*json::to_parsed_value(c)),
      R"({"args":{"field":"f","rules":[{"from":null,"rule":"one_of","several":false,"values":[]}],"table":"t"},"command":"set_field_rules"})");
  EXPECT_EQ(json::content_text(*json::to_parsed_value(Command::make<kinds::list_tables>())),
            R"({"command":"list_tables"})");
}

TEST(CommandArgs, RefusalsOnEachRoad) {
  struct Case {
    std::string text;
    std::string wire;
    std::string page;  // empty: the same as on the wire
  };
  const Case cases[] = {
      // Table and database commands.
      {R"({"command":"rename_database","args":{}})", "missing field `display_name`", ""},
      {R"({"command":"rename_database","args":["Shop"]})",
       "invalid type: sequence, expected struct variant Command::RenameDatabase", ""},
      {R"({"command":"rename_database","args":{"displayName":"Shop"}})", "missing field `display_name`", ""},
      {R"({"command":"set_share_on_open","args":{"on":1}})", "invalid type: integer `1`, expected a boolean", ""},
      {R"({"command":"set_share_on_open","args":{"on":"true"}})", "invalid type: string \"true\", expected a boolean",
       ""},
      {R"({"command":"set_share_on_open","args":{}})", "missing field `on`", ""},
      {R"({"command":"describe_table","args":{"table":null}})", "invalid type: null, expected a string", ""},
      {R"({"command":"describe_table","args":{"Table":"t1"}})", "missing field `table`", ""},
      {R"({"command":"create_table","args":{"display_name":"Orders"}})", "missing field `fields`", ""},
      {R"({"command":"create_table","args":{"fields":[]}})", "missing field `display_name`", ""},
      {R"({"command":"create_table","args":{"display_name":"Orders","fields":null}})",
       "invalid type: null, expected a sequence", ""},
      {R"({"command":"create_table","args":{"display_name":"Orders","fields":[{"display_name":"a"}]}})",
       "missing field `field_type`", ""},
      {R"({"command":"drop_table","args":["t1"]})",
       "invalid type: sequence, expected struct variant Command::DropTable", ""},
      {R"({"command":"drop_table","args":"t1"})",
       "invalid type: string \"t1\", expected struct variant Command::DropTable", ""},
      {R"({"command":"rename_table","args":{"display_name":"Clients"}})", "missing field `table`", ""},
      {R"({"command":"rename_table","args":{"table":"t1"}})", "missing field `display_name`", ""},
      {R"({"command":"rename_table","args":{"table":5,"display_name":6}})",
       "invalid type: integer `5`, expected a string", "invalid type: integer `6`, expected a string"},
      {R"({"command":"set_table_folder","args":{"table":"t1","folder":5}})",
       "invalid type: integer `5`, expected a string", ""},
      {R"({"command":"set_table_folder","args":{"folder":"Sales"}})", "missing field `table`", ""},
      {R"({"command":"add_unique_together","args":{"fields":["a","b"]}})", "missing field `table`", ""},
      {R"({"command":"drop_unique_together","args":{"table":"t1","fields":["a",2]}})",
       "invalid type: integer `2`, expected a string", ""},
      {R"({"command":"add_unique_together","args":{"table":1,"fields":2}})",
       "invalid type: integer `1`, expected a string", "invalid type: integer `2`, expected a sequence"},
      // Field commands naming a table and a field.
      {R"({"command":"drop_field","args":{}})", "missing field `table`", ""},
      {R"({"command":"drop_field","args":{"table":"orders"}})", "missing field `field`", ""},
      {R"({"command":"number_records","args":{"field":"qty"}})", "missing field `table`", ""},
      {R"({"command":"drop_field","args":["orders","qty"]})",
       "invalid type: sequence, expected struct variant Command::DropField", ""},
      {R"({"command":"set_field_unique","args":null})",
       "invalid type: null, expected struct variant Command::SetFieldUnique", ""},
      {R"({"command":"field_usage","args":{"table":"orders","field":true}})",
       "invalid type: boolean `true`, expected a string", ""},
      {R"({"command":"list_choices","args":{"table":1,"field":2}})", "invalid type: integer `1`, expected a string",
       "invalid type: integer `2`, expected a string"},
      // Formula, list and rename arguments.
      {R"({"command":"check_formula","args":{"table":"t"}})", "missing field `formula`", ""},
      {R"({"command":"rename_field","args":{"table":"t","display_name":"x"}})", "missing field `field`", ""},
      {R"({"command":"rename_field","args":{"table":"t","field":"f"}})", "missing field `display_name`", ""},
      {R"({"command":"reorder_fields","args":["t",[]]})",
       "invalid type: sequence, expected struct variant Command::ReorderFields", ""},
      {R"({"command":"reorder_fields","args":{"table":"t","fields":"a"}})",
       "invalid type: string \"a\", expected a sequence", ""},
      {R"({"command":"check_formula","args":{"table":"t","formula":null}})", "invalid type: null, expected a string",
       ""},
      // Field settings.
      {R"({"command":"set_field_required","args":{"table":"orders","required":true}})", "missing field `field`", ""},
      {R"({"command":"set_field_required","args":{"table":"orders","field":"qty"}})", "missing field `required`", ""},
      {R"({"command":"set_field_formatting","args":{"table":"orders","field":"qty"}})", "missing field `formatting`",
       ""},
      {R"({"command":"set_field_shown","args":{"table":"orders","field":"qty"}})", "missing field `shown`", ""},
      {R"({"command":"set_field_shown","args":{"table":"t","field":"f","shown":null}})",
       "invalid type: null, expected struct Shown", ""},
      {R"({"command":"set_field_formatting","args":{"table":"t","field":"f","formatting":null}})",
       "invalid type: null, expected a sequence", ""},
      {R"({"command":"set_field_formatting","args":{"table":"t","field":"f","formatting":{}}})",
       "invalid type: map, expected a sequence", ""},
      {R"({"command":"set_field_formatting","args":{"table":"t","field":"f","formatting":[null]}})",
       "invalid type: null, expected struct Highlight", ""},
      {R"({"command":"set_field_required","args":{"table":"t","field":"f","required":"true"}})",
       "invalid type: string \"true\", expected a boolean", ""},
      {R"({"command":"set_field_required","args":{"Required":true,"table":"t","field":"f"}})",
       "missing field `required`", ""},
      {R"({"command":"set_field_required","args":{"table":1,"field":"qty","required":"yes"}})",
       "invalid type: integer `1`, expected a string", "invalid type: string \"yes\", expected a boolean"},
      // add_field, set_field_rules, set_field_default, the type changes.
      {R"({"command":"add_field","args":{"table":"t","field":"Qty"}})",
       "invalid type: string \"Qty\", expected struct NewField", ""},
      {R"({"command":"set_field_rules","args":{"table":"t","field":"f"}})", "missing field `rules`", ""},
      {R"({"command":"set_field_rules","args":{"field":"f"}})", "missing field `table`", ""},
      {R"({"command":"set_field_rules","args":{"table":"t","field":"f","rules":null}})",
       "invalid type: null, expected a sequence", ""},
      {R"({"command":"set_field_rules","args":["t","f",[]]})",
       "invalid type: sequence, expected struct variant Command::SetFieldRules", ""},
      {R"({"command":"set_field_rules","args":{"table":"t","field":"f","rules":[{"rule":"between"},{"rule":"nope"}]}})",
       "unknown variant `nope`, expected one of `between`, `one_of`, `must_be_true`", ""},
      {R"({"command":"set_field_default","args":{"table":"t"}})", "missing field `field`", ""},
      {R"({"command":"set_field_default","args":{"table":"t","field":[]}})",
       "invalid type: sequence, expected a string", ""},
      {R"({"command":"set_field_default","args":{"table":"t","field":"f","default_value":{}}})",
       "missing field `default`", ""},
      {R"({"command":"set_field_default","args":["t","f",null,null]})",
       "invalid type: sequence, expected struct variant Command::SetFieldDefault", ""},
      {R"({"command":"check_field_type","args":{"table":"t","field":"f"}})", "missing field `field_type`", ""},
      {R"({"command":"change_field_type","args":{"field":"f"}})", "missing field `table`", ""},
      {R"({"command":"check_field_type","args":{"table":"t","field":"f","field_type":{"kind":"memo"},"keep_values":null}})",
       "invalid type: null, expected a boolean", ""},
      {R"({"command":"check_field_type","args":{"table":"t","field":"f","field_type":{"kind":"memo"},"formula":5}})",
       "invalid type: integer `5`, expected a string", ""},
      {R"({"command":"change_field_type","args":null})",
       "invalid type: null, expected struct variant Command::ChangeFieldType", ""},
      // Reading and exporting.
      {R"({"command":"query_rows","args":{"table":"t"}})", "missing field `limit`", ""},
      {R"({"command":"query_rows","args":{"table":"t","limit":4294967296}})",
       "invalid value: integer `4294967296`, expected u32", ""},
      {R"({"command":"query_rows","args":{"table":"t","limit":1,"offset":10.0}})",
       "invalid type: floating point `10.0`, expected u64", ""},
      {R"({"command":"query_rows","args":{"table":"t","limit":1,"offset":-1}})",
       "invalid value: integer `-1`, expected u64", ""},
      {R"({"command":"query_rows","args":{"table":"t","limit":"1"}})", "invalid type: string \"1\", expected u32", ""},
      {R"({"command":"query_rows","args":{"table":"t","limit":1,"sort":null}})",
       "invalid type: null, expected a sequence", ""},
      {R"({"command":"found_ids","args":{"table":null}})", "invalid type: null, expected a string", ""},
      {R"({"command":"read_records","args":{"table":"t"}})", "missing field `ids`", ""},
      {R"({"command":"read_records","args":{"table":"t","ids":null}})", "invalid type: null, expected a sequence", ""},
      {R"({"command":"locate_record","args":{"table":"t","id":17.0}})",
       "invalid type: floating point `17.0`, expected i64", ""},
      {R"({"command":"locate_record","args":{"table":"t","id":"17"}})", "invalid type: string \"17\", expected i64",
       ""},
      {R"({"command":"locate_record","args":{"table":"t","id":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64", ""},
      {R"({"command":"locate_record","args":{"table":"t","id":1,"made":5}})",
       "invalid type: integer `5`, expected a string", ""},
      {R"({"command":"related_rows","args":{"relationship":"r","table":"t","id":1}})", "missing field `limit`", ""},
      {R"({"command":"export_csv","args":{"table":"t"}})", "missing field `path`", ""},
      {R"({"command":"export_csv_text","args":{"table":"t","columns":[1]}})",
       "invalid type: integer `1`, expected a string", ""},
      // Editing, locking, catch-up and history.
      {R"({"command":"commit_edit","args":[]})", "invalid type: sequence, expected struct variant Command::CommitEdit",
       ""},
      {R"({"command":"commit_edit","args":{"table":"t"}})", "missing field `edits`", ""},
      {R"({"command":"commit_edit","args":{"edits":5}})", "invalid type: integer `5`, expected a sequence", ""},
      // An update or deletion applies only at the version it names: without one it is refused, never applied to
      // whatever the record holds now.
      {R"({"command":"commit_edit","args":{"table":"t","edits":[{"edit":"update","id":1,"values":{}}]}})",
       "missing field `version`", ""},
      {R"({"command":"commit_edit","args":{"table":"t","edits":[{"edit":"delete","id":1}]}})",
       "missing field `version`", ""},
      {R"({"command":"restore_deleted","args":{"table":"t","ids":[9223372036854775808]}})",
       "invalid value: integer `9223372036854775808`, expected i64", ""},
      {R"({"command":"restore_deleted","args":{"table":"t","ids":[1.5]}})",
       "invalid type: floating point `1.5`, expected i64", ""},
      {R"({"command":"fill_field","args":{"table":"t","find":null,"field":"f","formula":"1"}})",
       "missing field `expect`", ""},
      {R"({"command":"fill_field","args":{"table":"t","field":"f","formula":"1","expect":-1}})",
       "invalid value: integer `-1`, expected u64", ""},
      {R"({"command":"fill_field","args":{"table":"t","field":"f","formula":"1","expect":null}})",
       "invalid type: null, expected u64", ""},
      {R"({"command":"lock_record","args":["t",12]})",
       "invalid type: sequence, expected struct variant Command::LockRecord", ""},
      {R"({"command":"lock_record","args":{"table":"t"}})", "missing field `id`", ""},
      {R"({"command":"unlock_record","args":{"id":12}})", "missing field `table`", ""},
      {R"({"command":"record_history","args":{"table":"t","id":12.0}})",
       "invalid type: floating point `12.0`, expected i64", ""},
      {R"({"command":"catch_up","args":{"seen":-1}})", "invalid value: integer `-1`, expected u64", ""},
      {R"({"command":"catch_up","args":{"seen":null}})", "invalid type: null, expected u64", ""},
      {R"({"command":"catch_up","args":{}})", "missing field `seen`", ""},
      {R"({"command":"table_history","args":{"table":"t","page":null}})", "invalid type: null, expected u32", ""},
      {R"({"command":"table_history","args":{"table":"t","page":4294967296}})",
       "invalid value: integer `4294967296`, expected u32", ""},
      {R"({"command":"table_history","args":{"table":"t","since":5}})", "invalid type: integer `5`, expected a string",
       ""},
      {R"({"command":"table_history","args":{"table":"t","page":18446744073709551616}})",
       "invalid type: floating point `1.8446744073709552e19`, expected u32", ""},
      // Accounts.
      {R"({"command":"create_user","args":null})", "invalid type: null, expected struct variant Command::CreateUser",
       ""},
      {R"({"command":"set_password","args":{"password":"x"}})", "missing field `user_id`", ""},
      {R"({"command":"set_own_password","args":{"current":5,"password":"x"}})",
       "invalid type: integer `5`, expected a string", ""},
      // Report runs and pins.
      {R"({"command":"run_report","args":{"report":{"name":"R","table":"t","layout":{"layout":"list","columns":[],"group_by":null,"totals":[]}},"answers":null}})",
       "invalid type: null, expected a sequence", ""},
      {R"({"command":"run_report","args":{"answers":[]}})", "missing field `report`", ""},
      {R"({"command":"run_report","args":[{"name":"R","table":"t","layout":{"layout":"list","columns":[],"group_by":null,"totals":[]}},[]]})",
       "invalid type: sequence, expected struct variant Command::RunReport", ""},
      {R"({"command":"pin_report","args":{"name":7}})", "invalid type: integer `7`, expected a string", ""},
      {R"({"command":"unpin_report","args":{}})", "missing field `name`", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(without_position(wire(c.text)), c.wire) << c.text;
    EXPECT_EQ(page(c.text), c.page.empty() ? c.wire : c.page) << c.text;
  }
}

TEST(CommandArgs, DuplicatesReachOnlyTheWire) {
  const std::string cases[][2] = {
      {R"({"command":"set_table_folder","args":{"table":"t1","folder":null,"folder":"Sales"}})",
       "duplicate field `folder`"},
      {R"({"command":"drop_field","args":{"table":"a","table":"b","field":"qty"}})", "duplicate field `table`"},
      {R"({"command":"set_field_shown","args":{"table":"o","field":"q","shown":{},"shown":{"separator":false}}})",
       "duplicate field `shown`"},
      {R"({"command":"set_field_default","args":{"table":"t","field":"f","counts":null,"counts":null}})",
       "duplicate field `counts`"},
      {R"({"command":"check_field_type","args":{"table":"t","table":"t","field":"f","field_type":{"kind":"memo"}}})",
       "duplicate field `table`"},
      {R"({"command":"run_report","args":{"report":{"name":"R","table":"t","layout":{"layout":"list","columns":[],"group_by":null,"totals":[]}},"found":null,"found":null}})",
       "duplicate field `found`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(without_position(wire(c[0])), c[1]) << c[0];
    EXPECT_EQ(page(c[0]), "(read)") << c[0];
  }
}

TEST(CommandArgs, WhatTheReadersFillIn) {
  namespace K = kinds;
  struct Case {
    std::string text;
    Command command;
  };
  const Case cases[] = {
      {R"({"command":"set_table_folder","args":{"table":"t1"}})", Command::make<K::set_table_folder>({"t1", {}})},
      {R"({"command":"set_table_folder","args":{"table":"t1","folder":""}})",
       Command::make<K::set_table_folder>({"t1", ""})},
      {R"({"command":"drop_table","args":{"table":"t1","folder":"x"}})", Command::make<K::drop_table>({"t1"})},
      {R"({"command":"set_share_on_open","args":{"on":false,"note":1}})", Command::make<K::set_share_on_open>({false})},
      {R"({"command":"drop_field","args":{"t\u0061ble":"orders","field":"qty","note":[1,{"x":null}]}})",
       Command::make<K::drop_field>({"orders", "qty"})},
      {R"({"command":"set_field_default","args":{"counts":null,"default_value":null,"field":"f","table":"t"}})",
       Command::make<K::set_field_default>({"t", "f", {}, {}})},
      {R"({"command":"check_field_type","args":{"keep_values":false,"field_type":{"kind":"decimal","scale":2,"currency":null},"field":"f","table":"t"}})",
       Command::make<K::check_field_type>({"t", "f", field_type::Decimal{2, {}}, {}, false})},
      {R"({"command":"related_rows","args":{"relationship":"r","table":"t","id":-1,"limit":0,"page":3}})",
       Command::make<K::related_rows>({"r", "t", -1, {}, 0, 0})},
      {R"({"command":"locate_record","args":{"table":"t","id":3,"offset":9}})",
       Command::make<K::locate_record>({"t", 3, {}, {}, {}})},
      {R"({"command":"export_csv_text","args":{"table":"t","path":"x","columns":null}})",
       Command::make<K::export_csv_text>({"t", {}, {}, {}})},
      {R"({"command":"table_history","args":{"page":2,"table":"t"}})", Command::make<K::table_history>({"t", {}, 2})},
      {R"({"command":"commit_edit","args":{"Table":"t","table":"u","edits":[],"note":1}})",
       Command::make<K::commit_edit>({"u", {}})},
      {R"({"command":"lock_record","args":{"table":"t","id":3,"row":9,"Table":"u"}})",
       Command::make<K::lock_record>({"t", 3})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(command_from_text(c.text), c.command) << c.text;
    EXPECT_EQ(from_page(c.text), c.command) << c.text;
  }
  // The page's buffered road takes a kind's index for a tagged record; the array form does not buffer.
  EXPECT_EQ(
      page(R"({"command":"set_field_rules","args":{"table":"t","field":"f","rules":[{"rule":2,"formula":"x"}]}})"),
      "(read)");
  EXPECT_EQ(
      without_position(
          wire(R"({"command":"set_field_rules","args":{"table":"t","field":"f","rules":[{"rule":2,"formula":"x"}]}})")),
      "invalid type: integer `2`, expected variant identifier");
  EXPECT_EQ(
      without_position(
          wire(R"({"args":{"table":"t","field":"f","rules":[{"rule":2,"formula":"x"}]},"command":"set_field_rules"})")),
      "(read)");
  // A run with its report alone has no answers and no find, however the rest is left out.
  auto report = json::from_text<Report>(
      R"({"name":"R","table":"t","layout":{"layout":"list","columns":[],"group_by":null,"totals":[]}})");
  ASSERT_TRUE(report);
  const Command alone = Command::make<K::run_report>({*report, {}, {}});
  for (
      const char* text :
      {R"({"command":"run_report","args":{"report":{"name":"R","table":"t","layout":{"layout":"list","columns":[],"group_by":null,"totals":[]}}}})",
       R"({"command":"run_report","args":{"report":{"name":"R","table":"t","layout":{"layout":"list","columns":[],"group_by":null,"totals":[]}},"answers":[],"found":null}})",
       R"({"command":"run_report","args":{"found":null,"report":{"name":"R","table":"t","layout":{"layout":"list","columns":[],"group_by":null,"totals":[]}},"more":{"x":[1]}}})"}) {
    EXPECT_EQ(command_from_text(text), alone) << text;
  }
  std::string written;
  ASSERT_TRUE(write_command(alone, written));
  EXPECT_EQ(written, R"({"command":"run_report","args":{"report":)" + json::to_text(*report) + R"(,"answers":[]}})");
  EXPECT_EQ(command_from_text(R"({"command":"pin_report","args":{"name":""}})"), Command::make<K::pin_report>({""}));
  // The reading requests carry a find when one is given.
  EXPECT_EQ(command_from_text(R"({"command":"found_ids","args":{"table":"t","find":{"requests":[{"omit":true}]}}})"),
            Command::make<K::found_ids>({"t", Find{{FindRequest{{}, true}}}, {}}));
}

}  // namespace command_json_test
}  // namespace velk::core::protocol
