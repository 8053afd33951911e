// GIO's default-program launcher.
#include "shell/system_opener.hpp"

#include <gio/gio.h>

namespace velk::shell {

velk::Expected<void, std::string> open_with_default_program(std::string_view address) {
  const std::string uri(address);
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  std::string text = error != nullptr ? error->message : "the system could not open it";
  if (error != nullptr) g_error_free(error);
  return std::unexpected(std::move(text));
}

}  // namespace velk::shell
