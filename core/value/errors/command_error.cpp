// CommandError's builders and English texts.
#include "core/value/errors/command_error.hpp"
#include "core/value/errors/error_said.hpp"

#include <fmt/format.h>

namespace velk::core::value {

CommandError& CommandError::with_said(Said said) {
  std::visit(
      [&](auto& k) {
        if constexpr (requires { k.said; }) k.said = std::move(said);
      },
      kind);
  return *this;
}

CommandError& CommandError::with_at(std::uint64_t at) {
  std::visit(
      [&](auto& k) {
        if constexpr (requires { k.at; }) k.at = at;
      },
      kind);
  return *this;
}

const Said* error_said(const CommandError& error) {
  return std::visit(
      [](const auto& k) -> const Said* {
        if constexpr (requires { k.said; }) {
          return k.said ? &*k.said : nullptr;
        } else {
          return nullptr;
        }
      },
      error.kind);
}

std::string command_error_text(const CommandError& error) {
  using namespace command_error;
  struct Text {
    std::string operator()(const NotFound& e) const { return "not found: " + e.what; }
    std::string operator()(const Conflict& e) const { return "conflict: " + e.what; }
    std::string operator()(const Stale& e) const {
      return fmt::format("{} row(s) in '{}' changed since you read them", e.rows.size(), e.table);
    }
    std::string operator()(const Invalid& e) const { return "invalid request: " + e.message; }
    std::string operator()(const Denied& e) const { return "not permitted: " + e.action; }
    std::string operator()(const Internal& e) const { return "internal error: " + e.message; }
  };
  return std::visit(Text{}, error.kind);
}

}  // namespace velk::core::value
