// Text tidying of mail reading: sizes and attachment labels, address and recipient lists, and
// the code units of UTF-16 property bytes.
#include "core/mail/text/mail_text.hpp"

#include <fmt/format.h>

#include "core/value/text/utf8.hpp"

namespace velk::core::mail {

Attachment attachment_name(const AttachmentPart& part) {
  std::string name;
  if (part.filename) {
    name = *part.filename;
  } else if (part.type_name) {
    name = *part.type_name;
  } else if (part.enclosed_subject) {
    name = *part.enclosed_subject + ".eml";
  } else {
    name = "attachment";
  }
  return Attachment{std::string(trim_white_space(name)), part.length};
}

std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kib = 1024;
  constexpr std::uint64_t mib = 1024 * 1024;
  if (bytes < kib) return fmt::format("{} bytes", bytes);
  if (bytes < mib) return fmt::format("{} KB", bytes / kib + (bytes % kib != 0 ? 1 : 0));
  // Tenths of a MiB rounded up, worked out in two parts so the largest sizes cannot overflow.
  const std::uint64_t rest = bytes % mib;
  const std::uint64_t tenths = bytes / mib * 10 + (rest * 10 + mib - 1) / mib;
  if (tenths % 10 == 0) return fmt::format("{} MB", tenths / 10);
  return fmt::format("{}.{} MB", tenths / 10, tenths % 10);
}

std::vector<std::string> attachment_labels(std::span<const Attachment> attachments) {
  std::vector<std::string> labels;
  labels.reserve(attachments.size());
  for (const Attachment& a : attachments) labels.push_back(fmt::format("{} ({})", a.name, size_text(a.size)));
  return labels;
}

std::vector<std::pair<std::string, std::string>> trimmed_address_pairs(std::span<const AddressEntry> entries) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const AddressEntry& e : entries) {
    std::string name(trim_white_space(e.name.value_or("")));
    std::string address(trim_white_space(e.address.value_or("")));
    if (name.empty() && address.empty()) continue;
    pairs.emplace_back(std::move(name), std::move(address));
  }
  return pairs;
}

std::vector<std::string> semicolon_list(std::string_view text) {
  std::vector<std::string> parts;
  while (true) {
    const std::size_t cut = text.find(';');
    const std::string_view part = trim_white_space(text.substr(0, cut));
    if (!part.empty()) parts.emplace_back(part);
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return parts;
}

std::vector<std::uint16_t> utf16_units(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint16_t> units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return units;
}

}  // namespace velk::core::mail
