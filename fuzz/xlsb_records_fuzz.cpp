// Fuzz target for the records of binary workbook parts: the workbook's sheet list, shared strings,
// cell formats and a sheet's cells are read or refused, never read past the bytes, and every cell
// read becomes an import cell, the cells a sheet holds in proportion to the input.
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
  const std::vector<std::string> no_strings = {"a", "b"};
  const std::vector<ooxml::DateFormat> no_formats = {{}, {true, false}, {true, true}};
  const xlsb::SheetContext context{strings ? *strings : no_strings, formats ? *formats : no_formats, size % 2 == 0};
  auto area = xlsb::read_sheet_records(bytes, context, "fuzz");
  if (area) fuzz_bounds::check_area(*area, size, fuzz_bounds::plain_bytes);
  return 0;
}
