// Arguments of the record-editing, locking, catch-up and history commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/find/find.hpp"
#include "core/data/writing/row_edit.hpp"
#include "core/json/json.hpp"
#include "core/schema/names/identifier.hpp"
#include "core/schema/tables/import_progress.hpp"

namespace velk::core::data {

struct CommitEditArgs {
  Identifier table;
  std::vector<RowEdit> edits;
  std::optional<ImportProgress> import_run = std::nullopt;  // the edits are a batch of this import run
  // Refuse the commit, writing nothing, when its deletions or changed join fields would leave
  // records of another table matching nothing; the refusal names them, so the person can be asked.
  bool refuse_stranding = false;
  // Write the edits and take them back: the answer is the commit's, its refusal or its outcome,
  // and nothing changes, so what would refuse a commit can be learnt before it is made.
  bool rehearse = false;
  bool operator==(const CommitEditArgs&) const = default;
};

constexpr auto describe(json::For<CommitEditArgs>) {
  return json::record("CommitEditArgs", json::member("table", &CommitEditArgs::table),
                      json::member("edits", &CommitEditArgs::edits),
                      json::member("import_run", &CommitEditArgs::import_run, json::omit_default),
                      json::member("refuse_stranding", &CommitEditArgs::refuse_stranding, json::omit_default),
                      json::member("rehearse", &CommitEditArgs::rehearse, json::omit_default));
}

struct FillFieldArgs {
  Identifier table;
  std::optional<Find> find;
  Identifier field;
  std::string formula;
  std::uint64_t expect = 0;  // how many records the person was told would be set
  bool operator==(const FillFieldArgs&) const = default;
};

constexpr auto describe(json::For<FillFieldArgs>) {
  using json::member;
  return json::record("FillFieldArgs", member("table", &FillFieldArgs::table), member("find", &FillFieldArgs::find),
                      member("field", &FillFieldArgs::field), member("formula", &FillFieldArgs::formula),
                      member("expect", &FillFieldArgs::expect));
}

// lock_record, unlock_record and record_history.
struct TableRecordArgs {
  Identifier table;
  std::int64_t id = 0;
  bool operator==(const TableRecordArgs&) const = default;
};

constexpr auto describe(json::For<TableRecordArgs>) {
  return json::record("TableRecordArgs", json::member("table", &TableRecordArgs::table),
                      json::member("id", &TableRecordArgs::id));
}

struct CatchUpArgs {
  std::uint64_t seen = 0;  // the last notice number taken; 0 before any
  bool operator==(const CatchUpArgs&) const = default;
};

constexpr auto describe(json::For<CatchUpArgs>) {
  return json::record("CatchUpArgs", json::member("seen", &CatchUpArgs::seen));
}

// request_state: the request numbered `request` on the link the host numbered `link` at sign-in.
struct RequestStateArgs {
  std::uint64_t link = 0;
  std::uint64_t request = 0;
  bool operator==(const RequestStateArgs&) const = default;
};

constexpr auto describe(json::For<RequestStateArgs>) {
  return json::record("RequestStateArgs", json::member("link", &RequestStateArgs::link),
                      json::member("request", &RequestStateArgs::request));
}

struct TableHistoryArgs {
  Identifier table;
  std::optional<std::string> since;  // null and absent both mean none
  std::uint32_t page = 0;            // 0 when absent; null is refused
  bool operator==(const TableHistoryArgs&) const = default;
};

constexpr auto describe(json::For<TableHistoryArgs>) {
  return json::record("TableHistoryArgs", json::member("table", &TableHistoryArgs::table),
                      json::member("since", &TableHistoryArgs::since),
                      json::member("page", &TableHistoryArgs::page, json::defaulted));
}

}  // namespace velk::core::data
