// Fuzz target for the forward reading of an OpenDocument spreadsheet's content.xml: the bytes are
// the part itself, without a zip around them, read as a workbook whose every sheet is then read.
// Every input is read or refused within the reader's limits, whatever its DTD, entities, nesting
// or repeat counts, and what a sheet holds stays within a sheet's size and in proportion to the
// input.
#include <cstdint>
#include <string>

#include "fuzz/area_bounds.hpp"

using namespace velk::import;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto reader = open_ods_content(std::string(reinterpret_cast<const char*>(data), size));
  if (!reader) return 0;
  for (const SheetInfo& sheet : (*reader)->sheets()) {
    auto area = (*reader)->read_sheet(sheet.name);
    if (area) fuzz_bounds::check_area(*area, size, fuzz_bounds::plain_bytes);
  }
  return 0;
}
