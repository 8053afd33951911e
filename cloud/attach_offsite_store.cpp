// Reading offsite.json into a database's backup settings.
#include "cloud/attach_offsite_store.hpp"

#include "cloud/offsite_settings.hpp"
#include "cloud/s3_store.hpp"

namespace velk::cloud {

velk::Expected<core::backup::BackupSettings, std::string> attach_offsite_store(const std::filesystem::path& database,
                                                                               core::backup::BackupSettings settings) {
  auto remote = read_remote_settings(offsite_settings_path(database));
  if (!remote) return std::unexpected(remote.error());
  if (!*remote) return settings;
  settings.store = new_s3_store(**remote);
  settings.key_prefix = (*remote)->prefix;
  return settings;
}

}  // namespace velk::cloud
