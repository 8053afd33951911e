// Arguments of the reading and locating commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/data/find_slot.hpp"
#include "core/data/sort_key.hpp"
#include "core/schema/identifier.hpp"

namespace velk::core {

struct QueryRowsArgs {
  Identifier table;
  std::optional<Find> find;
  std::vector<SortKey> sort;  // empty when absent; null is refused
  std::uint64_t offset = 0;   // 0 when absent
  std::uint32_t limit = 0;    // required; the engine bounds the page to 1 .. 1,000
  bool operator==(const QueryRowsArgs&) const = default;
};

struct FoundIdsArgs {
  Identifier table;
  std::optional<Find> find;
  std::vector<SortKey> sort;
  bool operator==(const FoundIdsArgs&) const = default;
};

// read_records and restore_deleted.
struct TableIdsArgs {
  Identifier table;
  std::vector<std::int64_t> ids;  // kept in order, repeats included
  bool operator==(const TableIdsArgs&) const = default;
};

struct LocateRecordArgs {
  Identifier table;
  std::int64_t id = 0;
  std::optional<Find> find;
  std::vector<SortKey> sort;
  std::optional<std::string> made;  // the record's `created_at` as a link knew it
  bool operator==(const LocateRecordArgs&) const = default;
};

struct RelatedRowsArgs {
  std::string relationship;  // the name of a saved relationship
  Identifier table;          // the anchor record's table
  std::int64_t id = 0;
  std::vector<SortKey> sort;
  std::uint64_t offset = 0;
  std::uint32_t limit = 0;   // required
  bool operator==(const RelatedRowsArgs&) const = default;
};

struct ExportCsvArgs {
  Identifier table;
  std::optional<Find> find;
  std::vector<SortKey> sort;
  std::string path;
  std::optional<std::vector<Identifier>> columns;  // left out when none; none and [] differ
  bool operator==(const ExportCsvArgs&) const = default;
};

struct ExportCsvTextArgs {
  Identifier table;
  std::optional<Find> find;
  std::vector<SortKey> sort;
  std::optional<std::vector<Identifier>> columns;
  bool operator==(const ExportCsvTextArgs&) const = default;
};

}  // namespace velk::core
