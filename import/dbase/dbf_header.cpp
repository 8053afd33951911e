// Reading a dBASE header and checking it against the file it came from.
#include <array>

#include "import/dbase/dbf_table.hpp"
#include "import/source/file_bytes.hpp"
#include "import/words/import_words.hpp"

namespace velk::import {
namespace {

std::uint16_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}

std::string latin1_until_nul(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0) break;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string trim(std::string s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

ImportResult<DbfHeader> parse_dbf_header(std::string_view bytes, std::uint64_t file_size,
                                         const std::filesystem::path& path) {
  const auto unreadable = [&] { return std::unexpected(stopping(words::file_unreadable(file_name_text(path)))); };
  if (bytes.size() < 32) return unreadable();
  DbfHeader header;
  header.version = static_cast<std::uint8_t>(bytes[0]);
  header.record_count = le32(bytes, 4);
  header.header_length = le16(bytes, 8);
  header.record_length = le16(bytes, 10);
  header.language_driver = static_cast<std::uint8_t>(bytes[29]);
  header.file_size = file_size;
  if (header.header_length < 33 || header.header_length > bytes.size() || header.header_length > file_size)
    return unreadable();
  std::size_t offset = 0;
  for (std::size_t at = 32; at + 32 <= header.header_length; at += 32) {
    const std::string_view d = bytes.substr(at, 32);
    if (d[0] == '\x0D') break;
    DbfField field;
    field.name = trim(latin1_until_nul(d.substr(0, 11)));
    field.name_bytes = trim(std::string(d.substr(0, std::min<std::size_t>(d.substr(0, 11).find('\0'), 11))));
    field.kind = d[11];
    field.length = static_cast<std::uint8_t>(d[16]);
    field.decimals = static_cast<std::uint8_t>(d[17]);
    field.offset = 1 + offset;
    offset += field.length;
    header.fields.push_back(std::move(field));
  }
  // Every field must lie inside the record; a record length of 0 would leave nothing to step by.
  if (header.fields.empty() || header.record_length < 1 + offset) return unreadable();
  return header;
}

ImportResult<DbfHeader> read_dbf_header(const std::filesystem::path& path) {
  // The header length is a 16-bit number, so the whole header lies in the first 64 KiB.
  auto bytes = read_file_bytes(path, 65536);
  if (!bytes) return std::unexpected(with_file_name(path, std::move(bytes.error())));
  std::error_code ec;
  const std::uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) return std::unexpected(stopping(words::file_unreadable(file_name_text(path))));
  return parse_dbf_header(*bytes, size, path);
}

DbfEncoding dbf_code_page(const DbfTable& table) {
  if (table.chosen) return {*table.chosen, false};
  struct Driver {
    std::uint8_t byte;
    const char* label;
  };
  static constexpr std::array<Driver, 35> drivers{{
      {0x01, "IBM437"},       {0x09, "IBM437"},       {0x0B, "IBM437"},       {0x0D, "IBM437"},
      {0x0F, "IBM437"},       {0x11, "IBM437"},       {0x02, "IBM850"},       {0x0A, "IBM850"},
      {0x0E, "IBM850"},       {0x10, "IBM850"},       {0x12, "IBM850"},       {0x64, "IBM852"},
      {0x67, "IBM861"},       {0x08, "IBM865"},       {0x66, "IBM865"},       {0x65, "IBM866"},
      {0x03, "windows-1252"}, {0x57, "windows-1252"}, {0xC8, "windows-1250"}, {0xC9, "windows-1251"},
      {0xCB, "windows-1253"}, {0xCA, "windows-1254"}, {0x7D, "windows-1255"}, {0x7E, "windows-1256"},
      {0x7C, "windows-874"},  {0x04, "macintosh"},    {0x13, "Shift_JIS"},    {0x7B, "Shift_JIS"},
      {0x4D, "GBK"},          {0x7A, "GBK"},          {0x78, "Big5"},         {0x79, "EUC-KR"},
      {0xF0, "UTF-8"},        {0x00, nullptr},        {0x00, nullptr},
  }};
  for (const Driver& d : drivers) {
    if (d.label != nullptr && d.byte == table.header.language_driver) return {*encoding_for_label(d.label), false};
  }
  return {*encoding_for_label("windows-1252"), true};
}

}  // namespace velk::import
