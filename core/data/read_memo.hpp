// What readings learnt of a database file, kept between requests while the file stays as it was:
// the counts of found records and facts about a table's sort columns. The engine holds one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/connection.hpp"
#include "core/schema/table_def.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core {

// Moves whenever the file's content or schema may have changed: another connection's commit
// (data_version), a schema change by anyone (schema_version) or a row written by this connection.
struct DatabaseMark {
  std::int64_t data_version = 0;
  std::int64_t schema_version = 0;
  std::int64_t own_changes = 0;
  bool operator==(const DatabaseMark&) const = default;
};

// Whether a statement gives the same answer for as long as the tables it reads stay unchanged:
// no clock, no random numbers and no reading view (whose formulas may read the clock).
bool answers_steadily(std::string_view sql);

// A table as its readings see it: the whole definition, the quoted name its records are read from
// and whether it has all four audit columns.
struct TableShape {
  TableDef def;
  std::string source_name;
  bool audit = false;
};

class ReadMemo {
 public:
  // Brings the memo up to the file's present state, dropping everything learnt before a change.
  // False while a transaction is open on the connection: what it shows may yet be rolled back,
  // so nothing is kept or used then.
  bool refresh(const Connection& db);

  std::optional<std::uint64_t> count(std::string_view sql, const std::vector<SqlValue>& params) const;
  void keep_count(std::string sql, std::vector<SqlValue> params, std::uint64_t count);

  std::optional<bool> fact(std::string_view key) const;
  void keep_fact(std::string key, bool value);

  const TableShape* shape(std::string_view table) const;
  void keep_shape(std::string table, TableShape shape);

  // The most counts kept; past it the oldest goes first.
  static constexpr std::size_t most_counts = 64;

 private:
  void forget();

  struct KeptCount {
    std::string sql;
    std::vector<SqlValue> params;
    std::uint64_t count = 0;
  };
  std::optional<DatabaseMark> mark_;
  std::vector<KeptCount> counts_;
  std::map<std::string, bool, std::less<>> facts_;
  std::map<std::string, TableShape, std::less<>> shapes_;
};

}  // namespace velk::core
