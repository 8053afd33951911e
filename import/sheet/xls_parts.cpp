// The globals and sheets of an older Excel workbook's stream, read record by record: every count
// and offset the file gives is checked against the stream before it is followed.
#include "import/sheet/xls_parts.hpp"

#include <algorithm>
#include <bit>
#include <map>
#include <optional>

#include "import/sheet/biff12_records.hpp"
#include "import/sheet/xls_records.hpp"

namespace velk::import::xls {
namespace {

// Record types of the workbook stream.
enum : std::uint16_t {
  integer_2 = 0x0002,  // Excel 2's cells, each with three bytes of attributes
  number_2 = 0x0003,
  label_2 = 0x0004,
  bool_err_2 = 0x0005,
  formula_cell = 0x0006,  // Excel 2's too
  string_2 = 0x0007,
  end_of_file = 0x000A,
  date_mode = 0x0022,
  file_pass = 0x002F,
  font = 0x0031,
  code_page = 0x0042,
  bound_sheet = 0x0085,
  mul_rk = 0x00BD,
  rich_label = 0x00D6,
  cell_format = 0x00E0,
  shared_strings = 0x00FC,
  label_sst = 0x00FD,
  number_cell = 0x0203,
  label_cell = 0x0204,
  bool_err = 0x0205,
  formula_3 = 0x0206,
  formula_string = 0x0207,
  rk_cell = 0x027E,
  formula_4 = 0x0406,
  number_format = 0x041E,
  begin_of_file = 0x0809,
};

constexpr std::uint16_t globals_kind = 0x0005;

// Each says what the person can do about it.
ImportError workbook_damaged() {
  return broken_workbook("the workbook's stream is damaged: " + std::string(save_workbook_again));
}
ImportError sheet_damaged(const std::string& name) {
  return broken_workbook("a cell of sheet " + name + " is damaged: " + std::string(save_workbook_again));
}

bool is_old_bof(std::uint16_t type) { return type == 0x0009 || type == 0x0209 || type == 0x0409; }
// A substream's BOF: some writers start a sheet of a later workbook with an older BOF's type (its
// first four bytes are the version and the kind all the same); the sheet's records are read in the
// workbook's form, as other readers read such a file.
bool is_any_bof(std::uint16_t type) { return type == begin_of_file || is_old_bof(type); }

constexpr std::uint16_t worksheet_kind = 0x0010;

// The substreams follow the globals in the order the globals list their sheets, each from its
// BOF to its EOF: their starts, read once, when there are exactly as many as listed (a stream of
// more or fewer leaves no telling which is whose).
std::vector<std::size_t> substream_starts(std::string_view stream, std::size_t from, std::size_t listed) {
  RecordReader records(stream, from);
  std::vector<std::size_t> starts;
  int depth = 0;
  while (const auto record = records.next()) {
    if (is_any_bof(record->type)) {
      if (depth == 0) {
        if (starts.size() == listed) return {};
        starts.push_back(record->offset);
      }
      ++depth;
    } else if (record->type == end_of_file && depth > 0) {
      --depth;
    }
  }
  if (starts.size() != listed) return {};
  return starts;
}

// Where a sheet's substream starts when the place its BOUNDSHEET gives holds none: the one at its
// place in the list, as spreadsheet programs read such a file, when that is a worksheet's.
std::optional<std::size_t> listed_substream(std::string_view stream, const Globals& globals, const BoundSheet& sheet) {
  if (sheet.listed >= globals.substreams.size()) return std::nullopt;
  const std::size_t start = globals.substreams[sheet.listed];
  RecordReader at(stream, start);
  const auto bof = at.next();
  if (!bof) return std::nullopt;
  Fields head(bof->parts.first(1));
  head.u16();
  if (head.u16() != worksheet_kind || head.short_read()) return std::nullopt;
  return start;
}

// A whole BOF record at the place a BOUNDSHEET gives, read from its header alone.
bool starts_at(std::string_view stream, std::size_t offset) {
  if (offset > stream.size() || stream.size() - offset < 4) return false;
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(stream[offset + i]));
  };
  const std::uint16_t type = byte(0) | byte(1) << 8, size = byte(2) | byte(3) << 8;
  return is_any_bof(type) && size <= stream.size() - offset - 4;
}

// The first bytes of a record alone: cells have fixed sizes, and a CONTINUE after one is not theirs.
std::span<const std::string_view> first_part(const Record& record) { return record.parts.first(1); }

std::size_t first_size(const Record& record) { return record.parts.front().size(); }

}  // namespace

ImportResult<Globals> read_globals(std::string_view stream, bool decrypted) {
  RecordReader records(stream);
  const auto bof = records.next();
  if (bof && is_old_bof(bof->type)) return read_early_globals(stream);
  if (!bof || bof->type != begin_of_file) return std::unexpected(not_a_workbook());
  Fields head(first_part(*bof));
  const std::uint16_t version = head.u16();
  const std::uint16_t kind = head.u16();
  if (head.short_read() || kind != globals_kind) return std::unexpected(not_a_workbook());
  Globals out;
  // 0x0500 names Excel 5 and 95, 0x0600 Excel 97 on. A writer of its own that puts something else
  // there is told by the record's length: the later form's BOF carries 16 bytes, the earlier 8.
  out.biff5 = version == 0x0500 || (version != 0x0600 && first_size(*bof) < 16);
  // A BIFF5 text's code page may be known only after it: without a CODEPAGE record, the fonts'
  // character set names it (a Cyrillic workbook saved so has every font's set 204), and the
  // FONT records come after the ones that may come first. Sheet names and number formats are kept
  // as bytes until the globals end.
  std::optional<std::uint16_t> named_page;
  std::optional<std::uint16_t> font_page;
  std::vector<std::string> sheet_name_bytes;
  std::vector<std::pair<std::uint16_t, std::string>> format_bytes;
  std::map<std::uint16_t, ooxml::DateFormat> custom;
  std::vector<std::uint16_t> format_ids;
  std::size_t globals_end = stream.size();
  while (const auto record = records.next()) {
    if (record->type == end_of_file) {
      globals_end = record->offset;
      break;
    }
    Fields f(record->parts);
    switch (record->type) {
      case file_pass:
        if (decrypted) break;
        return std::unexpected(broken_workbook("the workbook is protected by a password"));
      case code_page: {
        const std::uint16_t page = f.u16();
        if (!f.short_read()) named_page = page;
        break;
      }
      case font: {
        // The first font whose character set names a code page; one of the default or symbol set
        // says nothing of the texts.
        f.skip(12);
        const std::uint8_t charset = f.u8();
        if (!font_page && !f.short_read()) font_page = charset_code_page(charset);
        break;
      }
      case date_mode: out.date_1904 = f.u16() == 1; break;
      case bound_sheet: {
        BoundSheet sheet;
        sheet.offset = f.u32();
        sheet.hidden = (f.u8() & 0x3) != 0;
        const std::uint8_t type = f.u8();
        std::string bytes;
        if (out.biff5)
          bytes = f.raw_byte_string(true);
        else
          sheet.name = f.unicode_string(true);
        if (f.short_read())
          return std::unexpected(
              broken_workbook("the workbook's list of sheets is damaged: " + std::string(save_workbook_again)));
        sheet.listed = out.listed++;
        if (type == 0) {  // worksheets; charts and macros hold no rows
          out.sheets.push_back(std::move(sheet));
          if (out.biff5) sheet_name_bytes.push_back(std::move(bytes));
        }
        break;
      }
      case shared_strings: {
        f.u32();  // the count of uses
        const std::uint32_t count = f.u32();
        // The count is a hint: the strings are taken while the record holds them.
        for (std::uint32_t i = 0; i < count && !f.at_end(); ++i) {
          const std::string text = f.unicode_string(false, true);
          if (f.short_read())
            return std::unexpected(
                broken_workbook("the workbook's shared strings are damaged: " + std::string(save_workbook_again)));
          if (!out.strings.add(text))
            return std::unexpected(broken_workbook("the workbook's shared strings are larger than Velkora reads"));
        }
        out.strings.shrink_to_fit();
        break;
      }
      // A number format only tells a date or a duration from a number, so one that cannot be read
      // (some writers store its text in the other string form) leaves its cells numbers rather
      // than refusing the workbook, as other readers do.
      case number_format: {
        const std::uint16_t id = f.u16();
        if (out.biff5) {
          std::string bytes = f.raw_byte_string(true);
          if (!f.short_read()) format_bytes.emplace_back(id, std::move(bytes));
        } else if (const std::string code = f.unicode_string(); !f.short_read()) {
          custom[id] = ooxml::custom_format(code);
        }
        break;
      }
      case cell_format: {
        f.u16();  // the font
        const std::uint16_t id = f.u16();
        format_ids.push_back(f.short_read() ? std::uint16_t{0} : id);
        break;
      }
      default: break;
    }
  }
  if (records.broken()) return std::unexpected(workbook_damaged());
  if (out.biff5) {
    out.code_page = named_page.value_or(font_page.value_or(1252));
    for (std::size_t i = 0; i < sheet_name_bytes.size(); ++i)
      out.sheets[i].name = code_page_text(sheet_name_bytes[i], out.code_page);
    for (const auto& [id, bytes] : format_bytes)
      custom[id] = ooxml::custom_format(code_page_text(bytes, out.code_page));
  }
  // Only a sheet listed at a place that holds no sheet has the substreams walked.
  if (std::any_of(out.sheets.begin(), out.sheets.end(),
                  [&](const BoundSheet& s) { return !starts_at(stream, s.offset); }))
    out.substreams = substream_starts(stream, globals_end, out.listed);
  out.formats.reserve(format_ids.size());
  for (const auto id : format_ids) {
    const auto found = custom.find(id);
    out.formats.push_back(found != custom.end() ? found->second : ooxml::builtin_format(id));
  }
  return out;
}

namespace {

// The cell records of a sheet in the form `early` names (xls_parts.hpp).
bool is_cell_record(std::uint16_t type, std::uint8_t early) {
  if (early == 2) return type >= integer_2 && type <= formula_cell;
  if (early != 0 && (type == formula_3 || type == formula_4)) return true;
  return type == number_cell || type == rk_cell || type == mul_rk || type == label_sst || type == label_cell ||
         type == rich_label || type == bool_err || type == formula_cell;
}

// The record of a formula's text result.
std::uint16_t text_result_record(std::uint8_t early) { return early == 2 ? string_2 : formula_string; }

// A sheet's cells as they are written out, each at its row and column: the cells past the 256
// columns these workbooks have are in no column a spreadsheet program shows of the sheet, which
// leaves them out with a warning: they are passed over, and the preview says how many were.
class SheetCells {
 public:
  struct Place {
    std::uint16_t row, column;
  };

  SheetCells(const Globals& globals, const std::string& name, SheetRowsOut& out)
      : globals_(globals), name_(name), out_(out) {}

  std::optional<ImportError> put(Place at, RawCell cell) {
    if (at.column >= xls_sheet_columns) {
      out_.pass_over();
      ++passed_over_;
      return std::nullopt;
    }
    if (!out_.put(std::uint32_t{at.row} + 1, std::uint32_t{at.column} + 1, std::move(cell))) return out_.refusal(name_);
    return std::nullopt;
  }

  RawCell number(double value, std::uint16_t xf) const {
    const ooxml::DateFormat format = xf < globals_.formats.size() ? globals_.formats[xf] : ooxml::DateFormat{};
    return ooxml::number_cell(value, format, globals_.date_1904);
  }

  std::string text(Fields& f) const {
    if (globals_.early == 2) return f.byte_string(true, globals_.code_page);
    return globals_.biff5 ? f.byte_string(false, globals_.code_page) : f.unicode_string();
  }

  // A formula's last result: a number unless the top two bytes are 0xFFFF; a text result is the
  // STRING record after it, so the cell is left for that record.
  RawCell formula_result(Fields& f, std::uint16_t xf, Place at) {
    std::uint8_t bytes[8];
    for (auto& b : bytes) b = f.u8();
    if (bytes[6] != 0xFF || bytes[7] != 0xFF) {
      std::uint64_t bits = 0;
      for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
      return number(std::bit_cast<double>(bits), xf);
    }
    if (bytes[0] == 0) awaiting_text_ = at;
    if (bytes[0] == 1) return raw_cell::Boolean{bytes[2] != 0};
    if (bytes[0] == 2) return raw_cell::Error{biff12::error_text(bytes[2])};
    return raw_cell::Empty{};
  }

  // An Excel 2 cell: its place, three bytes of attributes, the second naming its number format in
  // its low six bits, then its value.
  std::optional<ImportError> read_excel_2(std::uint16_t type, const Record& record) {
    Fields f(type == label_2 ? record.parts : first_part(record));
    const Place at{f.u16(), f.u16()};
    f.u8();
    const std::uint16_t format = f.u8() & 0x3F;
    f.u8();
    RawCell cell;
    switch (type) {
      case integer_2: cell = number(f.u16(), format); break;
      case number_2: cell = number(f.f64(), format); break;
      case label_2: cell = raw_cell::Text{text(f)}; break;
      case bool_err_2: cell = bool_or_error(f); break;
      default: cell = formula_result(f, format, at); break;
    }
    if (f.short_read()) return sheet_damaged(name_);
    return put(at, std::move(cell));
  }

  // One cell record's cells: a run of numbers for MULRK, else the one cell at its place.
  std::optional<ImportError> read(std::uint16_t type, const Record& record) {
    awaiting_text_.reset();
    if (globals_.early == 2) return read_excel_2(type, record);
    const bool text_record = type == label_cell || type == rich_label;
    Fields f(text_record ? record.parts : first_part(record));
    const Place at{f.u16(), f.u16()};
    if (type == mul_rk) {
      // Six bytes a cell after the row and first column, then the last column.
      const std::size_t size = first_size(record);
      if (size < 12 || (size - 6) % 6 != 0) return sheet_damaged(name_);
      const std::size_t count = (size - 6) / 6;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t xf = f.u16();
        const double value = biff12::rk_number(f.u32());
        const auto column = static_cast<std::uint16_t>(std::min<std::size_t>(at.column + i, 0xFFFF));
        if (auto failed = put({at.row, column}, number(value, xf))) return failed;
      }
      return std::nullopt;
    }
    const std::uint16_t xf = f.u16();
    RawCell cell = one_cell(type, f, xf, at);
    if (f.short_read()) return sheet_damaged(name_);
    return put(at, std::move(cell));
  }

  // The STRING record after a formula whose result is text; none other is read.
  std::optional<ImportError> read_formula_text(const Record& record) {
    if (!awaiting_text_) return std::nullopt;
    Fields f(record.parts);
    std::string value = text(f);
    if (f.short_read()) return sheet_damaged(name_);
    const Place at = *awaiting_text_;
    awaiting_text_.reset();
    return put(at, raw_cell::Text{std::move(value)});
  }

  std::uint64_t passed_over() const { return passed_over_; }

 private:
  RawCell one_cell(std::uint16_t type, Fields& f, std::uint16_t xf, Place at) {
    switch (type) {
      case number_cell: return number(f.f64(), xf);
      case rk_cell: return number(biff12::rk_number(f.u32()), xf);
      case label_sst: {
        const std::uint32_t index = f.u32();
        if (index < globals_.strings.size()) return raw_cell::Text{std::string(globals_.strings[index])};
        return raw_cell::Error{"#REF!"};
      }
      case label_cell:
      case rich_label: return raw_cell::Text{text(f)};
      case bool_err: return bool_or_error(f);
      default: return formula_result(f, xf, at);
    }
  }

  static RawCell bool_or_error(Fields& f) {
    const std::uint8_t value = f.u8();
    const bool error = f.u8() != 0;
    if (error) return raw_cell::Error{biff12::error_text(value)};
    return raw_cell::Boolean{value != 0};
  }

  const Globals& globals_;
  const std::string& name_;
  SheetRowsOut& out_;
  std::optional<Place> awaiting_text_;  // a formula whose text result is the STRING record after it
  std::uint64_t passed_over_ = 0;
};

}  // namespace

ImportResult<void> read_sheet_cells(std::string_view stream, const Globals& globals, const BoundSheet& sheet,
                                    SheetRowsOut& out) {
  const std::string& name = sheet.name;
  std::size_t start = sheet.offset;
  if (!starts_at(stream, start)) {
    const auto listed = listed_substream(stream, globals, sheet);
    if (!listed)
      return std::unexpected(broken_workbook("the workbook lists a sheet " + name +
                                             " that it does not hold: " + std::string(save_workbook_again)));
    start = *listed;
  }
  RecordReader records(stream, start);
  records.next();  // the sheet's BOF

  // The shared strings cells name are in the stream too.
  out.count_read([&] { return std::uint64_t{stream.size()}; });
  SheetCells cells(globals, name, out);
  int depth = 1;  // a chart drawn on the sheet brings a BOF and EOF of its own
  while (const auto record = records.next()) {
    if (is_any_bof(record->type)) ++depth;
    if (record->type == end_of_file && --depth == 0) break;
    if (depth != 1) continue;
    std::optional<ImportError> failed;
    if (record->type == text_result_record(globals.early))
      failed = cells.read_formula_text(*record);
    else if (is_cell_record(record->type, globals.early))
      failed = cells.read(record->type, *record);
    if (failed) return std::unexpected(std::move(*failed));
  }
  if (records.broken())
    return std::unexpected(broken_workbook("sheet " + name + " is damaged: " + std::string(save_workbook_again)));
  // With no cell within them there is no row to tell the others with.
  if (out.size() == 0 && cells.passed_over() > 0)
    return std::unexpected(
        broken_workbook("sheet " + name +
                        " holds cells only past the 256th column, the last an Excel 97-2003 workbook has, which "
                        "spreadsheet programs leave out: ask for the file as .xlsx from the program that made it"));
  return out.finish(stream.size());
}

ImportResult<UsedArea> read_sheet_cells(std::string_view stream, const Globals& globals, const BoundSheet& sheet) {
  return whole_area([&](SheetRowsOut& out) { return read_sheet_cells(stream, globals, sheet, out); });
}

}  // namespace velk::import::xls
