// The arguments of the report commands: save, delete, run, pin and unpin.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/report/report.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::report {

struct SaveReportArgs {
  Report report;
  std::optional<std::string> folder;       // written as null when absent
  std::optional<std::string> rename_from;  // written as null when absent
  bool operator==(const SaveReportArgs&) const = default;
};
constexpr auto describe(json::For<SaveReportArgs>) {
  return json::record("SaveReportArgs", json::member("report", &SaveReportArgs::report),
                      json::member("folder", &SaveReportArgs::folder),
                      json::member("rename_from", &SaveReportArgs::rename_from));
}

struct DeleteReportArgs {
  std::string name;
  bool operator==(const DeleteReportArgs&) const = default;
};
constexpr auto describe(json::For<DeleteReportArgs>) {
  return json::record("DeleteReportArgs", json::member("name", &DeleteReportArgs::name));
}

struct RunReportArgs {
  Report report;
  std::vector<Value> answers;
  std::optional<Find> found;  // left out when absent
  bool operator==(const RunReportArgs&) const = default;
};
constexpr auto describe(json::For<RunReportArgs>) {
  return json::record("RunReportArgs", json::member("report", &RunReportArgs::report),
                      json::member("answers", &RunReportArgs::answers, json::defaulted),
                      json::member("found", &RunReportArgs::found, json::omit_default));
}

// pin_report and unpin_report.
struct ReportNameArgs {
  std::string name;
  bool operator==(const ReportNameArgs&) const = default;
};
constexpr auto describe(json::For<ReportNameArgs>) {
  return json::record("ReportNameArgs", json::member("name", &ReportNameArgs::name));
}

}  // namespace velk::core::report
