// The navigation check of every window's web view.
#include "shell/navigation_check.hpp"

#include <algorithm>

#include "core/value/text/utf8.hpp"

namespace velk::shell {
namespace {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return out;
}

}  // namespace

bool navigation_allowed(std::string_view address, std::string_view dev_server) {
  const std::string_view text = core::value::trim_white_space(address);
  const std::string lower = ascii_lower(text);
  if (lower == "about:blank" || lower == "about:srcdoc") return true;

  const std::size_t sep = text.find("://");
  if (sep == std::string_view::npos) return false;
  const std::string scheme = ascii_lower(text.substr(0, sep));
  const std::string_view rest = text.substr(sep + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  const std::string host = ascii_lower(authority);

  if (scheme == "http" && !dev_server.empty() && host == dev_server) return true;
  if (scheme == "http" || scheme == "https") return host == std::string(page_scheme) + ".localhost";
  if (scheme == page_scheme) return host == "localhost";
  return false;
}

bool is_own_page_address(std::string_view address, std::string_view dev_server) {
  const std::string lower = ascii_lower(address);
  if (!dev_server.empty() && lower.starts_with("http://" + std::string(dev_server) + "/")) {
    return navigation_allowed(address, dev_server);
  }
  return lower.starts_with(std::string(page_scheme) + "://") && navigation_allowed(address, {});
}

bool click_opens_with_system(const LinkClick& click) {
  if (click.button != 1 || click.meta || click.alt) return false;
  if (!click.new_window && !click.ctrl && !click.shift) return false;
  const std::string scheme = ascii_lower(address_scheme(click.address));
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

std::string address_scheme(std::string_view address) {
  const std::string_view text = core::value::trim_white_space(address);
  return std::string(text.substr(0, text.find(':')));
}

std::string refused_navigation_message(std::string_view address) {
  return "a window was kept from going to " + address_scheme(address);
}

}  // namespace velk::shell
