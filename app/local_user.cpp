// The name of the person using this computer.
#include "app/local_user.hpp"

#include <unistd.h>

#include <cstdlib>

#include "app/text_trim.hpp"

namespace velk::app {

std::string local_user_name(const std::function<const char*(const char* name)>& env,
                            const std::optional<std::string>& host_name) {
  for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
    const char* value = env(name);
    if (value == nullptr) continue;
    std::string_view trimmed = trim_white_space(value);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  if (host_name) {
    std::string_view trimmed = trim_white_space(*host_name);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return "Local user";
}

std::string local_user_name() {
  std::optional<std::string> host;
  char buffer[256] = {};
  if (::gethostname(buffer, sizeof buffer - 1) == 0) host = std::string(buffer);
  return local_user_name([](const char* name) -> const char* { return std::getenv(name); }, host);
}

}  // namespace velk::app
