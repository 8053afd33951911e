// "offsite.json" beside a database: which bucket holds its copies and with which credentials.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/json/json.hpp"

namespace velk::cloud {

namespace json = core::json;

struct S3Config {
  std::string bucket;
  std::string region;
  std::string endpoint;  // "host[:port]" as written; empty for Amazon S3
  bool path_style = false;
  bool insecure_http = false;
  bool operator==(const S3Config&) const = default;
};
constexpr auto describe(json::For<S3Config>) {
  return json::record("S3Config", json::member("bucket", &S3Config::bucket), json::member("region", &S3Config::region),
                      json::member("endpoint", &S3Config::endpoint, json::defaulted),
                      json::member("path_style", &S3Config::path_style, json::defaulted),
                      json::member("insecure_http", &S3Config::insecure_http, json::defaulted));
}

struct RemoteSettings {
  S3Config s3;
  std::string access_key_id;
  std::string secret_access_key;
  std::optional<std::string> session_token;
  std::string prefix;
  bool operator==(const RemoteSettings&) const = default;
};
constexpr auto describe(json::For<RemoteSettings>) {
  return json::record("RemoteSettings", json::member("s3", &RemoteSettings::s3),
                      json::member("access_key_id", &RemoteSettings::access_key_id),
                      json::member("secret_access_key", &RemoteSettings::secret_access_key),
                      json::member("session_token", &RemoteSettings::session_token),
                      json::member("prefix", &RemoteSettings::prefix, json::defaulted));
}

// "<database file name>.host/offsite.json" beside the database.
std::filesystem::path offsite_settings_path(const std::filesystem::path& database);

// The settings; none when the file or its folder is missing. The file holds a secret key, so
// one that the group or others may read is refused rather than used.
velk::Expected<std::optional<RemoteSettings>, std::string> read_remote_settings(const std::filesystem::path& file);

velk::Expected<RemoteSettings, std::string> parse_remote_settings(std::string_view text);

}  // namespace velk::cloud
