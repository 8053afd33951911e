// Binary workbooks (xlsb): the same package as an xlsx, its parts BIFF12 records instead of XML.
// No library on the system reads them, so the records are read here, bounded by each part's bytes.
#include <map>

#include "import/sheet/biff12_records.hpp"
#include "import/sheet/xlsb_parts.hpp"

namespace velk::import {
namespace xlsb {
namespace {

using ooxml::DateFormat;

// Record types of the binary workbook format.
enum : std::uint32_t {
  row_header = 0,
  cell_blank = 1,
  cell_rk = 2,
  cell_error = 3,
  cell_bool = 4,
  cell_real = 5,
  cell_string = 6,
  cell_shared_string = 7,
  formula_string = 8,
  formula_number = 9,
  formula_bool = 10,
  formula_error = 11,
  short_blank = 12,
  short_rk = 13,
  short_error = 14,
  short_bool = 15,
  short_real = 16,
  short_string = 17,
  short_shared_string = 18,
  shared_string_item = 19,
  number_format = 44,
  cell_format = 47,
  cell_rich_string = 62,
  short_rich_string = 63,
  workbook_properties = 153,
  bundled_sheet = 156,
  begin_cell_formats = 617,
  end_cell_formats = 618,
};

// A damaged part, named as a person knows it: the list of sheets, the shared strings, the styles, a sheet.
ImportError damaged(const std::string& part) {
  const std::string what = part == "workbook"        ? "the workbook's list of sheets is"
                           : part == "sharedStrings" ? "the workbook's shared strings are"
                           : part == "styles"        ? "the workbook's styles are"
                                                     : "sheet " + part + " is";
  return broken_workbook(what + " damaged: " + std::string(save_workbook_again));
}

// A zip member's bytes pulled for the record reader; the member outlives the pull.
biff12::Pull pull_of(ZipMemberReader& member) {
  return [&member](char* into, std::size_t size) { return member.read(into, size); };
}

bool is_cell(std::uint32_t type) {
  return type <= short_shared_string || type == cell_rich_string || type == short_rich_string;
}

}  // namespace

ImportResult<WorkbookRecords> read_workbook_records(std::string_view bytes) {
  WorkbookRecords out;
  biff12::RecordReader records(bytes);
  while (const auto record = records.next()) {
    biff12::Fields f(record->payload);
    if (record->type == workbook_properties) {
      out.date_1904 = (f.u32() & 0x1) != 0;
    } else if (record->type == bundled_sheet) {
      const std::uint32_t state = f.u32();
      f.u32();  // the tab id
      BundledSheet sheet;
      sheet.relationship = f.nullable_wide_string().value_or("");
      sheet.name = f.wide_string();
      sheet.hidden = state != 0;
      if (f.short_read()) return std::unexpected(damaged("workbook"));
      out.sheets.push_back(std::move(sheet));
    }
  }
  if (records.broken()) return std::unexpected(damaged("workbook"));
  return out;
}

ImportResult<SharedStrings> read_shared_strings(const biff12::Pull& pull, std::uint64_t total, std::size_t piece) {
  SharedStrings out;
  biff12::RecordReader records(pull, total, [](std::uint32_t type) { return type == shared_string_item; }, piece);
  while (const auto record = records.next()) {
    biff12::Fields f(record->payload);
    f.u8();  // rich and phonetic flags: their runs follow the text and are not needed
    const std::string text = f.wide_string();
    if (f.short_read()) return std::unexpected(damaged("sharedStrings"));
    if (!out.add(text))
      return std::unexpected(broken_workbook("the workbook's shared strings are larger than Velkora reads"));
  }
  if (records.broken() || records.failed()) return std::unexpected(damaged("sharedStrings"));
  out.shrink_to_fit();
  return out;
}

ImportResult<SharedStrings> read_shared_strings(std::string_view bytes, std::size_t piece) {
  return read_shared_strings(biff12::pull_of_bytes(bytes), bytes.size(), piece);
}

ImportResult<std::vector<DateFormat>> read_cell_formats(std::string_view bytes) {
  std::map<int, DateFormat> custom;
  std::vector<int> format_ids;
  bool in_cell_formats = false;
  biff12::RecordReader records(bytes);
  while (const auto record = records.next()) {
    biff12::Fields f(record->payload);
    if (record->type == number_format) {
      const int id = f.u16();
      const std::string code = f.wide_string();
      if (f.short_read()) return std::unexpected(damaged("styles"));
      custom[id] = ooxml::custom_format(code);
    } else if (record->type == begin_cell_formats) {
      in_cell_formats = true;
    } else if (record->type == end_cell_formats) {
      in_cell_formats = false;
    } else if (record->type == cell_format && in_cell_formats) {
      f.u16();  // the parent style
      format_ids.push_back(f.u16());
      if (f.short_read()) return std::unexpected(damaged("styles"));
    }
  }
  if (records.broken()) return std::unexpected(damaged("styles"));
  std::vector<DateFormat> out;
  out.reserve(format_ids.size());
  for (const int id : format_ids) {
    const auto found = custom.find(id);
    out.push_back(found != custom.end() ? found->second : ooxml::builtin_format(id));
  }
  return out;
}

ImportResult<void> read_sheet_records(const biff12::Pull& pull, std::uint64_t total, const SheetContext& context,
                                      const std::string& name, SheetRowsOut& out, std::size_t piece) {
  std::uint32_t row = 0;          // from 0, as the records count
  std::int64_t last_column = -1;  // a short cell takes the column after the last cell's
  // The part is read a piece at a time; records other than rows and cells are passed over unheld.
  biff12::RecordReader records(pull, total, is_cell, piece);
  out.count_read([&] { return records.read() + context.strings.bytes(); });
  while (const auto record = records.next()) {
    const std::uint32_t type = record->type;
    biff12::Fields f(record->payload);
    if (type == row_header) {
      row = f.u32();
      last_column = -1;
      if (f.short_read() || row >= most_sheet_rows)
        return std::unexpected(
            broken_workbook("a row of sheet " + name + " is out of range: " + std::string(save_workbook_again)));
      continue;
    }
    const bool full = type <= formula_error || type == cell_rich_string;
    const bool short_cell = (type >= short_blank && type <= short_shared_string) || type == short_rich_string;
    if (!full && !short_cell) continue;
    const std::int64_t column = full ? static_cast<std::int64_t>(f.u32()) : last_column + 1;
    const std::uint32_t style = f.u32() & 0xFFFFFFu;
    const DateFormat format = style < context.formats.size() ? context.formats[style] : DateFormat{};
    RawCell cell = raw_cell::Empty{};
    switch (full ? type : type - short_blank + cell_blank) {
      case cell_blank: break;
      case cell_rk: cell = ooxml::number_cell(biff12::rk_number(f.u32()), format, context.date_1904); break;
      case cell_error:
      case formula_error: cell = raw_cell::Error{biff12::error_text(f.u8())}; break;
      case cell_bool:
      case formula_bool: cell = raw_cell::Boolean{f.u8() != 0}; break;
      case cell_real:
      case formula_number: cell = ooxml::number_cell(f.f64(), format, context.date_1904); break;
      case cell_string:
      case formula_string: cell = raw_cell::Text{f.wide_string()}; break;
      case cell_shared_string: {
        const std::uint32_t index = f.u32();
        cell = index < context.strings.size() ? RawCell{raw_cell::Text{std::string(context.strings[index])}}
                                              : RawCell{raw_cell::Error{"#REF!"}};
        break;
      }
      default:  // a rich string: its flags, then the text; the runs that follow are not needed
        f.u8();
        cell = raw_cell::Text{f.wide_string()};
        break;
    }
    if (f.short_read())
      return std::unexpected(
          broken_workbook("a cell of sheet " + name + " is damaged: " + std::string(save_workbook_again)));
    if (column < 0 || column >= most_sheet_columns)
      return std::unexpected(
          broken_workbook("a cell of sheet " + name + " is out of range: " + std::string(save_workbook_again)));
    last_column = column;
    if (!out.put(row + 1, static_cast<std::uint32_t>(column) + 1, std::move(cell)))
      return std::unexpected(out.refusal(name));
  }
  if (records.broken() || records.failed()) return std::unexpected(damaged(name));
  return out.finish(records.read());
}

ImportResult<UsedArea> read_sheet_records(std::string_view bytes, const SheetContext& context, const std::string& name,
                                          std::size_t piece) {
  return whole_area([&](SheetRowsOut& out) {
    return read_sheet_records(biff12::pull_of_bytes(bytes), bytes.size(), context, name, out, piece);
  });
}

namespace {

struct Book {
  std::vector<SheetInfo> sheets;
  std::map<std::string, std::string> parts;  // sheet name to its part
  SharedStrings strings;
  std::vector<DateFormat> formats;
  bool date_1904 = false;
};

ImportResult<std::string> read_part(const ZipArchive& zip, const std::string& part) {
  return zip.read(part, most_part_bytes);
}

ImportResult<Book> read_book(const ZipArchive& zip) {
  auto workbook_part = ooxml::main_part(zip, "xl/workbook.bin");
  if (!workbook_part) return std::unexpected(std::move(workbook_part.error()));
  auto bytes = read_part(zip, *workbook_part);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto records = read_workbook_records(*bytes);
  if (!records) return std::unexpected(std::move(records.error()));
  auto targets = ooxml::relationships_of(zip, *workbook_part);
  if (!targets) return std::unexpected(std::move(targets.error()));
  Book book;
  book.date_1904 = records->date_1904;
  for (const auto& [id, target] : *targets) {
    if (target.first.ends_with("/sharedStrings") && zip.has(target.second)) {
      // Read forward, as the sheets are: only the strings are kept, not the part's bytes.
      auto member = zip.open_member(target.second, most_part_bytes);
      if (!member) return std::unexpected(std::move(member.error()));
      auto read = read_shared_strings(pull_of(*member), member->size());
      if (member->failure()) return std::unexpected(*member->failure());
      if (!read) return std::unexpected(std::move(read.error()));
      book.strings = std::move(*read);
    }
    if (target.first.ends_with("/styles") && zip.has(target.second)) {
      auto styles = read_part(zip, target.second);
      if (!styles) return std::unexpected(std::move(styles.error()));
      auto read = read_cell_formats(*styles);
      if (!read) return std::unexpected(std::move(read.error()));
      book.formats = std::move(*read);
    }
  }
  for (auto& sheet : records->sheets) {
    const auto target = targets->find(sheet.relationship);
    if (target == targets->end() || !target->second.first.ends_with("/worksheet")) continue;
    book.parts[sheet.name] = target->second.second;
    book.sheets.push_back({sheet.name, sheet.hidden});
  }
  return book;
}

class XlsbReader final : public WorkbookReader {
 public:
  XlsbReader(ZipArchive zip, Book book) : zip_(std::move(zip)), book_(std::move(book)) {}
  const std::vector<SheetInfo>& sheets() const override { return book_.sheets; }

  ImportResult<void> read_rows(const std::string& name, SheetRowsOut& out) override {
    const auto part = book_.parts.find(name);
    if (part == book_.parts.end()) return std::unexpected(broken_workbook("the workbook has no sheet " + name));
    // The sheet's records are inflated and read a piece at a time; only the record being read is held.
    auto member = zip_.open_member(part->second, most_part_bytes);
    if (!member) return std::unexpected(std::move(member.error()));
    auto read = read_sheet_records(pull_of(*member), member->size(), {book_.strings, book_.formats, book_.date_1904},
                                   name, out);
    if (member->failure()) return std::unexpected(*member->failure());
    return read;
  }

 private:
  ZipArchive zip_;
  Book book_;
};

}  // namespace
}  // namespace xlsb

ImportResult<std::unique_ptr<WorkbookReader>> open_xlsb(const std::filesystem::path& path) {
  auto zip = ZipArchive::open(path);
  if (!zip) return std::unexpected(std::move(zip.error()));
  auto book = xlsb::read_book(*zip);
  if (!book) return std::unexpected(std::move(book.error()));
  return std::make_unique<xlsb::XlsbReader>(std::move(*zip), std::move(*book));
}

}  // namespace velk::import
