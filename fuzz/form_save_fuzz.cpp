// Fuzz target for saving forms: a form read from the input goes through the save on an in-memory
// database with one table, a style and a relationship. The save refuses it or stores it, and a
// stored form reads back equal to the answer, written as the same text.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/system_tables/schema_sql.hpp"
#include "core/design/form.hpp"
#include "core/design_store/store_form.hpp"

namespace core = velk::core;
namespace json = velk::core::json;

namespace {

constexpr const char* fixture =
    "CREATE TABLE t (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, code TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t', 'T');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1), ('t', 'code', 'Code', 'text', '{\"kind\":\"text\"}', 2);"
    "INSERT INTO _sys_styles (name, definition) VALUES ('Big', '{\"name\":\"Big\",\"size_pt\":20}');"
    "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'Self', 't', 't');"
    "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES (1, 0, 'code', 'name');"
    "INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t', 'Card', '{\"name\":\"Card\",\"items\":[]}');";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto form = json::from_text<core::design::Form>(text);
  if (!form) return 0;
  auto db = core::db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db || !core::db::set_up_connection(*db) || !db->exec(core::db::schema_sql::schema_batch()) || !db->exec(fixture))
    std::abort();
  // Half the inputs rename the stored form, so both the insert and the update are reached.
  const std::optional<std::string> rename_from = size % 2 == 0 ? std::optional<std::string>("Card") : std::nullopt;
  auto stored = core::design_store::store_form_definition(*db, "t", *form, rename_from);
  if (!stored) return 0;
  auto row = db->first_text("SELECT definition FROM _sys_forms WHERE table_ident = 't' AND name = ?1", stored->name);
  if (!row || !*row) std::abort();
  if (**row != json::to_text(*stored)) std::abort();
  auto again = json::from_text<core::design::Form>(**row);
  if (!again || !(*again == *stored)) std::abort();
  return 0;
}
