// The workbook stream of an older Excel workbook read from its bytes: the globals (sheets, shared
// strings, number formats, date system, code page) and one sheet's cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/sheet/ooxml_parts.hpp"
#include "import/sheet/shared_strings.hpp"
#include "import/sheet/workbook_reader.hpp"

namespace velk::import::xls {

struct BoundSheet {
  std::string name;
  std::uint32_t offset = 0;  // where the sheet's BOF record starts in the stream
  bool hidden = false;       // hidden or very hidden
  std::size_t listed = 0;    // its place among all the sheets the globals list, charts and macros too
};

struct Globals {
  bool biff5 = false;      // Excel 5.0/95 and before: 8-bit texts in the code page, no shared strings
  std::uint8_t early = 0;  // 2, 3 or 4 for a worksheet of Excel 2, 3 or 4, whose cells have forms of their own
  bool date_1904 = false;
  std::uint16_t code_page = 1252;
  std::vector<BoundSheet> sheets;  // worksheets only, in workbook order
  std::size_t listed = 0;          // the sheets of every kind the globals list
  // Where each substream after the globals starts, when there are as many as listed; else empty.
  std::vector<std::size_t> substreams;
  SharedStrings strings;
  // One per cell format (XF), in the order cells name them; for Excel 2, whose cells name their
  // number format themselves, one per number format.
  std::vector<ooxml::DateFormat> formats;
};

// `decrypted`: the stream was encrypted and has been opened, so its FILEPASS record is no refusal.
ImportResult<Globals> read_globals(std::string_view stream, bool decrypted = false);
ImportResult<void> read_sheet_cells(std::string_view stream, const Globals& globals, const BoundSheet& sheet,
                                    SheetRowsOut& out);
// The same, the whole sheet at once.
ImportResult<UsedArea> read_sheet_cells(std::string_view stream, const Globals& globals, const BoundSheet& sheet);

// The form of Excel 2, 3 or 4 a BOF record's type (0x0009, 0x0209 or 0x0409) names; 0 for another.
std::uint8_t early_version(std::uint16_t bof_type);
// The same of the record a stream starts with.
std::uint8_t stream_early_version(std::string_view stream);
// The globals of a stream that starts with such a BOF (xls_early.cpp): a worksheet's one sheet,
// named as spreadsheet programs name a workbook's first, at the start of the stream.
inline constexpr std::string_view early_sheet_name = "Sheet1";
ImportResult<Globals> read_early_globals(std::string_view stream);

// The columns of a sheet of these workbooks, A to IV.
inline constexpr std::uint32_t xls_sheet_columns = 256;

}  // namespace velk::import::xls
