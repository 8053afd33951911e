// Dropping a table with everything stored about it.
#include <algorithm>
#include <optional>

#include "core/schema_change/list_rules_after_drop.hpp"
#include "core/data/history/history_upkeep.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/design_store/designs_after_drop.hpp"
#include "core/design_store/reports_after_relationship.hpp"
#include "core/mail/kept_originals_prune.hpp"
#include "core/schema_change/field_changes.hpp"
#include "core/schema_change/unfinished_import.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::schema_change {
namespace {

// The side key that keeps every retired-table list that stopped reading (read_retired_tables
// reads it too), so that no ident such a list named is forgotten.
constexpr std::string_view unreadable_key = "retired_tables_unreadable";

struct RetiredList {
  std::string text;                      // the list to store, with the table in it
  std::optional<std::string> set_aside;  // the new value of the side key, when the old list did not read
};

// The tables ever dropped, so that a later table of the same name is not mistaken for the old one.
// A list that does not read is never replaced by a shorter one: its text goes to the side key.
velk::Expected<RetiredList, CoreError> retired_tables_with(const Connection& db, std::string_view table) {
  auto stored = db.first_text("SELECT value FROM _sys_meta WHERE key = ?1", std::string_view("retired_tables"));
  if (!stored) return std::unexpected(CoreError(stored.error()));
  RetiredList out;
  std::vector<std::string> names;
  if (*stored) {
    if (auto list = json::from_text<std::vector<std::string>>(**stored)) {
      names = *list;
    } else {
      auto kept = db.first_text("SELECT value FROM _sys_meta WHERE key = ?1", unreadable_key);
      if (!kept) return std::unexpected(CoreError(kept.error()));
      std::vector<std::string> texts;
      if (*kept) {
        if (auto earlier = json::from_text<std::vector<std::string>>(**kept)) {
          texts = *earlier;
        } else {
          texts.push_back(**kept);
        }
      }
      texts.push_back(**stored);
      out.set_aside = json::to_text(texts);
    }
  }
  if (std::find(names.begin(), names.end(), table) == names.end()) names.emplace_back(table);
  out.text = json::to_text(names);
  return out;
}

}  // namespace

velk::Expected<void, CoreError> drop_table(const Database& database, std::string_view table,
                                           const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto exists = table_exists(db, table);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return std::unexpected(CoreError(errors::NoSuchTable{std::string(table)}));
  auto retired = retired_tables_with(db, table);
  if (!retired) return std::unexpected(retired.error());

  const std::string ident(table);
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = drop_table_views(db); !done) return done;
  // Other tables' reports that read through a relationship of this table lose those columns
  // while the relationship is still there to be named; in the same transaction as the drop.
  if (auto done = clear_table_relationships_from_reports(*run, ident); !done) return done;
  if (auto done = run->run("DROP TABLE " + quote_ident(table)); !done) return done;
  for (std::string_view sql :
       {"DELETE FROM _sys_table_meta WHERE table_ident = ?1", "DELETE FROM _sys_field_meta WHERE table_ident = ?1",
        "DELETE FROM _sys_finds WHERE table_ident = ?1", "DELETE FROM _sys_forms WHERE table_ident = ?1",
        "DELETE FROM _sys_macros WHERE table_ident = ?1",
        // not left to the cascade: foreign keys may be off for the change
        "DELETE FROM _sys_relationship_fields WHERE relationship IN (SELECT id FROM "
        "_sys_relationships WHERE from_table = ?1 OR to_table = ?1)",
        "DELETE FROM _sys_relationships WHERE from_table = ?1 OR to_table = ?1",
        "DELETE FROM _sys_permissions WHERE table_ident = ?1"}) {
    if (auto done = run->run(sql, ident); !done) return done;
  }
  // Rows that would go by cascade, were foreign keys on during the change; grids, variables and
  // the versions shown to a sight are kept in tables made on first use, and older files may lack
  // the apps.
  for (std::string_view kept : {"_sys_app_tables", "_sys_grids", "_sys_variables", "_sys_shown_versions"}) {
    auto present = db.first_int64("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1", kept);
    if (!present) return std::unexpected(CoreError(present.error()));
    if (present->value_or(0) == 0) continue;
    if (auto done = run->run("DELETE FROM " + quote_ident(kept) + " WHERE table_ident = ?1", ident); !done) return done;
  }
  // An import that was filling the table ends with it.
  if (auto done = run->run("DELETE FROM _sys_meta WHERE key = ?1", unfinished_import_key(ident)); !done) return done;
  auto history = has_history_table(db);
  if (!history) return std::unexpected(history.error());
  if (*history) {
    if (auto forgot = forget_table_history(db, ident); !forgot) return std::unexpected(forgot.error());
  }
  if (auto done = run->run("INSERT INTO _sys_meta (key, value) VALUES (?1, ?2) "
                           "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                           std::string("retired_tables"), retired->text);
      !done) {
    return done;
  }
  if (retired->set_aside) {
    if (auto done = run->run("INSERT INTO _sys_meta (key, value) VALUES (?1, ?2) "
                             "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                             std::string(unreadable_key), *retired->set_aside);
        !done) {
      return done;
    }
  }
  // Reports and worksheets of the table, and other tables' lists kept in it, go in the same
  // transaction, so a failure leaves every design as it was.
  if (auto done = drop_table_designs(*run, ident); !done) return done;
  if (auto done = prune_list_rules(*run, ident, std::nullopt); !done) return done;
  if (auto done = prune_kept_originals(*run); !done) return done;
  if (auto done = rebuild_all_views(db, settings.compile); !done) return done;
  return run->commit();
}

}  // namespace velk::core::schema_change
