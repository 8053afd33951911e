// Stand-ins for two follow-up steps of opening that other parts of the engine own.
#include "core/db/open_followup_seam.hpp"

namespace velk::core {

std::expected<void, CoreError> rebuild_view(const Database&, std::string_view table) {
  // Until schema changes can build a view from the field catalog, a broken view stays as it is.
  return std::unexpected(
      CoreError::invalid("the view of '" + std::string(table) + "' cannot be rebuilt yet"));
}

void retire_message_originals(const Database&) {}

}  // namespace velk::core
