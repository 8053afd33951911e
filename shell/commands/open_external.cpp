// `open_external`: hands a web address to the system's opener, and nothing else.
#include <fmt/format.h>

#include "shell/commands/handlers.hpp"

namespace velk::shell {

// Only an http or https address with a host of its own, written plainly: no user name (which
// can disguise the host), no white space or control characters anywhere.
bool is_openable_web_address(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("https://")) rest = url.substr(8);
  else if (url.starts_with("http://")) rest = url.substr(7);
  else return false;
  for (const char c : url) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) return false;
  }
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
  const std::string_view host = authority.substr(0, authority.rfind(':') == std::string_view::npos ||
                                                            authority.back() == ']'
                                                        ? authority.size()
                                                        : authority.rfind(':'));
  return !host.empty();
}

Reply handle_open_external(CallContext& call) {
  const std::string& url = call.args.text("url");
  if (!is_openable_web_address(url)) {
    return Reply::reject(fmt::format("refusing to open {} — only web pages (http and https) open from here", url));
  }
  if (auto opened = call.shell.host().open_with_system(url); !opened) return Reply::reject(opened.error());
  return Reply::resolve();
}

}  // namespace velk::shell
