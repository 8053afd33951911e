// The PEM reader and writer of the host identity files.
#include "net/tls/pem.hpp"

#include <cstdint>

namespace velk::net {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  const auto at = alphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Unicode White_Space beyond ASCII, as UTF-8 sequences.
bool strip_wide_space(std::string_view text, std::size_t& i) {
  static constexpr std::string_view wide[] = {
      "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82", "\xe2\x80\x83",
      "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a",
      "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"};
  for (std::string_view w : wide) {
    if (text.substr(i, w.size()) == w) {
      i += w.size();
      return true;
    }
  }
  return false;
}

}  // namespace

velk::Expected<std::string, NetError> parse_pem(std::string_view text, std::string_view label) {
  const std::string begin = "-----BEGIN " + std::string(label) + "-----";
  const std::string end = "-----END " + std::string(label) + "-----";
  const auto at = text.find(begin);
  if (at == std::string_view::npos) return std::unexpected(NetError::protocol("no " + std::string(label) + " block"));
  const auto body_start = at + begin.size();
  const auto stop = text.find(end, body_start);
  if (stop == std::string_view::npos) {
    return std::unexpected(NetError::protocol("unterminated " + std::string(label) + " block"));
  }
  const std::string_view body = text.substr(body_start, stop - body_start);
  std::string out;
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      ++i;
      continue;
    }
    if (strip_wide_space(body, i)) continue;
    if (c == '=') break;
    const int v = sextet(c);
    if (v < 0) return std::unexpected(NetError::protocol("malformed " + std::string(label) + " block"));
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<char>((bits >> held) & 0xff));
    }
    ++i;
  }
  return out;
}

std::string write_pem(std::string_view der, std::string_view label) {
  std::string b64;
  std::size_t i = 0;
  for (; i + 3 <= der.size(); i += 3) {
    const std::uint32_t n = (static_cast<unsigned char>(der[i]) << 16) | (static_cast<unsigned char>(der[i + 1]) << 8) |
                            static_cast<unsigned char>(der[i + 2]);
    for (int s = 18; s >= 0; s -= 6) b64.push_back(alphabet[(n >> s) & 63]);
  }
  if (const std::size_t rest = der.size() - i; rest > 0) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(der[i])) << 16;
    if (rest == 2) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(der[i + 1])) << 8;
    b64.push_back(alphabet[(n >> 18) & 63]);
    b64.push_back(alphabet[(n >> 12) & 63]);
    b64.push_back(rest == 2 ? alphabet[(n >> 6) & 63] : '=');
    b64.push_back('=');
  }
  std::string out = "-----BEGIN " + std::string(label) + "-----\n";
  for (std::size_t at = 0; at < b64.size(); at += 64) out += b64.substr(at, 64) + "\n";
  out += "-----END " + std::string(label) + "-----\n";
  return out;
}

}  // namespace velk::net
