// Reading a one-off entry identifier: four zero bytes of flags, the one-off provider's 16-byte
// identifier, a 2-byte version of 0, 2 bytes of flags, then the three strings.
#include "core/mail/files/one_off_entry.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "core/mail/text/code_pages.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::mail {
namespace {

constexpr std::array<std::uint8_t, 16> one_off_provider{0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                                        0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};
constexpr std::size_t strings_at = 4 + 16 + 2 + 2;
constexpr std::uint16_t unicode_flag = 0x8000;

// The string that starts at `at`, up to its NUL (of two bytes in UTF-16, on an even place); none
// when no NUL ends it.
std::optional<std::span<const std::uint8_t>> ended(std::span<const std::uint8_t> bytes, std::size_t& at, bool wide) {
  const std::size_t unit = wide ? 2 : 1;
  for (std::size_t end = at; end + unit <= bytes.size(); end += unit) {
    if (bytes[end] != 0 || (wide && bytes[end + 1] != 0)) continue;
    const auto text = bytes.subspan(at, end - at);
    at = end + unit;
    return text;
  }
  return std::nullopt;
}

}  // namespace

std::optional<OneOffEntry> one_off_entry(std::span<const std::uint8_t> bytes, const MsgCodePage& code_page) {
  if (bytes.size() < strings_at) return std::nullopt;
  if (!std::all_of(bytes.begin(), bytes.begin() + 4, [](std::uint8_t b) { return b == 0; })) return std::nullopt;
  if (!std::equal(one_off_provider.begin(), one_off_provider.end(), bytes.begin() + 4)) return std::nullopt;
  const auto version = static_cast<std::uint16_t>(bytes[20] | bytes[21] << 8);
  if (version != 0) return std::nullopt;
  const auto flags = static_cast<std::uint16_t>(bytes[22] | bytes[23] << 8);
  const bool wide = (flags & unicode_flag) != 0;
  std::size_t at = strings_at;
  std::array<std::string, 3> texts;
  for (std::string& text : texts) {
    const auto piece = ended(bytes, at, wide);
    if (!piece) return std::nullopt;
    text = std::string(trim_white_space(wide ? utf16le_text(*piece) : decode_msg_text(*piece, code_page)));
  }
  return OneOffEntry{std::move(texts[0]), std::move(texts[1]), std::move(texts[2])};
}

}  // namespace velk::core::mail
