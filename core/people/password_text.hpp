// PasswordText: a password as typed, kept apart from ordinary texts and never shown.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace velk::core::people {

// Read and written in JSON exactly like a text; every debug, log or journal rendering shows
// only the placeholder, so a password cannot leak through a diagnostic by accident.
class PasswordText {
 public:
  static constexpr std::string_view shown = "PasswordText(<hidden>)";

  PasswordText() = default;
  explicit PasswordText(std::string text) : text_(std::move(text)) {}
  PasswordText(const PasswordText&) = default;
  PasswordText(PasswordText&&) noexcept = default;
  PasswordText& operator=(const PasswordText&) = default;
  PasswordText& operator=(PasswordText&& other) noexcept {
    wipe();
    text_ = std::move(other.text_);
    return *this;
  }
  ~PasswordText() { wipe(); }

  // The password itself, for hashing, checking and the JSON writers; nothing else should ask.
  const std::string& reveal() const { return text_; }

  bool operator==(const PasswordText&) const = default;

 private:
  // Overwrites the buffer before it is released; volatile keeps the stores from being dropped.
  void wipe() noexcept {
    volatile char* p = text_.data();
    for (std::size_t i = 0; i < text_.size(); ++i) p[i] = '\0';
  }

  std::string text_;
};

inline std::ostream& operator<<(std::ostream& out, const PasswordText&) { return out << PasswordText::shown; }

}  // namespace velk::core::people

template <>
struct fmt::formatter<velk::core::people::PasswordText> : fmt::formatter<std::string_view> {
  auto format(const velk::core::people::PasswordText&, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(velk::core::people::PasswordText::shown, ctx);
  }
};
