// The pull reader over one JSON text document: strict RFC 8259 scanning with byte-based positions.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/json/content.hpp"
#include "core/json/error.hpp"

namespace velk::core::json {

// A classified JSON number: digits without sign that fit are unsigned, "-" and digits that fit are
// signed (always negative), everything else ("-0", a fraction, an exponent, too many digits) is a double.
struct Number {
  enum class Kind : std::uint8_t { u64, i64, f64 };
  Kind kind = Kind::u64;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  Found found() const;
};

// Containers a document may open inside each other; the 128th is refused.
inline constexpr int nesting_budget = 128;

// Reads one document. Every step returns false on failure and keeps the one failure in error();
// positions follow two rules: a failure "here" counts the bytes consumed so far on the line, a
// failure "at the next byte" counts that byte too. The reader never reads past the text.
class TextReader {
 public:
  explicit TextReader(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  // Skips whitespace; the next byte, or -1 at the end of the document.
  int peek_ws() {
    while (p_ < end_) {
      char c = *p_;
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        ++p_;
      } else {
        return static_cast<unsigned char>(c);
      }
    }
    return -1;
  }
  int peek() const { return p_ < end_ ? static_cast<unsigned char>(*p_) : -1; }
  void eat() { ++p_; }

  // Failures. Both return false so that a step can `return fail_here(...)`.
  bool fail_here(std::string message);
  bool fail_next(std::string message);
  bool fail_here(std::string_view message) { return fail_here(std::string(message)); }
  bool fail_next(std::string_view message) { return fail_next(std::string(message)); }
  // Gives a positionless failure (from buffered content) the position "here".
  bool locate_here(Error error);
  bool failed() const { return failed_; }
  const Error& error() const { return error_; }
  Error take_error() { return std::move(error_); }

  // The nesting budget: called before the opening byte is eaten.
  bool enter() {
    if (--depth_ == 0) return fail_next(msg::recursion_limit);
    return true;
  }
  void leave() { ++depth_; }

  // The rest of a literal whose first letter was eaten ("ull" of null).
  bool ident(std::string_view rest);
  // A string whose opening quote was eaten: escapes resolved, UTF-8 checked. The view lives until
  // the next string is read.
  bool string(std::string_view& out) {
    // Most keys and names are a few ASCII letters without escapes, taken here without copying; any
    // other text is read by the whole reading from its start.
    const char* q = p_;
    const char* stop = end_ - p_ > short_text ? p_ + short_text : end_;
    if constexpr (std::endian::native == std::endian::little) {
      // Eight bytes at a time: the lowest byte that is a quote, a reverse solidus, a control byte
      // or beyond ASCII is found exactly (a borrow only flags bytes after it).
      constexpr std::uint64_t ones = 0x0101010101010101ULL;
      constexpr std::uint64_t highs = 0x8080808080808080ULL;
      for (; stop - q >= 8; q += 8) {
        std::uint64_t w;
        std::memcpy(&w, q, 8);
        const std::uint64_t quote = w ^ (ones * '"');
        const std::uint64_t slash = w ^ (ones * '\\');
        const std::uint64_t hits =
            (((quote - ones) & ~quote) | ((slash - ones) & ~slash) | ((w - ones * 0x20) & ~w) | w) & highs;
        if (hits == 0) continue;
        q += static_cast<unsigned>(std::countr_zero(hits)) / 8;
        if (*q != '"') return string_body(true, out);
        out = std::string_view(p_, static_cast<std::size_t>(q - p_));
        p_ = q + 1;
        return true;
      }
    }
    for (; q < stop; ++q) {
      const auto c = static_cast<unsigned char>(*q);
      if (c == '"') {
        out = std::string_view(p_, static_cast<std::size_t>(q - p_));
        p_ = q + 1;
        return true;
      }
      if (c < 0x20 || c == '\\' || c >= 0x80) break;
    }
    return string_body(true, out);
  }
  // A string whose opening quote was eaten, checked for syntax only (no UTF-8 or surrogate check).
  bool skip_string();
  // A number at the next byte ("-" or a digit).
  bool number(Number& out);
  // One value of any kind, checked for syntax only, nested to any depth without using the budget
  // (under held rules: checked as buffer() checks it).
  bool skip_value();
  // One value of any kind read whole into buffered content.
  bool buffer(Content& out);
  // After the document: only whitespace may follow.
  bool finish();

  // Array steps. seq_next: 1 when an element follows (the reader stands at it), 0 at "]" (not yet
  // eaten), -1 on failure; `first` starts true. seq_end eats the "]" or refuses what stands there.
  int seq_next(bool& first);
  bool seq_end();
  // Object steps. map_next: 1 when a key follows (at its quote), 0 at "}" (not eaten), -1 on
  // failure. map_key reads the key (checked like every string); map_colon the ":" after it.
  int map_next(bool& first) {
    int c = 0;
    if (const int step = item_next(first, '}', msg::expected_object_comma, msg::eof_object, c); step != 2) return step;
    if (c == '"') return 1;
    return map_no_key(c);
  }
  bool map_key(std::string_view& key) {
    eat();
    return string(key);
  }
  bool map_colon() {
    int c = peek_ws();
    if (c == ':') {
      eat();
      return true;
    }
    return fail_next(c < 0 ? msg::eof_object : msg::expected_colon);
  }
  bool map_end() {
    int c = peek_ws();
    if (c == '}') {
      eat();
      return true;
    }
    if (c == ',') return fail_next(msg::trailing_comma);
    return fail_next(c < 0 ? msg::eof_object : msg::trailing_characters);
  }

  // "invalid type: <what is at the next byte>, expected <expected>". Scalars are consumed to be
  // described; a byte that starts no value gives "expected value".
  bool invalid_type(std::string_view expected);

  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }

  // A place in the text to come back to, with the nesting budget as it stood there.
  struct Mark {
    const char* at;
    int depth;
  };
  Mark mark() const { return {p_, depth_}; }
  // Back to a mark taken while nothing had failed: whatever was read or refused since is undone.
  void rewind(Mark m) {
    p_ = m.at;
    depth_ = m.depth;
    failed_ = false;
    error_ = {};
  }

  // While held rules apply, a skipped value is checked as holding it would check it (UTF-8,
  // escapes, the nesting budget), so that reading a record straight from the text accepts exactly
  // what reading it from its held copy accepts. Kept on by a HeldRules guard.
  bool held_rules() const { return held_rules_ > 0; }
  // Whether an internally tagged record may be read straight from the text (tests turn it off to
  // compare with the held road).
  bool reads_ahead() const { return reads_ahead_; }
  void hold_every_tagged_record() { reads_ahead_ = false; }

 private:
  bool fail_at(const char* at, std::string message);
  bool escape(std::string& out, bool check);
  bool unicode_escape(std::string& out, bool check);
  bool hex4(std::uint16_t& out);
  bool integer_digits(bool positive, Number& out);
  bool skip_number();
  bool string_body(bool check, std::string_view& out);
  // The refusal of what stands where a key should (c, or -1 at the end).
  int map_no_key(int c);
  // The step before an element or a key: 0 at `close` (not eaten), 1 or -1 once the separator is
  // refused, -1 at the end of the text, else 2 with the first character of the item in `c`.
  int item_next(bool& first, int close, std::string_view no_comma, std::string_view at_end, int& c) {
    c = peek_ws();
    if (c == close) return 0;
    if (c == ',' && !first) {
      eat();
      c = peek_ws();
    } else if (c >= 0) {
      if (!first) return fail_next(no_comma) ? 1 : -1;
      first = false;
    } else {
      fail_next(at_end);
      return -1;
    }
    return 2;
  }

  // The longest text string() looks at byte by byte before the whole reading takes over.
  static constexpr std::ptrdiff_t short_text = 24;

  friend class HeldRules;

  const char* begin_;
  const char* p_;
  const char* end_;
  int depth_ = nesting_budget;
  int held_rules_ = 0;
  bool reads_ahead_ = true;
  bool failed_ = false;
  Error error_;
  std::string scratch_;
  std::string skip_stack_;
};

// Held rules for as long as it lives.
class HeldRules {
 public:
  explicit HeldRules(TextReader& rd) : rd_(rd) { ++rd_.held_rules_; }
  ~HeldRules() { --rd_.held_rules_; }
  HeldRules(const HeldRules&) = delete;
  HeldRules& operator=(const HeldRules&) = delete;

 private:
  TextReader& rd_;
};

}  // namespace velk::core::json
