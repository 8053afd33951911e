// The 8-bit strings of an Outlook message decoded by the Windows code page they were written in.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/namespaces.hpp"

namespace velk::core::mail {

// A byte-order mark decides first (EF BB BF for UTF-8; FF FE or FE FF, with two bytes or more,
// for UTF-16), then the code page; a code page without a known encoding reads as windows-1252.
// Malformed sequences become U+FFFD.
std::string decode_code_page(std::span<const std::uint8_t> bytes, std::int64_t code_page);

// UTF-16LE property bytes as UTF-8: an odd last byte is dropped, an unpaired surrogate becomes
// U+FFFD.
std::string utf16le_text(std::span<const std::uint8_t> bytes);

}  // namespace velk::core::mail
