// The _sys_ layout of a file as SQLite describes it, in an order that does not depend on how
// the tables came to be, so files can be compared by shape (tests only).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/db/sqlite/connection.hpp"

namespace velk::core::testing {

// Each row of a query as its columns joined by "|", NULL as "NULL".
inline std::vector<std::string> rows(const Connection& db, const std::string& sql) {
  std::vector<std::string> out;
  auto stmt = db.prepare(sql);
  if (!stmt) return {"error: " + stmt.error().message};
  while (true) {
    auto row = stmt->step();
    if (!row) return {"error: " + row.error().message};
    if (!*row) break;
    std::string line;
    for (int c = 0; c < stmt->column_count(); ++c) {
      if (c > 0) line += "|";
      line += stmt->column_is_null(c) ? "NULL" : stmt->column_text(c);
    }
    out.push_back(line);
  }
  return out;
}

// Columns, foreign keys and indexes of every _sys_ table.
inline std::set<std::string> layout(const Connection& db) {
  std::set<std::string> shape;
  for (const std::string& table :
       rows(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE '\\_sys\\_%' ESCAPE '\\'")) {
    shape.insert("table " + table);
    for (const std::string& column :
         rows(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('" + table + "')")) {
      shape.insert(table + " column " + column);
    }
    for (const std::string& fk : rows(db,
                                      "SELECT \"table\", \"from\", \"to\", on_delete FROM "
                                      "pragma_foreign_key_list('" +
                                          table + "')")) {
      shape.insert(table + " fk " + fk);
    }
    for (const std::string& index :
         rows(db, "SELECT name, \"unique\", origin FROM pragma_index_list('" + table + "')")) {
      const std::string name = index.substr(0, index.find('|'));
      std::string columns;
      for (const std::string& c :
           rows(db, "SELECT name, coll FROM pragma_index_xinfo('" + name + "') WHERE key = 1 ORDER BY seqno")) {
        columns += c + ",";
      }
      shape.insert(table + " index " + index.substr(index.find('|')) + " on " + columns);
    }
  }
  return shape;
}

}  // namespace velk::core::testing
