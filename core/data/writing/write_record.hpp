// The commit of a batch of row edits of one table: every insert, update and delete in one
// transaction with the row checks, table-kept lists, counters, ids and change history.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/access/caller.hpp"
#include "core/access/sight.hpp"
#include "core/data/writing/choice_check.hpp"
#include "core/data/writing/removed_record.hpp"
#include "core/data/writing/row_edit.hpp"
#include "core/data/writing/shown_upkeep.hpp"
#include "core/data/writing/write_shape.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

struct WrittenEdits {
  CommitOutcome outcome;
  std::vector<RemovedRecord> removed;  // in edit order
};

// All or nothing: a refusal (with the failing edit's position) or a stale batch leaves rows,
// history, counters and the table's highest id as they were. The values of the fields named in
// `unlogged` are left out of the history written for inserted rows (a filed message's text and
// attachments, which the row itself keeps). With `shape`, the table's design is the one given,
// read by the caller at the very state of the file this commit writes to; without, it is read here.
// A value written to a field whose list is kept in another table is checked against the list as
// `list_reach` lets the caller see it. A clash on a unique field that involves only a field or
// records the caller's role keeps from them is refused without naming any; `rehearsing`, the batch
// is judged as the caller's own view would judge it, which holds nothing to clash with, and the
// record is answered as written (the caller takes the write back). An update by a caller whose role
// hides fields may be at the version his sight is shown (core/data/reading/shown_versions.hpp);
// one of fields only some of `shown` hide keeps the version and stamps those are shown.
velk::Expected<WrittenEdits, CoreError> write_record(const Connection& db, std::string_view table,
                                                     const std::vector<RowEdit>& edits, const Sight& sight,
                                                     const Caller& caller,
                                                     const std::vector<std::string>& unlogged = {},
                                                     KeptStatements* kept = nullptr, const WriteShape* shape = nullptr,
                                                     const ListReachOf& list_reach = {}, bool rehearsing = false,
                                                     const ShownSights* shown = nullptr);

}  // namespace velk::core::data
