// `open_external`: hands a secure web address to the system's opener, and nothing else.
#include <fmt/format.h>

#include "shell/commands/window_handlers.hpp"

namespace velk::shell {

// Only a secure web address, its scheme written exactly so: nothing is trimmed or lowered first,
// so what the person sees in the refusal is what was asked for.
bool is_openable_web_address(std::string_view url) { return url.starts_with("https://"); }

Answer<Nothing> handle_open_external(CallContext& call) {
  const std::string& url = call.args.text("url");
  if (!is_openable_web_address(url)) {
    return refused(fmt::format("refusing to open {} — only secure web pages open from here", url));
  }
  if (auto opened = call.shell.host().open_with_system(url); !opened) return refused(opened.error());
  return Nothing{};
}

}  // namespace velk::shell
