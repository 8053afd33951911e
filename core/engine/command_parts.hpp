// The parts of a desk's command the sharing host reads before it adapts the command.
#pragma once

#include <optional>
#include <string>

#include "core/protocol/command.hpp"

namespace velk::core::engine {

// The table of a `list_forms` or `save_form`; none for every other command.
std::optional<std::string> form_command_table(const Command& command);

struct ReportNames {
  std::string name;
  std::string table;
  bool operator==(const ReportNames&) const = default;
};

// The report's name and table of a `run_report` that carries a found set; none otherwise.
std::optional<ReportNames> run_report_names(const Command& command);

}  // namespace velk::core::engine
