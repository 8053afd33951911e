// Pinning and unpinning saved reports: the stored list, cut to the reports that still read.
#include "core/query/report_pins.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/query/keep_listed_names.hpp"
#include "core/query/query_pins.hpp"
#include "core/report/runs/saved_reports.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::query {
namespace {

struct ReportPins {
  std::vector<std::string> names;  // of the readable saved reports
  std::vector<std::string> pins;   // those of the stored list that name one of them
};

velk::Expected<ReportPins, CoreError> report_pins(const Connection& db) {
  auto saved = read_saved_reports(db);
  if (!saved) return std::unexpected(saved.error());
  ReportPins out;
  for (const SavedReport& r : *saved) out.names.push_back(r.report.name);
  auto stored = read_pin_list(db, report_pin_key);
  if (!stored) return std::unexpected(stored.error());
  out.pins = keep_listed_report_names(std::move(*stored), *saved);
  return out;
}

}  // namespace

velk::Expected<PinBoard, CoreError> pin_saved_report(const Connection& db, std::string_view name) {
  auto pins = report_pins(db);
  if (!pins) return std::unexpected(pins.error());
  if (std::find(pins->names.begin(), pins->names.end(), name) == pins->names.end()) {
    return std::unexpected(refusal(fmt::format("there is no report called '{}' to pin", name),
                                   said("design.noReportToPin", {{"name", std::string(name)}})));
  }
  if (std::find(pins->pins.begin(), pins->pins.end(), name) == pins->pins.end()) {
    pins->pins.emplace_back(name);
    if (auto done = write_pin_list(db, report_pin_key, pins->pins); !done) return std::unexpected(done.error());
  }
  return read_pin_board(db);
}

velk::Expected<PinBoard, CoreError> unpin_saved_report(const Connection& db, std::string_view name) {
  auto pins = report_pins(db);
  if (!pins) return std::unexpected(pins.error());
  if (std::erase(pins->pins, std::string(name)) > 0) {
    if (auto done = write_pin_list(db, report_pin_key, pins->pins); !done) return std::unexpected(done.error());
  }
  return read_pin_board(db);
}

}  // namespace velk::core::query
