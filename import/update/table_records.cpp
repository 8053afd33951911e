// The table's records read whole in chunks or by id, from memory or through a CommandTarget.
#include "import/update/table_records.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/protocol/catalogue/record_rows.hpp"

namespace velk::import {

ImportResult<void> HeldRecords::each(const RecordChunkSink& sink) {
  std::vector<core::data::Row> rows = records_->rows;
  return sink(records_->columns, rows, rows.size());
}

ImportResult<std::vector<core::data::Row>> HeldRecords::with_ids(const std::vector<std::int64_t>& ids) {
  const std::unordered_set<std::int64_t> wanted(ids.begin(), ids.end());
  std::vector<core::data::Row> out;
  std::unordered_set<std::int64_t> given;
  for (const auto& row : records_->rows)
    if (wanted.contains(row.id) && given.insert(row.id).second) out.push_back(row);
  return out;
}

ImportResult<core::data::Records> TargetRecords::read_chunk(std::vector<std::int64_t> ids) {
  core::data::TableIdsArgs chunk{table_, std::move(ids)};
  auto read = target_->run_command(
      *caller_, core::protocol::Command::make<core::protocol::kinds::read_records>(std::move(chunk)));
  if (!read) return std::unexpected(EngineError{std::move(read.error())});
  auto* records = read->data_if<core::protocol::ResponseKind::records>();
  if (!records) return std::unexpected(plain_error("unexpected response"));
  return std::move(*records);
}

ImportResult<void> TargetRecords::each(const RecordChunkSink& sink) {
  core::data::FoundIdsArgs found;
  found.table = table_;
  auto answer =
      target_->run_command(*caller_, core::protocol::Command::make<core::protocol::kinds::found_ids>(std::move(found)));
  if (!answer) return std::unexpected(EngineError{std::move(answer.error())});
  const auto* ids = answer->data_if<core::protocol::ResponseKind::ids>();
  if (!ids) return std::unexpected(plain_error("unexpected response"));
  std::size_t first = 0;
  do {  // once at least, so that an empty table still names its columns
    const std::size_t end = std::min(ids->size(), first + ids_per_read);
    auto chunk = read_chunk(std::vector<std::int64_t>(ids->begin() + static_cast<std::ptrdiff_t>(first),
                                                      ids->begin() + static_cast<std::ptrdiff_t>(end)));
    if (!chunk) return std::unexpected(std::move(chunk.error()));
    if (auto heard = sink(chunk->columns, chunk->rows, ids->size()); !heard) return heard;
    first = end;
  } while (first < ids->size());
  return {};
}

ImportResult<std::vector<core::data::Row>> TargetRecords::with_ids(const std::vector<std::int64_t>& ids) {
  std::vector<core::data::Row> out;
  for (std::size_t first = 0; first < ids.size(); first += ids_per_read) {
    const std::size_t end = std::min(ids.size(), first + ids_per_read);
    auto chunk = read_chunk(std::vector<std::int64_t>(ids.begin() + static_cast<std::ptrdiff_t>(first),
                                                      ids.begin() + static_cast<std::ptrdiff_t>(end)));
    if (!chunk) return std::unexpected(std::move(chunk.error()));
    for (auto& row : chunk->rows) out.push_back(std::move(row));
  }
  return out;
}

}  // namespace velk::import
