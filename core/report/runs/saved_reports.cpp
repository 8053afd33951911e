// Reading the rows of _sys_reports into saved reports.
#include "core/report/runs/saved_reports.hpp"

#include "core/json/json.hpp"
#include "core/report/crosstab/crosstab_looks.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::report {

velk::Expected<std::vector<SavedReport>, CoreError> read_saved_reports(const Connection& db) {
  auto stmt = db.prepare(
      "SELECT definition, folder, created_at, updated_at FROM _sys_reports "
      "ORDER BY folder IS NOT NULL, folder COLLATE NOCASE, name COLLATE NOCASE");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<SavedReport> out;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    auto report = json::from_text<Report>(stmt->column_text(0));
    if (!report) continue;
    out.push_back({std::move(*report), stmt->column_optional_text(1), stmt->column_text(2), stmt->column_text(3)});
  }
  return out;
}

velk::Expected<std::optional<Report>, CoreError> read_report_definition(const Connection& db, std::string_view name,
                                                                        std::string_view table) {
  auto stmt = db.prepare("SELECT definition FROM _sys_reports WHERE name = ?1");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, trim_white_space(name));
  auto row = stmt->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return std::optional<Report>();
  auto report = json::from_text<Report>(stmt->column_text(0));
  if (!report || report->table != table) return std::optional<Report>();
  return std::optional<Report>(std::move(*report));
}

velk::Expected<bool, CoreError> report_needs_newer_crosstab(const Connection& db, std::string_view name,
                                                            std::string_view table) {
  auto report = read_report_definition(db, name, table);
  if (!report) return std::unexpected(report.error());
  return report->has_value() && crosstab_needs_newer_desk((*report)->layout);
}

}  // namespace velk::core::report
