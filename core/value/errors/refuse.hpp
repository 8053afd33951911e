// The shapes an area hands back a refusal or a failure in, so no file writes its own.
#pragma once

#include <string>
#include <utility>

#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::value {

template <class E>
std::unexpected<CoreError> fail(E&& error) {
  return std::unexpected(CoreError(std::forward<E>(error)));
}

// A refusal with no message of its own for the page.
inline std::unexpected<CoreError> plain(std::string text) {
  return std::unexpected(CoreError::invalid(std::move(text)));
}

// A refusal in English with the message the page words it by.
inline std::unexpected<CoreError> refuse(std::string text, Said message) {
  return std::unexpected(with_said(CoreError::invalid(std::move(text)), std::move(message)));
}

}  // namespace velk::core::value
