// The shapes of a desk's request and the refusal of a request whose shape cannot be read.
#include "core/protocol/command_shape.hpp"

#include <array>
#include <string_view>

#include "core/json/always_written.hpp"
#include "core/report/report.hpp"
#include "core/schema/fields/field_args.hpp"
#include "core/schema/rules/rule.hpp"

namespace velk::core::protocol {

// Every key the shapes note is one the writer never leaves out (core/json/always_written.hpp), so
// only a desk that did not know a key can send a request without it.
static_assert(json::probe_members_always_written<RuleShape, Rule>("one_of", std::array<std::string_view, 1>{"rule"}),
              "a rule key the probe notes is one the writer may leave out");
static_assert(json::probe_members_always_written<FieldTypeShape, FieldType>("decimal",
                                                                            std::array<std::string_view, 1>{"kind"}),
              "a field type key the probe notes is one the writer may leave out");
static_assert(json::probe_members_always_written<TotalShape, Total>(""),
              "a total key the probe notes is one the writer may leave out");
static_assert(json::probe_members_always_written<ReportShape, Report>(""),
              "a report key the probe notes is one the writer may leave out");
static_assert(json::probe_members_always_written<LayoutShape, Layout>("crosstab",
                                                                      std::array<std::string_view, 2>{"layout",
                                                                                                      "form"}) &&
                  json::always_written_in<Layout>("certificate", "form"),
              "a layout key the probe notes is one the writer may leave out");
static_assert(json::always_written<SetFieldDefaultArgs>("counts"),
              "set_field_default's counts is left out by the writer");

CommandError unknown_command_error() {
  CommandError e = CommandError::invalid(
      "The computer sharing this database runs an older Velkora, which can't do that yet. Update it first.");
  e.with_said(Said{"net.unknownCommand", {}});
  return e;
}

CommandError unreadable_request_error() {
  CommandError e = CommandError::invalid(
      "The computer sharing this database could not read that request, so it did nothing. Try again, or update "
      "Velkora here.");
  e.with_said(Said{"net.unreadableRequest", {}});
  return e;
}

json::Result<RequestShape> request_shape_from_text(std::string_view text) {
  return json::from_text<RequestShape>(text);
}

velk::Expected<RequestShape, CommandError> shape_for_desk_check(std::string_view text) {
  auto shape = request_shape_from_text(text);
  if (!shape) return std::unexpected(unknown_command_error());
  return std::move(*shape);
}

}  // namespace velk::core::protocol
