// Reading every record of a table, checking an update against what its check counted, and applying it.
#include "import/update/update_run.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/value/said_build.hpp"
#include "core/value/value_text.hpp"
#include "import/words/update_words.hpp"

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

ImportError update_commit_error(const TablePlan& plan, const Updating& updating, const SourceRows& rows,
                                const PreparedUpdate& prepared, const core::value::CommandError& error,
                                const std::vector<std::string>& widened) {
  const std::string& table = plan.table.display_name;
  if (const auto* stale = std::get_if<core::value::command_error::Stale>(&error.kind); stale && !stale->rows.empty()) {
    const std::int64_t id = stale->rows.front();
    for (const auto& e : prepared.edits) {
      if (e.record == id) return stopping(words::record_changed(table, id, row_number(rows, e.row)));
    }
  }
  const auto at = at_of(error);
  if (const core::value::Said* said = said_of(error); said && said->key == "lock.held") {
    const auto holder = said->params.find("holder");
    if (holder != said->params.end() && at && *at < prepared.edits.size() && prepared.edits[*at].record) {
      const auto& e = prepared.edits[*at];
      return stopping(words::record_busy(table, *e.record, row_number(rows, e.row), holder->second));
    }
  }
  MessagePart where;
  if (at && *at < prepared.edits.size()) {
    const std::size_t row = prepared.edits[*at].row;
    auto held = refused_held(plan, rows, row, error);
    if (held.empty() && row < rows.rows.size())
      held = held_conditions(plan, updating, prepared.match_columns, rows.rows[row]);
    where = row_place(row_number(rows, row), held);
  }
  return failure_wrapper(Wrapper::nothing_changed, table, error, where, widened);
}

}  // namespace

ImportResult<void> check_update_rights(const TablePlan& plan) {
  if (plan.table.rights.update) return {};
  const std::string& table = plan.table.display_name;
  core::value::CommandError error = core::value::CommandError::denied("change records in '" + table + "'");
  error.with_said(core::value::said("denied.changeRecords", {{"table", table}}));
  return std::unexpected(EngineError{std::move(error)});
}

ImportResult<RecordsRead> read_table_records(CommandTarget& target, const core::access::Caller& caller,
                                             const std::string& table) {
  core::data::FoundIdsArgs found;
  found.table = table;
  auto answer = target.run_command(
      caller, core::protocol::Command::make<core::protocol::CommandKind::found_ids>(std::move(found)));
  if (!answer) return std::unexpected(EngineError{std::move(answer.error())});
  const auto* ids = answer->data_if<core::protocol::ResponseKind::ids>();
  if (!ids) return std::unexpected(plain_error("unexpected response"));
  RecordsRead out;
  out.rows.reserve(ids->size());
  std::size_t first = 0;
  do {
    const std::size_t end = std::min(ids->size(), first + ids_per_read);
    core::data::TableIdsArgs chunk{table, std::vector<std::int64_t>(ids->begin() + static_cast<std::ptrdiff_t>(first),
                                                                    ids->begin() + static_cast<std::ptrdiff_t>(end))};
    auto read = target.run_command(
        caller, core::protocol::Command::make<core::protocol::CommandKind::read_records>(std::move(chunk)));
    if (!read) return std::unexpected(EngineError{std::move(read.error())});
    auto* records = read->data_if<core::protocol::ResponseKind::records>();
    if (!records) return std::unexpected(plain_error("unexpected response"));
    out.columns = records->columns;
    for (auto& row : records->rows) out.rows.push_back(std::move(row));
    first = end;
  } while (first < ids->size());
  return out;
}

ImportResult<UpdateCheck> check_update(CommandTarget& target, const core::access::Caller& caller, const TablePlan& plan,
                                       const Updating& updating, const SourceRows& rows) {
  if (auto rights = check_update_rights(plan); !rights) return std::unexpected(std::move(rights.error()));
  if (auto match = check_match_fields(plan, updating); !match) return std::unexpected(std::move(match.error()));
  auto records = read_table_records(target, caller, plan.table.ident);
  if (!records) return std::unexpected(std::move(records.error()));
  auto planned = plan_update_rows(plan, updating, rows, *records, target.request_limit());
  if (!planned) return std::unexpected(std::move(planned.error()));
  return std::move(planned->check);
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
                                            const TablePlan& plan, const Updating& updating, const SourceRows& rows) {
  const std::string& table = plan.table.display_name;
  if (auto rights = check_update_rights(plan); !rights) return std::unexpected(std::move(rights.error()));
  if (!updating.read) return std::unexpected(stopping(words::unread(table)));
  const Reading& read = *updating.read;
  const Choice now = update_choice_of(updating);
  if (!read.choice || read.choice->match_on != now.match_on || read.choice->add_rest != now.add_rest ||
      read.choice->empty_clears != now.empty_clears)
    return std::unexpected(stopping(words::choice_changed(table)));
  if (file_fingerprint(rows) != read.file) return std::unexpected(stopping(words::file_changed(table)));
  auto records = read_table_records(target, caller, plan.table.ident);
  if (!records) return std::unexpected(std::move(records.error()));
  auto planned = plan_update_rows(plan, updating, rows, *records, target.request_limit());
  if (!planned) return std::unexpected(std::move(planned.error()));
  const UpdateCheck& check = planned->check;
  if (check.stopping_rows > 0) return std::unexpected(stopping(words::stopped(table, check.stopping_rows)));
  if (!check.stops.empty()) return std::unexpected(stopping(check.stops.front()));

  std::unordered_map<std::int64_t, std::pair<std::int64_t, std::uint64_t>> old_matched;
  old_matched.reserve(read.records.size());
  for (const auto& r : read.records) old_matched.try_emplace(r.id, r.version, r.row);
  std::unordered_set<std::int64_t> new_ids;
  new_ids.reserve(check.reading.records.size());
  for (const auto& r : check.reading.records) {
    new_ids.insert(r.id);
    const auto old = old_matched.find(r.id);
    if (old == old_matched.end() || old->second.first != r.version)
      return std::unexpected(stopping(words::record_changed(table, r.id, r.row)));
  }
  std::unordered_set<std::int64_t> current;
  for (const auto& r : read.records) {
    if (new_ids.contains(r.id)) continue;
    // The records read now are gathered only when a record matched at the check is matched no more.
    if (current.empty()) {
      current.reserve(records->rows.size());
      for (const auto& row : records->rows) current.insert(row.id);
    }
    if (current.contains(r.id)) return std::unexpected(stopping(words::record_changed(table, r.id, r.row)));
    return std::unexpected(stopping(words::record_gone(table, r.id, r.row)));
  }

  auto match_columns = check_match_fields(plan, updating);
  if (!match_columns) return std::unexpected(std::move(match_columns.error()));
  PreparedUpdate out;
  out.match_columns = std::move(*match_columns);
  const auto cells = update_cells(plan, out.match_columns, records->columns);
  for (std::size_t j = 0; j < planned->actions.size(); ++j) {
    const RowAction& action = planned->actions[j];
    auto edit = update_row_edit(plan, rows, j, action, *records, cells, updating.empty_clears);
    if (!edit) continue;
    std::optional<std::int64_t> record;
    if (action.kind == RowActionKind::update) record = records->rows[action.index].id;
    out.edits.push_back({std::move(*edit), j, record});
  }
  out.check = std::move(planned->check);
  return out;
}

ImportResult<ImportOutcome> apply_update(CommandTarget& target, const core::access::Caller& caller,
                                         const TablePlan& plan, const Updating& updating, const SourcePreview& preview,
                                         const SourceRows& rows, PreparedUpdate& prepared,
                                         const std::vector<std::string>& widened) {
  if (!prepared.edits.empty()) {
    core::data::CommitEditArgs commit;
    commit.table = plan.table.ident;
    commit.edits.reserve(prepared.edits.size());
    // The edits travel in the command; what a refusal is told by (rows and records) stays.
    for (auto& e : prepared.edits) commit.edits.push_back(std::move(e.edit));
    auto committed = target.run_command(
        caller, core::protocol::Command::make<core::protocol::CommandKind::commit_edit>(std::move(commit)));
    if (!committed)
      return std::unexpected(update_commit_error(plan, updating, rows, prepared, committed.error(), widened));
  }
  ImportOutcome outcome;
  outcome.table = plan.table.display_name;
  outcome.rows_imported = prepared.check.added;
  outcome.skipped_deleted = preview.skipped_deleted;
  outcome.emptied = rows.emptied;
  outcome.warnings = preview.warnings;
  outcome.updated = prepared.check.updated;
  outcome.unchanged = prepared.check.unchanged;
  outcome.left_out = prepared.check.unmatched + prepared.check.blank;
  return outcome;
}

}  // namespace velk::import
