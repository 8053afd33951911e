// OpenDocument spreadsheets: the tables of content.xml, their rows and cells with the repeat counts
// a sheet uses for runs of alike rows and cells, and the table styles that hide a sheet. Repeated
// empty rows and cells only move the place; repeated cells with something in them count towards
// the reader's limits like any other cell.
#include <cmath>
#include <map>
#include <set>

#include <pugixml.hpp>

#include "import/sheet/workbook_reader.hpp"
#include "import/sheet/zip_archive.hpp"

namespace velk::import {
namespace {

std::string_view name_of(pugi::xml_node node) { return node.name(); }

std::uint64_t repeat_of(pugi::xml_node node, const char* attribute) {
  const auto a = node.attribute(attribute);
  if (!a) return 1;
  const unsigned long long n = a.as_ullong();
  return n == 0 ? 1 : n;
}

// The text of one paragraph, with its spaces, tabs and line breaks.
struct TextWalker final : pugi::xml_tree_walker {
  std::string text;
  bool for_each(pugi::xml_node& node) override {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      text += node.value();
      return true;
    }
    const std::string_view name = node.name();
    if (name == "text:s") text.append(std::min<std::size_t>(repeat_of(node, "text:c"), 1024), ' ');
    if (name == "text:tab") text += '\t';
    if (name == "text:line-break") text += '\n';
    return true;
  }
};

// The paragraphs of a cell joined by line feeds; a note on the cell is not part of its value.
std::string cell_text_of(pugi::xml_node cell) {
  std::string out;
  bool first = true;
  for (auto p : cell.children()) {
    if (name_of(p) != "text:p") continue;
    TextWalker walker;
    p.traverse(walker);
    if (!first) out += '\n';
    first = false;
    out += walker.text;
  }
  return out;
}

RawCell raw_of(pugi::xml_node cell) {
  const std::string_view type = cell.attribute("office:value-type").value();
  if (std::string_view(cell.attribute("calcext:value-type").value()) == "error")
    return raw_cell::Error{cell_text_of(cell)};
  if (type == "float" || type == "percentage" || type == "currency") {
    const char* value = cell.attribute("office:value").value();
    char* end = nullptr;
    const double x = std::strtod(value, &end);
    if (end == value || *end != '\0') return raw_cell::Text{cell_text_of(cell)};
    return raw_cell::Float{x};
  }
  if (type == "date") return raw_cell::IsoDateTime{cell.attribute("office:date-value").value()};
  if (type == "time") return raw_cell::IsoDuration{cell.attribute("office:time-value").value()};
  if (type == "boolean")
    return raw_cell::Boolean{std::string_view(cell.attribute("office:boolean-value").value()) == "true"};
  if (type == "string" || !type.empty()) {
    if (auto s = cell.attribute("office:string-value")) return raw_cell::Text{s.value()};
    return raw_cell::Text{cell_text_of(cell)};
  }
  return raw_cell::Empty{};
}

bool is_row_holder(std::string_view name) {
  return name == "table:table-row-group" || name == "table:table-header-rows" || name == "table:table-rows";
}

class OdsReader final : public WorkbookReader {
 public:
  OdsReader(pugi::xml_document doc, std::vector<SheetInfo> sheets, std::map<std::string, pugi::xml_node> tables)
      : doc_(std::move(doc)), sheets_(std::move(sheets)), tables_(std::move(tables)) {}
  const std::vector<SheetInfo>& sheets() const override { return sheets_; }

  ImportResult<UsedArea> read_sheet(const std::string& name) override {
    const auto table = tables_.find(name);
    if (table == tables_.end()) return std::unexpected(broken_workbook("the workbook has no sheet " + name));
    AreaBuilder area;
    std::uint64_t row = 1;
    // The rows in document order, also those inside groups and header rows, without recursion.
    std::vector<pugi::xml_node> pending;
    for (auto n = table->second.last_child(); n; n = n.previous_sibling()) pending.push_back(n);
    while (!pending.empty()) {
      const pugi::xml_node node = pending.back();
      pending.pop_back();
      if (is_row_holder(name_of(node))) {
        for (auto n = node.last_child(); n; n = n.previous_sibling()) pending.push_back(n);
        continue;
      }
      if (name_of(node) != "table:table-row") continue;
      const std::uint64_t repeat = repeat_of(node, "table:number-rows-repeated");
      std::vector<std::pair<std::uint64_t, RawCell>> cells;
      std::uint64_t column = 1;
      for (auto cell : node.children()) {
        const std::string_view kind = name_of(cell);
        if (kind != "table:table-cell" && kind != "table:covered-table-cell") continue;
        const std::uint64_t times = repeat_of(cell, "table:number-columns-repeated");
        RawCell raw = kind == "table:table-cell" ? raw_of(cell) : RawCell{raw_cell::Empty{}};
        if (!std::holds_alternative<raw_cell::Empty>(raw)) {
          if (column + times - 1 > most_sheet_columns || times * repeat > most_sheet_cells)
            return std::unexpected(broken_workbook("sheet " + name + " is larger than Velkora reads"));
          for (std::uint64_t k = 0; k < times; ++k) cells.emplace_back(column + k, raw);
        }
        column += times;
        if (column > most_sheet_columns + 1 && cells.empty()) break;
      }
      if (!cells.empty()) {
        if (row + repeat - 1 > most_sheet_rows)
          return std::unexpected(broken_workbook("sheet " + name + " is larger than Velkora reads"));
        for (std::uint64_t k = 0; k < repeat; ++k) {
          for (const auto& [c, raw] : cells) {
            if (!area.put(static_cast<std::uint32_t>(row + k), static_cast<std::uint32_t>(c), raw))
              return std::unexpected(broken_workbook("sheet " + name + " is larger than Velkora reads"));
          }
        }
      }
      row += repeat;
      if (row > most_sheet_rows + 1) break;
    }
    return area.finish();
  }

 private:
  pugi::xml_document doc_;
  std::vector<SheetInfo> sheets_;
  std::map<std::string, pugi::xml_node> tables_;
};

}  // namespace

ImportResult<std::unique_ptr<WorkbookReader>> open_ods(const std::filesystem::path& path) {
  auto zip = ZipArchive::open(path);
  if (!zip) return std::unexpected(std::move(zip.error()));
  auto bytes = zip->read("content.xml", most_part_bytes);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  pugi::xml_document doc;
  const auto parsed = doc.load_buffer(bytes->data(), bytes->size(), pugi::parse_default & ~pugi::parse_doctype);
  if (!parsed)
    return std::unexpected(broken_workbook(std::string("content.xml is not well-formed XML: ") + parsed.description()));
  const auto root = doc.child("office:document-content");
  std::set<std::string> hidden_styles;
  for (auto style : root.child("office:automatic-styles").children("style:style")) {
    if (std::string_view(style.child("style:table-properties").attribute("table:display").value()) == "false")
      hidden_styles.insert(style.attribute("style:name").value());
  }
  std::vector<SheetInfo> sheets;
  std::map<std::string, pugi::xml_node> tables;
  for (auto table : root.child("office:body").child("office:spreadsheet").children("table:table")) {
    SheetInfo info{table.attribute("table:name").value(),
                   hidden_styles.contains(table.attribute("table:style-name").value())};
    if (tables.contains(info.name)) continue;
    tables[info.name] = table;
    sheets.push_back(std::move(info));
  }
  if (sheets.empty() && !root.child("office:body").child("office:spreadsheet"))
    return std::unexpected(broken_workbook("the file is not an OpenDocument spreadsheet"));
  return std::make_unique<OdsReader>(std::move(doc), std::move(sheets), std::move(tables));
}

}  // namespace velk::import
