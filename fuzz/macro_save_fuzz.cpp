// Fuzz target for saving macros: a macro read from the input goes through every check of a save on
// an in-memory database with one table, two macros (one on a key, one running the other), a form
// with a button and a saved find. The save refuses it or stores it; a stored macro reads back equal
// to the answer, written as the same text, and the stored macros still form no loop.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/system_tables/schema_sql.hpp"
#include "core/design_store/save_macro.hpp"
#include "core/macro/macro.hpp"
#include "core/macro/macro_checks.hpp"
#include "core/macro/macros_of_table.hpp"

namespace core = velk::core;
namespace json = velk::core::json;

namespace {

constexpr const char* fixture =
    "CREATE TABLE t (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, amount REAL);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t', 'T');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1), ('t', 'amount', 'Amount', 'number', '{\"kind\":\"number\"}', 2);"
    "INSERT INTO _sys_macros (table_ident, name, definition) VALUES"
    " ('t', 'Clear', '{\"name\":\"Clear\",\"steps\":[{\"step\":\"set_field\",\"field\":\"amount\",\"formula\":\"0\"},"
    "{\"step\":\"save_record\"}],\"key\":\"F5\"}'),"
    " ('t', 'Outer', '{\"name\":\"Outer\",\"steps\":[{\"step\":\"run_macro\",\"name\":\"Clear\"}],\"key\":null}');"
    "INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t', 'Card', '{\"name\":\"Card\",\"items\":[]}');";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto macro = json::from_text<core::macro::Macro>(text);
  if (!macro) return 0;
  auto db = core::db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db || !core::db::set_up_connection(*db) || !db->exec(core::db::schema_sql::schema_batch()) || !db->exec(fixture))
    std::abort();
  // Every third input renames a stored macro, so the insert, the update and the rename passes are reached.
  const std::optional<std::string> rename_from = size % 3 == 0   ? std::optional<std::string>("Clear")
                                                 : size % 3 == 1 ? std::optional<std::string>("Outer")
                                                                 : std::nullopt;
  auto stored = core::design_store::save_macro(*db, "t", *macro, rename_from);
  if (!stored) return 0;
  auto row = db->first_text("SELECT definition FROM _sys_macros WHERE table_ident = 't' AND name = ?1", stored->name);
  if (!row || !*row) std::abort();
  if (**row != json::to_text(*stored)) std::abort();
  auto again = json::from_text<core::macro::Macro>(**row);
  if (!again || !(*again == *stored)) std::abort();
  auto all = core::macro::macros_of_table(*db, "t");
  if (!all) std::abort();
  const core::macro::TableMacros map = core::macro::macro_map(*all);
  for (const core::macro::SavedMacro& saved : *all) {
    if (core::macro::check_macro_chain(saved.macro.name, map)) std::abort();
  }
  return 0;
}
