// Writing a batch of row edits: the statements are built from quoted names only and every value
// is bound; the transaction rolls back on the first refusal.
#include "core/data/writing/write_record.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/data/reading/shown_versions.hpp"
#include "core/data/writing/clash_sight.hpp"
#include "core/data/writing/counter_upkeep.hpp"
#include "core/data/writing/edit_support.hpp"
#include "core/data/history/history_batch.hpp"
#include "core/data/history/history_upkeep.hpp"
#include "core/data/writing/row_checks.hpp"
#include "core/data/writing/rules_in_sight.hpp"
#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/schema/tables/id_well.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/sql/sql_lists.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::data {
namespace {

struct Writer {
  Writer(const Connection& d, std::string t, const Sight& s, const Caller& c, const TableDef& f)
      : db(d), table(std::move(t)), sight(s), caller(c), full(f), visible(without_hidden(full, s.hidden)) {}
  const Connection& db;
  std::string table;
  const Sight& sight;
  const Caller& caller;
  const TableDef& full;
  TableDef visible;
  bool audit = false;
  std::vector<std::string> columns;     // the whole record, for a delete's copy
  std::vector<const FieldDef*> stored;  // stored fields of the full definition, table order
  std::vector<const FieldDef*> logged;  // the stored fields an insert's history keeps
  std::vector<ListCheck> lists;
  std::vector<RuleOverHidden> hidden_rules;
  bool rehearsing = false;
  // The other sights of the table, whose shown versions a change they do not see keeps, and the
  // key of the writer's own, whose shown version his save may be at.
  const ShownSights* shown = nullptr;
  std::string own_key;
  std::vector<std::string> changed;
  std::optional<HistoryBatch> history;
  std::optional<IdWell> well;
  std::optional<Counters> counters;
  WrittenEdits out;
  std::vector<std::int64_t> stale;
  // A batch of edits asks for the same few statements again and again: kept for the batch, or
  // between requests where the caller keeps them.
  KeptStatements batch_statements;
  KeptStatements* statements = &batch_statements;
  // An import's thousands of edits name the same fields row after row: each statement's text is
  // written once per set of fields named, and the read-back of what history keeps once.
  std::map<std::vector<const FieldDef*>, std::string> insert_sql;
  std::vector<const FieldDef*> shape;
  std::string logged_read_sql;
  // The pairs a record's history is noted from, written over for each record.
  std::vector<std::pair<std::string, Value>> noted_pairs;
  // An update's reading of the old values and its writing, by the set of fields it names.
  struct UpdateTexts {
    std::string read;
    std::string write;
  };
  std::map<std::vector<const FieldDef*>, UpdateTexts> update_sql;

  const UpdateTexts& update_sql_for(const std::vector<const FieldDef*>& fields) {
    auto found = update_sql.find(fields);
    if (found != update_sql.end()) return found->second;
    std::vector<std::string> names;
    for (const FieldDef* f : fields) names.push_back(f->ident);
    UpdateTexts texts;
    texts.read = fmt::format("SELECT {} FROM {} WHERE {} = ?1 AND {} = ?2", quoted_list(names), quoted_table(),
                             quote_ident("_id"), quote_ident("_version"));
    const std::size_t n = fields.size();
    std::vector<FieldDef> set_fields;
    set_fields.reserve(n);
    for (const FieldDef* f : fields) set_fields.push_back(*f);
    const std::string sets = fmt::format("{}", fmt::join(numbered_assignments(set_fields, 0), ", "));
    const std::string version = quote_ident("_version");
    if (audit) {
      texts.write =
          fmt::format("UPDATE {} SET {}, {} = {} + 1, {} = datetime('now'), {} = ?{} WHERE {} = ?{} AND {} = ?{}",
                      quoted_table(), sets, version, version, quote_ident("_updated_at"), quote_ident("_updated_by"),
                      n + 1, quote_ident("_id"), n + 2, version, n + 3);
    } else {
      texts.write = fmt::format("UPDATE {} SET {}, {} = {} + 1 WHERE {} = ?{} AND {} = ?{}", quoted_table(), sets,
                                version, version, quote_ident("_id"), n + 1, version, n + 2);
    }
    return update_sql.emplace(fields, std::move(texts)).first->second;
  }

  const std::string& insert_sql_for(const std::vector<const FieldDef*>& fields) {
    auto found = insert_sql.find(fields);
    if (found != insert_sql.end()) return found->second;
    const std::size_t n = fields.size();
    std::string sql;
    if (n > 0) {
      std::vector<std::string> names;
      std::string marks;
      for (std::size_t i = 0; i < n; ++i) {
        names.push_back(fields[i]->ident);
        marks += fmt::format("{}?{}", i > 0 ? ", " : "", i + 2);
      }
      if (audit) {
        sql = fmt::format(
            "INSERT INTO {} ({}, {}, {}, {}, {}, {}) VALUES (?1, {}, datetime('now'), datetime('now'), ?{}, ?{})",
            quoted_table(), quote_ident("_id"), quoted_list(names), quote_ident("_created_at"),
            quote_ident("_updated_at"), quote_ident("_created_by"), quote_ident("_updated_by"), marks, n + 2, n + 2);
      } else {
        sql = fmt::format("INSERT INTO {} ({}, {}) VALUES (?1, {})", quoted_table(), quote_ident("_id"),
                          quoted_list(names), marks);
      }
    } else if (audit) {
      sql = fmt::format("INSERT INTO {} ({}, {}, {}, {}, {}) VALUES (?1, datetime('now'), ?2, datetime('now'), ?2)",
                        quoted_table(), quote_ident("_id"), quote_ident("_created_at"), quote_ident("_created_by"),
                        quote_ident("_updated_at"), quote_ident("_updated_by"));
    } else {
      sql = fmt::format("INSERT INTO {} ({}) VALUES (?1)", quoted_table(), quote_ident("_id"));
    }
    return insert_sql.emplace(fields, std::move(sql)).first->second;
  }

  std::string quoted_table() const { return quote_ident(table); }

  CoreError outside(bool adding) const {
    const std::string& name = visible.display_name;
    if (adding) {
      return refusal(fmt::format("the record being added is outside the records you may work with in '{}'", name),
                     said("sight.outsideAdding", {{"table", name}}));
    }
    return refusal(fmt::format("this record is outside the records you may work with in '{}'", name),
                   said("sight.outside", {{"table", name}}));
  }

  velk::Expected<void, CoreError> check_lists(TypedValues& pairs, std::optional<std::int64_t> stored_in) {
    for (TypedValue& pair : pairs) {
      const ListCheck* check = list_check_for_field(lists, pair.field->ident);
      if (check == nullptr) continue;
      std::optional<SqlValue> current;
      if (stored_in) {
        auto row = read_stored_row(db,
                                   fmt::format("SELECT {} FROM {} WHERE {} = ?1", quote_ident(pair.field->ident),
                                               quoted_table(), quote_ident("_id")),
                                   {SqlValue(*stored_in)});
        if (!row) return std::unexpected(row.error());
        if (*row && !(*row)->empty()) current = (**row)[0];
      }
      auto fitted = check_choice_value(*check, std::move(pair.value), current);
      if (!fitted) return std::unexpected(fitted.error());
      pair.value = std::move(*fitted);
    }
    return {};
  }

  const FieldDef* field_for(std::string_view ident) const {
    if (const FieldDef* f = field_by_ident(visible, ident)) return f;
    return field_by_ident(full, ident);
  }

  // The fields' values from `first` on, written over `pairs`, whose strings keep their room from
  // record to record.
  // `Values` is `const std::vector<SqlValue>&` to copy the stored values, or `std::vector<SqlValue>`
  // to take them: a long text read back once is not held twice.
  template <class Values>
  static void typed_pairs_into(const std::vector<const FieldDef*>& fields, Values&& values, std::size_t first,
                               std::vector<std::pair<std::string, Value>>& pairs) {
    const std::size_t n = first < values.size() ? std::min(fields.size(), values.size() - first) : 0;
    pairs.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      pairs[i].first.assign(fields[i]->ident);
      if constexpr (std::is_lvalue_reference_v<Values>)
        pairs[i].second = value_from_column(fields[i]->field_type, values[first + i]);
      else
        pairs[i].second = value_from_column(fields[i]->field_type, std::move(values[first + i]));
    }
  }

  velk::Expected<void, CoreError> insert(const row_edit::Insert& edit) {
    if (auto ro = check_read_only_fields(sight.read_only, visible.fields, edit.values); !ro) return ro;
    auto pairs = type_row_values(visible, edit.values);
    if (!pairs) return std::unexpected(pairs.error());
    if (auto listed = check_lists(*pairs, std::nullopt); !listed) return listed;
    for (const CounterState& state : std::vector<CounterState>(counters->states)) {
      auto named = std::find_if(pairs->begin(), pairs->end(),
                                [&](const TypedValue& p) { return p.field->ident == state.field.ident; });
      if (named != pairs->end() && !std::holds_alternative<SqlNull>(named->value)) {
        counter_saw_value(*counters, state.field.ident, named->value);
        continue;
      }
      auto next = next_counter_value(*counters, db, state.field.ident);
      if (!next) return std::unexpected(next.error());
      if (!*next) continue;
      if (named != pairs->end()) {
        named->value = std::move(**next);
      } else if (const FieldDef* f = field_for(state.field.ident)) {
        pairs->push_back({f, std::move(**next)});
      }
    }
    auto id = well->take_next();
    if (!id) return std::unexpected(id.error());
    const std::size_t n = pairs->size();
    shape.clear();
    for (const TypedValue& p : *pairs) shape.push_back(p.field);
    const std::string& sql = insert_sql_for(shape);
    auto stmt = statements->lend(db, sql);
    if (!stmt) return std::unexpected(explain_in_sight(visible, hidden_rules, CoreError(stmt.error())));
    (*stmt)->bind(1, *id);
    // The values stay in `pairs` until the statement goes back reset, so SQLite reads them in place
    // rather than holding a copy of each.
    for (std::size_t i = 0; i < n; ++i) bind_value_in_place(**stmt, static_cast<int>(i + 2), (*pairs)[i].value);
    if (audit) (*stmt)->bind(static_cast<int>(n + 2), caller.name);
    if (auto done = (*stmt)->run(); !done) {
      CoreError error(done.error());
      (*stmt)->reset();
      const auto bind_again = [&](Statement& again) {
        again.bind(1, *id);
        for (std::size_t i = 0; i < n; ++i) bind_value_in_place(again, static_cast<int>(i + 2), (*pairs)[i].value);
        if (audit) again.bind(static_cast<int>(n + 2), caller.name);
      };
      auto unseen = clash_out_of_sight(db, table, sight, error, sql, *id, bind_again);
      if (!unseen) return std::unexpected(unseen.error());
      if (!*unseen) return std::unexpected(explain_in_sight(visible, hidden_rules, std::move(error)));
      // A rehearsal judges the record as the caller's own view of the table would, which holds
      // nothing it clashes with: answered as written, whether or not a hidden value clashes.
      if (!rehearsing) return std::unexpected(clash_refusal(visible.display_name));
      out.outcome.inserted.push_back(*id);
      return {};
    }
    auto inside = record_in_filter(sight.row_filter, db, table, *id);
    if (!inside) return std::unexpected(inside.error());
    if (!*inside) return std::unexpected(outside(true));
    if (history && !logged.empty()) {
      if (logged_read_sql.empty()) {
        std::vector<std::string> names;
        for (const FieldDef* f : logged) names.push_back(f->ident);
        logged_read_sql =
            fmt::format("SELECT {} FROM {} WHERE {} = ?1", quoted_list(names), quoted_table(), quote_ident("_id"));
      }
      velk::Expected<std::optional<std::vector<SqlValue>>, CoreError> row;
      {
        // Given back before the history is written, so SQLite's room for a long value read back is
        // freed first.
        auto read = statements->lend(db, logged_read_sql);
        if (!read) return std::unexpected(CoreError(read.error()));
        row = read_stored_row(**read, {SqlValue(*id)});
      }
      if (!row) return std::unexpected(row.error());
      if (*row) {
        typed_pairs_into(logged, std::move(**row), 0, noted_pairs);
        if (auto noted = history->note_record(*id, noted_pairs, ChangeKind::added); !noted) return noted;
      }
    } else if (history) {
      if (auto noted = history->note_record(*id, {}, ChangeKind::added); !noted) return noted;
    }
    out.outcome.inserted.push_back(*id);
    return {};
  }

  velk::Expected<void, CoreError> update(const row_edit::Update& edit) {
    auto inside = record_in_filter(sight.row_filter, db, table, edit.id);
    if (!inside) return std::unexpected(inside.error());
    if (!*inside) return std::unexpected(outside(false));
    if (auto ro = check_read_only_fields(sight.read_only, visible.fields, edit.values); !ro) return ro;
    if (auto ruled = check_change_in_rule_sight(hidden_rules, visible, edit.values); !ruled) return ruled;
    auto pairs = type_row_values(visible, edit.values);
    if (!pairs) return std::unexpected(pairs.error());
    if (auto listed = check_lists(*pairs, edit.id); !listed) return listed;
    if (pairs->empty()) return {};
    for (const TypedValue& p : *pairs) counter_saw_value(*counters, p.field->ident, p.value);
    shape.clear();
    for (const TypedValue& p : *pairs) shape.push_back(p.field);
    // A save at the version the writer's sight is shown lands on the record's true version: what
    // changed since is hidden from him, and stays.
    std::int64_t version = edit.version;
    if (!own_key.empty()) {
      auto at = true_version_shown_as(db, table, own_key, edit.id, edit.version, statements);
      if (!at) return std::unexpected(at.error());
      if (*at) version = **at;
    }
    if (shown != nullptr && !shown->empty()) {
      changed.clear();
      for (const TypedValue& p : *pairs) changed.push_back(p.field->ident);
      auto kept =
          keep_shown_before_write(db, table, audit, sights_hiding(*shown, changed), edit.id, version, statements);
      if (!kept) return kept;
    }
    const UpdateTexts& texts = update_sql_for(shape);
    std::optional<std::vector<SqlValue>> old;
    if (history) {
      auto read = statements->lend(db, texts.read);
      if (!read) return std::unexpected(CoreError(read.error()));
      auto row = read_stored_row(**read, {SqlValue(edit.id), SqlValue(version)});
      if (!row) return std::unexpected(row.error());
      old = std::move(*row);
    }
    const std::size_t n = pairs->size();
    const std::string& sql = texts.write;
    auto stmt = statements->lend(db, sql);
    if (!stmt) return std::unexpected(explain_in_sight(visible, hidden_rules, CoreError(stmt.error())));
    int index = 0;
    for (const TypedValue& p : *pairs) bind_value_in_place(**stmt, ++index, p.value);
    if (audit) (*stmt)->bind(++index, caller.name);
    (*stmt)->bind(++index, edit.id);
    (*stmt)->bind(++index, version);
    if (auto done = (*stmt)->run(); !done) {
      CoreError error(done.error());
      (*stmt)->reset();
      const auto bind_again = [&](Statement& again) {
        int at = 0;
        for (const TypedValue& p : *pairs) bind_value_in_place(again, ++at, p.value);
        if (audit) again.bind(++at, caller.name);
        again.bind(++at, edit.id);
        again.bind(++at, version);
      };
      auto unseen = clash_out_of_sight(db, table, sight, error, sql, edit.id, bind_again);
      if (!unseen) return std::unexpected(unseen.error());
      if (!*unseen) return std::unexpected(explain_in_sight(visible, hidden_rules, std::move(error)));
      if (!rehearsing) return std::unexpected(clash_refusal(visible.display_name));
      ++out.outcome.updated;
      return {};
    }
    if (db.changes() == 0) {
      stale.push_back(edit.id);
      return {};
    }
    if (shown != nullptr && !shown->empty()) {
      if (auto moved = move_shown_after_write(db, table, audit, edit.id, statements); !moved) return moved;
    }
    ++out.outcome.updated;
    if (old) {
      for (std::size_t i = 0; i < n && i < old->size(); ++i) {
        const TypedValue& p = (*pairs)[i];
        if (same_stored_value(p.value, (*old)[i])) continue;
        auto noted = history->note_change(edit.id, p.field->ident, value_from_column(p.field->field_type, (*old)[i]),
                                          value_from_column(p.field->field_type, p.value), ChangeKind::changed);
        if (!noted) return noted;
      }
    }
    return {};
  }

  velk::Expected<void, CoreError> remove(const row_edit::Delete& edit) {
    auto inside = record_in_filter(sight.row_filter, db, table, edit.id);
    if (!inside) return std::unexpected(inside.error());
    if (!*inside) return std::unexpected(outside(false));
    // The copy kept for putting back names its columns through the quoting like every other statement.
    auto row = read_stored_row(db,
                               fmt::format("SELECT {} FROM {} WHERE {} = ?1 AND {} = ?2", quoted_list(columns),
                                           quoted_table(), quote_ident("_id"), quote_ident("_version")),
                               {SqlValue(edit.id), SqlValue(edit.version)});
    if (!row) return std::unexpected(row.error());
    auto done = db.run(fmt::format("DELETE FROM {} WHERE {} = ?1 AND {} = ?2", quoted_table(), quote_ident("_id"),
                                   quote_ident("_version")),
                       edit.id, edit.version);
    if (!done) return std::unexpected(CoreError(done.error()));
    if (db.changes() == 0) {
      stale.push_back(edit.id);
      return {};
    }
    ++out.outcome.deleted;
    if (!*row) return {};
    if (history) {
      const std::size_t first = columns.size() - stored.size();
      typed_pairs_into(stored, **row, first, noted_pairs);
      if (auto noted = history->note_record(edit.id, noted_pairs, ChangeKind::deleted); !noted) return noted;
    }
    out.removed.push_back(RemovedRecord{columns, std::move(**row), edit.id});
    return {};
  }
};

}  // namespace

velk::Expected<WrittenEdits, CoreError> write_record(const Connection& db, std::string_view table,
                                                     const std::vector<RowEdit>& edits, const Sight& sight,
                                                     const Caller& caller, const std::vector<std::string>& unlogged,
                                                     KeptStatements* kept, const WriteShape* shape,
                                                     const ListReachOf& list_reach, bool rehearsing,
                                                     const ShownSights* shown) {
  std::optional<WriteShape> read;
  if (shape == nullptr) {
    auto fresh = read_write_shape(db, table, kept);
    if (!fresh) return std::unexpected(fresh.error());
    shape = &read.emplace(std::move(*fresh));
  }
  Writer w(db, std::string(table), sight, caller, shape->full);
  if (kept != nullptr) w.statements = kept;
  w.audit = shape->audit;
  w.columns = record_column_names(w.full, w.audit);
  for (const FieldDef& f : w.full.fields) {
    if (!is_stored_field(f)) continue;
    w.stored.push_back(&f);
  }
  w.logged = leave_out_fields(unlogged, w.stored);
  std::set<std::string> named;
  for (const RowEdit& e : edits) {
    if (const auto* i = std::get_if<row_edit::Insert>(&e)) {
      for (const auto& [k, v] : i->values) named.insert(k);
    } else if (const auto* u = std::get_if<row_edit::Update>(&e)) {
      for (const auto& [k, v] : u->values) named.insert(k);
    }
  }
  w.lists = list_checks_for(db, w.full, named, list_reach);
  w.hidden_rules = rules_over_hidden(w.full, sight.hidden);
  w.rehearsing = rehearsing;
  w.shown = shown;
  w.own_key = sight_key(sight.hidden);

  auto tx = EditTransaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (shape->keeps_history) {
    auto batch = HistoryBatch::start(db, table, caller, kept);
    if (!batch) return std::unexpected(batch.error());
    w.history.emplace(std::move(*batch));
  }
  auto well = IdWell::read(db, table, kept);
  if (!well) return std::unexpected(well.error());
  w.well.emplace(std::move(*well));
  auto counters = load_counters(db, w.full);
  if (!counters) return std::unexpected(counters.error());
  w.counters.emplace(std::move(*counters));

  for (std::size_t p = 0; p < edits.size(); ++p) {
    auto done = std::visit(
        [&](const auto& edit) -> velk::Expected<void, CoreError> {
          using T = std::remove_cvref_t<decltype(edit)>;
          if constexpr (std::is_same_v<T, row_edit::Insert>) {
            return w.insert(edit);
          } else if constexpr (std::is_same_v<T, row_edit::Update>) {
            return w.update(edit);
          } else {
            return w.remove(edit);
          }
        },
        static_cast<const RowEdit::variant&>(edits[p]));
    if (!done) return std::unexpected(error_at(std::move(done.error()), p));
  }
  if (!w.stale.empty()) return std::unexpected(CoreError(errors::Stale{std::string(table), std::move(w.stale)}));
  if (w.history) {
    auto finished = w.history->finish();
    w.history.reset();
    if (!finished) return std::unexpected(finished.error());
  }
  // The mark is raised even by a batch that adds nothing.
  if (auto raised = w.well->store_always(db, kept); !raised) return std::unexpected(raised.error());
  if (auto saved = save_counters(*w.counters, db); !saved) return std::unexpected(saved.error());
  if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
  return std::move(w.out);
}

}  // namespace velk::core::data
