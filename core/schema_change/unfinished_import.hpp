// The record of an import run that has not finished, kept in the same transactions as its table's
// creation and its batches, and what opening the database does with a run that never finished.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/json/json.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/tables/import_progress.hpp"

namespace velk::core::schema_change {

// An import found unfinished when the database opened.
struct UnfinishedImport {
  std::string file;
  std::string table;  // the table's display name
  std::uint64_t rows_done = 0;
  std::uint64_t rows_total = 0;
  bool removed = false;  // a new table the run was filling, dropped
  // A new table the run was filling that could not be dropped at this opening (a full or failing
  // disk): the record of the run stays, and a later opening drops it.
  bool removal_waits = false;
  bool operator==(const UnfinishedImport&) const = default;
};

constexpr auto describe(json::For<UnfinishedImport>) {
  return json::record(
      "UnfinishedImport", json::member("file", &UnfinishedImport::file),
      json::member("table", &UnfinishedImport::table), json::member("rows_done", &UnfinishedImport::rows_done),
      json::member("rows_total", &UnfinishedImport::rows_total), json::member("removed", &UnfinishedImport::removed),
      json::member("removal_waits", &UnfinishedImport::removal_waits, json::omit_default));
}

// The _sys_meta key of a table's unfinished run.
std::string unfinished_import_key(std::string_view table);

// A new table an import is about to fill: its record says no row is in yet.
velk::Expected<void, CoreError> begin_import_record(const Connection& db, std::string_view table,
                                                    const ImportProgress& run);

// A batch of rows is in, with the ids `inserted`: the record counts them, and goes once every row
// is in. A batch of a run with no record (rows added to a table the run did not make) starts one.
velk::Expected<void, CoreError> advance_import_record(const Connection& db, std::string_view table,
                                                      const ImportProgress& run,
                                                      std::span<const std::int64_t> inserted);

struct SettledImports {
  std::vector<UnfinishedImport> found;
  std::vector<std::string> journal;  // one line per run found, and what could not be done
};

// At opening: each run that never finished is taken off the record; a new table it was filling is
// dropped while it holds nothing but the run's own rows as written, and kept otherwise; rows it
// added to a table of the person's are kept and named. A table whose drop fails keeps its record,
// so that the next opening drops it.
SettledImports settle_unfinished_imports(const Database& database, const ChangeSettings& settings);

}  // namespace velk::core::schema_change
