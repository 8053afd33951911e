// The binary parts of an xlsb workbook read from their bytes: the workbook's sheet list and date
// system, shared strings, cell formats and one sheet's cells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/sheet/ooxml_parts.hpp"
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
ImportResult<std::vector<std::string>> read_shared_strings(std::string_view bytes);
// One date format per cell format, in the order cells refer to them.
ImportResult<std::vector<ooxml::DateFormat>> read_cell_formats(std::string_view bytes);

struct SheetContext {
  const std::vector<std::string>& strings;
  const std::vector<ooxml::DateFormat>& formats;
  bool date_1904 = false;
};
ImportResult<void> read_sheet_records(std::string_view bytes, const SheetContext& context, const std::string& name,
                                      SheetRowsOut& out);
// The same, the whole sheet at once.
ImportResult<UsedArea> read_sheet_records(std::string_view bytes, const SheetContext& context, const std::string& name);

}  // namespace velk::import::xlsb
