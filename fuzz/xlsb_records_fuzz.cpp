// Fuzz target for the records of binary workbook parts: the workbook's sheet list, shared strings,
// cell formats and a sheet's cells are read or refused, never read past the bytes, and every cell
// read becomes an import cell, the cells a sheet holds in proportion to the input; read a few bytes
// at a time, the records cut across pieces, the same bytes give the same strings and sheet.
#include <cstdint>
#include <string_view>

#include "fuzz/area_bounds.hpp"
#include "import/sheet/xlsb_parts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velk::import;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)xlsb::read_workbook_records(bytes);
  auto strings = xlsb::read_shared_strings(bytes);
  auto formats = xlsb::read_cell_formats(bytes);
  const SharedStrings no_strings = {"a", "b"};
  const std::vector<ooxml::DateFormat> no_formats = {{}, {true, false}, {true, true}};
  const xlsb::SheetContext context{strings ? *strings : no_strings, formats ? *formats : no_formats, size % 2 == 0};
  auto area = xlsb::read_sheet_records(bytes, context, "fuzz");
  if (area) fuzz_bounds::check_area(*area, size, fuzz_bounds::plain_bytes);
  // The same bytes pulled a few at a time, so that records are cut across pieces, read alike.
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 13;
  auto pieces = xlsb::read_sheet_records(bytes, context, "fuzz", piece);
  if (area.has_value() != pieces.has_value()) __builtin_trap();
  if (area && (area->rows.size() != pieces->rows.size() || area->columns != pieces->columns)) __builtin_trap();
  auto strings_in_pieces = xlsb::read_shared_strings(bytes, piece);
  if (strings.has_value() != strings_in_pieces.has_value()) __builtin_trap();
  if (strings && strings->size() != strings_in_pieces->size()) __builtin_trap();
  return 0;
}
