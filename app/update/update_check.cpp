// The update check over HTTPS with libcurl.
#include "app/update/update_check.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <system_error>

#include "core/json/well_formed_utf8.hpp"

namespace velk::app {
namespace {

struct CurlCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Curl = std::unique_ptr<CURL, CurlCleanup>;

struct Body {
  std::string text;
  bool too_large = false;
};

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t bytes = size * count;
  if (body->text.size() + bytes > update_body_limit) {
    body->too_large = true;
    return 0;  // ends the transfer with an error
  }
  body->text.append(data, bytes);
  return bytes;
}

std::unexpected<std::string> unreachable() { return std::unexpected(std::string(update_unreachable)); }

}  // namespace

bool running_in_flatpak(const char* flatpak_id, const std::filesystem::path& info_file) {
  std::error_code ec;
  return flatpak_id != nullptr && *flatpak_id != '\0' && std::filesystem::exists(info_file, ec);
}

bool running_in_flatpak() { return running_in_flatpak(std::getenv("FLATPAK_ID"), "/.flatpak-info"); }

velk::Expected<UpdateAnswer, std::string> fetch_update_manifest(std::string_view own_version, const UpdateFeed& feed) {
  Curl curl(curl_easy_init());
  if (!curl) return unreachable();
  Body body;
  CURL* h = curl.get();
  bool set = curl_easy_setopt(h, CURLOPT_URL, feed.address.c_str()) == CURLE_OK &&
             // Only HTTPS, also for redirects; the peer and its name are verified as curl does by default.
             curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(feed.time_out.count())) == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, take_body) == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_WRITEDATA, &body) == CURLE_OK;
  if (set && feed.trusted_certificate) {
    set = curl_easy_setopt(h, CURLOPT_CAINFO, feed.trusted_certificate->c_str()) == CURLE_OK &&
          curl_easy_setopt(h, CURLOPT_CAPATH, nullptr) == CURLE_OK;
  }
  if (!set || curl_easy_perform(h) != CURLE_OK) return unreachable();
  long status = 0;
  if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status >= 400) return unreachable();
  if (body.too_large || !core::json::valid_utf8(body.text)) return unreachable();
  return answer_from_manifest(body.text, own_version);
}

velk::Expected<UpdateAnswer, std::string> update_check(bool in_flatpak, std::string_view own_version,
                                                       const UpdateFeed& feed) {
  if (in_flatpak) return UpdateAnswer{UpdateManaged{UpdateKeeper::flathub}};
  return fetch_update_manifest(own_version, feed);
}

}  // namespace velk::app
