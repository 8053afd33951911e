// Telling a body declared base64 from plain text declared so: one pass over its lines.
#include "core/mail/text/base64_body.hpp"

#include <cstddef>

namespace velk::core::mail {
namespace {

bool in_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The length of an encoder's wrapped line is at least this (76 by MIME, 64 by PEM, 60 by some).
constexpr std::size_t wrapped_line_chars = 60;

}  // namespace

bool body_reads_as_base64(std::string_view body) {
  std::size_t letters = 0;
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
      } else if (c != '=') {
        odd = true;
        break;
      }
    }
    // Encoded lines and then others: a footer after a body of whole groups.
    if (odd) return wrapped_line_seen && symbols % 4 == 0;
    letters += line_letters;
    symbols += line.size();
    if (line_letters >= wrapped_line_chars && line.size() % 4 == 0) wrapped_line_seen = true;
  }
  return letters % 4 != 1;
}

}  // namespace velk::core::mail
