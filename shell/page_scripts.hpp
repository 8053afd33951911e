// The scripts the window puts into its page: the bridge object of the page's main world, the
// messenger of the bridge's own script world, and the calls of the page hooks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/window_host.hpp"

namespace velk::shell {

// The script world whose message handler carries the page's calls; page scripts cannot run in it.
inline constexpr std::string_view bridge_world = "velk-bridge";
inline constexpr std::string_view bridge_handler = "velk";

// Main world, top frame, at document start: defines window.__velkShell.invoke(name, args),
// which resolves with the command's answer or rejects with its error value, and the flag
// window.__velkInShell.
std::string_view page_bridge_script();

// Bridge world, top frame, at document start: hands each call to the message handler and its
// answer back to the page.
std::string_view bridge_world_script();

// "window.__velkNews && window.__velkNews(17)" and the like; each does nothing while the page
// has not defined its hook, except closing, which then asks for close_window itself.
std::string page_hook_script(PageHook hook, std::uint64_t number);

}  // namespace velk::shell
