// Lossy UTF-8 for path texts.
#include "shell/path_text.hpp"

namespace velk::shell {

std::string lossy_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const auto cont = [&](std::size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
  while (i < s.size()) {
    const unsigned c = byte(i);
    std::size_t n = 0;
    if (c < 0x80) {
      n = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = cont(i + 1) ? 2 : 0;
    } else if (c >= 0xE0 && c <= 0xEF) {
      const bool second_ok = i + 1 < s.size() && (c != 0xE0 || byte(i + 1) >= 0xA0) && (c != 0xED || byte(i + 1) < 0xA0);
      n = cont(i + 1) && second_ok && cont(i + 2) ? 3 : 0;
    } else if (c >= 0xF0 && c <= 0xF4) {
      const bool second_ok = i + 1 < s.size() && (c != 0xF0 || byte(i + 1) >= 0x90) && (c != 0xF4 || byte(i + 1) < 0x90);
      n = cont(i + 1) && second_ok && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace velk::shell
