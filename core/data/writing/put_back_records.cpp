// Putting deleted records back: the place must be free, the copy goes in whole (id, version and
// stamps), and a caller whose role narrows the table is answered of a copy out of sight as of a
// record never deleted.
#include "core/data/writing/put_back_records.hpp"

#include <fmt/format.h>

#include "core/data/writing/clash_sight.hpp"
#include "core/data/writing/edit_support.hpp"
#include "core/data/history/history_batch.hpp"
#include "core/data/history/history_upkeep.hpp"
#include "core/data/writing/row_checks.hpp"
#include "core/data/writing/rules_in_sight.hpp"
#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/schema/tables/id_well.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::data {
namespace {

// Checks of the table's rules are left out of the statements prepared while it lives: a copy is asked
// of a filter as it was, whatever rule was added since it went.
class ChecksLeftOut {
 public:
  explicit ChecksLeftOut(const Connection& db) : db_(db), on_(db.exec("PRAGMA ignore_check_constraints = ON")) {}
  ~ChecksLeftOut() {
    if (on_) velk::ignore(db_.exec("PRAGMA ignore_check_constraints = OFF"), "the probe's answer stands either way");
  }
  ChecksLeftOut(const ChecksLeftOut&) = delete;
  ChecksLeftOut& operator=(const ChecksLeftOut&) = delete;
  bool on() const { return on_.has_value(); }

 private:
  const Connection& db_;
  velk::Expected<void, SqliteError> on_;
};

// A change of the record a rule over hidden fields reads, in the words of a change of such a field:
// a field the rule reads that the caller sees is named, else the field the rule belongs to, or the
// table when the caller sees neither. Which depends on the design alone, never on the copy.
CoreError put_back_in_rule_sight(const TableDef& visible, const std::vector<RuleOverHidden>& rules) {
  FieldValues every;
  for (const FieldDef& f : visible.fields) every.emplace(f.ident, Value::null());
  if (auto ruled = check_change_in_rule_sight(rules, visible, every); !ruled) return std::move(ruled.error());
  for (const RuleOverHidden& rule : rules) {
    if (field_by_ident(visible, rule.field) == nullptr) continue;
    auto ruled = check_change_in_rule_sight({RuleOverHidden{rule.field, rule.position, {rule.field}}}, visible,
                                            FieldValues{{rule.field, Value::null()}});
    if (!ruled) return std::move(ruled.error());
  }
  return refusal(
      fmt::format("a rule of '{}' that reads fields your role does not show refuses this record", visible.display_name),
      said("sight.ruleRefusesHidden", {{"table", visible.display_name}}));
}

}  // namespace

CoreError no_copy_kept(std::int64_t id, std::string_view table_name) {
  return refusal(fmt::format("record {} in '{}' can no longer be put back — it was deleted too long ago, or the "
                             "database has been reopened since",
                             id, table_name),
                 said("undelete.gone", {{"id", std::to_string(id)}, {"table", std::string(table_name)}}));
}

velk::Expected<bool, CoreError> copy_in_filter(const Connection& db, std::string_view table, const RemovedRecord& copy,
                                               const std::string& filter) {
  if (auto begun = db.exec("SAVEPOINT velk_copy_sight"); !begun) return std::unexpected(CoreError(begun.error()));
  bool inside = false;
  {
    const ChecksLeftOut checks(db);
    std::string marks;
    for (std::size_t i = 0; i < copy.columns.size(); ++i) marks += fmt::format("{}?{}", i > 0 ? ", " : "", i + 1);
    // Another record that took the copy's place or one of its unique values since is set aside with
    // the rest of the probe.
    auto stmt = db.prepare(fmt::format("INSERT OR REPLACE INTO {} ({}) VALUES ({})", quote_ident(table),
                                       quoted_list(copy.columns), marks));
    if (checks.on() && stmt) {
      bind_values(*stmt, copy.values);
      if (stmt->run()) {
        auto in = record_in_filter(filter, db, table, copy.id);
        inside = in && *in;
      }
    }
  }
  if (auto out = db.exec("ROLLBACK TO velk_copy_sight; RELEASE velk_copy_sight"); !out) {
    return std::unexpected(CoreError(out.error()));
  }
  return inside;
}

velk::Expected<CommitOutcome, CoreError> put_back_deleted_record(const Connection& db, std::string_view table,
                                                                 const std::vector<RemovedRecord>& records,
                                                                 const Sight& sight, const Caller& caller) {
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  if (!records.empty()) {
    if (auto rules = rules_over_hidden(*def, sight.hidden); !rules.empty()) {
      return std::unexpected(put_back_in_rule_sight(without_hidden(*def, sight.hidden), rules));
    }
  }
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
    const std::string sql = fmt::format("INSERT INTO {} ({}) VALUES ({})", quoted, quoted_list(record.columns), marks);
    auto stmt = db.prepare(sql);
    if (!stmt) return std::unexpected(CoreError(stmt.error()));
    bind_values(*stmt, record.values);
    if (auto done = stmt->run(); !done) {
      CoreError error(done.error());
      stmt->reset();
      auto unseen = clash_out_of_sight(db, table, sight, error, sql, record.id,
                                       [&](Statement& again) { bind_values(again, record.values); });
      if (!unseen) return std::unexpected(unseen.error());
      if (*unseen) return std::unexpected(clash_refusal(def->display_name));
      return std::unexpected(explain_constraint_failure(without_hidden(*def, sight.hidden), std::move(error)));
    }
    well->put_back(record.id);
    if (sight.row_filter) {
      auto inside = record_in_filter(sight.row_filter, db, table, record.id);
      if (!inside) return std::unexpected(inside.error());
      if (!*inside) return std::unexpected(no_copy_kept(record.id, def->display_name));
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
