// Stored designs as a schema change reads and writes them: rows of the design tables, read whole.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design/form.hpp"
#include "core/expected.hpp"
#include "core/find/find.hpp"
#include "core/macro/macro.hpp"
#include "core/query/query.hpp"
#include "core/report/report.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

// One row of a design table with its definition read; rows whose definition does not read are
// never listed, so a change leaves them as they are.
template <class Design>
struct StoredDesign {
  std::int64_t id = 0;
  std::string table;  // empty for designs not kept per table (reports, queries)
  std::string name;
  Design design;
};

enum class DesignPlace { finds, forms, macros, reports, queries };

// The saved finds and macros of one table; the forms of every table; every report and query.
velk::Expected<std::vector<StoredDesign<Find>>, CoreError> stored_finds(const Connection& db, std::string_view table);
velk::Expected<std::vector<StoredDesign<Form>>, CoreError> stored_forms(const Connection& db);
velk::Expected<std::vector<StoredDesign<Macro>>, CoreError> stored_macros(const Connection& db, std::string_view table);
velk::Expected<std::vector<StoredDesign<Report>>, CoreError> stored_reports(const Connection& db);
velk::Expected<std::vector<StoredDesign<Query>>, CoreError> stored_queries(const Connection& db);

std::string design_text(const Find& design);
std::string design_text(const Form& design);
std::string design_text(const Macro& design);
std::string design_text(const Report& design);
std::string design_text(const Query& design);

// Writes a design's definition back (with a new updated_at where the place keeps one), or deletes it.
velk::Expected<void, CoreError> store_design(ChangeRun& run, DesignPlace place, std::int64_t id,
                                             const std::string& text);
velk::Expected<void, CoreError> delete_design(ChangeRun& run, DesignPlace place, std::int64_t id);

// What a per-type reader starts from: the rows of a place, definitions still as text.
struct DesignRow {
  std::int64_t id = 0;
  std::string table;
  std::string name;
  std::string definition;
};
velk::Expected<std::vector<DesignRow>, CoreError> design_rows(const Connection& db, DesignPlace place,
                                                              std::string_view table = {});

template <class Design, class Read>
velk::Expected<std::vector<StoredDesign<Design>>, CoreError> read_designs(
    velk::Expected<std::vector<DesignRow>, CoreError> rows, Read read) {
  if (!rows) return std::unexpected(rows.error());
  std::vector<StoredDesign<Design>> out;
  for (DesignRow& row : *rows) {
    auto design = read(row.definition);
    if (!design) continue;
    out.push_back({row.id, std::move(row.table), std::move(row.name), std::move(*design)});
  }
  return out;
}

// Listing order: by name, ASCII letters without regard to case, equal names as read.
template <class Design>
void sort_by_name(std::vector<StoredDesign<Design>>& designs) {
  std::stable_sort(designs.begin(), designs.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(
        a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
  });
}

}  // namespace velk::core::design_store
