// The update check: the version manifest fetched over HTTPS from the downloads site and what it
// offers, unless the copy runs as a Flatpak, which its software centre keeps up to date.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/update/update_records.hpp"
#include "core/expected.hpp"

namespace velk::app {

// The downloads site's manifest; the host is a build setting.
inline constexpr std::string_view default_update_feed = VELK_UPDATE_FEED;

struct UpdateFeed {
  std::string address{default_update_feed};  // an https:// address
  std::chrono::milliseconds time_out{10'000};
  // Trusted in place of the system's certificate authorities; only tests set it, to reach a local
  // server with a throwaway certificate. Verification itself is never turned off.
  std::optional<std::filesystem::path> trusted_certificate;
};

// The largest manifest body read.
inline constexpr std::size_t update_body_limit = 10'485'760;

// FLATPAK_ID is set to a non-empty value and "/.flatpak-info" exists.
bool running_in_flatpak();
bool running_in_flatpak(const char* flatpak_id, const std::filesystem::path& info_file);

// GET with the time-out; a failed connection or handshake, the time-out, a status of 400 or more
// and a body over 10 MiB or not UTF-8 are update_unreachable; then the manifest is judged.
velk::Expected<UpdateAnswer, std::string> fetch_update_manifest(std::string_view own_version, const UpdateFeed& feed);

// {"managed": "flathub"} in a Flatpak without asking anything; otherwise the fetched answer.
velk::Expected<UpdateAnswer, std::string> update_check(bool in_flatpak, std::string_view own_version,
                                                       const UpdateFeed& feed);

}  // namespace velk::app
