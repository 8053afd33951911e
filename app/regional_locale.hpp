// The region this computer's dates, numbers and amounts are written for, as the program's own
// process was started with it, so that the window and a browser reaching the same program show
// the same forms and give new currency fields the same symbol.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velk::app {

// The locale tag ("de-DE") of a POSIX locale name ("de_DE.UTF-8@euro"): the language and, when
// given, the territory; nothing for "C", "POSIX" and any name that is not of that form.
std::optional<std::string> locale_tag_of(std::string_view posix_name);

// The first set variable of LC_ALL, LC_NUMERIC, LC_MONETARY, LC_TIME and LANG decides, as it
// does for the C library; nothing when none is set or the one that is names no language.
std::optional<std::string> regional_locale(const std::function<const char*(const char* name)>& env);
std::optional<std::string> regional_locale();

}  // namespace velk::app
