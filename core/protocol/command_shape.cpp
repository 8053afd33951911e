// The shapes of a desk's request and the refusal of a request whose shape cannot be read.
#include "core/protocol/command_shape.hpp"

#include <algorithm>
#include <array>

namespace velk::core::protocol {

bool command_needs_shape(CommandKind kind) {
  static constexpr std::array kinds{CommandKind::set_field_rules, CommandKind::set_field_default,
                                    CommandKind::check_field_type, CommandKind::change_field_type,
                                    CommandKind::save_find,        CommandKind::save_form,
                                    CommandKind::save_macro,       CommandKind::save_report,
                                    CommandKind::run_report};
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

CommandError unknown_command_error() {
  CommandError e = CommandError::invalid(
      "The computer sharing this database runs an older Velkora, which can't do that yet. Update it first.");
  e.with_said(Said{"net.unknownCommand", {}});
  return e;
}

json::Result<RequestShape> request_shape_from_text(std::string_view text) { return json::from_text<RequestShape>(text); }

std::expected<RequestShape, CommandError> shape_for_desk_check(std::string_view text) {
  auto shape = request_shape_from_text(text);
  if (!shape) return std::unexpected(unknown_command_error());
  return std::move(*shape);
}

}  // namespace velk::core::protocol
