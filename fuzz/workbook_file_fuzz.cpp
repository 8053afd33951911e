// Fuzz target for the workbook readers that start from a file: xlsx and ods (a zip of XML parts)
// and xls (a compound file holding a stream of records), and the xls record stream alone, so
// inputs reach the records without first making a compound file. The first byte picks which, the
// rest is the file or the stream. Every sheet is read or refused within the reader's limits, and
// every cell read becomes an import cell, the cells a sheet holds in proportion to the input. The
// sheet an import would choose is then scanned for its preview and read again as its rows are
// sent, and the second reading must give the rows the scan counted.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/area_bounds.hpp"
#include "import/sheet/workbook_reader.hpp"
#include "import/sheet/workbook_source.hpp"
#include "import/sheet/xls_parts.hpp"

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

void read_xls_stream(std::string_view stream) {
  auto globals = xls::read_globals(stream);
  if (!globals) return;
  for (const auto& sheet : globals->sheets) {
    if (auto area = xls::read_sheet_cells(stream, *globals, sheet))
      fuzz_bounds::check_area(*area, stream.size(), fuzz_bounds::plain_bytes);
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
    // An xls file's stream is read as it is stored; the parts of xlsx and ods may be deflated.
    if (area) fuzz_bounds::check_area(*area, size, kind == 2 ? fuzz_bounds::plain_bytes : fuzz_bounds::zipped_bytes);
  }
  WorkbookSource book;
  book.path = file;
  book.sheets = (*reader)->sheets();
  book.reader = std::move(*reader);
  auto preview = preview_workbook(book, 5);
  if (!preview) return 0;
  std::vector<velk::core::value::FieldType> types;
  for (const auto& field : preview->fields) types.push_back(field.field_type);
  std::uint64_t rows = 0;
  auto streamed = stream_workbook(book, types, [&](SourceRows& batch) -> ImportResult<void> {
    rows += batch.rows.size();
    return {};
  });
  if (streamed && (streamed->rows != preview->rows || rows != preview->rows)) __builtin_trap();
  return 0;
}
