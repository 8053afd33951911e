// Removing the folders of opened message originals that earlier runs left in the temporary folder.
#include "app/messages/old_originals.hpp"

#include <sys/stat.h>
#include <unistd.h>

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
    // Looked at without following a link, and only this user's own folders: a folder of that
    // name that someone else made in a shared folder is theirs.
    struct stat about{};
    if (::lstat(entry.path().c_str(), &about) != 0 || !S_ISDIR(about.st_mode) || about.st_uid != ::getuid()) continue;
    const fs::file_time_type changed = fs::last_write_time(entry.path(), ec);
    if (ec || changed > cutoff) continue;
    fs::remove_all(entry.path(), ec);
  }
}

}  // namespace velk::app
