// The mount table seam: which file system holds a path, read from /proc/self/mountinfo and statfs.
#include "core/db/places/mount_table.hpp"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <array>
#include <fstream>
#include <sstream>
#include <system_error>

namespace velk::core::db {
namespace {

// mountinfo writes a space, tab, newline and backslash in a name as \040, \011, \012, \134.
std::string unescape_octal(std::string_view field) {
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) && octal(field[i + 3])) {
      out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

std::vector<std::string_view> split_spaces(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

constexpr std::array network_fuse = {
    "sshfs",         "rclone",    "s3fs",      "gcsfuse",  "goofys",    "davfs",     "davfs2",
    "gvfsd-fuse",    "glusterfs", "ceph-fuse", "smbnetfs", "curlftpfs", "onedriver", "google-drive-ocamlfuse",
    "juicefs",       "mfsmount",  "lizardfs",  "afpfs",    "fusesmb",   "httpdirfs", "cvmfs2",
    "mountpoint-s3", "blobfuse2",
};

constexpr std::array network_other = {
    "afs",  "ceph",   "glusterfs", "9p",    "davfs", "ncpfs", "lustre",
    "gpfs", "beegfs", "orangefs",  "pvfs2", "ocfs2", "gfs2",  "cvmfs",
};

}  // namespace

std::vector<MountEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountEntry> table;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const auto fields = split_spaces(text.substr(pos, end - pos));
    pos = end + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (fields.size() < 5 || dash + 1 >= fields.size()) continue;
    table.push_back({unescape_octal(fields[4]), std::string(fields[dash + 1])});
  }
  return table;
}

std::optional<MountEntry> mount_of(const std::vector<MountEntry>& table, const std::filesystem::path& path) {
  std::optional<MountEntry> best;
  std::size_t best_depth = 0;
  for (const MountEntry& entry : table) {
    const std::filesystem::path mount(entry.mount_point);
    auto m = mount.begin();
    auto p = path.begin();
    std::size_t depth = 0;
    bool prefix = true;
    for (; m != mount.end(); ++m) {
      if (m->empty()) continue;  // a trailing separator
      if (p == path.end() || *m != *p) {
        prefix = false;
        break;
      }
      ++p;
      ++depth;
    }
    if (prefix && (!best || depth >= best_depth)) {
      best = entry;
      best_depth = depth;
    }
  }
  return best;
}

std::optional<FilePlace> place_of_filesystem(std::string_view fs_type) {
  if (fs_type == "nfs" || fs_type == "nfs4") return NetworkFilesystem{FilesystemKind::nfs};
  if (fs_type == "cifs") return NetworkFilesystem{FilesystemKind::cifs};
  if (fs_type == "smb3" || fs_type == "smbfs" || fs_type == "smb") {
    return NetworkFilesystem{FilesystemKind::smb};
  }
  if (fs_type == "coda") return NetworkFilesystem{FilesystemKind::coda};
  if (fs_type == "fuse.portal") return SandboxPortal{};
  if (fs_type.starts_with("fuse.") || fs_type.starts_with("fuse3.")) {
    const std::string_view subtype = fs_type.substr(fs_type.find('.') + 1);
    for (std::string_view known : network_fuse) {
      if (subtype == known) return NetworkFilesystem{FilesystemKind::fuse};
    }
    return std::nullopt;
  }
  for (std::string_view known : network_other) {
    if (fs_type == known) return NetworkFilesystem{FilesystemKind::network_share};
  }
  return std::nullopt;
}

std::optional<FilePlace> place_of_magic(std::int64_t f_type) {
  switch (static_cast<std::uint32_t>(f_type)) {
    case 0x6969u: return NetworkFilesystem{FilesystemKind::nfs};
    case 0x517Bu: return NetworkFilesystem{FilesystemKind::smb};
    case 0xFE534D42u: return NetworkFilesystem{FilesystemKind::smb};
    case 0xFF534D42u: return NetworkFilesystem{FilesystemKind::cifs};
    case 0x73757245u: return NetworkFilesystem{FilesystemKind::coda};
    default: return std::nullopt;  // FUSE says nothing of what lies behind it
  }
}

PlaceSystem this_system() {
  PlaceSystem system;
  system.metadata_readable = [](const std::filesystem::path& p) {
    struct stat info{};
    return ::stat(p.c_str(), &info) == 0;
  };
  system.canonical = [](const std::filesystem::path& p) -> std::optional<std::filesystem::path> {
    std::error_code error;
    auto resolved = std::filesystem::canonical(p, error);
    if (error) return std::nullopt;
    return resolved;
  };
  system.mount_table_text = []() -> std::optional<std::string> {
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  system.filesystem_magic = [](const std::filesystem::path& p) -> std::optional<std::int64_t> {
    struct statfs info{};
    if (::statfs(p.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::int64_t>(info.f_type);
  };
  return system;
}

}  // namespace velk::core::db
