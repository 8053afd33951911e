// Encoded words decoded one word at a time: a mailer that cuts one base64 text into words pads
// each word, and reading the words as one base64 stream loses everything after the first pad.
#include "core/mail/text/encoded_words.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/value/text/decode_bytes.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::mail {
namespace {

struct EncodedWord {
  std::string charset;  // lower case, without an RFC 2231 language
  std::string bytes;    // decoded, not yet converted
  std::size_t end = 0;  // just past the closing "?="
};

bool is_header_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Base64 up to its first pad; a last group cut short gives the whole bytes it holds.
std::optional<std::string> base64_word_bytes(std::string_view text) {
  std::string out;
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    if (c == '=') break;
    const int v = base64_digit(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  return out;
}

// Quoted-printable of headers: "_" is a space, "=XX" a byte; a broken escape stays as written.
std::string q_word_bytes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      out += ' ';
    } else if (c == '=' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
               hex_digit_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string lower_charset(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Far longer than the 75 characters a word may take.
constexpr std::size_t longest_encoded_word = 1024;

// The next place of a mark at or after a place, for places that only grow: each search starts
// where the last one found nothing before, so a header of many unclosed words is read once.
class NextMark {
 public:
  NextMark(std::string_view text, std::string_view mark, bool any_of) : text_(text), mark_(mark), any_of_(any_of) {}
  std::size_t at_or_after(std::size_t place) {
    if (!(searched_ && from_ <= place && place <= found_)) {
      from_ = place;
      found_ = any_of_ ? text_.find_first_of(mark_, place) : text_.find(mark_, place);
      searched_ = true;
    }
    return found_;
  }

 private:
  std::string_view text_;
  std::string_view mark_;
  bool any_of_;
  bool searched_ = false;
  std::size_t from_ = 0;
  std::size_t found_ = 0;
};

struct Marks {
  explicit Marks(std::string_view text)
      : question(text, "?", false), close(text, "?=", false), space(text, " \t\r\n", true) {}
  NextMark question;
  NextMark close;
  NextMark space;
};

// The encoded word that starts at `at`, when one does.
std::optional<EncodedWord> encoded_word_at(std::string_view text, std::size_t at, Marks& marks) {
  if (text.substr(at, 2) != "=?") return std::nullopt;
  const std::size_t charset_end = marks.question.at_or_after(at + 2);
  if (charset_end == std::string_view::npos || charset_end + 2 >= text.size() || text[charset_end + 2] != '?')
    return std::nullopt;
  const char encoding = text[charset_end + 1];
  const std::size_t payload = charset_end + 3;
  const std::size_t close = marks.close.at_or_after(payload);
  if (close == std::string_view::npos || close - at > longest_encoded_word) return std::nullopt;
  if (marks.space.at_or_after(at) < close) return std::nullopt;
  const std::string_view charset = text.substr(at + 2, charset_end - at - 2);
  const std::string_view body = text.substr(payload, close - payload);
  if (charset.empty()) return std::nullopt;
  EncodedWord word;
  word.charset = lower_charset(charset.substr(0, charset.find('*')));
  word.end = close + 2;
  if (encoding == 'B' || encoding == 'b') {
    auto bytes = base64_word_bytes(body);
    if (!bytes) return std::nullopt;
    word.bytes = std::move(*bytes);
  } else if (encoding == 'Q' || encoding == 'q') {
    word.bytes = q_word_bytes(body);
  } else {
    return std::nullopt;
  }
  return word;
}

// A word's bytes after those of the words of its character set before it. Each word of a
// character set of shifts (ISO-2022-JP) ends shifted back to ASCII and the next shifts again; the
// shift back between them goes, as a decoder takes two shifts in a row for damage.
void join_word(std::string& pending, const std::string& charset, std::string_view bytes) {
  constexpr std::string_view to_ascii = "\x1b(B", to_roman = "\x1b(J";
  if (charset.starts_with("iso-2022") && bytes.starts_with('\x1b') &&
      (pending.ends_with(to_ascii) || pending.ends_with(to_roman)))
    pending.resize(pending.size() - to_ascii.size());
  pending += bytes;
}

// The converter for a word's character set. Mailers label GBK text with the older name GB2312,
// whose strict converter turns every letter GB2312 lacks into a replacement and loses the byte
// after it; the web's encoding standard reads all of that family's labels as GBK, and so do we.
const char* charset_converter(const std::string& charset) {
  static constexpr std::array<std::string_view, 9> gbk_labels{
      "chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58", "x-gbk"};
  if (std::find(gbk_labels.begin(), gbk_labels.end(), charset) != gbk_labels.end()) return "GBK";
  return charset.c_str();
}

void flush_words(std::string& out, std::string& charset, std::string& bytes) {
  if (!bytes.empty()) out += value::decode_bytes(bytes, charset_converter(charset));
  bytes.clear();
  charset.clear();
}

}  // namespace

std::optional<std::string> decode_encoded_words(std::string_view raw) {
  for (const char c : raw) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  // Unfolding: a line break before white space joins the lines.
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    if (raw[i] == '\n') continue;
    text += raw[i];
  }
  Marks marks(text);
  std::string out;
  std::string charset;  // of the words whose bytes wait in `pending`
  std::string pending;
  std::size_t i = 0;
  bool after_word = false;
  while (i < text.size()) {
    if (auto word = encoded_word_at(text, i, marks)) {
      if (word->charset != charset) flush_words(out, charset, pending);
      charset = word->charset;
      join_word(pending, charset, word->bytes);
      i = word->end;
      after_word = true;
      continue;
    }
    // White space between two encoded words goes; before anything else it stays.
    std::size_t run = i;
    while (run < text.size() && is_header_space(text[run])) ++run;
    if (run > i && after_word && encoded_word_at(text, run, marks)) {
      i = run;
      continue;
    }
    flush_words(out, charset, pending);
    after_word = false;
    const std::size_t next = std::max(run, i + 1);
    out.append(text, i, next - i);
    i = next;
  }
  flush_words(out, charset, pending);
  return value::lossy_utf8(out);
}

}  // namespace velk::core::mail
