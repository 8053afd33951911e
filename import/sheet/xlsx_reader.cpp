// Office Open XML workbooks (xlsx, xlsm, xlam): the workbook part and its relationships for the
// sheets, shared strings, the styles that make a number a date or a duration, and the sheet XML.
// pugixml neither reads DTDs nor expands entities of its own, so a part cannot pull anything in.
#include <charconv>
#include <cmath>
#include <map>

#include <pugixml.hpp>

#include "import/sheet/workbook_reader.hpp"
#include "import/sheet/zip_archive.hpp"

namespace velk::import {
namespace {

// The local name of an element or attribute, without its prefix.
std::string_view local(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(pugi::xml_node node, std::string_view name) {
  for (auto c : node.children()) if (local(c.name()) == name) return c;
  return {};
}

pugi::xml_attribute attribute(pugi::xml_node node, std::string_view name) {
  for (auto a : node.attributes()) if (local(a.name()) == name) return a;
  return {};
}

ImportResult<pugi::xml_document> parse(const ZipArchive& zip, const std::string& part) {
  auto bytes = zip.read(part, most_part_bytes);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  pugi::xml_document doc;
  const auto result = doc.load_buffer(bytes->data(), bytes->size(), pugi::parse_default & ~pugi::parse_doctype);
  if (!result) return std::unexpected(broken_workbook("the part " + part + " is not well-formed XML: " + result.description()));
  return doc;
}

// "xl/workbook.xml" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"; "/x" is from the root.
std::string resolve(const std::string& base, const std::string& target) {
  if (!target.empty() && target.front() == '/') return target.substr(1);
  std::string folder = base.substr(0, base.rfind('/') + 1);
  std::string rest = target;
  while (rest.starts_with("../")) {
    rest = rest.substr(3);
    if (!folder.empty()) folder.pop_back();
    folder = folder.substr(0, folder.rfind('/') + 1);
  }
  return folder + rest;
}

std::string rels_of(const std::string& part) {
  const auto slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  return folder + "_rels/" + file + ".rels";
}

// Whether a number format shows a date (or a time), and whether it shows a duration.
struct DateFormat {
  bool date = false;
  bool duration = false;
};

DateFormat builtin_format(int id) {
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58) || id == 45 || id == 47)
    return {true, false};
  if (id == 46) return {true, true};
  return {};
}

DateFormat custom_format(std::string_view code) {
  DateFormat out;
  bool quoted = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == '\\' || c == '_' || c == '*') {
      ++i;
      continue;
    }
    if (c == '[') {
      const auto end = code.find(']', i);
      if (end == std::string_view::npos) break;
      const std::string_view inside = code.substr(i + 1, end - i - 1);
      if (!inside.empty() && (inside[0] == 'h' || inside[0] == 'H' || inside[0] == 'm' || inside[0] == 'M' ||
                              inside[0] == 's' || inside[0] == 'S')) {
        out.date = true;
        out.duration = true;
      }
      i = end;
      continue;
    }
    if (c == ';') break;  // only the first section decides
    const char l = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') out.date = true;
  }
  return out;
}

struct Workbook {
  std::vector<SheetInfo> sheets;
  std::map<std::string, std::string> parts;  // sheet name to its part
  std::vector<std::string> strings;
  std::vector<DateFormat> styles;            // per cell format index
  bool date_1904 = false;
};

// The text of a string item: its own <t>, or the <t> of each run; phonetic runs are left out.
std::string inline_text(pugi::xml_node is) {
  std::string text;
  for (auto n : is.children()) {
    if (local(n.name()) == "t") text += n.child_value();
    if (local(n.name()) == "r") text += child(n, "t").child_value();
  }
  return text;
}

ImportResult<std::vector<std::string>> read_shared_strings(const ZipArchive& zip, const std::string& part) {
  std::vector<std::string> out;
  if (part.empty() || !zip.has(part)) return out;
  auto doc = parse(zip, part);
  if (!doc) return std::unexpected(std::move(doc.error()));
  for (auto si : doc->document_element().children()) {
    if (local(si.name()) != "si") continue;
    out.push_back(inline_text(si));
  }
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
    if (local(f.name()) == "numFmt") custom[attribute(f, "numFmtId").as_int()] = custom_format(attribute(f, "formatCode").value());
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
  std::string workbook_part = "xl/workbook.xml";
  if (zip.has("_rels/.rels")) {
    auto rels = parse(zip, "_rels/.rels");
    if (!rels) return std::unexpected(std::move(rels.error()));
    for (auto r : rels->document_element().children()) {
      if (std::string_view(attribute(r, "Type").value()).ends_with("/officeDocument"))
        workbook_part = resolve("", attribute(r, "Target").value());
    }
  }
  auto doc = parse(zip, workbook_part);
  if (!doc) return std::unexpected(std::move(doc.error()));
  std::map<std::string, std::pair<std::string, std::string>> targets;  // id to (type, part)
  std::string strings_part, styles_part;
  if (zip.has(rels_of(workbook_part))) {
    auto rels = parse(zip, rels_of(workbook_part));
    if (!rels) return std::unexpected(std::move(rels.error()));
    for (auto r : rels->document_element().children()) {
      const std::string type = attribute(r, "Type").value();
      const std::string part = resolve(workbook_part, attribute(r, "Target").value());
      targets[attribute(r, "Id").value()] = {type, part};
      if (type.ends_with("/sharedStrings")) strings_part = part;
      if (type.ends_with("/styles")) styles_part = part;
    }
  }
  Workbook book;
  const auto root = doc->document_element();
  const std::string_view date_1904 = attribute(child(root, "workbookPr"), "date1904").value();
  book.date_1904 = date_1904 == "1" || date_1904 == "true";
  for (auto sheet : child(root, "sheets").children()) {
    if (local(sheet.name()) != "sheet") continue;
    const auto target = targets.find(attribute(sheet, "id").value());
    if (target == targets.end() || !target->second.first.ends_with("/worksheet")) continue;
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

// "BC12" gives column 55, row 12.
bool read_reference(std::string_view ref, std::uint32_t& row, std::uint32_t& column) {
  std::size_t i = 0;
  std::uint64_t c = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4) c = c * 26 + static_cast<std::uint64_t>(ref[i++] - 'A' + 1);
  std::uint64_t r = 0;
  const auto [end, error] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  if (i == 0 || error != std::errc{} || end != ref.data() + ref.size() || c > most_sheet_columns || r < 1 ||
      r > most_sheet_rows)
    return false;
  row = static_cast<std::uint32_t>(r);
  column = static_cast<std::uint32_t>(c);
  return true;
}

std::optional<double> read_double(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}


class XlsxReader final : public WorkbookReader {
 public:
  XlsxReader(ZipArchive zip, Workbook book) : zip_(std::move(zip)), book_(std::move(book)) {}
  const std::vector<SheetInfo>& sheets() const override { return book_.sheets; }

  ImportResult<UsedArea> read_sheet(const std::string& name) override {
    const auto part = book_.parts.find(name);
    if (part == book_.parts.end()) return std::unexpected(broken_workbook("the workbook has no sheet " + name));
    auto doc = parse(zip_, part->second);
    if (!doc) return std::unexpected(std::move(doc.error()));
    AreaBuilder area;
    std::uint32_t next_row = 1;
    for (auto row : child(doc->document_element(), "sheetData").children()) {
      if (local(row.name()) != "row") continue;
      std::uint32_t r = next_row;
      if (auto at = attribute(row, "r")) r = at.as_uint();
      if (r < 1 || r > most_sheet_rows) return std::unexpected(broken_workbook("a row of sheet " + name + " is out of range"));
      next_row = r + 1;
      std::uint32_t next_column = 1;
      for (auto c : row.children()) {
        if (local(c.name()) != "c") continue;
        std::uint32_t cr = r, cc = next_column;
        if (auto ref = attribute(c, "r"); ref && !read_reference(ref.value(), cr, cc))
          return std::unexpected(broken_workbook("a cell of sheet " + name + " has the place " + ref.value()));
        next_column = cc + 1;
        if (!area.put(cr, cc, cell_of(c))) return std::unexpected(broken_workbook("sheet " + name + " is larger than Velkora reads"));
      }
    }
    return area.finish();
  }

 private:
  RawCell cell_of(pugi::xml_node c) const {
    const std::string_view type = attribute(c, "t").value();
    const std::string_view value = child(c, "v").child_value();
    if (type == "inlineStr") return raw_cell::Text{inline_text(child(c, "is"))};
    if (type == "s") {
      std::uint64_t index = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), index);
      if (error != std::errc{} || end != value.data() + value.size() || index >= book_.strings.size())
        return raw_cell::Error{"#REF!"};
      return raw_cell::Text{book_.strings[index]};
    }
    if (type == "str") return raw_cell::Text{std::string(value)};
    if (type == "b") return raw_cell::Boolean{value == "1" || value == "true"};
    if (type == "e") return raw_cell::Error{std::string(value)};
    if (type == "d") return raw_cell::IsoDateTime{std::string(value)};
    if (value.empty()) return raw_cell::Empty{};
    const auto number = read_double(value);
    if (!number) return raw_cell::Text{std::string(value)};
    const std::uint64_t style = attribute(c, "s").as_ullong();
    if (style < book_.styles.size() && book_.styles[style].date) {
      const bool duration = book_.styles[style].duration;
      if (duration || *number < 1) return raw_cell::Serial{*number, duration};
      if (book_.date_1904) return raw_cell::Serial{*number + 1462.0, false};
      // The 1900 system counts a 29 February 1900 that never was: the days before it are one off.
      return raw_cell::Serial{*number < 60 ? *number + 1 : *number, false};
    }
    return raw_cell::Float{*number};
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
