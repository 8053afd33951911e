// Opening an address with the person's default program for it, through GIO (never a shell).
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace velk::shell {

std::expected<void, std::string> open_with_default_program(std::string_view address);

}  // namespace velk::shell
