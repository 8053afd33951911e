// The requests of the browser file chooser, on its own loopback port: its document, what the
// waiting dialog asks, folder listings, and the person's choice or cancel.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/loopback/browser_chooser.hpp"
#include "shell/loopback/http_message.hpp"
#include "shell/page_assets.hpp"

namespace velk::shell {

struct ChooserSite {
  std::span<const PageAsset> files;  // the page files, which hold the chooser's document
  std::string policy;                // the page's security policy; the document amends it
  std::vector<std::string> script_hashes;
  std::uint16_t port = 0;  // the chooser's port
};

// Whether a request may reach the chooser's answers: addressed to the chooser's port, and sent by
// the chooser's own document (a POST must carry its Origin; a browser's fetch metadata, when
// sent, must say same-origin). The page, at another port, is refused, so no script of it can
// answer a dialog.
bool chooser_request_allowed(const HttpRequest& request, std::uint16_t port);

// The whole HTTP answer to one request of the chooser's port.
std::string chooser_answer(const HttpRequest& request, std::string_view body, BrowserChooser& chooser,
                           const ChooserSite& site);

}  // namespace velk::shell
