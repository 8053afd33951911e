// Fuzz target for the SQL of finds and queries: a query read from the input (its find included)
// runs on an in-memory database with one table of every field kind and a relationship to a second
// table. Each either refuses with a message or gives SQL that prepares and runs; an SQLite error
// on the way means the engine wrote SQL it should not have.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/system_tables/schema_sql.hpp"
#include "core/find/join_plan.hpp"
#include "core/query/query.hpp"
#include "core/query/query_sql.hpp"
#include "core/schema/tables/load_table_def.hpp"

namespace core = velk::core;
namespace json = velk::core::json;

namespace {

constexpr const char* fixture =
    "CREATE TABLE t (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, note TEXT,"
    " qty INTEGER, ratio REAL, price INTEGER, ok INTEGER, born TEXT, at TEXT, stamp TEXT);"
    "CREATE TABLE o (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, owner INTEGER, what TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t', 'T'), ('o', 'O');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t', 'name', 'Name', 'text', '{\"kind\":\"text\",\"max_len\":20}', 1),"
    " ('t', 'note', 'Note', 'memo', '{\"kind\":\"memo\"}', 2),"
    " ('t', 'qty', 'Qty', 'integer', '{\"kind\":\"integer\"}', 3),"
    " ('t', 'ratio', 'Ratio', 'number', '{\"kind\":\"number\"}', 4),"
    " ('t', 'price', 'Price', 'decimal', '{\"kind\":\"decimal\",\"scale\":2,\"currency\":{\"symbol\":\"£\"}}', 5),"
    " ('t', 'ok', 'Ok', 'boolean', '{\"kind\":\"boolean\"}', 6),"
    " ('t', 'born', 'Born', 'date', '{\"kind\":\"date\"}', 7),"
    " ('t', 'at', 'At', 'time', '{\"kind\":\"time\"}', 8),"
    " ('t', 'stamp', 'Stamp', 'timestamp', '{\"kind\":\"timestamp\"}', 9),"
    " ('o', 'owner', 'Owner', 'integer', '{\"kind\":\"integer\"}', 1),"
    " ('o', 'what', 'What', 'text', '{\"kind\":\"text\"}', 2);"
    "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'orders', 't', 'o');"
    "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES (1, 0, '_id', 'owner');"
    "INSERT INTO t (name, note, qty, ratio, price, ok, born, at, stamp) VALUES"
    " ('Acme', 'big', 3, 0.5, 1250, 1, '2026-01-31', '09:30:00', '2026-01-31T09:30:00Z'),"
    " ('b%_\\', NULL, -2, 1e300, -5, 0, '1999-12-31', '23:59:59', '1999-12-31T23:59:59Z'),"
    " (NULL, '', NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
    "INSERT INTO o (owner, what) VALUES (1, 'Cook'), (1, 'Tea'), (2, NULL);";

bool is_sqlite_error(const core::value::CoreError& error) { return error.as<core::value::errors::Sqlite>() != nullptr; }

// A find's SQL must prepare over the table, take every value it binds, and run to the end.
void run_find(const core::db::Connection& db, const core::schema::TableDef& table, const core::find::Find& find,
              const core::find::RelatedSights& through) {
  auto sql = core::find::found_rows_sql(db, table, find, through);
  if (!sql) {
    if (is_sqlite_error(sql.error())) std::abort();
    return;
  }
  std::string text = "SELECT \"_id\" FROM t";
  if (sql->condition) text += " WHERE " + *sql->condition;
  auto stmt = db.prepare(text);
  if (!stmt) std::abort();
  if (static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt->handle())) != sql->params.size()) std::abort();
  core::db::bind_values(*stmt, sql->params);
  while (true) {
    auto row = stmt->step();
    if (!row) std::abort();
    if (!*row) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto query = json::from_text<core::query::Query>(text);
  if (!query) return 0;
  auto db = core::db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db || !core::db::set_up_connection(*db) || !db->exec(core::db::schema_sql::schema_batch()) || !db->exec(fixture))
    std::abort();
  const core::find::RelatedSights through{{"orders", core::access::Sight{}}};
  if (query->find) {
    auto table = core::schema::load_table_def(*db, "t");
    if (!table) std::abort();
    run_find(*db, *table, *query->find, through);
  }
  auto run = core::query::build_query_sql(*db, *query, core::access::Sight{}, through);
  if (!run && is_sqlite_error(run.error())) std::abort();
  if (run && run->truncated) std::abort();  // three records make fewer than a thousand groups
  return 0;
}
