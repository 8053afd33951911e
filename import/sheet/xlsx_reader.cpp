// Office Open XML workbooks (xlsx, xlsm, xlam): the workbook part and its relationships for the
// sheets, shared strings, the styles that make a number a date or a duration, and the sheet XML.
// The shared strings and the sheets, which grow with the workbook, are read forward a string or a
// row at a time rather than as a tree.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <map>

#include "core/value/text/utf8.hpp"
#include "import/sheet/ooxml_parts.hpp"
#include "import/sheet/shared_strings.hpp"
#include "import/sheet/workbook_reader.hpp"
#include "import/sheet/xml_stream.hpp"

namespace velk::import {
namespace {

using namespace ooxml;

struct Workbook {
  std::vector<SheetInfo> sheets;
  std::map<std::string, std::string> parts;  // sheet name to its part
  SharedStrings strings;
  std::vector<DateFormat> styles;  // per cell format index
  bool date_1904 = false;
};

// The text of a string item: its own <t>, or the <t> of each run, each with all its white space
// (a run of a single space between two formatted runs is part of the text); phonetic runs are
// left out. Each <t> is a text of its own, escapes read.
std::string inline_text(XmlElement is) {
  std::string text;
  for (XmlElement n = is.first_child(); n; n = n.next_sibling()) {
    if (n.name() == "t") text += unescaped_text(n.all_text());
    if (n.name() == "r") text += unescaped_text(n.child("t").all_text());
  }
  return text;
}

ImportResult<SharedStrings> read_shared_strings(const ZipArchive& zip, const std::string& part) {
  SharedStrings out;
  if (part.empty() || !zip.has(part)) return out;
  auto member = zip.open_member(part, most_part_bytes);
  if (!member) return std::unexpected(std::move(member.error()));
  bool fits = true;
  auto read = each_element(pull_of(*member), part, "", "si", [&](XmlElement si) {
    fits = out.add(inline_text(si));
    return fits;
  });
  if (member->failure()) return std::unexpected(*member->failure());
  if (!read) return std::unexpected(std::move(read.error()));
  if (!fits) return std::unexpected(broken_workbook("the workbook's shared strings are larger than Velkora reads"));
  out.shrink_to_fit();
  return out;
}

ImportResult<std::vector<DateFormat>> read_styles(const ZipArchive& zip, const std::string& part) {
  std::vector<DateFormat> out;
  if (part.empty() || !zip.has(part)) return out;
  auto doc = parse(zip, part);
  if (!doc) return std::unexpected(std::move(doc.error()));
  const auto root = doc->document_element();
  std::map<int, DateFormat> custom;
  for (auto f : child(root, "numFmts").children()) {
    if (local(f.name()) == "numFmt")
      custom[attribute(f, "numFmtId").as_int()] = custom_format(attribute(f, "formatCode").value());
  }
  for (auto xf : child(root, "cellXfs").children()) {
    if (local(xf.name()) != "xf") continue;
    const int id = attribute(xf, "numFmtId").as_int();
    const auto found = custom.find(id);
    out.push_back(found != custom.end() ? found->second : builtin_format(id));
  }
  return out;
}

ImportResult<Workbook> read_workbook_part(const ZipArchive& zip) {
  auto workbook = main_part(zip, "xl/workbook.xml");
  if (!workbook) return std::unexpected(std::move(workbook.error()));
  const std::string workbook_part = *workbook;
  auto doc = parse(zip, workbook_part);
  if (!doc) return std::unexpected(std::move(doc.error()));
  auto targets = relationships_of(zip, workbook_part);
  if (!targets) return std::unexpected(std::move(targets.error()));
  std::string strings_part, styles_part;
  for (const auto& [id, target] : *targets) {
    if (target.first.ends_with("/sharedStrings")) strings_part = target.second;
    if (target.first.ends_with("/styles")) styles_part = target.second;
  }
  Workbook book;
  const auto root = doc->document_element();
  const std::string_view date_1904 = attribute(child(root, "workbookPr"), "date1904").value();
  book.date_1904 = date_1904 == "1" || date_1904 == "true";
  for (auto sheet : child(root, "sheets").children()) {
    if (local(sheet.name()) != "sheet") continue;
    const auto target = targets->find(attribute(sheet, "id").value());
    if (target == targets->end() || !target->second.first.ends_with("/worksheet")) continue;
    const std::string_view state = attribute(sheet, "state").value();
    SheetInfo info{attribute(sheet, "name").value(), state == "hidden" || state == "veryHidden"};
    book.parts[info.name] = target->second.second;
    book.sheets.push_back(std::move(info));
  }
  auto strings = read_shared_strings(zip, strings_part);
  if (!strings) return std::unexpected(std::move(strings.error()));
  book.strings = std::move(*strings);
  auto styles = read_styles(zip, styles_part);
  if (!styles) return std::unexpected(std::move(styles.error()));
  book.styles = std::move(*styles);
  return book;
}

// "BC12" gives column 55, row 12. Some writers put the column's letters in lower case ("bc12"),
// which names the same cell, as spreadsheet programs read it.
bool read_reference(std::string_view ref, std::uint32_t& row, std::uint32_t& column) {
  ref = schema_token(ref);
  std::size_t i = 0;
  std::uint64_t c = 0;
  const auto letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
  while (i < ref.size() && letter(ref[i]) && i < 4)
    c = c * 26 + static_cast<std::uint64_t>((ref[i++] | 0x20) - 'a' + 1);
  std::uint64_t r = 0;
  const auto [end, error] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  if (i == 0 || error != std::errc{} || end != ref.data() + ref.size() || c > most_sheet_columns || r < 1 ||
      r > most_sheet_rows)
    return false;
  row = static_cast<std::uint32_t>(r);
  column = static_cast<std::uint32_t>(c);
  return true;
}

// The number an attribute starts with: 0 when it starts with none, the largest when it is too
// large (as a tree reader's lenient reading of a number gives it).
template <class Number>
Number leading_number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
    text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  Number value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) return std::numeric_limits<Number>::max();
  return error == std::errc{} ? value : Number{0};
}

std::optional<double> read_double(std::string_view text) {
  text = schema_token(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

class XlsxReader final : public WorkbookReader {
 public:
  XlsxReader(ZipArchive zip, Workbook book) : zip_(std::move(zip)), book_(std::move(book)) {}
  const std::vector<SheetInfo>& sheets() const override { return book_.sheets; }

  ImportResult<void> read_rows(const std::string& name, SheetRowsOut& out) override {
    const auto part = book_.parts.find(name);
    if (part == book_.parts.end()) return std::unexpected(broken_workbook("the workbook has no sheet " + name));
    // The sheet's XML is inflated and read a piece at a time; only the row being read is held.
    auto member = zip_.open_member(part->second, most_part_bytes);
    if (!member) return std::unexpected(std::move(member.error()));
    out.count_read([&] { return member->inflated() + book_.strings.bytes(); });
    std::uint32_t next_row = 1;
    std::optional<ImportError> refused;
    auto read = each_element(pull_of(*member), part->second, "sheetData", "row", [&](XmlElement row) {
      std::uint32_t r = next_row;
      if (auto at = row.attribute("r")) r = leading_number<std::uint32_t>(*at);
      if (r < 1 || r > most_sheet_rows) {
        refused = broken_workbook("a row of sheet " + name + " is numbered past the 1,048,576 rows a sheet may have: " +
                                  std::string(save_workbook_again));
        return false;
      }
      next_row = r + 1;
      std::uint32_t next_column = 1;
      for (XmlElement c = row.first_child(); c; c = c.next_sibling()) {
        if (c.name() != "c") continue;
        std::uint32_t cr = r, cc = next_column;
        if (auto ref = c.attribute("r"); ref && !read_reference(*ref, cr, cc)) {
          refused = broken_workbook("a cell of sheet " + name + " has the place '" +
                                    core::value::lossy_utf8(ref->substr(0, 40)) +
                                    "', which is no cell of a sheet: " + std::string(save_workbook_again));
          return false;
        }
        next_column = cc + 1;
        if (!out.put(cr, cc, cell_of(c))) {
          refused = out.refusal(name);
          return false;
        }
      }
      return true;
    });
    if (member->failure()) return std::unexpected(*member->failure());
    if (!read) return std::unexpected(std::move(read.error()));
    if (refused) return std::unexpected(std::move(*refused));
    return out.finish(member->size());
  }

 private:
  RawCell cell_of(XmlElement c) const {
    const std::string_view type = c.attribute("t").value_or("");
    const XmlElement v = c.child("v");
    // A value is read as XML Schema reads a number or a flag: white space around it is dropped.
    const std::string_view value = schema_token(v.text());
    // A formula with no value saved beside it (an empty text result keeps its <v> and its type).
    if (value.empty() && c.child("f") && !(type == "str" && v)) return raw_cell::Unsaved{};
    if (type == "inlineStr") return raw_cell::Text{inline_text(c.child("is"))};
    if (type == "s") {
      std::uint64_t index = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), index);
      if (error != std::errc{} || end != value.data() + value.size() || index >= book_.strings.size())
        return raw_cell::Error{"#REF!"};
      return raw_cell::Text{std::string(book_.strings[index])};
    }
    if (type == "str") return raw_cell::Text{v.all_text()};
    if (type == "b") return raw_cell::Boolean{value == "1" || value == "true"};
    if (type == "e") return raw_cell::Error{std::string(value)};
    if (type == "d") return raw_cell::IsoDateTime{std::string(value)};
    if (value.empty()) return raw_cell::Empty{};
    const auto number = read_double(value);
    if (!number) return raw_cell::Text{std::string(value)};
    const std::uint64_t style = leading_number<std::uint64_t>(c.attribute("s").value_or(""));
    return number_cell(*number, style < book_.styles.size() ? book_.styles[style] : DateFormat{}, book_.date_1904);
  }

  ZipArchive zip_;
  Workbook book_;
};

}  // namespace

ImportResult<std::unique_ptr<WorkbookReader>> open_xlsx(const std::filesystem::path& path) {
  auto zip = ZipArchive::open(path);
  if (!zip) return std::unexpected(std::move(zip.error()));
  auto book = read_workbook_part(*zip);
  if (!book) return std::unexpected(std::move(book.error()));
  return std::make_unique<XlsxReader>(std::move(*zip), std::move(*book));
}

}  // namespace velk::import
