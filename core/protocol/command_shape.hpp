// CommandShape and ArgsShape: a lean second reading of a desk's request for the older-desk checks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/schema/type_shapes.hpp"

namespace velk::core {

// Stands in for the shapes of forms, reports and macros until their areas deliver them: it
// notes only that the member was there (and not null), its value skipped unread.
struct PendingShape {
  bool operator==(const PendingShape&) const = default;
};
using FormShape = PendingShape;
using ReportShape = PendingShape;
using MacroShape = PendingShape;

struct ArgsShape {
  std::optional<FormShape> form;              // save_form
  std::optional<ReportShape> report;          // save_report, run_report
  std::optional<MacroShape> macro;            // save_macro
  std::optional<std::vector<RuleShape>> rules;  // set_field_rules
  std::optional<FieldTypeShape> field_type;   // check_field_type, change_field_type
  bool counts = false;                        // set_field_default: the member was there, null too
  bool operator==(const ArgsShape&) const = default;
};

struct CommandShape {
  std::string command;  // the name exactly as sent; empty when absent
  ArgsShape args;
  bool operator==(const CommandShape&) const = default;
};

// The request frame read with its "command" only; "id" and the rest are skipped.
struct RequestShape {
  CommandShape command;
  bool operator==(const RequestShape&) const = default;
};

}  // namespace velk::core
