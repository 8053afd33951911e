// Telling a body declared base64 from plain text declared so: one pass over its lines.
#include "core/mail/text/base64_body.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/mail/text/base64.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::mail {
namespace {

bool in_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The length of an encoder's wrapped line is at least this (76 by MIME, 64 by PEM, 60 by some).
constexpr std::size_t wrapped_line_chars = 60;

// Whether the whole groups before a letter left over decode to text: no control bytes but the
// line's, and UTF-8 or nearly all ASCII. A plain word of one letter over four ("Hello") decodes
// to noise; an encoder's body with one stray letter to the words it holds, which the decoder
// gives, passing over the letter.
bool groups_read_as_text(std::string_view letters) {
  const auto bytes = base64_decode(letters.substr(0, letters.size() / 4 * 4));
  if (!bytes || bytes->empty()) return false;
  std::size_t ascii = 0;
  for (const std::uint8_t b : *bytes) {
    if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F) return false;
    if (b < 0x80) ++ascii;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  return ascii * 10 >= bytes->size() * 9 || value::is_valid_utf8(text);
}

}  // namespace

bool body_reads_as_base64(std::string_view body) {
  std::string letters;
  std::size_t symbols = 0;  // the letters and the "=" padding after them
  bool wrapped_line_seen = false;
  while (!body.empty()) {
    const std::size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    std::size_t line_letters = 0;
    bool odd = false;
    for (const char c : line) {
      if (in_alphabet(c)) {
        ++line_letters;
        letters += c;
      } else if (c != '=') {
        odd = true;
        break;
      }
    }
    // Encoded lines and then others: a footer after a body of whole groups.
    if (odd) return wrapped_line_seen && symbols % 4 == 0;
    symbols += line.size();
    if (line_letters >= wrapped_line_chars && line.size() % 4 == 0) wrapped_line_seen = true;
  }
  return letters.size() % 4 != 1 || groups_read_as_text(letters);
}

}  // namespace velk::core::mail
