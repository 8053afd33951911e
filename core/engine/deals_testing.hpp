// A table of deals (a label, a quantity, a due date) written straight into the file, for the tests
// that read kept orders and deep pages against plain readings (tests only).
#pragma once

#include <string>

#include <fmt/format.h>

namespace velk::core::engine {

constexpr const char* deals_setup =
    "CREATE TABLE t_deals (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, "
    "label TEXT, qty INTEGER, due TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_deals', 'Deals');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_deals', 'label', 'Label', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_deals', 'qty', 'Qty', 'integer', '{\"kind\":\"integer\"}', 2),"
    " ('t_deals', 'due', 'Due', 'date', '{\"kind\":\"date\"}', 3);";

// An index on each of the deals' fields, the label's in the text collation.
constexpr const char* deals_indexes =
    "CREATE INDEX i_deals_label ON t_deals (label COLLATE velk_text);"
    "CREATE INDEX i_deals_qty ON t_deals (qty); CREATE INDEX i_deals_due ON t_deals (due);";

// `count` deals whose labels hold ties, both cases, empty texts and no text at all.
inline std::string tied_deals(int count) {
  std::string fill = "INSERT INTO t_deals (label, qty, due) VALUES ";
  for (int i = 0; i < count; ++i) {
    const char* words[] = {"apple", "Apple", "pear", "", "fig", "Zest"};
    fill += fmt::format("{}({}, {}, '2024-01-{:02}')", i == 0 ? "" : ", ",
                        i % 7 == 0 ? std::string("NULL") : fmt::format("'{}'", words[(i * 5) % 6]), i % 4, 1 + i % 28);
  }
  return fill;
}

}  // namespace velk::core::engine
