// Reading every record of a table, checking an update against what its check counted, and applying it.
#include "import/update/update_run.hpp"

#include <algorithm>

#include "core/protocol/catalogue/record_rows.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/convert/value_text.hpp"
#include "import/words/update_words.hpp"
#include "core/expected.hpp"

namespace velk::import {
namespace {

const core::value::Said* said_of(const core::value::CommandError& error) {
  using namespace core::value::command_error;
  return std::visit(
      [](const auto& e) -> const core::value::Said* {
        if constexpr (requires { e.said; }) {
          return e.said ? &*e.said : nullptr;
        } else {
          return nullptr;
        }
      },
      error.kind);
}

std::optional<std::uint64_t> at_of(const core::value::CommandError& error) {
  if (const auto* c = std::get_if<core::value::command_error::Conflict>(&error.kind)) return c->at;
  if (const auto* i = std::get_if<core::value::command_error::Invalid>(&error.kind)) return i->at;
  return std::nullopt;
}

NamedColumns columns_of(const TablePlan& plan) {
  NamedColumns out;
  for (std::size_t i = 0; i < plan.targets.size(); ++i) {
    if (!plan.targets[i]) continue;
    for (const auto& f : plan.table.fields) {
      if (f.ident == *plan.targets[i]) out.emplace_back(f.display_name, i);
    }
  }
  return out;
}

// The field names a refusal is about, with the row's values in them.
std::vector<Held> refused_held(const TablePlan& plan, const SourceRows& rows, std::size_t row,
                               const core::value::CommandError& refusal) {
  const core::value::Said* said = said_of(refusal);
  if (!said || std::holds_alternative<core::value::command_error::Stale>(refusal.kind) ||
      std::holds_alternative<core::value::command_error::Internal>(refusal.kind) || row >= rows.rows.size())
    return {};
  std::vector<Held> held;
  const auto columns = columns_of(plan);
  for (const auto& [name, value] : said->params) {
    const bool digits =
        name.size() > 7 && std::all_of(name.begin() + 7, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (name != "field" && !(name.starts_with("fields.") && digits)) continue;
    for (const auto& [field, column] : columns) {
      if (field == value && column < rows.rows[row].size() && !rows.rows[row][column].is_null()) {
        held.emplace_back(field, core::value::value_text(rows.rows[row][column]));
        break;
      }
    }
  }
  return held;
}

// The file is read again for the one row a refusal names, so its rows need not be held meanwhile.
// A row the reading no longer reaches gives an empty answer.
SourceRows row_at(const ReadRows& read, std::size_t position) {
  SourceRows out;
  std::size_t first = 0;
  velk::ignore(read([&](SourceRows& batch) -> ImportResult<void> {
                 if (position >= first && position - first < batch.rows.size()) {
                   const std::size_t at = position - first;
                   out.rows.push_back(std::move(batch.rows[at]));
                   out.row_numbers.push_back(row_number(batch, at));
                   for (const auto& [row, column] : batch.emptied_cells)
                     if (row == at) out.emptied_cells.insert({0, column});
                   return std::unexpected(plain_error("found"));  // the rest of the file is not needed
                 }
                 first += batch.rows.size();
                 return {};
               }),
               "a row the reading no longer reaches gives an empty answer");
  return out;
}

// The row's number in the file: its own, or its position from 1 when the reading no longer has it.
std::uint64_t number_at(const SourceRows& row, std::size_t position) {
  return row.rows.empty() ? position + 1 : row_number(row, 0);
}

// `wrapper` says what became of the table: nothing changed by the run, or nothing a check's
// rehearsal of it would change.
ImportError update_commit_error(const TablePlan& plan, const Updating& updating, const ReadRows& read,
                                const PreparedUpdate& prepared, const core::value::CommandError& error,
                                const std::vector<std::string>& widened, Wrapper wrapper = Wrapper::nothing_changed) {
  const std::string& table = plan.table.display_name;
  if (const auto* stale = std::get_if<core::value::command_error::Stale>(&error.kind); stale && !stale->rows.empty()) {
    const std::int64_t id = stale->rows.front();
    for (const auto& e : prepared.places) {
      if (e.record == id) return stopping(words::record_changed(table, id, number_at(row_at(read, e.row), e.row)));
    }
  }
  const auto at = at_of(error);
  if (const core::value::Said* said = said_of(error); said && said->key == "lock.held") {
    const auto holder = said->params.find("holder");
    if (holder != said->params.end() && at && *at < prepared.places.size() && prepared.places[*at].record) {
      const auto& e = prepared.places[*at];
      return stopping(words::record_busy(table, *e.record, number_at(row_at(read, e.row), e.row), holder->second));
    }
  }
  MessagePart where;
  if (at && *at < prepared.places.size()) {
    const std::size_t position = prepared.places[*at].row;
    const SourceRows row = row_at(read, position);
    auto held = refused_held(plan, row, 0, error);
    if (held.empty() && !row.rows.empty())
      held = held_conditions(plan, updating, prepared.match_columns, row.rows.front());
    where = row_place(number_at(row, position), held);
  }
  return failure_wrapper(wrapper, table, error, where, widened);
}

// Hears each row of the second reading and keeps the edit it makes, with its place in the file.
UpdateClassifier::ActionSink edit_keeper(const TablePlan& plan, const Updating& updating,
                                         const UpdateClassifier& classifier, PreparedUpdate& out) {
  return [&plan, &updating, &classifier, &out, position = std::size_t{0}](
             const SourceRows& batch, std::size_t row, const RowAction& action,
             const core::data::Row* record) mutable -> ImportResult<void> {
    const std::size_t at = position++;
    if (auto edit = update_row_edit(plan, batch, row, action, record, classifier.cells(), updating.empty_clears)) {
      std::optional<std::int64_t> id;
      if (action.kind == RowActionKind::update) id = action.record;
      out.edits.push_back(std::move(*edit));
      out.places.push_back({at, id});
    }
    return {};
  };
}

// The edits sent as the run sends them, to be written and taken back at once: a rule, a unique
// field or a required field that would refuse the run names its row now, in the run's words,
// and nothing changes. None when the rehearsal stands, or the host is too old to take one back
// (the run still refuses such a file whole).
ImportResult<std::optional<Remark>> rehearsed_stop(CommandTarget& target, const core::access::Caller& caller,
                                                   const TablePlan& plan, const Updating& updating,
                                                   const ReadRows& read, PreparedUpdate& prepared) {
  core::data::CommitEditArgs commit;
  commit.table = plan.table.ident;
  commit.rehearse = true;
  commit.edits.reserve(prepared.edits.size());
  while (!prepared.edits.empty()) {
    commit.edits.push_back(std::move(prepared.edits.front()));
    prepared.edits.pop_front();
  }
  auto rehearsed =
      target.run_command(caller, core::protocol::Command::make<core::protocol::kinds::commit_edit>(std::move(commit)));
  if (rehearsed) return std::nullopt;
  const core::value::CommandError& refusal = rehearsed.error();
  if (const core::value::Said* said = said_of(refusal); said && said->key == "net.olderHost") return std::nullopt;
  // A fault of the engine or of the link is the check's failure, not the file's stop.
  if (std::holds_alternative<core::value::command_error::Internal>(refusal.kind))
    return std::unexpected(EngineError{refusal});
  const ImportError stop = update_commit_error(plan, updating, read, prepared, refusal, {}, Wrapper::would_stop);
  const auto* engine = std::get_if<EngineError>(&stop);
  const core::value::Said* said = engine ? said_of(engine->error) : nullptr;
  if (!said) return std::unexpected(stop);
  return Remark{import_error_text(stop), *said};
}

}  // namespace

ImportResult<void> check_update_rights(const TablePlan& plan) {
  if (plan.table.rights.update) return {};
  const std::string& table = plan.table.display_name;
  core::value::CommandError error = core::value::CommandError::denied("change records in '" + table + "'");
  error.with_said(core::value::said("denied.changeRecords", {{"table", table}}));
  return std::unexpected(EngineError{std::move(error)});
}

namespace {

// Both readings of the file through the classifier; `sink` hears each row's final fate. A file
// that changed between the readings is refused, since the fates of the second reading were
// settled by what the first one counted.
ImportResult<UpdateCheck> classify_file(UpdateClassifier& classifier, const TablePlan& plan, const ReadRows& read,
                                        const UpdateClassifier::ActionSink& sink, std::vector<std::uint64_t>& emptied) {
  auto first = read([&](SourceRows& batch) { return classifier.first_reading(batch); });
  if (!first) return std::unexpected(std::move(first.error()));
  auto second = read([&](SourceRows& batch) { return classifier.second_reading(batch, sink); });
  if (!second) return std::unexpected(std::move(second.error()));
  if (!classifier.readings_agree()) return std::unexpected(stopping(words::file_changed(plan.table.display_name)));
  emptied = std::move(second->emptied);
  return classifier.finish();
}

}  // namespace

ImportResult<UpdateCheck> check_update(CommandTarget& target, const core::access::Caller& caller, const TablePlan& plan,
                                       const Updating& updating, const ReadRows& read,
                                       std::vector<std::uint64_t>& emptied, bool rehearse) {
  if (auto rights = check_update_rights(plan); !rights) return std::unexpected(std::move(rights.error()));
  if (auto match = check_match_fields(plan, updating); !match) return std::unexpected(std::move(match.error()));
  TargetRecords records(target, caller, plan.table.ident);
  auto classifier = UpdateClassifier::make(plan, updating, records, target.request_limit());
  if (!classifier) return std::unexpected(std::move(classifier.error()));
  // The edits are kept as the run keeps them, so the rehearsal sends what the run would.
  PreparedUpdate prepared;
  auto checked = classify_file(
      *classifier, plan, read,
      rehearse ? edit_keeper(plan, updating, *classifier, prepared) : UpdateClassifier::ActionSink{}, emptied);
  if (!checked) return std::unexpected(std::move(checked.error()));
  // A file that stops the run already is told by its rows; one that changes nothing has nothing to rehearse.
  if (!rehearse || checked->stopping_rows > 0 || !checked->stops.empty() || prepared.places.empty()) return checked;
  prepared.match_columns = classifier->match_columns();
  auto stop = rehearsed_stop(target, caller, plan, updating, read, prepared);
  if (!stop) return std::unexpected(std::move(stop.error()));
  if (*stop) checked->stops.push_back(std::move(**stop));
  return checked;
}

std::vector<Remark> narrowed_remarks(const core::access::Caller& caller, const core::schema::TableDef& table) {
  const auto& narrowed = table.rights.narrowed;
  if (narrowed) {
    if (*narrowed) return {words::narrowed(table.display_name)};
    return {};
  }
  if (caller.admin || caller.full_rights) return {};
  return {words::narrowed_unsaid(table.display_name)};
}

ImportResult<PreparedUpdate> prepare_update(CommandTarget& target, const core::access::Caller& caller,
                                            const TablePlan& plan, const Updating& updating, const ReadRows& rows) {
  const std::string& table = plan.table.display_name;
  if (auto rights = check_update_rights(plan); !rights) return std::unexpected(std::move(rights.error()));
  if (!updating.read) return std::unexpected(stopping(words::unread(table)));
  const Reading& read = *updating.read;
  const Choice now = update_choice_of(updating);
  if (!read.choice || read.choice->match_on != now.match_on || read.choice->add_rest != now.add_rest ||
      read.choice->empty_clears != now.empty_clears)
    return std::unexpected(stopping(words::choice_changed(table)));
  TargetRecords records(target, caller, plan.table.ident);
  auto classifier = UpdateClassifier::make(plan, updating, records, target.request_limit());
  if (!classifier) return std::unexpected(std::move(classifier.error()));
  // The edits are made as the rows are read the second time; they are only sent when nothing
  // below refuses the run.
  PreparedUpdate out;
  auto planned = classify_file(*classifier, plan, rows, edit_keeper(plan, updating, *classifier, out), out.emptied);
  if (!planned) return std::unexpected(std::move(planned.error()));
  if (planned->reading.file != read.file) return std::unexpected(stopping(words::file_changed(table)));
  const UpdateCheck& check = *planned;
  if (check.stopping_rows > 0) return std::unexpected(stopping(words::stopped(table, check.stopping_rows)));
  if (!check.stops.empty()) return std::unexpected(stopping(check.stops.front()));

  // Both readings hold a record for every matched row, so they are compared as (id, version)
  // pairs sorted by id, the first of an id in its reading standing first.
  using IdVersion = std::pair<std::int64_t, std::int64_t>;
  const auto by_id = [](const auto& records) {
    std::vector<IdVersion> out;
    out.reserve(records.size());
    for (const auto& r : records) out.emplace_back(r.id, r.version);
    std::stable_sort(out.begin(), out.end(), [](const IdVersion& a, const IdVersion& b) { return a.first < b.first; });
    return out;
  };
  const auto first_of = [](const std::vector<IdVersion>& sorted, std::int64_t id) -> const IdVersion* {
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), id,
                                     [](const IdVersion& a, std::int64_t b) { return a.first < b; });
    return at != sorted.end() && at->first == id ? &*at : nullptr;
  };
  {
    const auto old_matched = by_id(read.records);
    for (const auto& r : check.reading.records) {
      const IdVersion* old = first_of(old_matched, r.id);
      if (!old || old->second != r.version) return std::unexpected(stopping(words::record_changed(table, r.id, r.row)));
    }
  }
  const auto new_ids = by_id(check.reading.records);
  for (const auto& r : read.records) {
    if (first_of(new_ids, r.id)) continue;
    // A record matched at the check and matched no more is asked for: changed, or gone.
    auto now = records.with_ids({r.id});
    if (!now) return std::unexpected(std::move(now.error()));
    if (!now->empty()) return std::unexpected(stopping(words::record_changed(table, r.id, r.row)));
    return std::unexpected(stopping(words::record_gone(table, r.id, r.row)));
  }

  out.match_columns = classifier->match_columns();
  out.check = std::move(*planned);
  return out;
}

ImportResult<ImportOutcome> apply_update(CommandTarget& target, const core::access::Caller& caller,
                                         const TablePlan& plan, const Updating& updating, const SourcePreview& preview,
                                         const ReadRows& read, PreparedUpdate& prepared,
                                         const std::vector<std::string>& widened) {
  if (!prepared.places.empty()) {
    core::data::CommitEditArgs commit;
    commit.table = plan.table.ident;
    commit.edits.reserve(prepared.edits.size());
    // The edits travel in the command; what a refusal is told by (rows and records) stays.
    while (!prepared.edits.empty()) {
      commit.edits.push_back(std::move(prepared.edits.front()));
      prepared.edits.pop_front();
    }
    auto committed = target.run_command(
        caller, core::protocol::Command::make<core::protocol::kinds::commit_edit>(std::move(commit)));
    if (!committed)
      return std::unexpected(update_commit_error(plan, updating, read, prepared, committed.error(), widened));
  }
  ImportOutcome outcome;
  outcome.table = plan.table.display_name;
  outcome.rows_imported = prepared.check.added;
  outcome.skipped_deleted = preview.skipped_deleted;
  outcome.emptied = prepared.emptied;
  outcome.warnings = preview.warnings;
  outcome.updated = prepared.check.updated;
  outcome.unchanged = prepared.check.unchanged;
  outcome.left_out = prepared.check.unmatched + prepared.check.blank;
  return outcome;
}

}  // namespace velk::import
