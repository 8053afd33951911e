// The application-data files of the desktop ("recent.json", "link-kinds.json", "web-pages.json")
// and the restore marker beside a database: read leniently, written indented.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_data/backup_answers.hpp"
#include "app/app_data/link_kinds.hpp"
#include "app/app_data/recent_databases.hpp"
#include "app/app_data/remembered_pages.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/expected.hpp"

namespace velk::app {

// Whether something is at the path; a path that cannot be looked at counts as nothing there.
inline bool is_there(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) && !ec;
}

// A missing, unreadable or refused file (text after the value, a byte-order mark, a wrong shape)
// reads as empty; the reading error is not reported.
std::vector<RecentDatabase> read_recent_file(const std::filesystem::path& file);
StoredLinkKinds read_stored_link_kinds(const std::filesystem::path& file);
Remembered read_remembered(const std::filesystem::path& file);

// Indented by two spaces a level, written beside the file ("json.tmp", "json.part") and moved over
// it. A record holding a path that is not valid Unicode is not written.
velk::Expected<void, std::string> write_recent_file(const std::filesystem::path& file,
                                                    const std::vector<RecentDatabase>& list);
velk::Expected<void, std::string> write_stored_link_kinds(const std::filesystem::path& file,
                                                          const StoredLinkKinds& kinds);
// A failure leaves the file as it was: the change is then simply not kept.
velk::Expected<void, std::string> write_remembered(const std::filesystem::path& file, const Remembered& remembered);

// The restore marker beside a database belongs to the backups.
using core::backup::read_restore_marker;
using core::backup::restore_marker_path;
using core::backup::write_restore_marker;

}  // namespace velk::app
