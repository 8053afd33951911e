// Putting deleted records back: the place must be free, the copy goes in whole (id, version and
// stamps), and the caller's row filter is judged on the record as it comes back.
#include "core/data/writing/put_back_records.hpp"

#include <fmt/format.h>

#include "core/data/writing/edit_support.hpp"
#include "core/data/history/history_batch.hpp"
#include "core/data/history/history_upkeep.hpp"
#include "core/data/writing/row_checks.hpp"
#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/schema/tables/id_well.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::data {

velk::Expected<CommitOutcome, CoreError> put_back_deleted_record(const Connection& db, std::string_view table,
                                                                 const std::vector<RemovedRecord>& records,
                                                                 const std::optional<std::string>& row_filter,
                                                                 const Caller& caller) {
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  auto keeps = has_history_table(db);
  if (!keeps) return std::unexpected(keeps.error());
  std::vector<const FieldDef*> stored;
  std::vector<std::string> stored_names;
  for (const FieldDef& f : def->fields) {
    if (!is_stored_field(f)) continue;
    stored.push_back(&f);
    stored_names.push_back(f.ident);
  }
  const std::string quoted = quote_ident(table);
  const std::string id_column = quote_ident("_id");

  auto tx = EditTransaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  std::optional<HistoryBatch> history;
  if (*keeps) {
    auto batch = HistoryBatch::start(db, table, caller);
    if (!batch) return std::unexpected(batch.error());
    history.emplace(std::move(*batch));
  }
  auto well = IdWell::read(db, table);
  if (!well) return std::unexpected(well.error());

  CommitOutcome outcome;
  for (const RemovedRecord& record : records) {
    auto taken = db.first_int64(fmt::format("SELECT count(*) FROM {} WHERE {} = ?1", quoted, id_column), record.id);
    if (!taken) return std::unexpected(CoreError(taken.error()));
    if (taken->value_or(0) > 0) {
      return std::unexpected(refusal(
          fmt::format("a record added to '{}' since has taken the deleted one's place, so it cannot be put back — it "
                      "is in the restore points",
                      def->display_name),
          said("undelete.placeTaken", {{"table", def->display_name}})));
    }
    std::string marks;
    for (std::size_t i = 0; i < record.columns.size(); ++i) marks += fmt::format("{}?{}", i > 0 ? ", " : "", i + 1);
    auto stmt = db.prepare(fmt::format("INSERT INTO {} ({}) VALUES ({})", quoted, quoted_list(record.columns), marks));
    if (!stmt) return std::unexpected(CoreError(stmt.error()));
    bind_values(*stmt, record.values);
    if (auto done = stmt->run(); !done)
      return std::unexpected(explain_constraint_failure(*def, CoreError(done.error())));
    well->put_back(record.id);
    if (row_filter) {
      auto inside = record_in_filter(row_filter, db, table, record.id);
      if (!inside) return std::unexpected(inside.error());
      if (!*inside) {
        return std::unexpected(
            refusal(fmt::format("the record being put back is outside the records you may work with in '{}'",
                                def->display_name),
                    said("undelete.outside", {{"table", def->display_name}})));
      }
    }
    if (history) {
      std::vector<std::pair<std::string, Value>> pairs;
      if (!stored.empty()) {
        auto row = read_stored_row(
            db, fmt::format("SELECT {} FROM {} WHERE {} = ?1", quoted_list(stored_names), quoted, id_column),
            {SqlValue(record.id)});
        if (!row) return std::unexpected(row.error());
        if (*row) {
          for (std::size_t i = 0; i < stored.size() && i < (*row)->size(); ++i) {
            pairs.emplace_back(stored[i]->ident, value_from_column(stored[i]->field_type, (**row)[i]));
          }
        }
      }
      if (auto noted = history->note_record(record.id, pairs, ChangeKind::restored); !noted) {
        return std::unexpected(noted.error());
      }
    }
    outcome.inserted.push_back(record.id);
  }
  if (history) {
    auto finished = history->finish();
    history.reset();
    if (!finished) return std::unexpected(finished.error());
  }
  if (auto raised = well->store(db); !raised) return std::unexpected(raised.error());
  if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
  return outcome;
}

}  // namespace velk::core::data
