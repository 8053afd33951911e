// Fuzz target for the workbook readers that start from a file: xlsx and ods (a zip of XML parts),
// a compound file's streams (an xls workbook, or an encrypted xlsx) as the compound-file reader
// program answers them (that program is not started for each input: its work has a target of its
// own), and the xls record stream alone, opened first where the built-in password opens it, so
// inputs reach the records and the three forms of encryption without first making a compound
// file. The first byte picks which, the rest is the file, the answer or the stream. Every sheet is
// read or refused within the reader's limits, and every cell read becomes an import cell, the
// cells a sheet holds in proportion to the input. For xlsx and ods, the sheet an import would
// choose is then scanned for its preview and read again as its rows are sent, and the second
// reading must give the rows the scan counted.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/area_bounds.hpp"
#include "core/mail/compound/compound_file.hpp"
#include "import/sheet/workbook_reader.hpp"
#include "import/sheet/workbook_source.hpp"
#include "import/sheet/xls_decrypt.hpp"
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

// The stream as the reader takes it: opened first when it is encrypted under the built-in password
// (in any of its three forms; an Excel 2 to 4 worksheet's globals refuse a password themselves),
// then read.
void read_xls_stream(std::string_view given) {
  std::string stream(given);
  ImportResult<xls::Encryption> encryption = xls::Encryption::none;
  if (xls::stream_early_version(stream) == 0) encryption = xls::open_built_in_encryption(stream);
  if (!encryption) return;
  auto globals = xls::read_globals(stream, *encryption == xls::Encryption::opened);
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
  if (kind == 2) {
    const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);
    auto file = velk::core::mail::CompoundFile::from_answer(answer, size);
    if (!file) return 0;
    // An xls workbook's stream is read as it is stored; a decrypted package is a zip, whose parts
    // may be deflated.
    const bool zipped = file->is_stream("/EncryptedPackage");
    auto reader = open_compound_workbook(*file);
    if (!reader) return 0;
    for (const SheetInfo& sheet : (*reader)->sheets()) {
      auto area = (*reader)->read_sheet(sheet.name);
      if (area) fuzz_bounds::check_area(*area, size, zipped ? fuzz_bounds::zipped_bytes : fuzz_bounds::plain_bytes);
    }
    return 0;
  }
  const char* extensions[] = {"xlsx", "ods"};
  const fs::path file = scratch.folder / (std::string("book.") + extensions[kind]);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    if (!out) std::abort();
  }
  auto reader = kind == 0 ? open_xlsx(file) : open_ods(file);
  if (!reader) return 0;
  for (const SheetInfo& sheet : (*reader)->sheets()) {
    auto area = (*reader)->read_sheet(sheet.name);
    // The parts of xlsx and ods may be deflated.
    if (area) fuzz_bounds::check_area(*area, size, fuzz_bounds::zipped_bytes);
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
