// Fuzz target for report designs: any report the reader accepts goes through the report check
// and a run on an in-memory database with two related tables, a saved find and a few records.
// A run answers or refuses in words; an SQLite failure means the runner wrote bad SQL.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/system_tables/schema_sql.hpp"
#include "core/report/runs/check_report.hpp"
#include "core/report/runs/report_run.hpp"
#include "core/schema/tables/load_table_def.hpp"

namespace core = velk::core;
namespace json = velk::core::json;

namespace {

constexpr const char* fixture =
    "CREATE TABLE t (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, code TEXT UNIQUE,"
    " amount INTEGER, paid INTEGER, note TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t', 'T');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1), ('t', 'code', 'Code', 'text', '{\"kind\":\"text\"}', 2),"
    " ('t', 'amount', 'Amount', 'integer', '{\"kind\":\"integer\"}', 3),"
    " ('t', 'paid', 'Paid', 'boolean', '{\"kind\":\"boolean\"}', 4), ('t', 'note', 'Note', 'memo', '{\"kind\":\"memo\"}', 5);"
    "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'Self', 't', 't');"
    "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES (1, 0, 'name', 'code');"
    "INSERT INTO _sys_finds (table_ident, name, definition) VALUES ('t', 'Big',"
    " '{\"requests\":[{\"criteria\":[{\"field\":\"amount\",\"test\":{\"test\":\"more_than\",\"value\":{\"type\":\"integer\",\"value\":5}}}]}]}');"
    "INSERT INTO t (name, code, amount, paid, note) VALUES ('a', 'b', 1, 0, 'x'), ('b', 'a', 9, 1, NULL), (NULL, 'c', NULL, NULL, '?1');";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto report = json::from_text<core::report::Report>(text);
  if (!report) return 0;
  report->table = "t";
  auto db = core::db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db || !core::db::set_up_connection(*db) || !db->exec(core::db::schema_sql::schema_batch()) || !db->exec(fixture))
    std::abort();
  auto def = core::schema::load_table_def(*db, "t");
  if (!def) std::abort();
  core::report::Report checked = *report;
  const bool passes = core::report::check_report(checked, *def).has_value();
  // Half the inputs answer each question with a text, the other half leave them unanswered.
  const std::vector<core::value::Value> answers(size % 2 == 0 ? report->parameters.size() : 0,
                                                core::value::Value::text("?1"));
  auto run = core::report::build_report_sql(*db, *report, answers, core::report::ReportSights{});
  if (run && !passes) std::abort();
  if (!run && run.error().as<core::value::errors::Sqlite>() != nullptr) std::abort();
  return 0;
}
