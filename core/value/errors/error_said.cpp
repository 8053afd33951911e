// Looking into a failure through the messages and positions wrapped round it.
#include "core/value/errors/error_said.hpp"

namespace velk::core::value {

std::optional<Said> said_of(const CoreError& error) {
  if (const auto* s = error.as<errors::Said>()) return s->said;
  if (const auto* a = error.as<errors::At>()) return said_of(*a->source);
  return std::nullopt;
}

const CoreError& innermost_error(const CoreError& error) {
  if (const auto* s = error.as<errors::Said>()) return innermost_error(*s->source);
  if (const auto* a = error.as<errors::At>()) return innermost_error(*a->source);
  return error;
}

}  // namespace velk::core::value
