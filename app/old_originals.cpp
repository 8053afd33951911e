// Removing the folders of opened message originals that earlier runs left in the temporary folder.
#include "app/old_originals.hpp"

#include <chrono>
#include <string>
#include <system_error>

namespace velk::app {

void clear_old_originals(const std::filesystem::path& temp_folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator entries(temp_folder, ec);
  if (ec) return;
  // An hour's grace keeps the folder of a copy of the program that is running now.
  const auto cutoff = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const fs::directory_entry& entry : entries) {
    if (!entry.path().filename().string().starts_with("Velkora originals ")) continue;
    const fs::file_status status = fs::symlink_status(entry.path(), ec);
    if (ec || status.type() != fs::file_type::directory) continue;
    const fs::file_time_type changed = fs::last_write_time(entry.path(), ec);
    if (ec || changed > cutoff) continue;
    fs::remove_all(entry.path(), ec);
  }
}

}  // namespace velk::app
