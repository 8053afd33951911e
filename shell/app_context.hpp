// The program's built-in configuration: identity, the main window, the page's security policy,
// the page files with their script hashes, and the schemes.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/page_assets.hpp"

namespace velk::shell {

struct WindowConfig {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string page;  // a path of the page files
};

// The address of the main window's page: the program's own scheme, or in a development build the
// same path on the development server.
std::string page_address(const WindowConfig& window);

struct AppContext {
  std::string product_name;
  std::string version;         // semantic-version text
  std::string application_id;  // reverse-domain name; names the application-data folder
  std::string description;
  std::string deep_link_scheme;
  std::string page_scheme;
  WindowConfig main_window;
  std::string security_policy;  // three directives; HTML answers amend it
  std::span<const PageAsset> page_files;
  std::vector<std::string> script_hashes;  // "'sha256-…'" for each .js file, in path order
};

// Builds the context once at start; it cannot fail (every value is fixed at build time).
AppContext generate_context();

// The application-data folder: $XDG_DATA_HOME (else ~/.local/share) joined with the
// application identifier; "." when neither can be named.
std::filesystem::path application_data_folder(std::string_view application_id);

}  // namespace velk::shell
