// The regions of this computer's regional settings, from the program's environment.
#include "app/regional_locale.hpp"

#include <algorithm>
#include <cstdlib>

namespace velk::app {
namespace {

bool locale_letters_only(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool locale_digits_only(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

char locale_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char locale_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<std::string> locale_tag_of(std::string_view posix_name) {
  std::string_view name = posix_name.substr(0, posix_name.find_first_of(".@"));
  const std::size_t bar = name.find('_');
  const std::string_view language = name.substr(0, bar);
  const std::string_view territory = bar == std::string_view::npos ? std::string_view() : name.substr(bar + 1);
  if (language.size() < 2 || language.size() > 3 || !locale_letters_only(language)) return std::nullopt;
  if (bar != std::string_view::npos && !((territory.size() == 2 && locale_letters_only(territory)) ||
                                         (territory.size() == 3 && locale_digits_only(territory))))
    return std::nullopt;
  std::string tag;
  for (char c : language) tag += locale_lower(c);
  if (!territory.empty()) {
    tag += '-';
    for (char c : territory) tag += locale_upper(c);
  }
  return tag;
}

RegionalLocales regional_locales(const std::function<const char*(const char* name)>& env) {
  const auto decided = [&](const char* category) -> std::optional<std::string> {
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
      const char* value = env(variable);
      if (value == nullptr || *value == '\0') continue;
      return locale_tag_of(value);
    }
    return std::nullopt;
  };
  return {.numbers = decided("LC_NUMERIC"), .money = decided("LC_MONETARY"), .times = decided("LC_TIME")};
}

RegionalLocales regional_locales() {
  return regional_locales([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace velk::app
