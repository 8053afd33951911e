// Whether a window's web view may go to an address: only the program's own page, never elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace velk::shell {

// The scheme under which the shell serves the page ("velkora://localhost/index.html"); the
// same files are also the page at http(s)://velkora.localhost.
inline constexpr std::string_view page_scheme = "velkora";

// Where a development build takes its page instead of the built-in files: Vite's server on this
// computer, so a change to the page shows without rebuilding the program. Empty in other builds.
#ifdef VELK_PAGE_DEV_SERVER
inline constexpr std::string_view dev_server_authority = "127.0.0.1:5173";
#else
inline constexpr std::string_view dev_server_authority = "";
#endif

// Yes for about:blank and about:srcdoc, for the page scheme at the host "localhost", and for
// http and https at page_scheme + ".localhost"; no for anything else, including any address
// with a user name or a port. A development server's authority, when one is given, is admitted
// over http as well, port and all.
bool navigation_allowed(std::string_view address, std::string_view dev_server = dev_server_authority);

// A click on a link in a page, as the web view reports it.
struct LinkClick {
  std::string_view address;
  int button = 1;  // 1: the primary button
  bool ctrl = false, shift = false, meta = false, alt = false;
  bool new_window = false;  // the anchor's target is "_blank"
};

// Whether the click goes to the system's opener instead of the window: the primary button
// without Meta or Alt, on an http, https, mailto or tel address, with target "_blank" or with
// Ctrl or Shift held.
bool click_opens_with_system(const LinkClick& click);

// An address of the page itself as the window serves it (page_scheme at "localhost", or the
// development server when one is given): the only page whose calls the command bridge takes.
bool is_own_page_address(std::string_view address, std::string_view dev_server = dev_server_authority);

// The scheme of an address for the journal: the text before its first ":" (never more of it).
std::string address_scheme(std::string_view address);

// "a window was kept from going to " + the scheme.
std::string refused_navigation_message(std::string_view address);

}  // namespace velk::shell
