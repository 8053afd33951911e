// Cutting a reader's rows into batches and gathering them back.
#include "import/source/source_rows.hpp"

#include <gtest/gtest.h>

namespace velk::import {
namespace source_rows_test {

using core::value::Value;

TEST(RowBatcher, HandsOnFullBatchesThenTheRestWithEachBatchsOwnCounts) {
  std::vector<std::size_t> sizes;
  std::vector<std::set<std::pair<std::size_t, std::size_t>>> cells;
  std::vector<std::uint64_t> first_numbers;
  RowBatcher batcher(2, [&](SourceRows& batch) -> ImportResult<void> {
    sizes.push_back(batch.rows.size());
    cells.push_back(batch.emptied_cells);
    first_numbers.push_back(batch.row_numbers.front());
    return {};
  });
  for (std::uint64_t r = 0; r < 12001; ++r) {
    if (r == 4999 || r == 5000) batcher.emptied(1);  // the last of one batch and the first of the next
    if (r == 12000) batcher.emptied(0);
    ASSERT_TRUE(batcher.add({Value::integer(static_cast<std::int64_t>(r)), Value::null()}, r + 2));
  }
  auto total = batcher.finish();
  ASSERT_TRUE(total);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{5000, 5000, 2001}));
  EXPECT_EQ(first_numbers, (std::vector<std::uint64_t>{2, 5002, 10002}));
  using Cells = std::set<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(cells, (std::vector<Cells>{{{4999, 1}}, {{0, 1}}, {{2000, 0}}}));
  EXPECT_EQ(total->rows, 12001u);
  EXPECT_EQ(total->emptied, (std::vector<std::uint64_t>{1, 2}));
}

TEST(RowBatcher, RowsOfLongTextsAreCutIntoBatchesByTheirBytes) {
  // Rows of a 1 MiB text and a number: 64 MiB of text fill a batch long before 5,000 rows do, and
  // the row that reaches the bytes ends its batch.
  std::vector<std::size_t> sizes;
  std::vector<std::uint64_t> first_numbers;
  RowBatcher batcher(2, [&](SourceRows& batch) -> ImportResult<void> {
    sizes.push_back(batch.rows.size());
    first_numbers.push_back(batch.row_numbers.front());
    return {};
  });
  const std::string note(1u << 20, 'n');
  for (std::uint64_t r = 0; r < 200; ++r)
    ASSERT_TRUE(batcher.add({Value::text(note), Value::integer(static_cast<std::int64_t>(r))}, r + 1));
  auto total = batcher.finish();
  ASSERT_TRUE(total);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{64, 64, 64, 8}));
  EXPECT_EQ(first_numbers, (std::vector<std::uint64_t>{1, 65, 129, 193}));
  EXPECT_EQ(total->rows, 200u);

  // Every kind whose value is a text counts; numbers and empty values take no bytes.
  sizes.clear();
  RowBatcher small(
      3,
      [&](SourceRows& batch) -> ImportResult<void> { return sizes.push_back(batch.rows.size()), ImportResult<void>{}; },
      rows_per_batch, 20);
  for (int r = 0; r < 4; ++r)
    ASSERT_TRUE(small.add({Value::date("2024-01-02"), Value::decimal("1.5"), Value::null()}, 1));
  ASSERT_TRUE(small.add({Value::integer(1), Value::number(2), Value::null()}, 1));
  ASSERT_TRUE(small.finish());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 2, 1}));
}

TEST(RowBatcher, AReadingWithoutRowsHandsOnNothingAndARefusedBatchStopsIt) {
  int handed = 0;
  RowBatcher none(3, [&](SourceRows&) -> ImportResult<void> {
    ++handed;
    return {};
  });
  auto empty = none.finish();
  ASSERT_TRUE(empty);
  EXPECT_EQ(handed, 0);
  EXPECT_EQ(empty->emptied, (std::vector<std::uint64_t>{0, 0, 0}));

  RowBatcher refusing(1, [&](SourceRows&) -> ImportResult<void> { return std::unexpected(plain_error("full")); }, 2);
  ASSERT_TRUE(refusing.add({Value::null()}, 1));
  auto second = refusing.add({Value::null()}, 2);
  ASSERT_FALSE(second);
  EXPECT_EQ(import_error_text(second.error()), "full");
}

TEST(RowCollector, GathersBatchesWithTheirCellsCountedFromTheFirstRow) {
  RowCollector all;
  RowBatcher batcher(1, all.sink(), 2);
  for (std::uint64_t r = 0; r < 5; ++r) {
    if (r == 3) batcher.emptied(0);
    ASSERT_TRUE(batcher.add({Value::integer(static_cast<std::int64_t>(r))}, r + 1));
  }
  auto total = batcher.finish();
  ASSERT_TRUE(total);
  const SourceRows rows = all.take(std::move(*total));
  ASSERT_EQ(rows.rows.size(), 5u);
  EXPECT_EQ(rows.rows[4][0], Value::integer(4));
  EXPECT_EQ(rows.row_numbers, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(rows.emptied_cells, (std::set<std::pair<std::size_t, std::size_t>>{{3, 0}}));
  EXPECT_EQ(rows.emptied, (std::vector<std::uint64_t>{1}));
}

}  // namespace source_rows_test
}  // namespace velk::import
