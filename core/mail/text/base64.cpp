// Strict standard base64 for the byte members of mail records: OpenSSL encodes and decodes, and a
// text is checked for strictness before it is decoded.
#include "core/mail/text/base64.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace velk::core::mail {
namespace {

// The standard alphabet, for checking a text before OpenSSL decodes it.
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_decode_table() {
  std::array<std::int8_t, 256> table{};
  for (auto& t : table) t = -1;
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto decode_table = make_decode_table();

// What OpenSSL is given at a time: whole groups of three bytes, well within an int.
constexpr std::size_t base64_chunk_bytes = std::size_t{3} << 24;

std::string invalid_symbol(unsigned char byte, std::size_t offset) {
  return fmt::format("Invalid symbol {}, offset {}.", byte, offset);
}

}  // namespace

std::size_t base64_size(std::size_t byte_count) { return 4 * ((byte_count + 2) / 3); }

std::string base64_encode(const ByteList& bytes) {
  // OpenSSL writes the standard alphabet with "=" padding, no line breaks and a closing NUL; it
  // takes an int's worth at a time, so a long content goes in whole groups of three bytes.
  std::string out;
  out.reserve(base64_size(bytes.size()) + 1);
  std::size_t at = 0;
  do {
    const std::size_t part = std::min(bytes.size() - at, base64_chunk_bytes);
    const std::size_t written = out.size();
    out.resize(written + base64_size(part) + 1);
    const int wrote = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written), bytes.data() + at,
                                      static_cast<int>(part));
    out.resize(written + static_cast<std::size_t>(std::max(wrote, 0)));
    at += part;
  } while (at < bytes.size());
  return out;
}

velk::Expected<ByteList, std::string> base64_decode(std::string_view text) {
  // OpenSSL's decoder skips white space around the text and does not look at left-over bits, so
  // the text is checked first: the position of the padding decides how many symbols the last
  // group holds, and symbols are checked in order, so the first foreign character is the one
  // reported.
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
  // Bits of the last symbol that do not reach a whole byte must be zero: 4 of them before "==",
  // 2 before "=".
  if (padding > 0) {
    const auto last = static_cast<unsigned char>(text[symbols - 1]);
    const int spare = decode_table[last] & (padding == 2 ? 0x0F : 0x03);
    if (spare != 0) return std::unexpected(fmt::format("Invalid last symbol {}, offset {}.", last, symbols - 1));
  }
  ByteList out(text.size() / 4 * 3);
  std::size_t made = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t part = std::min(text.size() - at, base64_chunk_bytes / 3 * 4);
    const int got = EVP_DecodeBlock(out.data() + made, reinterpret_cast<const unsigned char*>(text.data() + at),
                                    static_cast<int>(part));
    if (got < 0) return std::unexpected(std::string("Invalid padding"));
    made += static_cast<std::size_t>(got);
    at += part;
  }
  // The decoder gives a zero byte for each "=".
  out.resize(made - padding);
  return out;
}

}  // namespace velk::core::mail
