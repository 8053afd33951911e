// The mount table seam: which file system holds a path, read from /proc/self/mountinfo and statfs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/errors/file_place.hpp"

namespace velk::core::db {

struct MountEntry {
  std::string mount_point;  // unescaped
  std::string fs_type;      // "ext4", "nfs4", "fuse.sshfs" ...
  bool operator==(const MountEntry&) const = default;
};

// The lines of /proc/self/mountinfo; lines that do not read are skipped.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

// The entry whose mount point holds the (canonical, absolute) path: the longest mount point
// that is a whole-component prefix, the later of equal ones (a later mount hides an earlier).
std::optional<MountEntry> mount_of(const std::vector<MountEntry>& table, const std::filesystem::path& path);

// What a file system type means for a database file: a network kind, the sandbox's document
// portal, or none for a local disk (NTFS and exFAT sticks through fuseblk included).
std::optional<FilePlace> place_of_filesystem(std::string_view fs_type);
// The same from statfs's f_type, for when the mount table cannot be read.
std::optional<FilePlace> place_of_magic(std::int64_t f_type);

// What the place check asks of the system; tests give small fakes.
struct PlaceSystem {
  std::function<bool(const std::filesystem::path&)> metadata_readable;
  std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)> canonical;
  std::function<std::optional<std::string>()> mount_table_text;
  std::function<std::optional<std::int64_t>(const std::filesystem::path&)> filesystem_magic;
};

// The running system: stat, realpath, /proc/self/mountinfo and statfs.
PlaceSystem this_system();

}  // namespace velk::core::db
