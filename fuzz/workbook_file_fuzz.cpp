// Fuzz target for the workbook readers that start from a file: xlsx and ods (a zip of XML parts)
// and xls (through libfreexl). The first byte picks the format, the rest is the file. Every sheet
// is read or refused within the reader's limits, and every cell read becomes an import cell.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "import/sheet/workbook_reader.hpp"
#include "import/sheet/sheet_cells.hpp"

namespace fs = std::filesystem;
using namespace velk::import;

namespace {

// One private folder per run, removed at exit; the file in it is written afresh for each input.
struct Scratch {
  fs::path folder;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "velk-workbook-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  if (size == 0) return 0;
  const char* extensions[] = {"xlsx", "ods", "xls"};
  const int kind = data[0] % 3;
  const fs::path file = scratch.folder / (std::string("book.") + extensions[kind]);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    if (!out) std::abort();
  }
  auto reader = kind == 0 ? open_xlsx(file) : kind == 1 ? open_ods(file) : open_xls(file);
  if (!reader) return 0;
  for (const SheetInfo& sheet : (*reader)->sheets()) {
    auto area = (*reader)->read_sheet(sheet.name);
    if (!area) continue;
    if (area->rows.size() > most_sheet_rows || area->width > most_sheet_columns) std::abort();
    for (const auto& row : area->rows)
      for (const auto& cell : row) (void)cell_sample_text(convert_cell(cell));
  }
  return 0;
}
