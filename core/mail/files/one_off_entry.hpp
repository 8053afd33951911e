// A recipient's one-off entry identifier, the form in which a .msg keeps a recipient that is in
// no address book: its display name, address type and address in one binary property.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/mail/files/msg_storage.hpp"

namespace velk::core::mail {

struct OneOffEntry {
  std::string name;
  std::string address_type;
  std::string address;
};

// The three strings, UTF-16 or 8-bit in `code_page` as the entry's flags say, each ended by a NUL;
// none when the bytes are not a one-off entry (another provider's identifier, or cut short).
std::optional<OneOffEntry> one_off_entry(std::span<const std::uint8_t> bytes, const MsgCodePage& code_page);

}  // namespace velk::core::mail
