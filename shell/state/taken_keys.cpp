// Rules and state of the function keys that pages take.
#include "shell/state/taken_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace velk::shell {
namespace {

// Reads the number after "F" as an unsigned 8-bit number: digits with an optional "+".
std::optional<unsigned> key_number(std::string_view digits) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint8_t n = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (r.ec != std::errc{} || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return n;
}

}  // namespace

std::vector<std::string> accepted_function_keys(const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    if (!name.starts_with('F') || name == "F11") continue;
    auto n = key_number(std::string_view(name).substr(1));
    if (n && *n >= 1 && *n <= 12) kept.push_back(name);
  }
  return kept;
}

std::optional<std::string> function_key_name(int number) {
  if (number < 1 || number > 12) return std::nullopt;
  return fmt::format("F{}", number);
}

BrowserKeyAction browser_key_action(std::string_view name) {
  return name == "F5" ? BrowserKeyAction::reload : BrowserKeyAction::none;
}

void TakenKeys::take(std::string_view label, std::vector<std::string> names) {
  std::scoped_lock hold(taken_lock_);
  taken_.insert_or_assign(std::string(label), std::move(names));
}

bool TakenKeys::is_taken(std::string_view label, std::string_view name) const {
  std::scoped_lock hold(taken_lock_);
  auto it = taken_.find(label);
  return it != taken_.end() && std::find(it->second.begin(), it->second.end(), name) != it->second.end();
}

void TakenKeys::drop_taken(std::string_view label) {
  std::scoped_lock hold(taken_lock_);
  if (auto it = taken_.find(label); it != taken_.end()) taken_.erase(it);
}

void TakenKeys::forget(std::string_view label) {
  drop_taken(label);
  std::scoped_lock hold(hooked_lock_);
  if (auto it = hooked_.find(label); it != hooked_.end()) hooked_.erase(it);
}

bool TakenKeys::mark_hooked(std::string_view label) {
  std::scoped_lock hold(hooked_lock_);
  return hooked_.emplace(label).second;
}

}  // namespace velk::shell
