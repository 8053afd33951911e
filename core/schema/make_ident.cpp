// Making storage names from display names.
#include "core/schema/make_ident.hpp"

#include <sqlite3.h>

namespace velk::core {

std::string make_ident(std::string_view display_name, std::string_view fallback, const std::set<std::string>& taken) {
  std::string base;
  bool gap = false;
  for (char c : display_name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) {
      gap = true;
      continue;
    }
    if (gap && !base.empty()) base += '_';
    gap = false;
    base += letter && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (base.empty()) base = fallback;
  if (base.front() >= '0' && base.front() <= '9') base = "_" + base;
  if (base.starts_with("sqlite_")) base = "t_" + base;  // SQLite keeps such names for itself
  if (sqlite3_keyword_check(base.data(), static_cast<int>(base.size())) != 0) base += "_";
  std::string ident = base;
  for (int n = 2; taken.contains(ident); ++n) ident = base + "_" + std::to_string(n);
  return ident;
}

}  // namespace velk::core
