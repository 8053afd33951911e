// File places: why a path is a bad place for a database file, and the words that say so.
#include "core/value/errors/file_place.hpp"

#include "core/value/overload.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::value {
namespace {

constexpr std::string_view remedy_sharing =
    "keep it on one machine and turn on Sharing, so the other computers connect to it instead.";

}  // namespace

std::string_view filesystem_kind_key(FilesystemKind kind) {
  switch (kind) {
    case FilesystemKind::nfs: return "fs.nfs";
    case FilesystemKind::smb: return "fs.smb";
    case FilesystemKind::cifs: return "fs.cifs";
    case FilesystemKind::coda: return "fs.coda";
    case FilesystemKind::fuse: return "fs.fuse";
    case FilesystemKind::network_share: return "fs.networkShare";
  }
  return "fs.networkShare";
}

std::string_view filesystem_kind_text(FilesystemKind kind) {
  switch (kind) {
    case FilesystemKind::nfs: return "an NFS mount";
    case FilesystemKind::smb: return "an SMB share";
    case FilesystemKind::cifs: return "an SMB (CIFS) share";
    case FilesystemKind::coda: return "a Coda filesystem";
    case FilesystemKind::fuse: return "a FUSE-mounted filesystem";
    case FilesystemKind::network_share: return "a network share";
  }
  return "a network share";
}

std::string place_text(const FilePlace& place) {
  return std::visit(Overload{
                        [](const NetworkFilesystem& p) {
                          return "is on " + std::string(filesystem_kind_text(p.kind)) +
                                 ", and a database opened over a network filesystem gets corrupted: the locks "
                                 "that keep two writers apart silently fail there. Copy the file onto this "
                                 "computer to use it here \xE2\x80\x94 or " +
                                 std::string(remedy_sharing);
                        },
                        [](const SyncFolder& p) {
                          return "is inside a " + p.service +
                                 " folder, and a sync client copying the file mid-write corrupts it the same "
                                 "way a shared drive does. Move the file out of the " +
                                 p.service + " folder to use it here \xE2\x80\x94 or " + std::string(remedy_sharing);
                        },
                        [](const SandboxPortal&) {
                          return std::string(
                              "is outside the folders Velkora can reach from its sandbox, so it was lent the "
                              "one file alone \xE2\x80\x94 and a database needs its journal and its backups "
                              "kept beside it. Move the file into your Documents, Desktop or Downloads folder "
                              "and open it from there.");
                        },
                    },
                    place);
}

Said place_said(const std::filesystem::path& path, const FilePlace& place) {
  const std::string shown = display_path(path);
  return std::visit(
      Overload{
          [&](const NetworkFilesystem& p) {
            return add_said_part(said("file.networkFilesystem", {{"path", shown}}), "kind",
                                 filesystem_kind_text(p.kind), said(filesystem_kind_key(p.kind)));
          },
          [&](const SyncFolder& p) { return said("file.syncFolder", {{"path", shown}, {"service", p.service}}); },
          [&](const SandboxPortal&) { return said("file.sandboxPortal", {{"path", shown}}); },
      },
      place);
}

std::string display_path(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace velk::core::value
