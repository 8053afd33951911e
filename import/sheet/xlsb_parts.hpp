// The binary parts of an xlsb workbook: the workbook's sheet list and date system and the cell
// formats read from their bytes; the shared strings and one sheet's cells, which grow with the
// workbook, read forward from bytes pulled a piece at a time (or from bytes held, the same way).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/sheet/biff12_records.hpp"
#include "import/sheet/ooxml_parts.hpp"
#include "import/sheet/shared_strings.hpp"
#include "import/sheet/workbook_reader.hpp"

namespace velk::import::xlsb {

struct BundledSheet {
  std::string name;
  std::string relationship;  // the id of the sheet's part among the workbook's relationships
  bool hidden = false;       // hidden or very hidden
};

struct WorkbookRecords {
  std::vector<BundledSheet> sheets;
  bool date_1904 = false;
};

ImportResult<WorkbookRecords> read_workbook_records(std::string_view bytes);
// The strings of a part of `total` bytes; a pull that fails leaves the reason with its caller.
ImportResult<SharedStrings> read_shared_strings(const biff12::Pull& pull, std::uint64_t total,
                                                std::size_t piece = biff12::default_piece);
ImportResult<SharedStrings> read_shared_strings(std::string_view bytes, std::size_t piece = biff12::default_piece);
// One date format per cell format, in the order cells refer to them.
ImportResult<std::vector<ooxml::DateFormat>> read_cell_formats(std::string_view bytes);

struct SheetContext {
  const SharedStrings& strings;
  const std::vector<ooxml::DateFormat>& formats;
  bool date_1904 = false;
};
// Hands the cells of a sheet part of `total` bytes to `out` as they are read; a pull that fails
// leaves the reason with its caller.
ImportResult<void> read_sheet_records(const biff12::Pull& pull, std::uint64_t total, const SheetContext& context,
                                      const std::string& name, SheetRowsOut& out,
                                      std::size_t piece = biff12::default_piece);
// The same from bytes held, the whole sheet at once.
ImportResult<UsedArea> read_sheet_records(std::string_view bytes, const SheetContext& context, const std::string& name,
                                          std::size_t piece = biff12::default_piece);

}  // namespace velk::import::xlsb
