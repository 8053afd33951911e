// The worksheet of Excel 2, 3 and 4: one sheet, its records alone in the file or in a compound
// file's stream, its number formats, cell formats, code page and date system before its cells in
// the same substream. Its cells are read by read_sheet_cells in their own forms (xls_parts.cpp).
#include <optional>
#include <string>
#include <vector>

#include "import/sheet/xls_parts.hpp"
#include "import/sheet/xls_records.hpp"

namespace velk::import::xls {
// Named apart from the later forms' (xls_parts.cpp), beside which this file is built.
namespace excel_2_to_4 {

// Record types of these forms' globals.
enum : std::uint16_t {
  end_of_file = 0x000A,
  number_format_2 = 0x001E,  // Excel 2 and 3
  date_mode = 0x0022,
  file_pass = 0x002F,
  code_page = 0x0042,
  cell_format_2 = 0x0043,
  cell_format_3 = 0x0243,
  number_format_4 = 0x041E,
  cell_format_4 = 0x0443,
};

constexpr std::uint16_t worksheet_kind = 0x0010;
constexpr std::uint16_t workbook_kind = 0x0100;  // Excel 4's workbook of several sheets

}  // namespace excel_2_to_4

std::uint8_t early_version(std::uint16_t bof_type) {
  switch (bof_type) {
    case 0x0009: return 2;
    case 0x0209: return 3;
    case 0x0409: return 4;
    default: return 0;
  }
}

std::uint8_t stream_early_version(std::string_view stream) {
  if (stream.size() < 2) return 0;
  return early_version(
      static_cast<std::uint16_t>(static_cast<unsigned char>(stream[0]) | static_cast<unsigned char>(stream[1]) << 8));
}

ImportResult<Globals> read_early_globals(std::string_view stream) {
  using namespace excel_2_to_4;
  RecordReader records(stream);
  const auto bof = records.next();
  const std::uint8_t version = bof ? early_version(bof->type) : 0;
  if (version == 0) return std::unexpected(not_a_workbook());
  Fields head(bof->parts.first(1));
  head.u16();
  const std::uint16_t kind = head.u16();
  if (head.short_read()) return std::unexpected(not_a_workbook());
  const std::string form = "an Excel " + std::to_string(version) + " ";
  if (kind == workbook_kind)
    return std::unexpected(broken_workbook(
        "the workbook is " + form +
        "workbook of several sheets, whose sheets Velkora does not read: open it in a spreadsheet program, save "
        "it as an Excel workbook (.xlsx), and import that copy"));
  if (kind != worksheet_kind)
    return std::unexpected(broken_workbook("the file is " + form + "chart or macro sheet, which holds no rows"));

  Globals out;
  out.early = version;
  out.biff5 = true;  // texts of 8-bit characters in the code page
  std::optional<std::uint16_t> named_page;
  // Number formats are numbered in the order they come: an Excel 2 cell names one itself, a later
  // one's cell format (XF) names one.
  std::vector<std::string> format_bytes;
  std::vector<std::uint8_t> format_of_xf;
  while (const auto record = records.next()) {
    if (record->type == end_of_file) break;
    Fields f(record->parts);
    switch (record->type) {
      case file_pass: return std::unexpected(broken_workbook("the workbook is protected by a password"));
      case code_page: {
        const std::uint16_t page = f.u16();
        if (!f.short_read()) named_page = page;
        break;
      }
      case date_mode: out.date_1904 = f.u16() == 1; break;
      case number_format_4: f.skip(2); [[fallthrough]];
      case number_format_2: {
        // One that cannot be read is still counted, so the ones after it keep their numbers; it
        // leaves its cells numbers.
        std::string bytes = f.raw_byte_string(true);
        format_bytes.push_back(f.short_read() ? std::string() : std::move(bytes));
        break;
      }
      case cell_format_3:
      case cell_format_4: {
        f.u8();  // the font
        const std::uint8_t format = f.u8();
        format_of_xf.push_back(f.short_read() ? std::uint8_t{0xFF} : format);
        break;
      }
      default: break;  // Excel 2's cell formats repeat what its cells carry themselves
    }
  }
  // A record cut short is the sheet's to tell, as its cells are read from the same stream.
  out.code_page = named_page.value_or(1252);
  std::vector<ooxml::DateFormat> formats;
  formats.reserve(format_bytes.size());
  for (const std::string& bytes : format_bytes)
    formats.push_back(ooxml::custom_format(code_page_text(bytes, out.code_page)));
  if (version == 2) {
    out.formats = std::move(formats);
  } else {
    out.formats.reserve(format_of_xf.size());
    for (const std::uint8_t index : format_of_xf)
      out.formats.push_back(index < formats.size() ? formats[index] : ooxml::DateFormat{});
  }
  out.sheets.push_back({std::string(early_sheet_name), 0, false, 0});
  out.listed = 1;
  return out;
}

}  // namespace velk::import::xls
