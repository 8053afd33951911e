// The arguments of the report commands: save, delete, run, pin and unpin.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/report/report.hpp"
#include "core/value/value.hpp"

namespace velk::core {

struct SaveReportArgs {
  Report report;
  std::optional<std::string> folder;       // written as null when absent
  std::optional<std::string> rename_from;  // written as null when absent
  bool operator==(const SaveReportArgs&) const = default;
};

struct DeleteReportArgs {
  std::string name;
  bool operator==(const DeleteReportArgs&) const = default;
};

struct RunReportArgs {
  Report report;
  std::vector<Value> answers;
  std::optional<Find> found;  // left out when absent
  bool operator==(const RunReportArgs&) const = default;
};

// pin_report and unpin_report.
struct ReportNameArgs {
  std::string name;
  bool operator==(const ReportNameArgs&) const = default;
};

}  // namespace velk::core
