// Fuzz target for the forward reading of an OpenDocument spreadsheet's content.xml: the bytes are
// the part itself, without a zip around them, read as a workbook whose every sheet is then read.
// Every input is read or refused within the reader's limits, whatever its DTD, entities, nesting
// or repeat counts, and what a sheet holds stays within a sheet's size.
#include <cstdint>
#include <string>

#include "import/sheet/sheet_cells.hpp"
#include "import/sheet/workbook_reader.hpp"

using namespace velk::import;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto reader = open_ods_content(std::string(reinterpret_cast<const char*>(data), size));
  if (!reader) return 0;
  for (const SheetInfo& sheet : (*reader)->sheets()) {
    auto area = (*reader)->read_sheet(sheet.name);
    if (!area) continue;
    if (area->rows.size() > most_sheet_rows || area->width > most_sheet_columns) __builtin_trap();
    std::uint64_t cells = 0;
    for (const auto& row : area->rows) {
      cells += row.size();
      for (const auto& cell : row) (void)cell_sample_text(convert_cell(cell));
    }
    if (cells > most_sheet_cells) __builtin_trap();
  }
  return 0;
}
