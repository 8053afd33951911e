// Text tidying of mail reading: sizes and attachment labels, address and recipient lists, and
// the code units of UTF-16 property bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/namespaces.hpp"

namespace velk::core::mail {

// An attachment as the mail reader lists it.
struct Attachment {
  std::string name;
  std::uint64_t size = 0;  // bytes
};

// What the mail reader tells of one attachment part of a message.
struct AttachmentPart {
  std::optional<std::string> filename;          // the Content-Disposition "filename" parameter
  std::optional<std::string> type_name;         // the Content-Type "name" parameter
  std::optional<std::string> enclosed_subject;  // the subject of an enclosed message that has one
  std::uint64_t length = 0;  // decoded content; 0 for a multipart, the raw text of an enclosed message
};

// One entry of a mail header's address list; either part may be missing.
struct AddressEntry {
  std::optional<std::string> name;
  std::optional<std::string> address;
};

// The part's name, trimmed: its filename, else its type's name, else an enclosed message's
// subject with ".eml", else "attachment"; and its length.
Attachment attachment_name(const AttachmentPart& part);

// "512 bytes", "2 KB" (kilobytes rounded up), "1.5 MB" or "3 MB" (tenths rounded up).
std::string size_text(std::uint64_t bytes);

// "name (size)" for each attachment, in order.
std::vector<std::string> attachment_labels(std::span<const Attachment> attachments);

// (display name, address) of each entry with both parts trimmed of white space; an entry left
// with neither part is dropped.
std::vector<std::pair<std::string, std::string>> trimmed_address_pairs(std::span<const AddressEntry> entries);

// The non-empty parts between semicolons, each trimmed of white space.
std::vector<std::string> semicolon_list(std::string_view text);

// The 16-bit units of UTF-16LE bytes; an odd last byte is dropped.
std::vector<std::uint16_t> utf16_units(std::span<const std::uint8_t> bytes);

}  // namespace velk::core::mail
