// Arguments of the record-editing, locking, catch-up and history commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/data/find_slot.hpp"
#include "core/data/row_edit.hpp"
#include "core/schema/identifier.hpp"

namespace velk::core {

struct CommitEditArgs {
  Identifier table;
  std::vector<RowEdit> edits;
  bool operator==(const CommitEditArgs&) const = default;
};

struct FillFieldArgs {
  Identifier table;
  std::optional<Find> find;
  Identifier field;
  std::string formula;
  std::uint64_t expect = 0;  // how many records the person was told would be set
  bool operator==(const FillFieldArgs&) const = default;
};

// lock_record, unlock_record and record_history.
struct TableRecordArgs {
  Identifier table;
  std::int64_t id = 0;
  bool operator==(const TableRecordArgs&) const = default;
};

struct CatchUpArgs {
  std::uint64_t seen = 0;  // the last notice number taken; 0 before any
  bool operator==(const CatchUpArgs&) const = default;
};

struct TableHistoryArgs {
  Identifier table;
  std::optional<std::string> since;  // null and absent both mean none
  std::uint32_t page = 0;            // 0 when absent; null is refused
  bool operator==(const TableHistoryArgs&) const = default;
};

}  // namespace velk::core
