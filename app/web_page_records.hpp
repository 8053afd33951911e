// The web page document the page sends to be written out: cells, grid heads and rows, parts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/report/neighbour_records.hpp"

namespace velk::app {

struct CellLine {
  std::string text;
  std::optional<core::Shade> shade;
  bool operator==(const CellLine&) const = default;
};

struct Cell {
  std::string text;
  std::optional<std::string> link;
  std::uint16_t span = 1;
  std::optional<core::Shade> shade;
  bool starts_group = false;
  std::vector<CellLine> lines;
  bool operator==(const Cell&) const = default;
};

enum class RowKind : std::uint8_t { record, group, total };

struct GridHead {
  std::string text;
  std::uint16_t across = 1;
  std::uint16_t down = 1;
  bool numeric = false;
  bool names_row = false;
  std::optional<core::Shade> shade;
  bool starts_group = false;
  bool operator==(const GridHead&) const = default;
};

struct GridRow {
  RowKind kind = RowKind::record;
  std::vector<GridHead> heads;
  std::vector<Cell> cells;
  std::optional<core::Shade> shade;
  bool operator==(const GridRow&) const = default;
};

struct TableRow {
  RowKind kind = RowKind::record;
  std::vector<Cell> cells;
  bool operator==(const TableRow&) const = default;
};

enum class BlockKind : std::uint8_t { label, letter, certificate };

struct Part;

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
  std::vector<bool> numeric;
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

struct Part {
  std::variant<part::Heading, part::Paragraph, part::Table, part::Grid, part::Block, part::Field> kind;
  bool operator==(const Part&) const = default;
};

inline bool part::Block::operator==(const Block& other) const { return kind == other.kind && parts == other.parts; }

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

struct SavedWebPage {
  std::string path;
  std::uint64_t bytes = 0;
  bool operator==(const SavedWebPage&) const = default;
};

}  // namespace velk::app
