// Report: the definition of one report as a person designs it, stored in _sys_reports.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/report/layout.hpp"
#include "core/report/report_parts.hpp"

namespace velk::core {

struct Report {
  std::string name;
  std::string table;
  std::optional<std::string> title;
  Page page;
  Layout layout;
  ReportRecords records;
  bool found_set = false;
  bool every_record = false;  // written only when true
  std::vector<SortBy> sort;
  std::vector<Parameter> parameters;
  std::optional<double> text_pt;  // a whole size below 10^15 is written as an integer (12, not 12.0)
  std::optional<std::string> web_template;
  std::optional<std::string> web_saved_to;  // read and held, never written
  bool operator==(const Report&) const = default;
};

}  // namespace velk::core
