// Keeping the record of an unfinished import run in _sys_meta, and settling runs that never
// finished when the database opens.
#include "core/schema_change/unfinished_import.hpp"

#include <fmt/format.h>

#include <optional>

#include "core/db/sqlite/quote.hpp"
#include "core/schema_change/field_changes.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::schema_change {
namespace {

// The keys of every run share this start; ';' is the byte after ':', which ends the range.
constexpr std::string_view run_key_start = "import_run:";
constexpr std::string_view run_key_end = "import_run;";

struct StoredImportRun {
  std::string file;
  std::uint64_t rows_done = 0;
  std::uint64_t rows_total = 0;
  bool new_table = false;
  // The wrapping sum of the ids the run wrote; none in records kept before it was counted.
  std::optional<std::int64_t> id_sum;
};

constexpr auto describe(json::For<StoredImportRun>) {
  return json::record(
      "StoredImportRun", json::member("file", &StoredImportRun::file),
      json::member("rows_done", &StoredImportRun::rows_done), json::member("rows_total", &StoredImportRun::rows_total),
      json::member("new_table", &StoredImportRun::new_table), json::member("id_sum", &StoredImportRun::id_sum));
}

velk::Expected<void, CoreError> store_run(const Connection& db, std::string_view table, const StoredImportRun& run) {
  auto done = db.run(
      "INSERT INTO _sys_meta (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
      unfinished_import_key(table), json::to_text(run));
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

velk::Expected<void, CoreError> forget_run(const Connection& db, std::string_view key) {
  auto done = db.run("DELETE FROM _sys_meta WHERE key = ?1", std::string(key));
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

struct RunRow {
  std::string key;
  std::string value;
};

velk::Expected<std::vector<RunRow>, CoreError> stored_runs(const Connection& db) {
  auto stmt = db.prepare("SELECT key, value FROM _sys_meta WHERE key >= ?1 AND key < ?2 ORDER BY key");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind_all(std::string(run_key_start), std::string(run_key_end));
  std::vector<RunRow> rows;
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    rows.push_back({stmt->column_text(0), stmt->column_text(1)});
  }
  return rows;
}

std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// True while the table holds exactly the run's rows as it wrote them: as many as it counted, with
// the ids it wrote, none changed since ("_version" still 0). A desk's import over a sharing host
// leaves the table open to everyone else meanwhile, and their records must outlive the settling.
velk::Expected<bool, CoreError> holds_only_the_runs_rows(const Connection& db, std::string_view table,
                                                         const StoredImportRun& run) {
  auto stmt =
      db.prepare(fmt::format("SELECT {}, {} FROM {}", quote_ident("_id"), quote_ident("_version"), quote_ident(table)));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::uint64_t rows = 0;
  std::int64_t id_sum = 0;
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    if (stmt->column_int64(1) != 0) return false;
    ++rows;
    if (rows > run.rows_done) return false;
    id_sum = wrapping_add(id_sum, stmt->column_int64(0));
  }
  return rows == run.rows_done && (!run.id_sum || *run.id_sum == id_sum);
}

}  // namespace

std::string unfinished_import_key(std::string_view table) { return std::string(run_key_start) + std::string(table); }

velk::Expected<void, CoreError> begin_import_record(const Connection& db, std::string_view table,
                                                    const ImportProgress& run) {
  if (run.rows == 0) return {};
  return store_run(db, table, StoredImportRun{run.file, 0, run.rows, true, 0});
}

velk::Expected<void, CoreError> advance_import_record(const Connection& db, std::string_view table,
                                                      const ImportProgress& run,
                                                      std::span<const std::int64_t> inserted) {
  const std::string key = unfinished_import_key(table);
  auto stored = db.first_text("SELECT value FROM _sys_meta WHERE key = ?1", key);
  if (!stored) return std::unexpected(CoreError(stored.error()));
  StoredImportRun record{run.file, 0, run.rows, false, std::nullopt};
  if (*stored) {
    // A record that does not read counts from here, rather than stopping the batch.
    if (auto earlier = json::from_text<StoredImportRun>(**stored)) record = *earlier;
  }
  record.rows_done += inserted.size();
  if (record.id_sum) {
    for (const std::int64_t id : inserted) record.id_sum = wrapping_add(*record.id_sum, id);
  }
  if (record.rows_done >= record.rows_total) return forget_run(db, key);
  return store_run(db, table, record);
}

SettledImports settle_unfinished_imports(const Database& database, const ChangeSettings& settings) {
  const Connection& db = database.connection;
  SettledImports out;
  auto runs = stored_runs(db);
  if (!runs) {
    out.journal.push_back("unfinished imports could not be looked for: " + runs.error().text());
    return out;
  }
  for (const RunRow& row : *runs) {
    const std::string table = row.key.substr(run_key_start.size());
    const auto forget = [&] {
      if (auto gone = forget_run(db, row.key); !gone) {
        out.journal.push_back("the record of an import into " + table +
                              " could not be removed: " + gone.error().text());
      }
    };
    auto run = json::from_text<StoredImportRun>(row.value);
    if (!run) {
      out.journal.push_back("an unreadable record of an import into " + table + " was removed");
      forget();
      continue;
    }
    auto exists = table_exists(db, table);
    if (exists && !*exists) {  // dropped some other way: nothing is left to name
      forget();
      continue;
    }
    auto def =
        exists ? load_table_def(db, table) : velk::Expected<TableDef, CoreError>(std::unexpected(exists.error()));
    if (!def) {  // kept for the next opening
      out.journal.push_back("an unfinished import into " + table + " could not be looked at: " + def.error().text());
      continue;
    }
    UnfinishedImport found{run->file, def->display_name, run->rows_done, run->rows_total, false};
    auto untouched =
        run->new_table ? holds_only_the_runs_rows(db, table, *run) : velk::Expected<bool, CoreError>(false);
    if (!untouched) {  // kept for the next opening
      out.journal.push_back("an unfinished import into " + table +
                            " could not be looked at: " + untouched.error().text());
      continue;
    }
    if (run->new_table && !*untouched) {
      forget();
      out.journal.push_back(fmt::format(
          "the import of {} stopped after {} of {} rows; the table '{}' it was filling was kept, since records in it "
          "were added or changed meanwhile",
          found.file, found.rows_done, found.rows_total, found.table));
    } else if (run->new_table) {
      // The drop takes the record with it.
      if (auto dropped = drop_table(database, table, settings); !dropped) {
        out.journal.push_back(fmt::format(
            "the import of {} stopped after {} of {} rows; the table '{}' it was filling could not be removed: {}",
            found.file, found.rows_done, found.rows_total, found.table, dropped.error().text()));
        found.removal_waits = true;
        out.found.push_back(std::move(found));
        continue;
      }
      found.removed = true;
      out.journal.push_back(
          fmt::format("the import of {} stopped after {} of {} rows; the table '{}' it was filling was removed",
                      found.file, found.rows_done, found.rows_total, found.table));
    } else {
      forget();
      out.journal.push_back(
          fmt::format("the import of {} into '{}' stopped after {} of {} rows; the rows it added stay", found.file,
                      found.table, found.rows_done, found.rows_total));
    }
    out.found.push_back(std::move(found));
  }
  return out;
}

}  // namespace velk::core::schema_change
