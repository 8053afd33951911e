// Reading the rows of _sys_reports into saved reports.
#include "core/report/saved_reports.hpp"

#include "core/json/json.hpp"

namespace velk::core {

std::expected<std::vector<SavedReport>, CoreError> read_saved_reports(const Connection& db) {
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

}  // namespace velk::core
