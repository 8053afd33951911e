// The records of the table an update import writes into, as the update reads them: every record
// once, chunk by chunk, to index their keys, and then by id for the rows of one batch at a time,
// so that no more of the table is held than a chunk or a batch's records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/access/caller.hpp"
#include "core/data/reading/read_answers.hpp"
#include "core/data/reading/row.hpp"
#include "import/request/command_target.hpp"
#include "import/words/import_error.hpp"

namespace velk::import {

inline constexpr std::size_t ids_per_read = 400;

// Hears a chunk of records; `columns` names their values by position, and `total` is how many
// records the reading began with.
using RecordChunkSink = std::function<ImportResult<void>(const std::vector<std::string>& columns,
                                                         std::vector<core::data::Row>& rows, std::size_t total)>;

class TableRecords {
 public:
  virtual ~TableRecords() = default;
  // Every record the caller may see, in chunks; the sink hears at least one, empty for an empty table.
  virtual ImportResult<void> each(const RecordChunkSink& sink) = 0;
  // The records with these ids that are still there, each once, in any order.
  virtual ImportResult<std::vector<core::data::Row>> with_ids(const std::vector<std::int64_t>& ids) = 0;
};

// Every record of a table, each record's values in the order of `columns`.
struct RecordsRead {
  std::vector<std::string> columns;
  std::vector<core::data::Row> rows;
};

// Records already held, as plans made from rows in memory read them.
class HeldRecords final : public TableRecords {
 public:
  explicit HeldRecords(const RecordsRead& records) : records_(&records) {}
  ImportResult<void> each(const RecordChunkSink& sink) override;
  ImportResult<std::vector<core::data::Row>> with_ids(const std::vector<std::int64_t>& ids) override;

 private:
  const RecordsRead* records_;
};

// The records of a table read through a CommandTarget, `ids_per_read` at a time.
class TargetRecords final : public TableRecords {
 public:
  TargetRecords(CommandTarget& target, const core::access::Caller& caller, std::string table)
      : target_(&target), caller_(&caller), table_(std::move(table)) {}
  ImportResult<void> each(const RecordChunkSink& sink) override;
  ImportResult<std::vector<core::data::Row>> with_ids(const std::vector<std::int64_t>& ids) override;

 private:
  ImportResult<core::data::Records> read_chunk(std::vector<std::int64_t> ids);

  CommandTarget* target_;
  const core::access::Caller* caller_;
  std::string table_;
};

}  // namespace velk::import
