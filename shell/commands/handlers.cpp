// The refusal of a window command whose area is not built yet.
#include "shell/commands/handlers.hpp"

#include <fmt/format.h>

namespace velk::shell {

std::string not_built_text(std::string_view name) {
  return fmt::format("the command {} is not part of this build of Velkora yet", name);
}

}  // namespace velk::shell
