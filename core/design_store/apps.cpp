// Listing, saving, deleting and ordering apps.
#include "core/design_store/apps.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/db/system_tables/schema_queries.hpp"
#include "core/design_store/design_rewrites.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::design_store {
namespace {

std::unexpected<CoreError> no_such_app(std::string_view name) {
  return refuse(fmt::format("there is no app named '{}'", name), said("apps.noSuch", {{"name", std::string(name)}}));
}

velk::Expected<std::optional<std::int64_t>, CoreError> app_id(const Connection& db, std::string_view name) {
  auto id = db.first_int64("SELECT id FROM _sys_apps WHERE name = ?1 COLLATE NOCASE", std::string(name));
  if (!id) return std::unexpected(CoreError(id.error()));
  return *id;
}

}  // namespace

velk::Expected<std::vector<App>, CoreError> all_apps(const Connection& db) {
  auto stmt = db.prepare("SELECT id, name FROM _sys_apps ORDER BY position, name COLLATE NOCASE");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<std::pair<std::int64_t, App>> apps;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    apps.push_back({stmt->column_int64(0), App{stmt->column_optional_text(1).value_or(""), {}}});
  }
  auto tables = db.prepare("SELECT table_ident FROM _sys_app_tables WHERE app_id = ?1 ORDER BY position");
  if (!tables) return std::unexpected(CoreError(tables.error()));
  std::vector<App> out;
  for (auto& [id, app] : apps) {
    tables->reset();
    tables->bind(1, id);
    while (true) {
      auto row = tables->step();
      if (!row) return std::unexpected(CoreError(row.error()));
      if (!*row) break;
      app.tables.push_back(tables->column_optional_text(0).value_or(""));
    }
    out.push_back(std::move(app));
  }
  return out;
}

velk::Expected<App, CoreError> save_app(const Connection& db, const App& given,
                                        const std::optional<std::string>& rename_from, const ChangeSettings& settings) {
  App app;
  app.name = std::string(trim_white_space(given.name));
  if (app.name.empty()) return refuse("an app needs a name", said("apps.needsName"));
  if (given.tables.size() > most_app_tables) {
    return refuse(fmt::format("an app can show at most {} tables", most_app_tables),
                  said("apps.tooManyTables", {{"max", std::to_string(most_app_tables)}}));
  }
  auto user_tables = user_table_names(db);
  if (!user_tables) return std::unexpected(user_tables.error());
  for (const std::string& table : given.tables) {
    if (std::find(user_tables->begin(), user_tables->end(), table) == user_tables->end()) {
      return refuse(fmt::format("there is no table '{}' to put in '{}'", table, app.name),
                    said("apps.noSuchTable", {{"name", app.name}, {"table", table}}));
    }
    if (std::find(app.tables.begin(), app.tables.end(), table) == app.tables.end()) app.tables.push_back(table);
  }
  std::optional<std::string> from;
  if (rename_from && !trim_white_space(*rename_from).empty()) from = std::string(trim_white_space(*rename_from));

  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  auto named = app_id(db, app.name);
  if (!named) return std::unexpected(named.error());
  std::optional<std::int64_t> id = *named;
  if (from) {
    auto old = app_id(db, *from);
    if (!old) return std::unexpected(old.error());
    if (!*old) return no_such_app(*from);
    if (id && *id != **old) {
      return refuse(fmt::format("there is already an app named '{}'", app.name),
                    said("apps.nameTaken", {{"name", app.name}}));
    }
    id = *old;
  }
  if (id) {
    if (auto done =
            run->run("UPDATE _sys_apps SET name = ?2, updated_at = datetime('now') WHERE id = ?1", *id, app.name);
        !done) {
      return std::unexpected(done.error());
    }
  } else {
    auto next = db.first_int64("SELECT coalesce(max(position), 0) + 1 FROM _sys_apps");
    if (!next) return std::unexpected(CoreError(next.error()));
    if (auto done = run->run("INSERT INTO _sys_apps (name, position) VALUES (?1, ?2)", app.name, next->value_or(1));
        !done) {
      return std::unexpected(done.error());
    }
    auto made = app_id(db, app.name);
    if (!made) return std::unexpected(made.error());
    id = *made;
  }
  if (auto done = run->run("DELETE FROM _sys_app_tables WHERE app_id = ?1", *id); !done)
    return std::unexpected(done.error());
  for (std::size_t i = 0; i < app.tables.size(); ++i) {
    if (auto done = run->run("INSERT INTO _sys_app_tables (app_id, table_ident, position) VALUES (?1, ?2, ?3)", *id,
                             app.tables[i], static_cast<std::int64_t>(i));
        !done) {
      return std::unexpected(done.error());
    }
  }
  // Inside the save's transaction, as every other rename: a failed rewrite leaves the old name.
  if (from && *from != app.name) {
    if (auto done = rewrite_app_name(*run, *from, app.name); !done) return std::unexpected(done.error());
  }
  if (auto done = run->commit(); !done) return std::unexpected(done.error());
  return app;
}

velk::Expected<void, CoreError> delete_app_named(const Connection& db, std::string_view name) {
  auto done = db.run("DELETE FROM _sys_apps WHERE name = ?1 COLLATE NOCASE", std::string(trim_white_space(name)));
  if (!done) return std::unexpected(CoreError(done.error()));
  if (db.changes() == 0) return no_such_app(name);
  return {};
}

velk::Expected<void, CoreError> reorder_apps_by(const Connection& db, std::span<const std::string> names,
                                                const ChangeSettings& settings) {
  auto stmt = db.prepare("SELECT id, name FROM _sys_apps");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<std::pair<std::int64_t, std::string>> apps;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    apps.emplace_back(stmt->column_int64(0), stmt->column_optional_text(1).value_or(""));
  }
  // Matched by the column's own NOCASE rule, so every name found is one the UPDATE reaches.
  std::vector<std::int64_t> order;
  for (const std::string& sent : names) {
    const std::string_view key = trim_white_space(sent);
    const auto found =
        std::find_if(apps.begin(), apps.end(), [&](const auto& a) { return same_ignoring_ascii_case(a.second, key); });
    if (found == apps.end()) return no_such_app(sent);
    if (std::find(order.begin(), order.end(), found->first) != order.end()) {
      return refuse(fmt::format("'{}' is named twice", sent), said("apps.twice", {{"name", sent}}));
    }
    order.push_back(found->first);
  }
  if (order.size() != apps.size()) {
    return refuse("every app has to be given a place in the order", said("apps.everyApp"));
  }
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (auto done =
            run->run("UPDATE _sys_apps SET position = ?2, updated_at = datetime('now')\n             WHERE id = ?1",
                     order[k], static_cast<std::int64_t>(k + 1));
        !done) {
      return std::unexpected(done.error());
    }
    if (db.changes() != 1)
      return std::unexpected(CoreError::conflict("an app changed while it was being put in order"));
  }
  return run->commit();
}

}  // namespace velk::core::design_store
