// The nesting check that runs before an .eml file is fully parsed: embedded messages are made
// opaque and followed one level at a time, so no parse ever meets a deep tree of messages.
#pragma once

#include <cstdint>
#include <span>

namespace velk::core {

inline constexpr int deepest_embedded_message = 20;
inline constexpr int deepest_part = 64;

// Whether messages inside messages nest at most 20 levels and parts at most 64 levels below
// their message's top part; fails closed on a boundary that could hide an embedded message.
bool mail_nesting_fits(std::span<const std::uint8_t> bytes);

}  // namespace velk::core
