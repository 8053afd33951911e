// Reading "offsite.json".
#include "cloud/offsite_settings.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/value/text/utf8.hpp"

namespace velk::cloud {

std::filesystem::path offsite_settings_path(const std::filesystem::path& database) {
  std::filesystem::path folder = database;
  folder += ".host";
  return folder / "offsite.json";
}

velk::Expected<RemoteSettings, std::string> parse_remote_settings(std::string_view text) {
  auto settings = json::from_text<RemoteSettings>(text);
  if (!settings) return std::unexpected(settings.error().text());
  return std::move(*settings);
}

velk::Expected<std::optional<RemoteSettings>, std::string> read_remote_settings(const std::filesystem::path& file) {
  struct stat info{};
  if (::stat(file.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<RemoteSettings>{};
    return std::unexpected(file.string() + ": " + std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) return std::unexpected(file.string() + ": it is a folder, not a file");
  if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    return std::unexpected(file.string() +
                           " can be read by other people on this computer and holds a secret key, so it is not used; "
                           "make it yours alone with chmod 600");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(file.string() + " could not be read");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(file.string() + " could not be read");
  if (!core::value::is_valid_utf8(text)) return std::unexpected(file.string() + ": stream did not contain valid UTF-8");
  auto settings = parse_remote_settings(text);
  if (!settings) return std::unexpected(settings.error());
  return std::optional<RemoteSettings>(std::move(*settings));
}

}  // namespace velk::cloud
