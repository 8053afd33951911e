// PasswordText: a password as typed, which no debug text, log or journal line ever shows.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/json/debug_text.hpp"
#include "core/json/json.hpp"

namespace velk::core::people {

// The text is reachable only through `reveal()`, which the JSON codec and the account handlers
// call; every way of printing the wrapper shows a fixed mark instead of the content.
class PasswordText {
 public:
  PasswordText() = default;
  explicit PasswordText(std::string text) : text_(std::move(text)) {}

  const std::string& reveal() const { return text_; }
  bool operator==(const PasswordText&) const = default;

  static constexpr std::string_view shown = "<password>";

 private:
  std::string text_;
};

inline std::ostream& operator<<(std::ostream& out, const PasswordText&) { return out << PasswordText::shown; }

}  // namespace velk::core::people

template <>
struct fmt::formatter<velk::core::people::PasswordText> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const velk::core::people::PasswordText&, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(velk::core::people::PasswordText::shown, ctx);
  }
};

namespace velk::core::json {

// On the wire a password is a plain string, read and written like any text.
template <>
struct Codec<people::PasswordText> {
  template <class W>
  static void write(W& w, const people::PasswordText& v) {
    w.string(v.reveal());
  }
  template <class R>
  static bool read(R r, people::PasswordText& out) {
    std::string text;
    if (!r.read_string(text)) return false;
    out = people::PasswordText(std::move(text));
    return true;
  }
};

// Debug texts of commands show the mark, never the password.
template <>
struct DebugText<people::PasswordText> {
  static void append(std::string& out, const people::PasswordText&) { out += people::PasswordText::shown; }
};

}  // namespace velk::core::json
