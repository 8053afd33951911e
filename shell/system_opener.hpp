// Opening an address with the person's default program for it, through GIO (never a shell).
#pragma once

#include <string>
#include <string_view>

#include "core/expected.hpp"

namespace velk::shell {

velk::Expected<void, std::string> open_with_default_program(std::string_view address);

}  // namespace velk::shell
