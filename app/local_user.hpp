// The name of the person using this computer, as windows, messages and the presence file show it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velk::app {

// The first non-blank trimmed value of USER, USERNAME and LOGNAME; else the computer's host
// name, trimmed; else "Local user".
std::string local_user_name();
std::string local_user_name(const std::function<const char*(const char* name)>& env,
                            const std::optional<std::string>& host_name);

}  // namespace velk::app
