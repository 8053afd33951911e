// OpenDocument spreadsheets: the tables of content.xml, their rows and cells with the repeat counts
// a sheet uses for runs of alike rows and cells, and the table styles that hide a sheet. The part is
// inflated and read forward, a row at a time, rather than as a tree: once when the workbook opens
// for its styles and its tables' names, and again for each reading of a sheet's rows. Repeated empty
// rows and cells only move the place; repeated cells with something in them count towards the
// reader's limits like any other cell, and a part fills no more cells than its size allows.
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>

#include "import/sheet/workbook_reader.hpp"
#include "import/sheet/xml_stream.hpp"
#include "import/sheet/zip_archive.hpp"

namespace velk::import {
namespace {

std::string_view chars_of(const xmlChar* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

// Whether a node of the row's tree has the prefixed name `name` as written, whether or not its
// prefix was declared.
template <class Node>
bool named(const Node* node, std::string_view name) {
  const std::string_view local = chars_of(node->name);
  if (node->ns == nullptr || node->ns->prefix == nullptr) return local == name;
  const std::string_view prefix = chars_of(node->ns->prefix);
  return name.size() == prefix.size() + 1 + local.size() && name.starts_with(prefix) && name[prefix.size()] == ':' &&
         name.ends_with(local);
}

// An attribute's value; an attribute whose value is not one plain text reads as empty.
std::optional<std::string_view> attribute_of(const xmlNode* node, std::string_view name) {
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    if (!named(a, name)) continue;
    const xmlNode* value = a->children;
    if (value == nullptr || value->type != XML_TEXT_NODE || value->next != nullptr) return std::string_view();
    return chars_of(value->content);
  }
  return std::nullopt;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A count as written: leading white space, a sign, decimal or 0x digits; a negative count reads as
// 0 and one too large for 64 bits as the largest.
std::uint64_t count_of(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const bool hex = i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
  if (hex) i += 2;
  const std::uint64_t base = hex ? 16 : 10;
  std::uint64_t value = 0;
  bool over = false;
  bool any = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    any = true;
    if (value > (std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(digit)) / base) over = true;
    if (!over) value = value * base + static_cast<std::uint64_t>(digit);
  }
  if (negative) return 0;
  if (over) return std::numeric_limits<std::uint64_t>::max();
  return any ? value : 0;
}

std::uint64_t repeat_of(const xmlNode* node, std::string_view attribute) {
  const auto a = attribute_of(node, attribute);
  if (!a) return 1;
  const std::uint64_t n = count_of(*a);
  return n == 0 ? 1 : n;
}

// The text of one paragraph, the text of its spans and links included, walked in document order
// without recursion. White space in the text collapses as the format says: a run of spaces, tabs
// and line ends, within one text or across the elements around it, is one space, and none at the
// paragraph's start; the spaces, tabs and line breaks the paragraph spells as elements are kept
// as they are.
std::string paragraph_text(const xmlNode* p) {
  std::string text;
  bool after_space = true;  // white space met now adds nothing
  const auto add_collapsed = [&](std::string_view run) {
    for (const char c : run) {
      if (!is_space(c)) {
        text += c;
        after_space = false;
      } else if (!after_space) {
        text += ' ';
        after_space = true;
      }
    }
  };
  for (const xmlNode* n = p->children; n != nullptr;) {
    if (n->type == XML_CDATA_SECTION_NODE || n->type == XML_TEXT_NODE) {
      add_collapsed(chars_of(n->content));
    } else if (n->type == XML_ELEMENT_NODE) {
      const bool s = named(n, "text:s"), tab = named(n, "text:tab"), line_break = named(n, "text:line-break");
      if (s) text.append(std::min<std::uint64_t>(repeat_of(n, "text:c"), 1024), ' ');
      if (tab) text += '\t';
      if (line_break) text += '\n';
      if (s || tab || line_break) after_space = false;
      if (n->children != nullptr) {
        n = n->children;
        continue;
      }
    }
    // Entity references are not followed: their declarations' text is never read into a cell.
    while (n != p && n->next == nullptr) n = n->parent;
    n = n == p ? nullptr : n->next;
  }
  return text;
}

// The paragraphs of a cell joined by line feeds; a note on the cell is not part of its value.
std::string cell_text_of(const xmlNode* cell) {
  std::string out;
  bool first = true;
  for (const xmlNode* p = cell->children; p != nullptr; p = p->next) {
    if (p->type != XML_ELEMENT_NODE || !named(p, "text:p")) continue;
    if (!first) out += '\n';
    first = false;
    out += paragraph_text(p);
  }
  return out;
}

RawCell raw_of(const xmlNode* cell) {
  const std::string_view type = schema_token(attribute_of(cell, "office:value-type").value_or(""));
  if (schema_token(attribute_of(cell, "calcext:value-type").value_or("")) == "error")
    return raw_cell::Error{cell_text_of(cell)};
  if (type == "float" || type == "percentage" || type == "currency") {
    // A number as XML Schema reads it: white space around it is no part of it.
    const std::string value(schema_token(attribute_of(cell, "office:value").value_or("")));
    char* end = nullptr;
    const double x = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || *end != '\0') return raw_cell::Text{cell_text_of(cell)};
    return raw_cell::Float{x};
  }
  if (type == "date") return raw_cell::IsoDateTime{std::string(attribute_of(cell, "office:date-value").value_or(""))};
  if (type == "time") return raw_cell::IsoDuration{std::string(attribute_of(cell, "office:time-value").value_or(""))};
  if (type == "boolean") {
    const std::string_view value = schema_token(attribute_of(cell, "office:boolean-value").value_or(""));
    return raw_cell::Boolean{value == "true" || value == "1"};
  }
  if (!type.empty()) {
    if (auto s = attribute_of(cell, "office:string-value")) return raw_cell::Text{std::string(*s)};
    return raw_cell::Text{cell_text_of(cell)};
  }
  return raw_cell::Empty{};
}

bool is_row_holder(std::string_view name) {
  return name == "table:table-row-group" || name == "table:table-header-rows" || name == "table:table-rows";
}

ImportError not_well_formed(const std::string& error) {
  return damaged_part("content.xml", "it is not well-formed XML", "libxml2: " + (error.empty() ? "unreadable" : error));
}

// One forward reading of content.xml, its element names as written.
class ContentReading {
 public:
  explicit ContentReading(std::string_view bytes) : reader_(open_xml_reader(bytes, 0, error_)) {
    if (reader_) step_ = xmlTextReaderRead(reader_.get());
  }
  explicit ContentReading(const XmlPull& pull) : reader_(open_xml_reader(pull, 0, error_)) {
    if (reader_) step_ = xmlTextReaderRead(reader_.get());
  }
  bool on_node() const { return reader_ && step_ == 1; }
  bool failed() const { return !reader_ || step_ < 0; }
  const std::string& error() const { return error_; }

  int type() const { return xmlTextReaderNodeType(reader_.get()); }
  int depth() const { return xmlTextReaderDepth(reader_.get()); }
  std::string_view name() const { return chars_of(xmlTextReaderConstName(reader_.get())); }
  bool empty() const { return xmlTextReaderIsEmptyElement(reader_.get()) == 1; }
  bool element() const { return type() == XML_READER_TYPE_ELEMENT; }
  bool end_element() const { return type() == XML_READER_TYPE_END_ELEMENT; }

  // The attribute of the element the reading stands on, by its name as written; "" when missing.
  std::string attribute(std::string_view name) {
    std::string value;
    for (int at = xmlTextReaderMoveToFirstAttribute(reader_.get()); at == 1;
         at = xmlTextReaderMoveToNextAttribute(reader_.get())) {
      if (chars_of(xmlTextReaderConstName(reader_.get())) == name) {
        value = chars_of(xmlTextReaderConstValue(reader_.get()));
        break;
      }
    }
    xmlTextReaderMoveToElement(reader_.get());
    return value;
  }
  // The element the reading stands on as a tree of its own, valid until the reading moves on.
  const xmlNode* expand() { return xmlTextReaderExpand(reader_.get()); }

  void read() { step_ = xmlTextReaderRead(reader_.get()); }
  void skip() { step_ = xmlTextReaderNext(reader_.get()); }
  // Reads on past the rest of the part, so a fault anywhere in it is found.
  void read_to_end() {
    while (step_ == 1) step_ = xmlTextReaderNext(reader_.get());
  }

 private:
  std::string error_;  // before the reader, which writes into it
  XmlReader reader_;
  int step_ = -1;
};

// Walks the first office:body's first office:spreadsheet of the document element, calling `table`
// for each table:table in it with the reading on its start and its number among them; `table`
// moves the reading past the table (or into it) itself, and returns false to stop. Everything else
// is passed over; `styles` is called for each style:style of the first office:automatic-styles.
// Answers whether a spreadsheet was found.
template <class Styles, class Table>
bool walk_content(ContentReading& reading, Styles&& styles, Table&& table) {
  bool styles_seen = false, body_seen = false, sheet_seen = false;
  bool in_styles = false, in_body = false, in_sheet = false;
  std::size_t tables = 0;
  while (reading.on_node()) {
    const int depth = reading.depth();
    if (reading.end_element()) {
      if (depth == 1) in_styles = in_body = false;
      if (depth == 2) in_sheet = false;
      reading.read();
      continue;
    }
    if (!reading.element()) {
      reading.read();
      continue;
    }
    const std::string_view name = reading.name();
    if (depth == 0) {
      if (name != "office:document-content" || reading.empty()) return false;
      reading.read();
    } else if (depth == 1 && name == "office:automatic-styles" && !styles_seen) {
      styles_seen = true;
      in_styles = !reading.empty();
      reading.read();
    } else if (depth == 1 && name == "office:body" && !body_seen) {
      body_seen = true;
      in_body = !reading.empty();
      reading.read();
    } else if (depth == 2 && in_styles && name == "style:style") {
      if (const xmlNode* style = reading.expand()) styles(style);
      reading.skip();
    } else if (depth == 2 && in_body && name == "office:spreadsheet" && !sheet_seen) {
      sheet_seen = true;
      in_sheet = !reading.empty();
      reading.read();
    } else if (depth == 3 && in_sheet && name == "table:table") {
      if (!table(tables++)) return true;
    } else {
      reading.skip();
    }
  }
  return sheet_seen;
}

// Hands the rows of the table the reading stands on to `out`, and leaves the reading on the
// table's end (or past it, for a table without content). None when every row was read; otherwise
// the refusal, with the reading wherever it stopped.
std::optional<ImportError> read_table(ContentReading& reading, SheetRowsOut& out, const std::string& name) {
  if (reading.empty()) {
    reading.skip();
    return std::nullopt;
  }
  const auto larger = [&] { return broken_workbook("sheet " + name + " is larger than Velkora reads"); };
  reading.read();
  std::uint64_t row = 1;
  // The row's cells as given, each with its first column and how many columns it repeats over: a
  // text repeated over thousands of columns is copied only as each copy is put, so the bounds
  // SheetRowsOut keeps stop it before it takes gigabytes.
  struct Run {
    std::uint64_t column, times;
    RawCell cell;
  };
  std::vector<Run> cells;
  // The rows in document order, also those inside groups and header rows; anything else in the
  // table is passed over whole.
  while (reading.on_node() && !(reading.end_element() && reading.depth() == 3)) {
    if (!reading.element() || row > most_sheet_rows + 1) {
      reading.read();
      continue;
    }
    const std::string_view kind = reading.name();
    if (is_row_holder(kind)) {
      reading.read();
      continue;
    }
    if (kind != "table:table-row") {
      reading.skip();
      continue;
    }
    const xmlNode* node = reading.expand();
    if (node == nullptr) return larger();
    const std::uint64_t repeat = repeat_of(node, "table:number-rows-repeated");
    cells.clear();
    std::uint64_t column = 1;
    for (const xmlNode* cell = node->children; cell != nullptr; cell = cell->next) {
      if (cell->type != XML_ELEMENT_NODE) continue;
      const bool plain = named(cell, "table:table-cell");
      if (!plain && !named(cell, "table:covered-table-cell")) continue;
      const std::uint64_t times = repeat_of(cell, "table:number-columns-repeated");
      RawCell raw = plain ? raw_of(cell) : RawCell{raw_cell::Empty{}};
      if (!std::holds_alternative<raw_cell::Empty>(raw)) {
        if (times > most_sheet_columns || column + times - 1 > most_sheet_columns || repeat > most_sheet_cells / times)
          return larger();
        cells.push_back({column, times, std::move(raw)});
      }
      column = times > most_sheet_columns ? most_sheet_columns + 2 : column + times;
      if (column > most_sheet_columns + 1 && cells.empty()) break;
    }
    if (!cells.empty()) {
      if (repeat > most_sheet_rows || row + repeat - 1 > most_sheet_rows) return larger();
      for (std::uint64_t k = 0; k < repeat; ++k) {
        for (const auto& run : cells) {
          for (std::uint64_t c = run.column; c < run.column + run.times; ++c)
            if (!out.put(static_cast<std::uint32_t>(row + k), static_cast<std::uint32_t>(c), run.cell))
              return out.refusal(name);
        }
      }
    }
    // Rows past the largest sheet are not read; the table is still passed to its end.
    row = repeat > most_sheet_rows ? most_sheet_rows + 2 : row + repeat;
    reading.skip();
  }
  return std::nullopt;
}

// Repeat counts let a few bytes stand for millions of cells: a part may fill at most as many cells
// as its size gives room for padding between far-apart cells (see padded_cells_per_byte).
std::uint64_t most_cells_for(std::uint64_t part_bytes) {
  return std::min(most_sheet_cells, std::max(padded_cells_floor, part_bytes * padded_cells_per_byte));
}

// The tables of the part, as the opening found them.
struct OdsTables {
  std::vector<SheetInfo> sheets;
  std::vector<std::size_t> places;  // each sheet's number among the tables of the part
};

// Lists the tables of a reading of the whole part; the opening reads no rows.
ImportResult<OdsTables> list_tables(ContentReading& reading) {
  std::set<std::string> hidden_styles;
  struct Table {
    std::string name;
    std::string style;
    std::size_t place;
  };
  std::vector<Table> tables;
  std::set<std::string> names;
  const bool spreadsheet = walk_content(
      reading,
      [&](const xmlNode* style) {
        const xmlNode* properties = style->children;
        while (properties != nullptr &&
               (properties->type != XML_ELEMENT_NODE || !named(properties, "style:table-properties")))
          properties = properties->next;
        if (properties != nullptr && attribute_of(properties, "table:display").value_or("") == "false")
          hidden_styles.emplace(attribute_of(style, "style:name").value_or(""));
      },
      [&](std::size_t place) {
        Table table{reading.attribute("table:name"), reading.attribute("table:style-name"), place};
        reading.skip();
        if (names.insert(table.name).second) tables.push_back(std::move(table));  // the first of a name stands
        return true;
      });
  reading.read_to_end();
  if (reading.failed()) return std::unexpected(not_well_formed(reading.error()));
  OdsTables out;
  for (auto& t : tables) {
    out.sheets.push_back({std::move(t.name), hidden_styles.contains(t.style)});
    out.places.push_back(t.place);
  }
  if (out.sheets.empty() && !spreadsheet)
    return std::unexpected(broken_workbook("the file is not an OpenDocument spreadsheet"));
  return out;
}

// content.xml as a reader reads it: from the zip a piece at a time, or from bytes in memory.
class OdsContent {
 public:
  explicit OdsContent(std::string bytes) : bytes_(std::move(bytes)) {}
  explicit OdsContent(ZipArchive zip) : zip_(std::move(zip)) {}

  // Calls `read` with a reading of the whole part, the part's size, and what tells how many of its
  // bytes have been read so far.
  template <class Read>
  ImportResult<void> read(Read&& read) const {
    if (!zip_) {
      const std::uint64_t size = bytes_.size();
      return read(ContentReading(std::string_view(bytes_)), size, [size] { return size; });
    }
    auto member = zip_->open_member("content.xml", most_part_bytes);
    if (!member) return std::unexpected(std::move(member.error()));
    const XmlPull pull = pull_of(*member);
    auto done = read(ContentReading(pull), member->size(), [&] { return member->inflated(); });
    if (member->failure()) return std::unexpected(*member->failure());
    return done;
  }

 private:
  std::string bytes_;
  std::optional<ZipArchive> zip_;
};

class OdsReader final : public WorkbookReader {
 public:
  OdsReader(OdsContent content, OdsTables tables) : content_(std::move(content)), tables_(std::move(tables)) {}
  const std::vector<SheetInfo>& sheets() const override { return tables_.sheets; }

  ImportResult<void> read_rows(const std::string& name, SheetRowsOut& out) override {
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < tables_.sheets.size(); ++i)
      if (tables_.sheets[i].name == name) at = i;
    if (!at) return std::unexpected(broken_workbook("the workbook has no sheet " + name));
    // The part is read forward again; only the row being read is held.
    return content_.read([&](ContentReading&& reading, std::uint64_t size, auto bytes_read) -> ImportResult<void> {
      out.limit_cells(most_cells_for(size));
      out.count_read(bytes_read);
      std::optional<ImportError> refused;
      walk_content(
          reading, [](const xmlNode*) {},
          [&](std::size_t table) {
            if (table != tables_.places[*at]) {
              reading.skip();
              return true;
            }
            refused = read_table(reading, out, name);
            return false;
          });
      if (reading.failed()) return std::unexpected(not_well_formed(reading.error()));
      if (refused) return std::unexpected(std::move(*refused));
      return out.finish(size);
    });
  }

 private:
  OdsContent content_;
  OdsTables tables_;
};

ImportResult<std::unique_ptr<WorkbookReader>> open_ods_reader(OdsContent content) {
  std::optional<OdsTables> tables;
  auto listed = content.read([&](ContentReading&& reading, std::uint64_t, auto) -> ImportResult<void> {
    auto found = list_tables(reading);
    if (!found) return std::unexpected(std::move(found.error()));
    tables = std::move(*found);
    return {};
  });
  if (!listed) return std::unexpected(std::move(listed.error()));
  return std::make_unique<OdsReader>(std::move(content), std::move(*tables));
}

}  // namespace

ImportResult<std::unique_ptr<WorkbookReader>> open_ods_content(std::string content) {
  if (content.size() > most_part_bytes) return std::unexpected(broken_workbook("content.xml is too large"));
  return open_ods_reader(OdsContent(std::move(content)));
}

ImportResult<std::unique_ptr<WorkbookReader>> open_ods(const std::filesystem::path& path) {
  auto zip = ZipArchive::open(path);
  if (!zip) return std::unexpected(std::move(zip.error()));
  // A document saved under a password keeps its parts encrypted, each named so in the manifest;
  // its content.xml is no XML until the password opens it.
  constexpr std::string_view manifest = "META-INF/manifest.xml";
  if (zip->has(manifest)) {
    if (auto listed = zip->read(manifest, std::uint64_t{1} << 20);
        listed && listed->find("encryption-data") != std::string::npos) {
      return std::unexpected(password_protected_workbook());
    }
  }
  return open_ods_reader(OdsContent(std::move(*zip)));
}

}  // namespace velk::import
