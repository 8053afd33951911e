// Fuzz target for an older desk's request on the host: arbitrary request text read as a command
// and a second time as its shape, then the older-desk checks and merges against a small database
// with a stored form, macro, report, find and variable. Nothing may crash; a refusal leaves the stored designs as
// they were; a command that passes still writes and reads back.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/compat/older_desk_check.hpp"
#include "core/compat/restore_older_save.hpp"
#include "core/compat/restore_variables.hpp"
#include "core/compat/unsent.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/system_tables/schema_sql.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/command_shape.hpp"
#include "core/protocol/wire.hpp"
#include "core/variable/read_variables.hpp"

namespace core = velk::core;

namespace {

constexpr const char* fixture =
    "CREATE TABLE t (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, code TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t', 'T');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order, rules) VALUES"
    " ('t', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1, '[{\"rule\":\"one_of\",\"values\":[],\"several\":true}]'),"
    " ('t', 'code', 'Code', 'text', '{\"kind\":\"text\"}', 2, NULL);"
    "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'Self', 't', 't');"
    "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES (1, 0, 'code', 'name');"
    "INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t', 'Card', '{\"name\":\"Card\",\"items\":["
    "{\"item\":\"field\",\"field\":\"name\",\"at\":{\"x\":0,\"y\":0,\"w\":4,\"h\":1},\"style_name\":\"Big\",\"via\":\"Self\"},"
    "{\"item\":\"related\",\"relationship\":\"Self\",\"at\":{\"x\":0,\"y\":2,\"w\":4,\"h\":4},\"sort\":{\"field\":\"name\",\"descending\":true}},"
    "{\"item\":\"button\",\"label\":\"Go\",\"at\":{\"x\":0,\"y\":8,\"w\":4,\"h\":1},\"steps\":[{\"step\":\"find_again\"},"
    "{\"step\":\"open_table\",\"table\":\"t\",\"form\":null,\"find\":null,\"app\":\"A\"},"
    "{\"step\":\"export_records\",\"web_page\":{\"report\":\"R\",\"path\":\"/p.html\"}}]}]}');"
    "INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t', 'M', '{\"name\":\"M\",\"key\":\"F2\",\"steps\":["
    "{\"step\":\"show_related\",\"relationship\":\"Self\",\"form\":\"Card\"},{\"step\":\"find_again\"}]}');"
    "INSERT INTO _sys_reports (name, definition) VALUES ('R', '{\"name\":\"R\",\"table\":\"t\",\"text_pt\":12,"
    "\"layout\":{\"layout\":\"crosstab\",\"down\":\"name\",\"across\":\"code\",\"cell\":{\"field\":\"name\",\"summary\":\"count\"},"
    "\"down_inner\":[\"code\"],\"across_inner\":[],\"more\":[{\"field\":\"name\",\"summary\":\"count\"}],\"last_columns\":4}}');"
    // What a desk before 1.7.4 was shown in place of a variable: a box, a wrapped step, a criterion.
    "INSERT INTO _sys_variables (table_ident, ident, name, definition) VALUES ('t', '_var_rate', 'Rate',"
    " '{\"ident\":\"_var_rate\",\"name\":\"Rate\",\"field_type\":{\"kind\":\"text\",\"max_len\":null}}');"
    "INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t', 'Slip', '{\"name\":\"Slip\",\"items\":["
    "{\"item\":\"text\",\"text\":\"Rate (a variable: needs Velkora 1.7.4)\",\"at\":{\"x\":0,\"y\":0,\"w\":4,\"h\":1},"
    "\"variable\":{\"ident\":\"_var_rate\",\"label\":\"Rate\"}},"
    "{\"item\":\"button\",\"label\":\"Set\",\"at\":{\"x\":0,\"y\":2,\"w\":4,\"h\":1},\"steps\":[{\"step\":\"only_if\","
    "\"when\":\"1 = 0\",\"variable_step\":{\"step\":\"set_field\",\"field\":\"name\",\"formula\":\"Rate\"}}]}]}');"
    "INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t', 'V', '{\"name\":\"V\",\"steps\":[{\"step\":\"only_if\","
    "\"when\":\"1 = 0\",\"variable_step\":{\"step\":\"set_field\",\"field\":\"name\",\"formula\":\"Rate\"}}]}');"
    "INSERT INTO _sys_finds (table_ident, name, definition) VALUES ('t', 'F', '{\"requests\":[{\"criteria\":[{\"field\":\"name\","
    "\"variable\":\"_var_rate\",\"variable_test\":{\"test\":\"contains\",\"value\":\"x\"},\"test\":\"is\","
    "\"value\":{\"type\":\"text\",\"value\":\"x\"}}]}]}');";

std::string designs(const core::db::Connection& db) {
  std::string all;
  for (const char* sql :
       {"SELECT group_concat(definition) FROM _sys_forms", "SELECT group_concat(definition) FROM _sys_macros",
        "SELECT group_concat(definition) FROM _sys_reports", "SELECT group_concat(rules) FROM _sys_field_meta",
        "SELECT group_concat(definition) FROM _sys_finds"}) {
    auto text = db.first_text(sql);
    if (!text) std::abort();
    all += text->value_or("") + "\n";
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto shape = core::protocol::request_shape_from_text(text);
  auto request = core::json::from_text<core::protocol::Request>(text);
  if (!shape || !request) return 0;
  auto db = core::db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db || !core::db::set_up_connection(*db) || !db->exec(core::db::schema_sql::schema_batch()) ||
      !db->exec(core::variable::variables_table_sql) || !db->exec(fixture)) {
    std::abort();
  }
  const std::string before = designs(*db);
  core::protocol::Command command = request->command;
  // Half the inputs come from a desk before 1.7.0, whose placeholders are restored first.
  if (size % 2 == 0 && !core::compat::restore_older_desk_save(*db, command, core::compat::versions::v1_6_0)) return 0;
  // Two thirds come from a desk before 1.7.4, whose variables are put back from the texts it was shown.
  if (size % 3 != 0 && !core::compat::restore_variables_for_older_desk(*db, command, core::compat::versions::v1_7_3))
    return 0;
  const core::compat::Unsent unsent = core::compat::request_features(command.kind(), shape->command.args);
  auto checked = core::compat::older_desk_check(*db, command, unsent);
  if (designs(*db) != before) std::abort();  // the checks read the database and never write it
  if (!checked) return 0;
  // What passes is still a command that writes as text and reads back the same.
  auto again = core::protocol::command_from_text(core::json::to_text(command));
  if (!again || !(*again == command)) std::abort();
  return 0;
}
