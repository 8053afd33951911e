// A handler's answer from a read that gives a value or a core error.
#pragma once

#include <utility>

#include "core/engine/basics/answer.hpp"
#include "core/expected.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {

// The response `make` builds from the value, or the core error as the command error it becomes.
template <class T>
Answer answer_with(velk::Expected<T, CoreError> read, auto make) {
  if (!read) return std::unexpected(to_command_error(read.error()));
  return make(std::move(*read));
}

// done when the change went through, or the core error as the command error it becomes.
inline Answer done_or(const velk::Expected<void, CoreError>& result) {
  if (!result) return std::unexpected(to_command_error(result.error()));
  return Response::make<ResponseKind::done>();
}

}  // namespace velk::core::engine
