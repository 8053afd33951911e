// The crosstab size refusals of a run, worded again for a desk before 1.7.1.
#include "core/compat/adapt_error.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/report/runs/saved_reports.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::compat {
namespace {

constexpr std::array<std::string_view, 8> crosstab_size_keys{"design.crosstabTooWide",
                                                             "design.crosstabTooLong",
                                                             "design.crosstabTooTall",
                                                             "design.crosstabTooWideOne",
                                                             "design.crosstabTooManyFigures",
                                                             "design.crosstabTooWideNoSubtotals",
                                                             "design.crosstabTooLongNoSubtotals",
                                                             "design.crosstabTooTallNoSubtotals"};

}  // namespace

CommandError older_desk_crosstab_too_large() {
  CommandError e = CommandError::invalid(
      "This crosstab is set up on a newer version of Velkora. It is too large to show on this computer. Run it on a "
      "computer with Velkora 1.7.1 or later.");
  e.with_said(said("design.olderDeskCrosstabTooLarge"));
  return e;
}

void adapt_error_for_desk(CommandError& error, DeskVersion desk, const Connection& db,
                          const std::optional<RanCrosstab>& report) {
  if (desk >= versions::v1_7_1 || !report) return;
  const auto* invalid = std::get_if<command_error::Invalid>(&error.kind);
  if (invalid == nullptr || !invalid->said) return;
  const std::string& key = invalid->said->key;
  if (std::find(crosstab_size_keys.begin(), crosstab_size_keys.end(), key) == crosstab_size_keys.end()) return;
  // A stored report that cannot be read leaves the error as the run gave it.
  auto newer = report_needs_newer_crosstab(db, report->name, report->table);
  if (!newer || !*newer) return;
  error = older_desk_crosstab_too_large();
}

}  // namespace velk::core::compat
