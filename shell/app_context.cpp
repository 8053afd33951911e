// The built-in application configuration.
#include "shell/app_context.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>

#include "shell/navigation_check.hpp"

namespace velk::shell {

std::string script_hash_source(std::span<const unsigned char> bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  unsigned char base64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<const char*>(base64), static_cast<std::size_t>(n)) + "'";
}

std::string page_address(const WindowConfig& window) {
  if (!dev_server_authority.empty()) return "http://" + std::string(dev_server_authority) + window.page;
  return std::string(page_scheme) + "://localhost" + window.page;
}

AppContext generate_context() {
  AppContext context{
      .product_name = "Velkora",
      .version = VELK_VERSION,
      .application_id = "com.velkora.Velkora",
      .description = "The Velkora desktop window.",
      .deep_link_scheme = "velk",
      .page_scheme = std::string(page_scheme),
      .main_window = {.label = "main", .title = "Velkora", .width = 1280, .height = 800, .min_width = 720,
                      .min_height = 600, .page = "/index.html"},
      .security_policy = "default-src 'self'; img-src 'self' data: asset: http://asset.localhost; "
                         "style-src 'self' 'unsafe-inline'",
      .page_files = page_assets(),
      .script_hashes = {},
  };
  std::vector<const PageAsset*> scripts;
  for (const PageAsset& asset : context.page_files) {
    if (asset.path.ends_with(".js")) scripts.push_back(&asset);
  }
  std::sort(scripts.begin(), scripts.end(), [](const PageAsset* a, const PageAsset* b) { return a->path < b->path; });
  // Hashed as served, so the policy matches what the web view receives.
  for (const PageAsset* script : scripts) {
    const std::string served = page_file_bytes(*script);
    context.script_hashes.push_back(
        script_hash_source({reinterpret_cast<const unsigned char*>(served.data()), served.size()}));
  }
  return context;
}

}  // namespace velk::shell
