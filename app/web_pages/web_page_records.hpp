// The web page document the page sends to be written out: cells, grid heads and rows, parts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/report/neighbour_records.hpp"
#include "core/report/report_enums.hpp"

namespace velk::app {

namespace json = core::json;

struct CellLine {
  std::string text;
  std::optional<core::report::Shade> shade;
  bool operator==(const CellLine&) const = default;
};
constexpr auto describe(json::For<CellLine>) {
  return json::record("CellLine", json::member("text", &CellLine::text),
                      json::member("shade", &CellLine::shade, json::defaulted));
}

struct Cell {
  std::string text;
  std::optional<std::string> link;
  std::uint16_t span = 1;
  std::optional<core::report::Shade> shade;
  bool starts_group = false;
  std::vector<CellLine> lines;
  bool operator==(const Cell&) const = default;
};
constexpr auto describe(json::For<Cell>) {
  return json::record("Cell", json::member("text", &Cell::text), json::member("link", &Cell::link, json::defaulted),
                      json::member("span", &Cell::span, json::defaulted),
                      json::member("shade", &Cell::shade, json::defaulted),
                      json::member("starts_group", &Cell::starts_group, json::defaulted),
                      json::member("lines", &Cell::lines, json::defaulted));
}

enum class RowKind : std::uint8_t { record, group, total };
constexpr auto describe(json::For<RowKind>) { return json::names<RowKind>("RowKind", "record", "group", "total"); }

struct GridHead {
  std::string text;
  std::uint16_t across = 1;
  std::uint16_t down = 1;
  bool numeric = false;
  bool names_row = false;
  std::optional<core::report::Shade> shade;
  bool starts_group = false;
  bool operator==(const GridHead&) const = default;
};
constexpr auto describe(json::For<GridHead>) {
  return json::record("GridHead", json::member("text", &GridHead::text),
                      json::member("across", &GridHead::across, json::defaulted),
                      json::member("down", &GridHead::down, json::defaulted),
                      json::member("numeric", &GridHead::numeric, json::defaulted),
                      json::member("names_row", &GridHead::names_row, json::defaulted),
                      json::member("shade", &GridHead::shade, json::defaulted),
                      json::member("starts_group", &GridHead::starts_group, json::defaulted));
}

struct GridRow {
  RowKind kind = RowKind::record;
  std::vector<GridHead> heads;
  std::vector<Cell> cells;
  std::optional<core::report::Shade> shade;
  bool operator==(const GridRow&) const = default;
};
constexpr auto describe(json::For<GridRow>) {
  return json::record("GridRow", json::member("kind", &GridRow::kind, json::defaulted),
                      json::member("heads", &GridRow::heads, json::defaulted), json::member("cells", &GridRow::cells),
                      json::member("shade", &GridRow::shade, json::defaulted));
}

struct TableRow {
  RowKind kind = RowKind::record;
  std::vector<Cell> cells;
  bool operator==(const TableRow&) const = default;
};
constexpr auto describe(json::For<TableRow>) {
  return json::record("TableRow", json::member("kind", &TableRow::kind, json::defaulted),
                      json::member("cells", &TableRow::cells));
}

enum class BlockKind : std::uint8_t { label, letter, certificate };
constexpr auto describe(json::For<BlockKind>) {
  return json::names<BlockKind>("BlockKind", "label", "letter", "certificate");
}

struct Part;

// One column's flag of a table part: true when the column holds numbers (a JSON boolean).
struct Numeric {
  bool on = false;
  bool operator==(const Numeric&) const = default;
};

// Internally tagged by "part".
namespace part {
struct Heading {
  std::string text;
  bool operator==(const Heading&) const = default;
};
struct Paragraph {
  std::string text;
  bool operator==(const Paragraph&) const = default;
};
struct Table {
  std::vector<Cell> head;
  std::vector<TableRow> rows;
  std::vector<Numeric> numeric;  // one flag per column
  bool operator==(const Table&) const = default;
};
struct Grid {
  std::vector<std::vector<GridHead>> head;
  std::vector<GridRow> rows;
  bool operator==(const Grid&) const = default;
};
struct Block {
  BlockKind kind = BlockKind::label;
  std::vector<Part> parts;  // blocks nest to any depth
  bool operator==(const Block&) const;
};
struct Field {
  std::string name;
  Cell value;
  bool operator==(const Field&) const = default;
};
}  // namespace part

struct Part : std::variant<part::Heading, part::Paragraph, part::Table, part::Grid, part::Block, part::Field> {
  using variant::variant;
};

inline bool part::Block::operator==(const Block& other) const { return kind == other.kind && parts == other.parts; }

constexpr auto describe(json::For<Part>) {
  using namespace part;
  return json::internally_tagged<Part>(
      "Part", "part", json::alt<Heading>("heading", json::member("text", &Heading::text)),
      json::alt<Paragraph>("paragraph", json::member("text", &Paragraph::text)),
      json::alt<Table>("table", json::member("head", &Table::head), json::member("rows", &Table::rows),
                       json::member("numeric", &Table::numeric, json::defaulted)),
      json::alt<Grid>("grid", json::member("head", &Grid::head), json::member("rows", &Grid::rows)),
      json::alt<Block>("block", json::member("kind", &Block::kind, json::defaulted),
                       json::member("parts", &Block::parts)),
      json::alt<Field>("field", json::member("name", &Field::name), json::member("value", &Field::value)));
}

struct WebPage {
  std::string title;
  std::string date;
  std::uint64_t count = 0;
  std::string lang;
  std::vector<Part> parts;
  std::vector<std::string> fields;
  std::vector<std::vector<Cell>> records;
  bool operator==(const WebPage&) const = default;
};
constexpr auto describe(json::For<WebPage>) {
  return json::record(
      "WebPage", json::member("title", &WebPage::title), json::member("date", &WebPage::date, json::defaulted),
      json::member("count", &WebPage::count, json::defaulted), json::member("lang", &WebPage::lang, json::defaulted),
      json::member("parts", &WebPage::parts, json::defaulted),
      json::member("fields", &WebPage::fields, json::defaulted),
      json::member("records", &WebPage::records, json::defaulted));
}

struct SavedWebPage {
  std::filesystem::path path;
  std::uint64_t bytes = 0;
  bool operator==(const SavedWebPage&) const = default;
};
constexpr auto describe(json::For<SavedWebPage>) {
  return json::record("SavedWebPage", json::member("path", &SavedWebPage::path),
                      json::member("bytes", &SavedWebPage::bytes));
}

}  // namespace velk::app

namespace velk::core::json {

template <>
struct Codec<app::Numeric> {
  template <class W>
  static void write(W& w, const app::Numeric& v) {
    w.boolean(v.on);
  }
  template <class R>
  static bool read(R r, app::Numeric& out) {
    return r.read_bool(out.on);
  }
};

}  // namespace velk::core::json
