// Fuzz target for the workbook readers that start from a file: xlsx and ods (a zip of XML parts)
// and xls (a compound file holding a stream of records), and the xls record stream alone, so
// inputs reach the records without first making a compound file. The first byte picks which, the
// rest is the file or the stream. Every sheet is read or refused within the reader's limits, and
// every cell read becomes an import cell.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "import/sheet/workbook_reader.hpp"
#include "import/sheet/xls_parts.hpp"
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

void convert_area(const UsedArea& area) {
  if (area.rows.size() > most_sheet_rows || area.width > most_sheet_columns) std::abort();
  for (const auto& row : area.rows)
    for (const auto& cell : row) (void)cell_sample_text(convert_cell(cell));
}

void read_xls_stream(std::string_view stream) {
  auto globals = xls::read_globals(stream);
  if (!globals) return;
  for (const auto& sheet : globals->sheets) {
    if (auto area = xls::read_sheet_cells(stream, *globals, sheet)) convert_area(*area);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  if (size == 0) return 0;
  const int kind = data[0] % 4;
  if (kind == 3) {
    read_xls_stream(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
  }
  const char* extensions[] = {"xlsx", "ods", "xls"};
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
    if (area) convert_area(*area);
  }
  return 0;
}
