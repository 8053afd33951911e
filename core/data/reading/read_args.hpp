// Arguments of the reading, locating and export commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/find/find.hpp"
#include "core/json/json.hpp"
#include "core/schema/names/identifier.hpp"
#include "core/schema/tables/sort_key.hpp"

namespace velk::core::data {

struct QueryRowsArgs {
  Identifier table;
  std::optional<Find> find;
  std::vector<SortKey> sort;  // empty when absent; null is refused
  std::uint64_t offset = 0;   // 0 when absent
  std::uint32_t limit = 0;    // required; the engine bounds the page to 1 .. 1,000
  // A deep page whose order is still being read is answered at once without its records
  // (RowPage::order_reading) instead of waiting for the order. An asker that does not send it
  // (an older desk) waits as ever, and a host older than it skips it and waits too.
  bool early = false;
  // Not sent: the asker writes the answer as text at once (the window's own road), so a page read
  // by its own statement may come with its rows laid out already (RowPage::rows_text).
  bool written_at_once = false;
  bool operator==(const QueryRowsArgs&) const = default;
};

constexpr auto describe(json::For<QueryRowsArgs>) {
  using json::member;
  return json::record("QueryRowsArgs", member("table", &QueryRowsArgs::table), member("find", &QueryRowsArgs::find),
                      member("sort", &QueryRowsArgs::sort, json::defaulted),
                      member("offset", &QueryRowsArgs::offset, json::defaulted), member("limit", &QueryRowsArgs::limit),
                      member("early", &QueryRowsArgs::early, json::omit_default));
}

struct FoundIdsArgs {
  Identifier table;
  std::optional<Find> find;
  std::vector<SortKey> sort;
  bool operator==(const FoundIdsArgs&) const = default;
};

constexpr auto describe(json::For<FoundIdsArgs>) {
  using json::member;
  return json::record("FoundIdsArgs", member("table", &FoundIdsArgs::table), member("find", &FoundIdsArgs::find),
                      member("sort", &FoundIdsArgs::sort, json::defaulted));
}

// read_records and restore_deleted.
struct TableIdsArgs {
  Identifier table;
  std::vector<std::int64_t> ids;  // kept in order, repeats included
  bool operator==(const TableIdsArgs&) const = default;
};

constexpr auto describe(json::For<TableIdsArgs>) {
  return json::record("TableIdsArgs", json::member("table", &TableIdsArgs::table),
                      json::member("ids", &TableIdsArgs::ids));
}

struct LocateRecordArgs {
  Identifier table;
  std::int64_t id = 0;
  std::optional<Find> find;
  std::vector<SortKey> sort;
  std::optional<std::string> made;  // the record's `created_at` as a link knew it
  bool operator==(const LocateRecordArgs&) const = default;
};

constexpr auto describe(json::For<LocateRecordArgs>) {
  using json::member;
  using L = LocateRecordArgs;
  return json::record("LocateRecordArgs", member("table", &L::table), member("id", &L::id), member("find", &L::find),
                      member("sort", &L::sort, json::defaulted), member("made", &L::made));
}

struct RelatedRowsArgs {
  std::string relationship;  // the name of a saved relationship
  Identifier table;          // the anchor record's table
  std::int64_t id = 0;
  std::vector<SortKey> sort;
  std::uint64_t offset = 0;
  std::uint32_t limit = 0;  // required
  bool operator==(const RelatedRowsArgs&) const = default;
};

constexpr auto describe(json::For<RelatedRowsArgs>) {
  using json::member;
  using R = RelatedRowsArgs;
  return json::record("RelatedRowsArgs", member("relationship", &R::relationship), member("table", &R::table),
                      member("id", &R::id), member("sort", &R::sort, json::defaulted),
                      member("offset", &R::offset, json::defaulted), member("limit", &R::limit));
}

struct ExportCsvArgs {
  Identifier table;
  std::optional<Find> find;
  std::vector<SortKey> sort;
  std::string path;
  std::optional<std::vector<Identifier>> columns;  // left out when none; none and [] differ
  bool operator==(const ExportCsvArgs&) const = default;
};

constexpr auto describe(json::For<ExportCsvArgs>) {
  using json::member;
  using E = ExportCsvArgs;
  return json::record("ExportCsvArgs", member("table", &E::table), member("find", &E::find),
                      member("sort", &E::sort, json::defaulted), member("path", &E::path),
                      member("columns", &E::columns, json::omit_default));
}

struct ExportCsvTextArgs {
  Identifier table;
  std::optional<Find> find;
  std::vector<SortKey> sort;
  std::optional<std::vector<Identifier>> columns;
  bool operator==(const ExportCsvTextArgs&) const = default;
};

constexpr auto describe(json::For<ExportCsvTextArgs>) {
  using json::member;
  using E = ExportCsvTextArgs;
  return json::record("ExportCsvTextArgs", member("table", &E::table), member("find", &E::find),
                      member("sort", &E::sort, json::defaulted), member("columns", &E::columns, json::omit_default));
}

}  // namespace velk::core::data
