// The check and the run of an update import through a CommandTarget: the records indexed in chunks
// and read back for each batch of the file, the plan made again and compared with what the check
// counted, and one commit of every edit.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/access/caller.hpp"
#include "import/request/command_target.hpp"
#include "import/update/update_plan.hpp"

namespace velk::import {

// Where a prepared edit comes from, kept for a refusal's words once the edit is sent.
struct EditPlace {
  std::size_t row = 0;                 // the position of its row in the file, from 0
  std::optional<std::int64_t> record;  // the record an update changes; none for an insert
};

struct PreparedUpdate {
  // Deques grow without moving what they hold, and the edits leave theirs block by block as they
  // go into the commit, so a long file's edits are never held twice.
  std::deque<core::data::RowEdit> edits;
  std::deque<EditPlace> places;  // one per edit
  UpdateCheck check;
  std::vector<std::size_t> match_columns;
  std::vector<std::uint64_t> emptied;  // per column, over every row
};

ImportResult<void> check_update_rights(const TablePlan& plan);
// The check's outcome, with `emptied` the counts over every row of the file. With `rehearse`, a
// file whose rows stop nothing has its edits rehearsed on the table, so what would refuse the run
// is among the stops; a check before fields are widened cannot rehearse, since the table does
// not hold yet what the run will put in it.
ImportResult<UpdateCheck> check_update(CommandTarget& target, const core::access::Caller& caller, const TablePlan& plan,
                                       const Updating& updating, const ReadRows& read,
                                       std::vector<std::uint64_t>& emptied, bool rehearse);
std::vector<Remark> narrowed_remarks(const core::access::Caller& caller, const core::schema::TableDef& table);
ImportResult<PreparedUpdate> prepare_update(CommandTarget& target, const core::access::Caller& caller,
                                            const TablePlan& plan, const Updating& updating, const ReadRows& read);
// Sends the prepared edits, moving them out of `prepared`.
ImportResult<ImportOutcome> apply_update(CommandTarget& target, const core::access::Caller& caller,
                                         const TablePlan& plan, const Updating& updating, const SourcePreview& preview,
                                         const ReadRows& read, PreparedUpdate& prepared,
                                         const std::vector<std::string>& widened);

}  // namespace velk::import
