// File places: why a path is a bad place for a database file, and the words that say so.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/value/said/said.hpp"

namespace velk::core::value {

enum class FilesystemKind { nfs, smb, cifs, coda, fuse, network_share };

struct NetworkFilesystem {
  FilesystemKind kind;
  bool operator==(const NetworkFilesystem&) const = default;
};
struct SyncFolder {
  std::string service;  // "OneDrive", "iCloud Drive", "Google Drive", "Nextcloud", "ownCloud", "Dropbox"
  bool operator==(const SyncFolder&) const = default;
};
// The program runs in a sandbox that was lent the one file alone, without its folder.
struct SandboxPortal {
  bool operator==(const SandboxPortal&) const = default;
};

using FilePlace = std::variant<NetworkFilesystem, SyncFolder, SandboxPortal>;

std::string_view filesystem_kind_key(FilesystemKind kind);   // "fs.nfs" ...
std::string_view filesystem_kind_text(FilesystemKind kind);  // "an NFS mount" ...

// The English sentence that follows the path in a BadPlace error.
std::string place_text(const FilePlace& place);

// The message for the person: file.networkFilesystem, file.syncFolder or file.sandboxPortal.
Said place_said(const std::filesystem::path& path, const FilePlace& place);

// A path's text as it is shown: invalid UTF-8 becomes U+FFFD.
std::string display_path(const std::filesystem::path& path);

}  // namespace velk::core::value
