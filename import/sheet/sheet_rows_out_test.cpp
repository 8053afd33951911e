// A sheet's cells handed on row by row: the order a reader meets them in, the row that goes back,
// the sink that stops, and the bounds a reading keeps.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "import/sheet/workbook_reader.hpp"

namespace velk::import {
namespace sheet_rows_out_test {

using Placed = std::tuple<std::uint32_t, std::uint32_t, std::int64_t>;  // row, column, value

// A reader that puts the cells in the order given and stops as a reader does.
ImportResult<void> put_all(const std::vector<Placed>& cells, SheetRowsOut& out) {
  for (const auto& [row, column, value] : cells) {
    if (!out.put(row, column, raw_cell::Integer{value}))
      return std::unexpected(broken_workbook("sheet S is larger than Velkora reads"));
  }
  return out.finish(0);
}

struct Reading {
  std::vector<std::string> rows;  // "row: column=value ..."
  int restarts = 0;
  std::string error;
};

Reading read(const std::vector<Placed>& cells, std::size_t stop_after = SIZE_MAX) {
  Reading out;
  auto done = read_sheet_rows([&](SheetRowsOut& rows) { return put_all(cells, rows); },
                              [&](SheetRow& row) {
                                std::string text = std::to_string(row.number) + ":";
                                for (const auto& [column, cell] : row.cells)
                                  text += " " + std::to_string(column) + "=" +
                                          std::to_string(std::get<raw_cell::Integer>(cell).value);
                                out.rows.push_back(text);
                                return out.rows.size() < stop_after;
                              },
                              [&] {
                                ++out.restarts;
                                out.rows.clear();
                              });
  if (!done) out.error = import_error_text(done.error());
  return out;
}

TEST(SheetRowsOut, RowsAreHandedOnInOrderWhateverOrderTheCellsCameIn) {
  struct Case {
    std::string what;
    std::vector<Placed> cells;
    std::vector<std::string> rows;
    int restarts;
  };
  const std::vector<Case> cases = {
      {"in order", {{1, 1, 10}, {1, 2, 11}, {3, 1, 30}}, {"1: 1=10 2=11", "3: 1=30"}, 0},
      // Within a row the columns are sorted, and a later cell at the same place stands.
      {"a row's columns out of order", {{2, 5, 1}, {2, 1, 2}, {2, 5, 3}}, {"2: 1=2 5=3"}, 0},
      // A row that goes back is read again whole, its rows then sorted.
      {"a row that goes back", {{2, 1, 20}, {1, 1, 10}, {2, 2, 21}, {1, 1, 11}}, {"1: 1=11", "2: 1=20 2=21"}, 1},
  };
  for (const auto& c : cases) {
    const Reading got = read(c.cells);
    EXPECT_EQ(got.error, "") << c.what;
    EXPECT_EQ(got.rows, c.rows) << c.what;
    EXPECT_EQ(got.restarts, c.restarts) << c.what;
  }
}

TEST(SheetRowsOut, ASinkThatStopsEndsTheReadingWithoutAnError) {
  const std::vector<Placed> cells = {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}};
  const Reading got = read(cells, 1);
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.rows, (std::vector<std::string>{"1: 1=1"}));
}

TEST(SheetRowsOut, ASheetPastTheBoundsIsRefused) {
  // 1,001 rows each with a cell in a column of its own pad out to 1,002,001 cells, past the
  // 1,000,000 a small part may fill: refused at the end, in order or read whole.
  std::vector<Placed> diagonal;
  for (std::uint32_t i = 1; i <= 1001; ++i) diagonal.emplace_back(i, i, 1);
  EXPECT_EQ(read(diagonal).error, "the sheet's used area is larger than Velkora reads");
  std::vector<Placed> backwards(diagonal.rbegin(), diagonal.rend());
  EXPECT_EQ(read(backwards).error, "the sheet's used area is larger than Velkora reads");
  // One row fewer fits.
  diagonal.pop_back();
  EXPECT_EQ(read(diagonal).error, "");

  // A place past the largest sheet, and more cells than a reader allows.
  EXPECT_EQ(read({{1, 16385, 1}}).error, "sheet S is larger than Velkora reads");
  EXPECT_EQ(read({{1048577, 1, 1}}).error, "sheet S is larger than Velkora reads");
  SheetRowsOut few([](SheetRow&) { return true; });
  few.limit_cells(2);
  EXPECT_TRUE(few.put(1, 1, raw_cell::Integer{1}));
  EXPECT_TRUE(few.put(1, 2, raw_cell::Empty{}));  // an empty cell takes no room
  EXPECT_TRUE(few.put(1, 3, raw_cell::Integer{1}));
  EXPECT_FALSE(few.put(1, 4, raw_cell::Integer{1}));
  EXPECT_FALSE(few.stopped());
  EXPECT_FALSE(few.out_of_order());
}

TEST(SheetRowsOut, TheTextOfTheCellsIsHeldInProportionToTheBytesRead) {
  // Texts of 1 MiB, 300 MiB in all: past the floor, so the bytes read must account for them.
  struct Case {
    std::string what;
    std::uint64_t bytes_read;  // 0: not counted
    std::size_t cells;
    bool refused;
  };
  const std::uint64_t mib = 1u << 20;
  const std::vector<Case> cases = {
      {"up to the floor, the bytes not counted", 0, sheet_text_floor / mib, false},
      {"past the floor, the bytes not counted", 0, 300, true},
      {"past the floor from a few bytes", 4 * mib, 300, true},
      {"past the floor from strings that hold the text", 300 * mib, 300, false},
      {"just within the multiple", 300 * mib / sheet_text_per_byte, 300, false},
      {"just past the multiple", 300 * mib / sheet_text_per_byte - 1, 300, true},
  };
  for (const auto& c : cases) {
    std::uint64_t handed_on = 0;
    SheetRowsOut out([&](SheetRow& row) {
      for (const auto& cell : row.cells) handed_on += cell_text_bytes(cell.second);
      return true;
    });
    if (c.bytes_read != 0) out.count_read([&] { return c.bytes_read; });
    bool taken = true;
    for (std::size_t i = 0; i < c.cells && taken; ++i)
      taken = out.put(static_cast<std::uint32_t>(i + 1), 1, raw_cell::Text{std::string(mib, 't')});
    EXPECT_EQ(!taken, c.refused) << c.what;
    if (taken) EXPECT_TRUE(out.finish(c.bytes_read)) << c.what;
    EXPECT_LE(handed_on, std::max(sheet_text_floor, c.bytes_read * sheet_text_per_byte)) << c.what;
    EXPECT_EQ(import_error_text(out.refusal("S")).starts_with("sheet S holds more text"), c.refused) << c.what;
  }
  // Every kind of cell that carries a text counts it.
  EXPECT_EQ(cell_text_bytes(raw_cell::Text{"abc"}), 3u);
  EXPECT_EQ(cell_text_bytes(raw_cell::Error{"#N/A"}), 4u);
  EXPECT_EQ(cell_text_bytes(raw_cell::IsoDateTime{"2024-01-02"}), 10u);
  EXPECT_EQ(cell_text_bytes(raw_cell::Integer{12}), 0u);
}

}  // namespace sheet_rows_out_test
}  // namespace velk::import
