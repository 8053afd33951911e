// CommandShape and ArgsShape: a lean second reading of a desk's request for the older-desk checks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/design/form_shape.hpp"
#include "core/json/json.hpp"
#include "core/macro/macro_shape.hpp"
#include "core/protocol/command.hpp"
#include "core/value/errors/command_error.hpp"
#include "core/report/report_shapes.hpp"
#include "core/schema/fields/type_shapes.hpp"

namespace velk::core::protocol {

struct ArgsShape {
  std::optional<FormShape> form;                // save_form
  std::optional<ReportShape> report;            // save_report, run_report
  std::optional<MacroShape> macro;              // save_macro
  std::optional<std::vector<RuleShape>> rules;  // set_field_rules
  std::optional<FieldTypeShape> field_type;     // check_field_type, change_field_type
  Presence counts;                              // set_field_default: the member was there, null too
  bool operator==(const ArgsShape&) const = default;
};

constexpr auto describe(json::For<ArgsShape>) {
  using json::defaulted;
  using json::member;
  return json::record(
      "ArgsShape", member("form", &ArgsShape::form, defaulted), member("report", &ArgsShape::report, defaulted),
      member("macro", &ArgsShape::macro, defaulted), member("rules", &ArgsShape::rules, defaulted),
      member("field_type", &ArgsShape::field_type, defaulted), member("counts", &ArgsShape::counts, defaulted));
}

struct CommandShape {
  std::string command;  // the name exactly as sent; empty when absent
  ArgsShape args;
  bool operator==(const CommandShape&) const = default;
};

constexpr auto describe(json::For<CommandShape>) {
  return json::record("CommandShape", json::member("command", &CommandShape::command, json::defaulted),
                      json::member("args", &CommandShape::args, json::defaulted));
}

// The request frame read with its "command" only; "id" and the rest are skipped.
struct RequestShape {
  CommandShape command;
  bool operator==(const RequestShape&) const = default;
};

constexpr auto describe(json::For<RequestShape>) {
  return json::record("RequestShape", json::member("command", &RequestShape::command, json::defaulted));
}

// The answer to a request this host cannot carry out as sent: invalid, "net.unknownCommand".
CommandError unknown_command_error();
// The same, to a desk of this host's version or older, whose request no Velkora sends: that the
// host could not read it and did nothing, not that the host is older. Invalid, "net.unreadableRequest".
CommandError unreadable_request_error();

// The whole request text as received read as a shape; nothing but white space may follow it.
json::Result<RequestShape> request_shape_from_text(std::string_view text);

// The host's second reading of a desk's request before its older-desk checks. A request whose
// shape cannot be read gives unknown_command_error(); the host drops it and runs the request as
// decoded, so a request the desk's own reader took is never refused on this account.
velk::Expected<RequestShape, CommandError> shape_for_desk_check(std::string_view text);

}  // namespace velk::core::protocol
