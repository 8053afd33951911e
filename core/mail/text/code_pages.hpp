// The 8-bit strings of an Outlook message decoded by the Windows code page they were written in.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/namespaces.hpp"

namespace velk::core::mail {

// A byte-order mark decides first (EF BB BF for UTF-8; FF FE or FE FF, with two bytes or more,
// for UTF-16), then the code page; a code page without a known encoding reads as windows-1252.
// Malformed sequences become U+FFFD.
std::string decode_code_page(std::span<const std::uint8_t> bytes, std::int64_t code_page);

// The code page a store of 8-bit strings uses in place of a mail charset (ISO-2022-JP, -KR, -CN,
// HZ, EUC), which mail uses on the wire and no store uses: the Windows code page of the locale
// `lcid` when one is known, else the one of the charset's language; nullopt for any other page,
// which is a store's own.
std::optional<std::int64_t> store_page_for_mail_charset(std::int64_t code_page, std::optional<std::int64_t> lcid);

// UTF-16LE property bytes as UTF-8: an odd last byte is dropped, an unpaired surrogate becomes
// U+FFFD.
std::string utf16le_text(std::span<const std::uint8_t> bytes);

}  // namespace velk::core::mail
