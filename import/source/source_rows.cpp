// Cutting a reader's rows into batches, and gathering batches back into all the rows.
#include "import/source/source_rows.hpp"

namespace velk::import {

RowBatcher::RowBatcher(std::size_t columns, RowBatchSink sink, std::size_t batch, std::uint64_t batch_bytes)
    : sink_(std::move(sink)), batch_(batch == 0 ? 1 : batch), batch_bytes_(batch_bytes) {
  current_.emptied.assign(columns, 0);
  total_.emptied.assign(columns, 0);
}

void RowBatcher::emptied(std::size_t column) {
  if (column >= current_.emptied.size()) return;
  ++current_.emptied[column];
  ++total_.emptied[column];
  current_.emptied_cells.insert({current_.rows.size(), column});
}

ImportResult<void> RowBatcher::add(std::vector<core::value::Value> row, std::uint64_t row_number) {
  for (const auto& value : row)
    if (value.carries_text()) current_bytes_ += value.as_text().size();
  current_.rows.push_back(std::move(row));
  current_.row_numbers.push_back(row_number);
  ++total_.rows;
  if (current_.rows.size() >= batch_ || current_bytes_ >= batch_bytes_) return hand_on();
  return {};
}

ImportResult<void> RowBatcher::hand_on() {
  if (current_.rows.empty()) return {};
  const std::size_t columns = current_.emptied.size();
  auto handed = sink_(current_);
  current_ = SourceRows{};
  current_bytes_ = 0;
  current_.emptied.assign(columns, 0);
  return handed;
}

ImportResult<RowsStreamed> RowBatcher::finish() {
  if (auto handed = hand_on(); !handed) return std::unexpected(std::move(handed.error()));
  return std::move(total_);
}

RowBatchSink RowCollector::sink() {
  return [this](SourceRows& batch) -> ImportResult<void> {
    const std::size_t first = all_.rows.size();
    for (const auto& [row, column] : batch.emptied_cells) all_.emptied_cells.insert({first + row, column});
    all_.rows.insert(all_.rows.end(), std::make_move_iterator(batch.rows.begin()),
                     std::make_move_iterator(batch.rows.end()));
    all_.row_numbers.insert(all_.row_numbers.end(), batch.row_numbers.begin(), batch.row_numbers.end());
    return {};
  };
}

SourceRows RowCollector::take(RowsStreamed streamed) {
  all_.emptied = std::move(streamed.emptied);
  return std::move(all_);
}

}  // namespace velk::import
