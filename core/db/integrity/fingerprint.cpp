// The fingerprint of a database: row counts, sums of integer columns, table shapes and catalog.
#include "core/db/integrity/fingerprint.hpp"

#include <sqlite3.h>

#include <cstring>

#include "core/db/sqlite/quote.hpp"

namespace velk::core::db {
namespace {

bool declared_integer(std::string type) {
  for (char& c : type) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return type.find("INT") != std::string::npos;
}

// Adds without overflow's undefined behaviour: two's complement, modulo 2^64.
std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

velk::Expected<std::int64_t, CoreError> wrapping_sum(const Connection& db, const std::string& table,
                                                     const std::string& column) {
  auto stmt = db.prepare("SELECT " + quote_ident(column) + " FROM " + quote_ident(table));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::int64_t sum = 0;
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) return sum;
    switch (stmt->column_type(0)) {
      case ColumnType::integer: sum = wrapping_add(sum, stmt->column_int64(0)); break;
      case ColumnType::real: {
        const double d = stmt->column_double(0);
        std::int64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        sum = wrapping_add(sum, bits);
        break;
      }
      default: break;
    }
  }
}

velk::Expected<std::int64_t, CoreError> column_sum(const Connection& db, const std::string& table,
                                                   const std::string& column) {
  auto stmt = db.prepare("SELECT COALESCE(SUM(" + quote_ident(column) + "), 0) FROM " + quote_ident(table));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  auto row = stmt->step();
  if (row && *row && stmt->column_type(0) == ColumnType::integer) return stmt->column_int64(0);
  if (!row && row.error().primary_code() != SQLITE_ERROR) return std::unexpected(CoreError(row.error()));
  // "integer overflow", or a real result: sum the values ourselves.
  return wrapping_sum(db, table, column);
}

// The row count and the sums of a table's integer columns, in one pass over the table. A sum that
// overflows fails the whole statement, and a real result cannot be kept as it is, so those columns
// are summed again on their own as column_sum does.
velk::Expected<void, CoreError> count_and_sum(const Connection& db, const std::string& table,
                                              const std::vector<std::string>& columns, Fingerprint& fingerprint) {
  std::string sql = "SELECT count(*)";
  for (const std::string& column : columns) sql += ", COALESCE(SUM(" + quote_ident(column) + "), 0)";
  sql += " FROM " + quote_ident(table);
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  auto row = stmt->step();
  if (!row && row.error().primary_code() != SQLITE_ERROR) return std::unexpected(CoreError(row.error()));
  const bool whole = row && *row;
  if (!whole) {
    auto count = db.first_int64("SELECT count(*) FROM " + quote_ident(table));
    if (!count) return std::unexpected(CoreError(count.error()));
    fingerprint.row_counts[table] = count->value_or(0);
  } else {
    fingerprint.row_counts[table] = stmt->column_int64(0);
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int at = static_cast<int>(i) + 1;
    std::int64_t sum = 0;
    if (whole && stmt->column_type(at) == ColumnType::integer) {
      sum = stmt->column_int64(at);
    } else {
      auto own = whole ? wrapping_sum(db, table, columns[i]) : column_sum(db, table, columns[i]);
      if (!own) return std::unexpected(own.error());
      sum = *own;
    }
    fingerprint.numeric_sums[table + "." + columns[i]] = sum;
  }
  return {};
}

}  // namespace

velk::Expected<Fingerprint, CoreError> database_fingerprint(const Connection& db) {
  auto list = db.prepare(
      "SELECT name FROM sqlite_schema WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_' "
      "ORDER BY name");
  if (!list) return std::unexpected(CoreError(list.error()));
  std::vector<std::string> tables;
  for (;;) {
    auto row = list->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    tables.push_back(list->column_bytes(0));
  }

  Fingerprint fingerprint;
  for (const std::string& table : tables) {
    auto columns = table_columns(db, table);
    if (!columns) return std::unexpected(columns.error());
    std::vector<std::string> integers;
    for (const ColumnShape& column : *columns) {
      if (declared_integer(column.declared_type)) integers.push_back(column.name);
    }
    if (auto counted = count_and_sum(db, table, integers, fingerprint); !counted) {
      return std::unexpected(counted.error());
    }
    fingerprint.schema[table] = std::move(*columns);
  }
  auto catalog = load_field_catalog(db);
  if (!catalog) return std::unexpected(catalog.error());
  fingerprint.catalog = std::move(*catalog);
  return fingerprint;
}

}  // namespace velk::core::db
