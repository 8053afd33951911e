// The built-in application configuration.
#include "shell/app_context.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/db/formats/program_version.hpp"
#include "shell/navigation_check.hpp"

namespace velk::shell {

std::string page_address(const WindowConfig& window) {
  if (!dev_server_authority.empty()) return "http://" + std::string(dev_server_authority) + window.page;
  return std::string(page_scheme) + "://localhost" + window.page;
}

AppContext generate_context() {
  AppContext context{
      .product_name = "Velkora",
      .version = std::string(core::db::program_version),
      .application_id = "com.velkora.Velkora",
      .description = "The Velkora desktop window.",
      .deep_link_scheme = "velk",
      .page_scheme = std::string(page_scheme),
      .main_window = {.label = "main",
                      .title = "Velkora",
                      .width = 1280,
                      .height = 800,
                      .min_width = 720,
                      .min_height = 600,
                      .page = "/index.html"},
      .security_policy =
          "default-src 'self'; img-src 'self' data: asset: http://asset.localhost; "
          "style-src 'self' 'unsafe-inline'",
      .page_files = page_assets(),
      .script_hashes = {},
  };
  std::vector<const PageAsset*> scripts;
  for (const PageAsset& asset : context.page_files) {
    if (asset.path.ends_with(".js")) scripts.push_back(&asset);
  }
  std::sort(scripts.begin(), scripts.end(), [](const PageAsset* a, const PageAsset* b) { return a->path < b->path; });
  // Hashed as served when the page was embedded, so the policy matches what the web view receives.
  for (const PageAsset* script : scripts) context.script_hashes.emplace_back(script->script_hash);
  return context;
}

std::filesystem::path application_data_folder(std::string_view application_id) {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && *data_home == '/') return std::filesystem::path(data_home) / application_id;
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return std::filesystem::path(home) / ".local" / "share" / application_id;
  return ".";
}

}  // namespace velk::shell
