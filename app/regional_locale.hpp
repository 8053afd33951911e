// The regions this computer's numbers, amounts, and dates and times are written for, as the program's
// own process was started with them, so that the window and a browser reaching the same program show
// the same forms and give new currency fields the same symbol.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace velk::app {

namespace json = core::json;

// The locale tag ("de-DE") of a POSIX locale name ("de_DE.UTF-8@euro"): the language and, when
// given, the territory; nothing for "C", "POSIX" and any name that is not of that form.
std::optional<std::string> locale_tag_of(std::string_view posix_name);

// The answer of regional_locales: a tag for each kind of value, nothing for one the program was
// started without (the page then takes the browser's language for it).
struct RegionalLocales {
  std::optional<std::string> numbers;
  std::optional<std::string> money;
  std::optional<std::string> times;
  bool operator==(const RegionalLocales&) const = default;
};
constexpr auto describe(json::For<RegionalLocales>) {
  return json::record("RegionalLocales", json::member("numbers", &RegionalLocales::numbers),
                      json::member("money", &RegionalLocales::money), json::member("times", &RegionalLocales::times));
}

// Each kind is decided apart, as the C library decides its categories: the first set variable of
// LC_ALL, its own (LC_NUMERIC, LC_MONETARY, LC_TIME) and LANG; nothing when none is set or the one
// that is names no language. So a person may keep English dates and German numbers.
RegionalLocales regional_locales(const std::function<const char*(const char* name)>& env);
RegionalLocales regional_locales();

}  // namespace velk::app
