// WorkbookReader: what every workbook format gives the import — its sheets, and a sheet's used area.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/mail/compound_file.hpp"
#include "import/sheet/sheet_cells.hpp"
#include "import/words/import_error.hpp"

namespace velk::import {

struct SheetInfo {
  std::string name;
  bool hidden = false;  // hidden or very hidden
};

// The used area of a sheet: the rows from its first used row to its last, each holding one cell
// for every column in which some cell was given (`columns`, the sheet's column of each, from
// left to right); a row without cells is left without them. A column no cell names takes no
// room, so a cell far to the right or far down costs one column or one row, not millions of
// empty cells. Rows and columns count from 1.
struct UsedArea {
  std::uint32_t first_row = 1;
  std::uint32_t first_column = 1;
  std::size_t width = 0;               // the number of `columns`
  std::vector<std::uint32_t> columns;  // ascending, the first being first_column
  std::vector<std::vector<RawCell>> rows;
};

// A workbook whose own structure cannot be read.
inline ImportError broken_workbook(std::string text) { return reader_error(Reader::spreadsheet, std::move(text)); }

// What a person can do about a workbook whose structure is damaged.
inline constexpr std::string_view save_workbook_again =
    "open it in the program that made it, save it again, and import that copy";
// A damaged part, said in the import's words with what to do; the library's words go to the journal.
inline ImportError damaged_part(const std::string& part, std::string why, std::string library_words) {
  return reader_error(
      Reader::spreadsheet,
      "the part " + part + " of the workbook is damaged (" + std::move(why) + "): " + std::string(save_workbook_again),
      std::move(library_words));
}

// What a reader holds to at most, whatever the file says: the sheet size of the largest workbooks.
inline constexpr std::uint32_t most_sheet_rows = 1'048'576;
inline constexpr std::uint32_t most_sheet_columns = 16'384;
inline constexpr std::uint64_t most_sheet_cells = 50'000'000;
inline constexpr std::uint64_t most_part_bytes = 512ull << 20;
// A few bytes can name cells in many rows and many columns, and giving each of those rows a cell
// in each of those columns would take gigabytes: a part read from n bytes may fill at most the
// larger of these floor cells and n times the cells per byte (which a sheet of real values never
// comes near).
inline constexpr std::uint64_t padded_cells_floor = 1'000'000;
inline constexpr std::uint64_t padded_cells_per_byte = 16;

class WorkbookReader {
 public:
  virtual ~WorkbookReader() = default;
  // Worksheets only, in workbook order; chart sheets and the like are left out.
  virtual const std::vector<SheetInfo>& sheets() const = 0;
  virtual ImportResult<UsedArea> read_sheet(const std::string& name) = 0;
};

ImportResult<std::unique_ptr<WorkbookReader>> open_xlsx(const std::filesystem::path& path);
ImportResult<std::unique_ptr<WorkbookReader>> open_ods(const std::filesystem::path& path);
// An OpenDocument spreadsheet from the bytes of its content.xml.
ImportResult<std::unique_ptr<WorkbookReader>> open_ods_content(std::string content);
ImportResult<std::unique_ptr<WorkbookReader>> open_xls(const std::filesystem::path& path);
ImportResult<std::unique_ptr<WorkbookReader>> open_xlsb(const std::filesystem::path& path);
// A compound file where a zip was looked for: an encrypted package is opened under the built-in
// password a workbook that opens without asking has (one that needs another is refused in words),
// and an older workbook under the newer name is read as one.
ImportResult<std::unique_ptr<WorkbookReader>> open_compound_ooxml(const std::filesystem::path& path);
// The same for a compound file already had from the reader program, whatever its name: an
// encrypted package, or the streams of an xls workbook.
ImportResult<std::unique_ptr<WorkbookReader>> open_compound_workbook(const core::mail::CompoundFile& file);
inline constexpr std::string_view compound_file_magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// By the extension in lower case; any other is tried as each format in turn.
ImportResult<std::unique_ptr<WorkbookReader>> open_workbook_reader(const std::filesystem::path& path);

// Collects cells by their place into a used area, refusing a sheet past the limits above.
class AreaBuilder {
 public:
  AreaBuilder() = default;
  // Takes at most `most_cells` cells (and never more than a sheet may hold).
  explicit AreaBuilder(std::uint64_t most_cells) : most_cells_(std::min(most_cells, most_sheet_cells)) {}
  // Row and column from 1. Empty cells are not needed: the rows are padded.
  bool put(std::uint32_t row, std::uint32_t column, RawCell cell);
  // The cells taken so far.
  std::uint64_t size() const { return cells_.size(); }
  // An error when the rows that hold cells, each padded to the columns that do, come to more cells
  // than a sheet may hold or than a part of `part_bytes` may fill. Every reader passes the size of
  // what it read the cells from.
  ImportResult<UsedArea> finish(std::uint64_t part_bytes);

 private:
  struct Placed {
    std::uint32_t row;
    std::uint32_t column;
    RawCell cell;
  };
  std::vector<Placed> cells_;
  std::uint64_t most_cells_ = most_sheet_cells;
};

}  // namespace velk::import
