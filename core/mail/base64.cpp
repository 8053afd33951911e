// Strict standard base64 for the byte members of mail records.
#include "core/mail/base64.hpp"

#include <array>

#include <fmt/format.h>

namespace velk::core::mail {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_decode_table() {
  std::array<std::int8_t, 256> table{};
  for (auto& t : table) t = -1;
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto decode_table = make_decode_table();

std::string invalid_symbol(unsigned char byte, std::size_t offset) {
  return fmt::format("Invalid symbol {}, offset {}.", byte, offset);
}

}  // namespace

std::size_t base64_size(std::size_t byte_count) { return 4 * ((byte_count + 2) / 3); }

std::string base64_encode(const ByteList& bytes) {
  std::string out;
  out.reserve(base64_size(bytes.size()));
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    std::uint32_t n = std::uint32_t{bytes[i]} << 16;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

velk::Expected<ByteList, std::string> base64_decode(std::string_view text) {
  // The position of the padding decides how many symbols the last group holds; symbols are
  // checked first, in order, so the first foreign character is the one reported.
  std::size_t symbols = text.size();
  while (symbols > 0 && text[symbols - 1] == '=') --symbols;
  std::size_t padding = text.size() - symbols;
  for (std::size_t i = 0; i < symbols; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (decode_table[byte] < 0) return std::unexpected(invalid_symbol(byte, i));
  }
  if (symbols % 4 == 1) return std::unexpected(fmt::format("Invalid input length: {}", text.size()));
  // Padding beyond what completes the last group, or a group left open, is not canonical.
  if (padding > 2 || (symbols + padding) % 4 != 0) {
    if (padding > 2 || padding > 0) {
      // "=" standing where a symbol must be.
      std::size_t needed = (4 - symbols % 4) % 4;
      if (padding > needed) return std::unexpected(invalid_symbol('=', symbols + needed));
    }
    return std::unexpected(std::string("Invalid padding"));
  }
  ByteList out;
  out.reserve(symbols * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    acc = (acc << 6) | static_cast<std::uint32_t>(decode_table[static_cast<unsigned char>(text[i])]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  // Bits of the last symbol that do not reach a whole byte must be zero.
  if (bits > 0 && (acc & ((1U << bits) - 1)) != 0) {
    return std::unexpected(
        fmt::format("Invalid last symbol {}, offset {}.", static_cast<unsigned char>(text[symbols - 1]), symbols - 1));
  }
  return out;
}

}  // namespace velk::core::mail
