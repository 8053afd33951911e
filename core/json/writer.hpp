// The one writer of records, over three outputs: compact text, indented text and a byte counter.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/json/error.hpp"
#include "core/json/number_format.hpp"
#include "core/json/well_formed_utf8.hpp"

namespace velk::core::json {

// Bytes a string byte takes once written: 1 unchanged, 2 for the short escapes, 6 for \u00XX.
inline constexpr std::array<std::uint8_t, 256> escaped_length = [] {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = 1;
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = 6;
  t['"'] = t['\\'] = t['\b'] = t['\t'] = t['\n'] = t['\f'] = t['\r'] = 2;
  return t;
}();

// The length of the longest start of `s` that is written as it stands, looked at eight bytes at
// a time: most texts of an answer hold no byte to escape.
inline std::size_t plain_prefix(std::string_view s) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, p + i, 8);
    // A byte below 0x20, a quote or a backslash sets its high bit in one of the three tests.
    const std::uint64_t below = (w - ones * 0x20) & ~w;
    const std::uint64_t quote = ((w ^ (ones * '"')) - ones) & ~(w ^ (ones * '"'));
    const std::uint64_t slash = ((w ^ (ones * '\\')) - ones) & ~(w ^ (ones * '\\'));
    if (const std::uint64_t hits = (below | quote | slash) & highs; hits != 0) {
      // The lowest flagged byte is exact (a borrow only flags bytes after it).
      if constexpr (std::endian::native == std::endian::little) i += static_cast<unsigned>(std::countr_zero(hits)) / 8;
      break;
    }
  }
  while (i < n && escaped_length[static_cast<unsigned char>(p[i])] == 1) ++i;
  return i;
}

// The bytes `s` takes once quoted and escaped.
inline std::size_t quoted_length(std::string_view s) {
  std::size_t n = plain_prefix(s);
  const std::size_t plain = n;
  for (std::size_t i = plain; i < s.size(); ++i) n += escaped_length[static_cast<unsigned char>(s[i])];
  return n + 2;
}

// Whether no byte of `s` is past ASCII, looked at eight bytes at a time: most texts written are
// names and words of ASCII, which need no closer look to be UTF-8.
inline bool all_ascii(std::string_view s) {
  const char* p = s.data();
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, p + i, 8);
    seen |= w;
  }
  for (; i < s.size(); ++i) seen |= static_cast<unsigned char>(p[i]);
  return (seen & 0x8080808080808080u) == 0;
}

// The bytes of `s` at `at`; returns where they end.
inline char* put_bytes(char* at, std::string_view s) {
  if (!s.empty()) std::memcpy(at, s.data(), s.size());
  return at + s.size();
}

// `s` quoted and escaped at `at`, which has room for quoted_length(s) bytes; returns where it ends.
inline char* put_quoted(char* at, std::string_view s) {
  const std::size_t plain = plain_prefix(s);
  *at++ = '"';
  at = put_bytes(at, s.substr(0, plain));
  for (std::size_t i = plain; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (escaped_length[b] == 1) {
      *at++ = static_cast<char>(b);
      continue;
    }
    *at++ = '\\';
    switch (b) {
      case '"': *at++ = '"'; break;
      case '\\': *at++ = '\\'; break;
      case '\b': *at++ = 'b'; break;
      case '\t': *at++ = 't'; break;
      case '\n': *at++ = 'n'; break;
      case '\f': *at++ = 'f'; break;
      case '\r': *at++ = 'r'; break;
      default: {
        static constexpr char hex[] = "0123456789abcdef";
        at = put_bytes(at, std::string_view("u00", 3));
        *at++ = hex[b >> 4];
        *at++ = hex[b & 15];
      }
    }
  }
  *at++ = '"';
  return at;
}

// The most bytes a whole number's digits take, and the writing of them at `at`.
inline constexpr std::size_t most_integer_digits = 20;
template <class I>
char* put_integer(char* at, I v) {
  return std::to_chars(at, at + most_integer_digits, v).ptr;
}

// Output into a growing text. Each write grows the text once and copies its bytes into place; the
// text holds what was written after every write.
class TextSink {
 public:
  explicit TextSink(std::string& out) : out_(out) {}
  void put(char c) { out_.push_back(c); }
  void put(std::string_view s) { put_bytes(grow(s.size()), s); }
  // `s` quoted, then `after`, where `s` holds nothing to escape.
  void quoted_plain(std::string_view s, std::string_view after = {}) {
    char* at = grow(s.size() + 2 + after.size());
    *at++ = '"';
    at = put_bytes(at, s);
    *at++ = '"';
    put_bytes(at, after);
  }
  void quoted(std::string_view s) {
    const std::size_t plain = plain_prefix(s);
    if (plain == s.size()) return quoted_plain(s);
    put_quoted(grow(quoted_length(s)), s);
  }
  // At most `n` bytes laid out in place by `fill`, which is handed where they go and returns where
  // the bytes it wrote end; the text is then exactly as long as what was written.
  template <class Fill>
  void put_at_most(std::size_t n, Fill&& fill) {
    const std::size_t at = out_.size();
    out_.resize_and_overwrite(at + n, [&](char* p, std::size_t) { return static_cast<std::size_t>(fill(p + at) - p); });
  }

 private:
  // The text made `n` bytes longer (its capacity at least doubling when it must grow), and where
  // those bytes go; the caller fills every one of them.
  char* grow(std::size_t n) {
    const std::size_t at = out_.size();
    const std::size_t size = at + n;
    // The length is the one asked for, never the size handed to the operation: some standard
    // libraries hand it the grown capacity instead.
    out_.resize_and_overwrite(size, [size](char*, std::size_t) { return size; });
    return out_.data() + at;
  }

  std::string& out_;
};

// Output that only counts the bytes the compact text would have.
class CountSink {
 public:
  void put(char) { ++n_; }
  void put(std::string_view s) { n_ += s.size(); }
  void quoted_plain(std::string_view s, std::string_view after = {}) { n_ += s.size() + 2 + after.size(); }
  void quoted(std::string_view s) { n_ += quoted_length(s); }
  std::uint64_t count() const { return n_; }

 private:
  std::uint64_t n_ = 0;
};

// Writes one document. Each container remembers only whether it has a member yet: once a container
// closes, the one around it has at least that member, so one flag serves every depth.
template <class Sink, bool Indented>
class BasicWriter {
 public:
  template <class... A>
  explicit BasicWriter(A&&... sink_args) : sink_(std::forward<A>(sink_args)...) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  static constexpr bool indented = Indented;

  // A key that holds nothing to escape (a member's name, checked where the record is described).
  void plain_key(std::string_view k) {
    separate();
    if constexpr (Indented) {
      sink_.quoted_plain(k, ": ");
    } else {
      sink_.quoted_plain(k, ":");
    }
    after_key_ = true;
  }

  // The compact writer only: an object opened with its first members laid out ahead in `text`, up
  // to the colon after a key whose value is written next ({"type":"text","value":).
  void object_up_to_value(std::string_view text)
    requires(!Indented)
  {
    separate();
    sink_.put(text);
    first_ = false;
    after_key_ = true;
    ++depth_;
  }
  // The compact writer only: a whole value laid out ahead.
  void laid_out(std::string_view text)
    requires(!Indented)
  {
    separate();
    sink_.put(text);
  }

  // Whether a value may be laid out in place: the compact writer of text only.
  static constexpr bool lays_out_in_place = !Indented && std::is_same_v<Sink, TextSink>;
  // A whole value of at most `n` bytes laid out in place by `fill` (see TextSink::put_at_most).
  template <class Fill>
  void laid_out_at_most(std::size_t n, Fill&& fill)
    requires(lays_out_in_place)
  {
    separate();
    sink_.put_at_most(n, std::forward<Fill>(fill));
  }

  void key(std::string_view k) {
    separate();
    sink_.quoted(k);
    if constexpr (Indented) {
      sink_.put(std::string_view(": "));
    } else {
      sink_.put(':');
    }
    after_key_ = true;
  }

  void string(std::string_view s) {
    separate();
    quoted_text(s);
  }
  void boolean(bool b) {
    separate();
    sink_.put(b ? std::string_view("true") : std::string_view("false"));
  }
  void null() {
    separate();
    sink_.put(std::string_view("null"));
  }
  void u64(std::uint64_t v) {
    separate();
    char buf[20];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    sink_.put(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  }
  void i64(std::int64_t v) {
    separate();
    char buf[20];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    sink_.put(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  }
  void f64(double v) {
    if (!std::isfinite(v)) return null();
    separate();
    char buf[max_double_text];
    sink_.put(std::string_view(buf, format_double(v, buf)));
  }
  // A number already laid out by its codec (a 32-bit float's own layout, for one).
  void number_text(std::string_view text) {
    separate();
    sink_.put(text);
  }

  // The one refusal: a value that cannot be written (a path that is not valid Unicode). The
  // document goes on being walked, but its output must not be used.
  void fail(std::string_view message) {
    if (!error_) error_ = Error{std::string(message)};
  }
  const std::optional<Error>& error() const { return error_; }

  Sink& sink() { return sink_; }

 private:
  void separate() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (!first_) sink_.put(',');
    first_ = false;
    if constexpr (Indented) {
      if (depth_ > 0) newline();
    }
  }
  void open(char c) {
    separate();
    sink_.put(c);
    first_ = true;
    ++depth_;
  }
  void close(char c) {
    --depth_;
    if constexpr (Indented) {
      if (!first_) newline();
    }
    sink_.put(c);
    first_ = false;
  }
  void newline() {
    sink_.put('\n');
    for (int i = 0; i < depth_; ++i) sink_.put(std::string_view("  "));
  }
  // Every text value written is well-formed UTF-8, which every reader of it (our own among them)
  // demands. A text the program holds is UTF-8 already; words that name a file whose name is not,
  // as the file system gives it, are written with U+FFFD for each byte that is not text. Keys are
  // the names of members and of the program's own records, UTF-8 where they are made.
  void quoted_text(std::string_view s) {
    if (all_ascii(s) || valid_utf8(s)) return sink_.quoted(s);
    sink_.quoted(mended_utf8(s));
  }

  Sink sink_;
  bool first_ = true;
  bool after_key_ = false;
  int depth_ = 0;
  std::optional<Error> error_;
};

using CompactWriter = BasicWriter<TextSink, false>;
using IndentedWriter = BasicWriter<TextSink, true>;
using CountingWriter = BasicWriter<CountSink, false>;

}  // namespace velk::core::json
