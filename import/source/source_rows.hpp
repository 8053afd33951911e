// SourceRows: what a reader gives a check or a run, every cell already converted to its column's type,
// either all at once or batch by batch, so a file of any length is read in bounded memory.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "core/value/value.hpp"
#include "import/words/import_error.hpp"

namespace velk::import {

struct SourceRows {
  std::vector<std::vector<core::value::Value>> rows;
  std::vector<std::uint64_t> emptied;                           // per column: values present that did not convert
  std::vector<std::uint64_t> row_numbers;                       // each row's number in the file, from 1
  std::set<std::pair<std::size_t, std::size_t>> emptied_cells;  // (row, column) from 0
};

// The rows a run sends in one commit_edit; a reader hands them on in batches of this size, or
// sooner once the texts of a batch come to the bytes below, so rows of long texts (a sheet of long
// notes, a memo column) are held a bounded batch at a time too.
inline constexpr std::size_t rows_per_batch = 5000;
inline constexpr std::uint64_t bytes_per_batch = 64ull << 20;

// Takes one batch (its `emptied` and `emptied_cells` are the batch's own, rows counted from the
// batch's first); an error stops the reading and is the reading's answer.
using RowBatchSink = std::function<ImportResult<void>(SourceRows& batch)>;

// What a whole reading came to, once every batch was handed on.
struct RowsStreamed {
  std::uint64_t rows = 0;
  std::vector<std::uint64_t> emptied;  // per column, over every row
};

// Gathers a reader's rows into batches and hands each one on as it fills.
class RowBatcher {
 public:
  RowBatcher(std::size_t columns, RowBatchSink sink, std::size_t batch = rows_per_batch,
             std::uint64_t batch_bytes = bytes_per_batch);

  // The next row's value in that column was present but could not be converted.
  void emptied(std::size_t column);
  ImportResult<void> add(std::vector<core::value::Value> row, std::uint64_t row_number);
  // Hands on the last batch, however short; a reading without rows hands on none.
  ImportResult<RowsStreamed> finish();

 private:
  ImportResult<void> hand_on();

  RowBatchSink sink_;
  std::size_t batch_;
  std::uint64_t batch_bytes_;
  std::uint64_t current_bytes_ = 0;
  SourceRows current_;
  RowsStreamed total_;
};

// Every row of a reading in one SourceRows, for a step that needs them all at once.
class RowCollector {
 public:
  RowBatchSink sink();
  // The rows gathered, `emptied` the reading's totals.
  SourceRows take(RowsStreamed streamed);

 private:
  SourceRows all_;
};

}  // namespace velk::import
