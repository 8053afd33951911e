// The application-data files of the desktop ("recent.json", "link-kinds.json", "web-pages.json")
// and the restore marker beside a database: read leniently, written indented.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/backup_records.hpp"
#include "app/link_kinds.hpp"
#include "app/recent_databases.hpp"
#include "app/remembered_pages.hpp"

namespace velk::app {

// A missing, unreadable or refused file (text after the value, a byte-order mark, a wrong shape)
// reads as empty; the reading error is not reported.
std::vector<RecentDatabase> read_recent_file(const std::filesystem::path& file);
StoredLinkKinds read_stored_link_kinds(const std::filesystem::path& file);
Remembered read_remembered(const std::filesystem::path& file);

// Indented by two spaces a level, written beside the file ("json.tmp", "json.part") and moved over
// it. A record holding a path that is not valid Unicode is not written.
std::expected<void, std::string> write_recent_file(const std::filesystem::path& file,
                                                   const std::vector<RecentDatabase>& list);
std::expected<void, std::string> write_stored_link_kinds(const std::filesystem::path& file,
                                                         const StoredLinkKinds& kinds);
// Every failure is ignored: the change is then simply not kept.
void write_remembered(const std::filesystem::path& file, const Remembered& remembered);

// The marker beside the database: its file name, a full stop and "restore-marker.json".
std::filesystem::path restore_marker_path(const std::filesystem::path& database);
// None when the marker is missing, unreadable or refused.
std::optional<PendingRestore> read_restore_marker(const std::filesystem::path& database);
// Written in place (created or truncated), indented, without a line break after the brace.
std::expected<void, std::string> write_restore_marker(const std::filesystem::path& database,
                                                      const PendingRestore& pending);

}  // namespace velk::app
