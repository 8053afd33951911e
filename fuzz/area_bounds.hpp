// What a workbook reader's fuzz target checks of every sheet it reads: the rows and columns stay
// within a sheet's size, and the cells the rows hold (padding included) stay in proportion to the
// input, so a few bytes that name far-apart cells cannot take gigabytes; nor can the text they
// carry, so one long text named by every cell cannot either.
#pragma once

#include <algorithm>
#include <cstdint>

#include "import/sheet/sheet_cells.hpp"
#include "import/sheet/workbook_reader.hpp"

namespace velk::import::fuzz_bounds {

// `expansion` is how many bytes of a part one input byte may stand for: 1 for bytes read as they
// are, the most deflate gives for a part read from a zip.
inline constexpr std::uint64_t plain_bytes = 1;
inline constexpr std::uint64_t zipped_bytes = 1032;

inline void check_area(const UsedArea& area, std::uint64_t input_bytes, std::uint64_t expansion) {
  if (area.rows.size() > most_sheet_rows || area.width > most_sheet_columns || area.columns.size() != area.width)
    __builtin_trap();
  std::uint64_t cells = 0;
  std::uint64_t text = 0;
  for (const auto& row : area.rows) {
    if (!row.empty() && row.size() != area.width) __builtin_trap();
    cells += row.size();
    for (const auto& cell : row) {
      text += cell_text_bytes(cell);
      (void)cell_sample_text(convert_cell(cell));
    }
  }
  if (text > most_sheet_text(input_bytes * expansion)) __builtin_trap();
  const std::uint64_t most = std::max(padded_cells_floor, input_bytes * expansion * padded_cells_per_byte);
  if (cells > std::min(most, most_sheet_cells)) __builtin_trap();
}

}  // namespace velk::import::fuzz_bounds
