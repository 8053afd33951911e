// Bytes from the operating system's random source, for salts, tokens, codes and ids.
#pragma once

#include <span>

#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

// Fills every byte or fails: a caller never goes on with a short, zero or guessable buffer.
velk::Expected<void, CoreError> fill_random(std::span<unsigned char> bytes);

}  // namespace velk::core::db
