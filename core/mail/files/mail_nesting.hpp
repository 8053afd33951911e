// The nesting check that runs before an .eml file is fully parsed: embedded messages are made
// opaque and followed one level at a time, so no parse ever meets a deep tree of messages.
#pragma once

#include <cstdint>
#include <span>

#include "core/mail/files/gmime_parse.hpp"

namespace velk::core::mail {

inline constexpr int deepest_embedded_message = 20;
inline constexpr int deepest_part = 64;

// Whether messages inside messages nest at most 20 levels and parts at most 64 levels below
// their message's top part, failing closed on a boundary that could hide an embedded message; and
// the parse it made of the file when that is the full parse: a file in which nothing was
// neutralised was parsed as it is, so it need not be parsed again.
struct NestingCheck {
  bool fits = false;
  gmime::MessageHandle parsed;  // none when the file was changed for the check, or did not fit
};
NestingCheck check_mail_nesting(std::span<const std::uint8_t> bytes);

}  // namespace velk::core::mail
