// Deciding whether a path is a bad place for a database file: sync folders and network mounts.
#include "core/db/places/place_check.hpp"

#include "core/db/sqlite/text_collation.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::db {
namespace {

std::optional<std::string> service_of_folder(const std::string& lowered) {
  if (lowered == "dropbox") return "Dropbox";
  if (lowered == "owncloud") return "ownCloud";
  if (lowered == "nextcloud") return "Nextcloud";
  if (lowered == "googledrive" || lowered == "google drive") return "Google Drive";
  if (lowered == "icloud drive" || lowered == "mobile documents" || lowered == "com~apple~clouddocs") {
    return "iCloud Drive";
  }
  if (lowered.starts_with("onedrive")) return "OneDrive";
  return std::nullopt;
}

std::optional<FilePlace> place_of_resolved(const std::filesystem::path& resolved, const PlaceSystem& system) {
  if (is_network_path(resolved)) return NetworkFilesystem{FilesystemKind::network_share};
  if (auto service = sync_folder_service(resolved / "x")) return SyncFolder{*service};
  if (auto text = system.mount_table_text ? system.mount_table_text() : std::nullopt) {
    if (auto mount = mount_of(parse_mountinfo(*text), resolved)) {
      return place_of_filesystem(mount->fs_type);
    }
  }
  if (system.filesystem_magic) {
    if (auto magic = system.filesystem_magic(resolved)) return place_of_magic(*magic);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> sync_folder_service(const std::filesystem::path& path) {
  if (!path.has_parent_path()) return std::nullopt;
  for (const auto& component : path.parent_path()) {
    if (auto service = service_of_folder(lower_text(lossy_utf8(component.native())))) {
      return service;
    }
  }
  return std::nullopt;
}

bool is_network_path(const std::filesystem::path& path) {
  std::string text = lossy_utf8(path.native());
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  if (text.size() < 2 || text[0] != '\\' || text[1] != '\\') return false;
  const std::string_view rest = std::string_view(text).substr(2);
  if (rest.starts_with("?\\") || rest.starts_with(".\\")) {
    if (text.size() < 8) return false;
    std::string unc = text.substr(4, 4);
    for (char& c : unc) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return unc == "UNC\\";
  }
  return true;
}

std::optional<FilePlace> check_file_place(const std::filesystem::path& path) {
  return check_file_place(path, this_system());
}

std::optional<FilePlace> check_file_place(const std::filesystem::path& path, const PlaceSystem& system) {
  if (auto service = sync_folder_service(path)) return SyncFolder{*service};

  // A new file is judged by its nearest existing folder.
  std::filesystem::path existing = path;
  while (!system.metadata_readable(existing)) {
    const std::filesystem::path parent = existing.parent_path();
    if (parent.empty() || parent == existing) break;
    existing = parent;
  }
  if (is_network_path(existing)) return NetworkFilesystem{FilesystemKind::network_share};

  // Links and bind mounts are followed to where the file really is.
  const auto resolved = system.canonical(existing);
  if (!resolved) return std::nullopt;
  return place_of_resolved(*resolved, system);
}

}  // namespace velk::core::db
