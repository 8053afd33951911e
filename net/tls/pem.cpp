// The PEM reader and writer of the host identity files; OpenSSL does the base64.
#include "net/tls/pem.hpp"

#include <openssl/evp.h>

#include <algorithm>

namespace velk::net {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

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
  // The symbols alone, then decoded by OpenSSL, whose decoder wants them in groups of four.
  std::string symbols;
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      ++i;
      continue;
    }
    if (strip_wide_space(body, i)) continue;
    if (c == '=') break;
    if (alphabet.find(c) == std::string_view::npos)
      return std::unexpected(NetError::protocol("malformed " + std::string(label) + " block"));
    symbols.push_back(c);
    ++i;
  }
  // No certificate or key comes near this; OpenSSL counts in an int.
  if (symbols.size() > (std::size_t{1} << 30))
    return std::unexpected(NetError::protocol("malformed " + std::string(label) + " block"));
  // A last group left open is read as far as its symbols give whole bytes; a lone symbol gives none.
  const std::size_t open = symbols.size() % 4;
  if (open == 1) symbols.pop_back();
  const std::size_t whole = open >= 2 ? open - 1 : 0;
  if (open >= 2) symbols.append(4 - open, 'A');
  std::string out(symbols.size() / 4 * 3, '\0');
  const int got =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(symbols.data()), static_cast<int>(symbols.size()));
  if (got < 0) return std::unexpected(NetError::protocol("malformed " + std::string(label) + " block"));
  if (open >= 2) out.resize(out.size() - 3 + whole);
  return out;
}

std::string write_pem(std::string_view der, std::string_view label) {
  std::string b64(4 * ((der.size() + 2) / 3) + 1, '\0');
  const int wrote = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                    reinterpret_cast<const unsigned char*>(der.data()), static_cast<int>(der.size()));
  b64.resize(static_cast<std::size_t>(std::max(wrote, 0)));
  std::string out = "-----BEGIN " + std::string(label) + "-----\n";
  for (std::size_t at = 0; at < b64.size(); at += 64) out += b64.substr(at, 64) + "\n";
  out += "-----END " + std::string(label) + "-----\n";
  return out;
}

}  // namespace velk::net
