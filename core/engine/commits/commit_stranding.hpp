// The check a commit makes, when asked, for records of other tables that its deletions and changed
// join fields would leave matching nothing. It runs under the engine's lock and inside the commit's
// own transaction, so what it counts is what the commit lands on: nothing can change the related
// records between the count and the write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/access/caller.hpp"
#include "core/data/writing/row_edit.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/value/errors/command_error.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::engine {

// An edit that may strand records through one relationship, with the count taken before the
// write and the record's join values as they stood then.
struct StrandWatch {
  std::size_t at = 0;
  std::int64_t id = 0;
  bool deleting = false;
  std::string relationship;
  std::string far_table;
  std::vector<std::string> fields;  // this table's join fields of the relationship
  std::vector<SqlValue> before;     // their stored values before the write
  std::uint64_t count = 0;          // related records within the caller's sight, before the write
};

// Before the write: for each relationship whose side on this table is the "one" side and joins
// another table, each deletion, and each update that names a join field or whose join fields are
// worked out, with the related records it has now. An edit the caller cannot follow (the far
// table is not theirs to read, a join field is hidden from them, the record is not in sight) is
// passed over: the commit itself then answers for it.
velk::Expected<std::vector<StrandWatch>, CommandError> watch_stranding(Engine& engine, const Caller& caller,
                                                                       const std::string& table,
                                                                       const std::vector<RowEdit>& edits);

// After the write, in the same transaction: what the watched edits strand. A deletion strands
// every related record it had; an update only when its join values changed, naming those fields.
// They come by relationship as listed (by name), and within one by edit.
velk::Expected<std::vector<StrandedRecords>, CommandError> stranded_after(Engine& engine, const std::string& table,
                                                                          std::vector<StrandWatch> watched);

// The refusal of a commit that would strand records, naming each of them.
CommandError stranding_refusal(std::vector<StrandedRecords> stranded);

}  // namespace velk::core::engine
