// TableDef and TableSummary: a table's whole definition, and its line in the table list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/access/record_rights.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/schema/names/identifier.hpp"

namespace velk::core::schema {

struct TableDef {
  Identifier ident;
  std::string display_name;
  std::vector<FieldDef> fields;  // the fields the asking caller may see
  std::vector<std::vector<Identifier>> unique_together;
  // A sender that leaves the rights out (an older host) is read as giving full rights.
  RecordRights rights{.create = true, .update = true, .del = true, .narrowed = std::nullopt};
  bool operator==(const TableDef&) const = default;
};

constexpr auto describe(json::For<TableDef>) {
  using json::member;
  return json::record("TableDef", member("ident", &TableDef::ident), member("display_name", &TableDef::display_name),
                      member("fields", &TableDef::fields),
                      member("unique_together", &TableDef::unique_together, json::defaulted),
                      member("rights", &TableDef::rights, json::defaulted));
}

struct TableSummary {
  Identifier ident;
  std::string display_name;
  std::uint64_t field_count = 0;
  std::optional<std::string> folder;  // none: in no folder
  bool operator==(const TableSummary&) const = default;
};

constexpr auto describe(json::For<TableSummary>) {
  using json::member;
  return json::record("TableSummary", member("ident", &TableSummary::ident),
                      member("display_name", &TableSummary::display_name),
                      member("field_count", &TableSummary::field_count, json::usize),
                      member("folder", &TableSummary::folder, json::defaulted));
}

}  // namespace velk::core::schema
