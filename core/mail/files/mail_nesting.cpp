// Following embedded messages by hand with a depth count, each parsed with its own type made
// opaque.
#include "core/mail/files/mail_nesting.hpp"

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/mail/files/gmime_parse.hpp"
#include "core/mail/files/mail_limits.hpp"

namespace velk::core::mail {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::string_view, 3> marked_words = {"rfc822", "global", "digest"};

std::uint8_t lower_ascii(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c - 'A' + 'a') : c; }

bool word_at(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view word) {
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (lower_ascii(bytes[at + i]) != static_cast<std::uint8_t>(word[i])) return false;
  }
  return true;
}

// The bytes that begin one of the words, in either case.
constexpr std::array<bool, 256> word_starts = [] {
  std::array<bool, 256> table{};
  for (std::string_view w : marked_words) {
    table[static_cast<std::uint8_t>(w.front())] = true;
    table[static_cast<std::uint8_t>(w.front() - 'a' + 'A')] = true;
  }
  return table;
}();

// Every byte of every file is looked at here, so the first letter decides before any word is
// compared: most bytes start none of the three.
bool marked_word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (!word_starts[bytes[at]]) return false;
  const std::uint8_t first = lower_ascii(bytes[at]);
  for (std::string_view w : marked_words) {
    if (static_cast<std::uint8_t>(w.front()) == first && word_at(bytes, at, w)) return true;
  }
  return false;
}

// message/rfc822 reads message/rfc82x, message/global message/globax, multipart/digest
// multipart/digesx: the parser then leaves those parts whole.
Bytes neutralised(std::span<const std::uint8_t> bytes, bool& changed) {
  Bytes copy(bytes.begin(), bytes.end());
  changed = false;
  if (copy.size() < 6) return copy;
  const std::size_t last = copy.size() - 6;
  for (std::size_t at = 0; at <= last;) {
    if (word_starts[copy[at]] && marked_word_at(copy, at)) {
      copy[at + 5] = 'x';
      changed = true;
      at += 6;
    } else {
      ++at;
    }
  }
  return copy;
}

bool boundary_hides_word(const std::string& boundary) {
  if (boundary.size() < 6) return false;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(boundary.data()), boundary.size());
  for (std::size_t at = 0; at + 6 <= bytes.size(); ++at) {
    if (marked_word_at(bytes, at)) return true;
  }
  return false;
}

Bytes decoded_through_synthetic(std::span<const std::uint8_t> raw, gmime::TransferEncoding encoding) {
  std::string head = "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: ";
  head += encoding == gmime::TransferEncoding::base64 ? "base64" : "quoted-printable";
  head += "\r\n\r\n";
  Bytes synthetic(head.begin(), head.end());
  synthetic.insert(synthetic.end(), raw.begin(), raw.end());
  gmime::MessageHandle message = gmime::parse_message(synthetic);
  if (!message) return Bytes(raw.begin(), raw.end());
  gmime::PartWalk walk = gmime::walk_parts(message.get(), 1);
  if (walk.parts.empty()) return Bytes(raw.begin(), raw.end());
  return gmime::decoded_content(walk.parts.front().object);
}

// Whether the lines that delimit parts under the boundaries the bytes declare are more than the
// parts one parse may hold. Counted before the parse, which builds every part it finds whatever the
// walk of them then keeps: 100,000 small attachments would cost a gigabyte before their refusal.
bool too_many_delimiters(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  constexpr std::string_view key = "boundary=";
  std::unordered_set<std::string_view> boundaries;
  for (std::size_t at = 0; at + key.size() <= text.size(); ++at) {
    if (lower_ascii(bytes[at]) != 'b' || !word_at(bytes, at, key)) continue;
    const std::size_t from = at + key.size();
    std::size_t end = std::string_view::npos;
    std::string_view value;
    if (from < text.size() && text[from] == '"') {
      end = text.find('"', from + 1);
      if (end == std::string_view::npos) break;
      value = text.substr(from + 1, end - from - 1);
    } else {
      end = std::min(text.find_first_of("; \t\r\n", from), text.size());
      value = text.substr(from, end - from);
    }
    if (!value.empty()) boundaries.insert(value);
    if (boundaries.size() > most_mail_parts) return true;
    at = end;
  }
  if (boundaries.empty()) return false;
  std::size_t delimiters = 0;
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t end = std::min(text.find('\n', line), text.size());
    std::string_view row = text.substr(line, end - line);
    line = end + 1;
    if (!row.starts_with("--")) continue;
    row.remove_prefix(2);
    while (!row.empty() && (row.back() == '\r' || row.back() == ' ' || row.back() == '\t')) row.remove_suffix(1);
    const bool closing = row.ends_with("--") && boundaries.contains(row.substr(0, row.size() - 2));
    if (!closing && !boundaries.contains(row)) continue;
    // Each part opens with one line; each multipart closes with one more.
    if (++delimiters > most_mail_parts + boundaries.size()) return true;
  }
  return false;
}

struct Item {
  Bytes bytes;
  int depth = 0;
};

}  // namespace

NestingCheck check_mail_nesting(std::span<const std::uint8_t> bytes) {
  NestingCheck out;
  std::vector<Item> work;
  work.push_back({Bytes(bytes.begin(), bytes.end()), 0});
  std::size_t messages_seen = 0;
  const auto refused = [] { return NestingCheck{}; };
  while (!work.empty()) {
    Item item = std::move(work.back());
    work.pop_back();
    if (item.depth > deepest_embedded_message) return refused();
    if (too_many_delimiters(item.bytes)) return refused();
    bool changed = false;
    const Bytes copy = neutralised(item.bytes, changed);
    gmime::MessageHandle message = gmime::parse_message(copy);
    if (!message) continue;
    const gmime::PartWalk walk = gmime::walk_parts(message.get(), most_mail_parts);
    if (!walk.complete) return refused();
    for (const gmime::PartView& part : walk.parts) {
      if (auto boundary = gmime::content_type_parameter(part.object, "boundary");
          boundary && boundary_hides_word(*boundary)) {
        return refused();
      }
      if (part.depth > static_cast<std::size_t>(deepest_part)) return refused();
    }
    for (const gmime::PartView& part : walk.parts) {
      const bool typed = gmime::has_header(part.object, "Content-Type");
      bool embedded = false;
      if (typed) {
        const std::string subtype = gmime::content_subtype(part.object);
        embedded = gmime::content_type(part.object) == "message" && (subtype == "rfc82x" || subtype == "globax");
      } else if (part.parent) {
        GMimeObject* parent = walk.parts[*part.parent].object;
        embedded = gmime::content_type(parent) == "multipart" && gmime::content_subtype(parent) == "digesx";
      }
      if (!embedded) continue;
      if (++messages_seen > most_embedded_messages) return refused();
      const auto [start, end] = gmime::raw_body_bounds(part.object);
      Bytes inner;
      if (start < 0 || end < start || static_cast<std::uint64_t>(end) > item.bytes.size()) {
        inner = gmime::decoded_content(part.object);
      } else {
        const std::span<const std::uint8_t> raw(item.bytes.data() + start, static_cast<std::size_t>(end - start));
        const gmime::TransferEncoding encoding = gmime::transfer_encoding(part.object);
        if (encoding == gmime::TransferEncoding::none) {
          inner.assign(raw.begin(), raw.end());
        } else {
          inner = decoded_through_synthetic(raw, encoding);
        }
      }
      work.push_back({std::move(inner), item.depth + 1});
    }
    // Nothing neutralised in the file itself and nothing embedded found: this parse is the parse
    // of the file as it is.
    if (item.depth == 0 && !changed && work.empty()) out.parsed = std::move(message);
  }
  out.fits = true;
  return out;
}

}  // namespace velk::core::mail
