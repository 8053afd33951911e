// Saved reports carried through the removal of a relationship they read through.
#include "core/design_store/reports_after_relationship.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/design_store/store_report.hpp"
#include "core/design_store/stored_design.hpp"

namespace velk::core::design_store {

velk::Expected<void, CoreError> clear_relationship_from_reports(ChangeRun& run, std::string_view relationship) {
  auto reports = stored_reports(run.db());
  if (!reports) return std::unexpected(reports.error());
  for (auto& report : *reports) {
    auto* list = std::get_if<layout::List>(&report.design.layout);
    if (list == nullptr) continue;
    const auto gone = std::erase_if(list->columns, [&](const ReportColumn& c) { return c.via == relationship; });
    if (gone == 0) continue;
    auto done = list->columns.empty() ? delete_saved_report(run, report.name)
                                      : store_design(run, DesignPlace::reports, report.id, design_text(report.design));
    if (!done) return done;
  }
  return {};
}

velk::Expected<void, CoreError> clear_table_relationships_from_reports(ChangeRun& run, std::string_view table) {
  auto stmt =
      run.db().prepare("SELECT name FROM _sys_relationships WHERE from_table = ?1 OR to_table = ?1 ORDER BY id");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind_all(std::string(table));
  std::vector<std::string> names;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    names.push_back(stmt->column_text(0));
  }
  for (const std::string& name : names) {
    if (auto done = clear_relationship_from_reports(run, name); !done) return done;
  }
  return {};
}

}  // namespace velk::core::design_store
