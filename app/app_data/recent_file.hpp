// The one "recent.json" that every window reads and changes, under the lock that keeps two
// windows' changes from interleaving.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/app_data/recent_databases.hpp"
#include "core/expected.hpp"

namespace velk::app {

// Whether the path names a copy the program set aside: a migration's copy or a file a restore
// replaced ("<file>.replaced-<n>").
bool is_set_aside(const std::filesystem::path& path);

class RecentFile {
 public:
  // Puts the database in front (made absolute, with the time now), drops older entries of the
  // same file and keeps the first 10.
  velk::Expected<void, std::string> remember(const std::filesystem::path& file, const std::filesystem::path& database,
                                             std::string display_name, std::optional<std::string> database_id);
  // Takes out every entry for the file; writes only when one was taken out.
  velk::Expected<void, std::string> forget(const std::filesystem::path& file, const std::string& database);
  // The list with missing database ids read from the files and kept, then each entry's
  // "exists" and "set_aside" worked out afresh.
  std::vector<RecentDatabase> load(const std::filesystem::path& file);
  // The list as it stands with "exists" and "set_aside" worked out afresh; takes no lock, since
  // the writer's rename shows a reader only the old or the new file.
  static std::vector<RecentDatabase> read_fresh(const std::filesystem::path& file);

 private:
  std::mutex lock_;
};

}  // namespace velk::app
