// Listing a storage, parsing its fixed-length property entries, and paying for stream reads.
#include "core/mail/files/msg_storage.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/mail/text/code_pages.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::mail {
namespace {

constexpr std::uint16_t type_unicode = 0x001F;
constexpr std::uint16_t type_8bit = 0x001E;
constexpr std::size_t property_entry_size = 16;

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

MessageProperties property_entries(std::span<const std::uint8_t> bytes, std::size_t header_size) {
  MessageProperties out;
  for (std::size_t at = header_size; at <= bytes.size() && bytes.size() - at >= property_entry_size;
       at += property_entry_size) {
    MessageProperty property;
    property.type = u16_at(bytes, at);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), 8, property.value.begin());
    out.insert_or_assign(u16_at(bytes, at + 2), property);
  }
  return out;
}

bool is_control(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F; }

// Bytes of a "UTF-16" stream that are 8-bit UTF-8 text, as some writers store them.
bool utf8_in_utf16_stream(std::span<const std::uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  if (text.size() < 2 || !is_valid_utf8(text)) return false;
  bool beyond_ascii = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0 || is_control(byte)) return false;
    beyond_ascii = beyond_ascii || byte >= 0x80;
  }
  return beyond_ascii;
}

std::string cleaned(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return std::string(trim_white_space(text));
}

}  // namespace

std::string decode_msg_text(std::span<const std::uint8_t> bytes, const MsgCodePage& code_page) {
  if (code_page.utf8_said && is_valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
    return decode_code_page(bytes, 65001);
  return decode_code_page(bytes, code_page.page);
}

std::string property_stream_name(std::uint16_t id, std::uint16_t type) {
  return fmt::format("__substg1.0_{:04X}{:04X}", id, type);
}

velk::Expected<MsgStorage, MsgMiss> open_msg_storage(MsgReader& reader, std::string_view path, std::size_t header_size,
                                                     MsgCodePage code_page) {
  auto entries = reader.file.entries(path);
  if (!entries) return std::unexpected(MsgMiss::missing);
  MsgStorage storage;
  storage.path = std::string(path);
  storage.code_page = code_page;
  for (CompoundEntry& entry : *entries) {
    if (entry.stream) {
      std::string key = upper_ascii(entry.name);
      storage.streams.insert_or_assign(std::move(key), MsgStream{std::move(entry.name), entry.size});
    } else {
      storage.storages.push_back(std::move(entry.name));
    }
  }
  std::sort(storage.storages.begin(), storage.storages.end());
  auto properties = read_msg_stream(reader, storage, "__properties_version1.0");
  if (!properties) return std::unexpected(properties.error());
  storage.properties = property_entries(*properties, header_size);
  return storage;
}

velk::Expected<std::vector<std::uint8_t>, MsgMiss> read_msg_stream(MsgReader& reader, const MsgStorage& storage,
                                                                   std::string_view name,
                                                                   std::optional<std::uint64_t> most) {
  const auto found = storage.streams.find(upper_ascii(name));
  if (found == storage.streams.end()) return std::unexpected(MsgMiss::missing);
  const std::uint64_t count = most ? std::min(*most, found->second.size) : found->second.size;
  if (reader.budget < count) return std::unexpected(MsgMiss::over_budget);
  reader.budget -= count;
  auto bytes = reader.file.read(storage.path + "/" + found->second.name, count);
  if (!bytes) return std::unexpected(MsgMiss::missing);
  return std::move(*bytes);
}

velk::Expected<std::optional<std::string>, OverBudget> read_msg_string(MsgReader& reader, const MsgStorage& storage,
                                                                       std::uint16_t id,
                                                                       std::optional<std::uint64_t> most) {
  std::string text;
  auto unicode = read_msg_stream(reader, storage, property_stream_name(id, type_unicode), most);
  if (unicode) {
    text = utf8_in_utf16_stream(*unicode) ? decode_code_page(*unicode, 65001) : utf16le_text(*unicode);
  } else if (unicode.error() == MsgMiss::over_budget) {
    return std::unexpected(OverBudget{});
  } else {
    auto narrow = read_msg_stream(reader, storage, property_stream_name(id, type_8bit), most);
    if (!narrow) {
      if (narrow.error() == MsgMiss::over_budget) return std::unexpected(OverBudget{});
      return std::nullopt;
    }
    text = decode_msg_text(*narrow, storage.code_page);
  }
  text = cleaned(std::move(text));
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace velk::core::mail
