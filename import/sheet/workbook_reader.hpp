// WorkbookReader: what every workbook format gives the import — its sheets, and a sheet's used area.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/mail/compound/compound_file.hpp"
#include "import/sheet/sheet_cells.hpp"
#include "import/words/import_error.hpp"
#include "import/words/import_words.hpp"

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
  std::uint64_t passed_over = 0;  // cells the reader left out
};

// A workbook whose own structure cannot be read.
inline ImportError broken_workbook(std::string text) { return reader_error(Reader::spreadsheet, std::move(text)); }
// A workbook saved encrypted under a password, which is not asked for; told in the person's language.
inline ImportError password_protected_workbook() { return stopping(words::workbook_password()); }

// What a person can do about a workbook whose structure is damaged.
inline constexpr std::string_view save_workbook_again =
    "open it in the program that made it, save it again, and import that copy";
// A file that is no workbook of its kind at all, or one too damaged to tell.
inline ImportError not_a_workbook() {
  return broken_workbook("the file is not a workbook, or it is damaged or cut short: " +
                         std::string(save_workbook_again));
}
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
// A sheet's cells carry little more text than the bytes they are read from take, but one long
// text that every cell names would take gigabytes: the cells of a sheet read from n bytes (its part
// and the shared strings it names, as far as read) carry at most the larger of the floor and n
// times the text per byte. The floor lets through a small part of long texts, such as a text
// repeated down many rows by one OpenDocument repeat; the multiple, a large sheet (each of whose
// cells takes some bytes, so a million rows of 20 short texts come nowhere near it) and one that
// names a few shared texts of some length in every row.
inline constexpr std::uint64_t sheet_text_floor = 64ull << 20;
inline constexpr std::uint64_t sheet_text_per_byte = 8;
inline std::uint64_t most_sheet_text(std::uint64_t bytes_read) {
  return std::max(sheet_text_floor, bytes_read * sheet_text_per_byte);
}
// The bytes of text a cell carries.
std::uint64_t cell_text_bytes(const RawCell& cell);

// One row of a sheet as a reader hands it on: its number and its cells, each with its column, in
// ascending columns, each column once, none empty. Rows and columns count from 1.
struct SheetRow {
  std::uint32_t number = 0;
  std::vector<std::pair<std::uint32_t, RawCell>> cells;
  // Cells the reader passed over since the row handed on before (past the columns its form holds).
  std::uint64_t passed_over = 0;
};
// Takes the next row; false stops the reading.
using SheetRowSink = std::function<bool(SheetRow&)>;

// Takes a reader's cells by their place and hands them on a row at a time, so a sheet is never held
// whole, while refusing a sheet past the limits above. Rows come in order from every writer seen;
// a sheet whose rows go back is read again `whole`: its cells kept, sorted, and handed on at the end.
class SheetRowsOut {
 public:
  explicit SheetRowsOut(SheetRowSink sink, bool whole = false, std::uint64_t most_cells = most_sheet_cells);
  // Row and column from 1; empty cells are not needed. False when the reader is to stop: a place
  // or a count past the limits (a refusal of the sheet), or, when `stopped` or `out_of_order` say
  // so, the sink's stop or a row that went back, which are no refusal.
  bool put(std::uint32_t row, std::uint32_t column, RawCell cell);
  bool stopped() const { return stopped_; }
  bool out_of_order() const { return out_of_order_; }
  // The cells taken so far.
  std::uint64_t size() const { return cells_; }
  // A cell the reader leaves out, told with the next row handed on.
  void pass_over() { ++passed_over_; }
  // A reader whose few bytes may stand for many cells takes fewer.
  void limit_cells(std::uint64_t most) { most_cells_ = std::min(most_cells_, most); }
  // How many bytes the cells have been read from so far, against which their text is held (see
  // most_sheet_text); it is asked only while the puts go on. Without it the floor alone holds.
  void count_read(std::function<std::uint64_t()> bytes_read) { bytes_read_ = std::move(bytes_read); }
  // The text the cells taken so far carry.
  std::uint64_t text_bytes() const { return text_bytes_; }
  // Why a put of sheet `name` was refused, in the import's words.
  ImportError refusal(const std::string& name) const;
  // Hands on the last row, then refuses a sheet whose rows that hold cells, each padded to the
  // columns that do, come to more cells than a sheet may hold or than a part of `part_bytes` may
  // fill. Every reader passes the size of what it read the cells from.
  ImportResult<void> finish(std::uint64_t part_bytes);

 private:
  bool hand_on(SheetRow& row);
  bool hand_on_current();

  SheetRowSink sink_;
  bool whole_;
  std::uint64_t most_cells_;
  std::uint64_t cells_ = 0;
  std::function<std::uint64_t()> bytes_read_;
  std::uint64_t text_bytes_ = 0;
  std::uint64_t passed_over_ = 0;
  std::uint64_t passed_over_told_ = 0;
  bool too_much_text_ = false;
  std::uint64_t filled_rows_ = 0;
  std::vector<bool> seen_columns_;
  std::uint64_t width_ = 0;
  SheetRow current_;
  struct Placed {
    std::uint32_t row;
    std::uint32_t column;
    RawCell cell;
  };
  std::vector<Placed> all_;  // when whole
  bool stopped_ = false;
  bool out_of_order_ = false;
};

// Reads a sheet through `read`, which hands a reader's cells to the given SheetRowsOut: a row at a
// time, or whole when its rows go back, `restart` being called before that second reading so
// what the first reading took can be dropped; `whole` reads it whole at once, for a sheet known to
// need it. A stop by the sink is no error.
ImportResult<void> read_sheet_rows(const std::function<ImportResult<void>(SheetRowsOut&)>& read,
                                   const SheetRowSink& sink, const std::function<void()>& restart = {},
                                   bool whole = false);
// The used area of the rows read, for a caller that needs the whole sheet at once.
ImportResult<UsedArea> whole_area(const std::function<ImportResult<void>(SheetRowsOut&)>& read);

class WorkbookReader {
 public:
  virtual ~WorkbookReader() = default;
  // Worksheets only, in workbook order; chart sheets and the like are left out.
  virtual const std::vector<SheetInfo>& sheets() const = 0;
  // Hands the sheet's cells to `out` as they are read.
  virtual ImportResult<void> read_rows(const std::string& name, SheetRowsOut& out) = 0;
  // The sheet's rows in order, a row at a time.
  ImportResult<void> each_row(const std::string& name, const SheetRowSink& sink,
                              const std::function<void()>& restart = {}, bool whole = false) {
    return read_sheet_rows([&](SheetRowsOut& out) { return read_rows(name, out); }, sink, restart, whole);
  }
  // The whole used area of the sheet.
  ImportResult<UsedArea> read_sheet(const std::string& name) {
    return whole_area([&](SheetRowsOut& out) { return read_rows(name, out); });
  }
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

}  // namespace velk::import
