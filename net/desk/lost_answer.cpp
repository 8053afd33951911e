// Asking again, or looking a save up by its versions, after the link it was sent on went silent.
#include "net/desk/lost_answer.hpp"

#include <algorithm>
#include <map>

#include "core/engine/rows/command_table.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/command_facts.hpp"

namespace velk::net {
namespace {

namespace kinds = core::protocol::kinds;

// Only a save of stored records carries what finds it again; one that adds records carries no
// version of theirs, and an import's batch goes by its own run.
bool save_of_stored_records(const core::data::CommitEditArgs& save) {
  if (save.import_run || save.edits.empty()) return false;
  return std::ranges::none_of(save.edits, [](const core::data::RowEdit& edit) {
    return std::holds_alternative<core::data::row_edit::Insert>(edit);
  });
}

std::int64_t edited_id(const core::data::RowEdit& edit) {
  return std::visit(
      [](const auto& e) -> std::int64_t {
        if constexpr (requires { e.id; }) {
          return e.id;
        } else {
          return 0;
        }
      },
      edit);
}

// How many versions `now` stands past `then`; none when it stands at or before it. Both come from
// outside (the page, the host), so the difference is taken without overflowing.
std::optional<std::uint64_t> versions_past(std::int64_t now, std::int64_t then) {
  if (now <= then) return std::nullopt;
  return static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(then);
}

// One request's change to a record: the entries the host wrote for it, all at one moment by one
// person and of one kind (a request adds, changes, deletes or puts back a record, never two of
// these), newest first as the history lists them.
struct OneChange {
  std::string_view at;
  std::string_view by;
  core::data::ChangeKind kind;
  std::vector<const core::data::HistoryEntry*> entries;
};

std::vector<OneChange> changes_of(const core::data::History& history) {
  std::vector<OneChange> changes;
  for (const auto& entry : history.entries) {
    const bool same = !changes.empty() && changes.back().at == entry.at && changes.back().by == entry.by &&
                      changes.back().kind == entry.kind;
    if (!same) changes.push_back(OneChange{entry.at, entry.by, entry.kind, {}});
    changes.back().entries.push_back(&entry);
  }
  return changes;
}

// Whether the change `later` changes before the newest one is the save: this person's, changing
// only the fields the save names, each to the value it gave. Two changes of one person in one
// second read as one, and a change that wrote no history is not seen, so a count that does not
// come out lands on another change and the save is not taken for stored.
bool history_shows_save(const core::data::row_edit::Update& update, const core::data::History& history,
                        std::uint64_t later, std::string_view by) {
  const auto changes = changes_of(history);
  if (later >= changes.size()) return false;
  const OneChange& change = changes[later];
  if (change.by != by) return false;
  for (const auto* entry : change.entries) {
    if (entry->kind != core::data::ChangeKind::changed || !entry->field) return false;
    const auto value = update.values.find(*entry->field);
    if (value == update.values.end() || !(value->second == entry->new_value)) return false;
  }
  return true;
}

}  // namespace

Settling settling_for(const core::protocol::Command& command) {
  if (const auto* save = command.args_if<kinds::commit_edit>())
    return save_of_stored_records(*save) ? Settling::find_by_versions : Settling::wait;
  // A command that leaves the file as it was writes nothing asked twice (a record lock asked again
  // by its holder is the same lock); a run over a whole table is slow by nature, not cut off.
  const auto& row = core::engine::command_row(command.kind());
  if (row.checkpoint || row.cls == core::engine::ClassKind::Schema) return Settling::wait;
  if (core::protocol::command_facts(command.kind()).snapshot == core::protocol::SnapshotUse::run) return Settling::wait;
  return Settling::ask_again;
}

bool changes_what_host_holds(const core::protocol::Command& command) {
  const auto& row = core::engine::command_row(command.kind());
  return row.checkpoint || row.cls == core::engine::ClassKind::Schema;
}

core::protocol::Command versions_reading(const core::protocol::Command& save) {
  const auto& args = save.args<kinds::commit_edit>();
  core::data::TableIdsArgs read{args.table, {}};
  for (const auto& edit : args.edits) read.ids.push_back(edited_id(edit));
  return core::protocol::Command::make<kinds::read_records>(std::move(read));
}

std::vector<std::int64_t> moved_on_past(const core::protocol::Command& save, const core::data::Records& read) {
  std::vector<std::int64_t> ids;
  for (const auto& edit : save.args<kinds::commit_edit>().edits) {
    const auto* update = std::get_if<core::data::row_edit::Update>(&edit);
    if (update == nullptr) continue;
    const auto row = std::ranges::find(read.rows, update->id, &core::data::Row::id);
    if (row != read.rows.end() && versions_past(row->version, update->version)) ids.push_back(update->id);
  }
  return ids;
}

core::protocol::Command history_reading(const core::protocol::Command& save, std::int64_t id) {
  return core::protocol::Command::make<kinds::record_history>(
      core::data::TableRecordArgs{save.args<kinds::commit_edit>().table, id});
}

SaveFound find_save(const core::protocol::Command& save, const core::data::Records& read, std::string_view by,
                    const std::map<std::int64_t, core::data::History>& histories) {
  const auto& args = save.args<kinds::commit_edit>();
  std::map<std::int64_t, const core::data::Row*> rows;
  for (const auto& row : read.rows) rows.emplace(row.id, &row);
  auto column_of = [&](std::string_view field) -> std::optional<std::size_t> {
    const auto at = std::ranges::find(read.columns, field);
    if (at == read.columns.end()) return std::nullopt;
    return static_cast<std::size_t>(at - read.columns.begin());
  };
  // One transaction carries the whole save: a single record still at the version it was made
  // against says none of it was stored.
  bool all_stored = true;
  for (const auto& edit : args.edits) {
    if (const auto* update = std::get_if<core::data::row_edit::Update>(&edit)) {
      const auto row = rows.find(update->id);
      if (row == rows.end()) {
        all_stored = false;
        continue;
      }
      const core::data::Row& now = *row->second;
      if (now.version == update->version) return SaveFound::not_stored;
      const std::uint64_t past = versions_past(now.version, update->version).value_or(0);
      if (past > 1) {
        // Changed again since: the version after the save's is the save only if the history says so.
        const auto history = histories.find(update->id);
        all_stored =
            all_stored && history != histories.end() && history_shows_save(*update, history->second, past - 1, by);
        continue;
      }
      bool ours = past == 1;
      if (ours && now.audit.updated_by) {
        ours = *now.audit.updated_by == by;
      } else if (ours) {
        // A table without the audit columns: the values the save gave tell it.
        for (const auto& [field, value] : update->values) {
          const auto column = column_of(field);
          if (!column || *column >= now.values.size() || !(now.values[*column] == value)) ours = false;
        }
      }
      all_stored = all_stored && ours;
    } else if (const auto* removal = std::get_if<core::data::row_edit::Delete>(&edit)) {
      const auto row = rows.find(removal->id);
      if (row != rows.end() && row->second->version == removal->version) return SaveFound::not_stored;
      all_stored = all_stored && row == rows.end();
    }
  }
  return all_stored ? SaveFound::stored : SaveFound::moved_since;
}

std::optional<core::protocol::Command> rebased_save(const core::protocol::Command& save,
                                                    const core::data::Records& read,
                                                    const std::map<std::int64_t, core::data::History>& histories) {
  core::data::CommitEditArgs args = save.args<kinds::commit_edit>();
  for (auto& edit : args.edits) {
    auto* update = std::get_if<core::data::row_edit::Update>(&edit);
    if (update == nullptr) return std::nullopt;
    const auto row = std::ranges::find(read.rows, update->id, &core::data::Row::id);
    if (row == read.rows.end()) return std::nullopt;
    const auto past = versions_past(row->version, update->version);
    if (!past) {
      if (row->version != update->version) return std::nullopt;
      continue;
    }
    const auto history = histories.find(update->id);
    if (history == histories.end()) return std::nullopt;
    // Every change since the save's version is among the newest `past`: a change this person may
    // not see, or one that wrote no history, changed no field the save names.
    const auto changes = changes_of(history->second);
    for (std::size_t i = 0; i < changes.size() && i < *past; ++i) {
      for (const auto* entry : changes[i].entries) {
        if (entry->kind != core::data::ChangeKind::changed || !entry->field) return std::nullopt;
        if (update->values.contains(*entry->field)) return std::nullopt;
      }
    }
    update->version = row->version;
  }
  return core::protocol::Command::make<kinds::commit_edit>(std::move(args));
}

std::optional<core::protocol::ReplyResult> kept_answer(const core::protocol::RequestState& state, std::uint64_t id) {
  if (state.progress != core::protocol::RequestProgress::ended || !state.answer) return std::nullopt;
  auto reply = core::json::from_text<core::protocol::Reply>(*state.answer);
  // Number 0 answers no request: it is a push.
  if (!reply || id == 0 || reply->id != id) return std::nullopt;
  return std::move(reply->result);
}

core::data::CommitOutcome stored_outcome(const core::protocol::Command& save) {
  core::data::CommitOutcome outcome;
  for (const auto& edit : save.args<kinds::commit_edit>().edits) {
    if (std::holds_alternative<core::data::row_edit::Update>(edit)) ++outcome.updated;
    if (std::holds_alternative<core::data::row_edit::Delete>(edit)) ++outcome.deleted;
  }
  return outcome;
}

}  // namespace velk::net
