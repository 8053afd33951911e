// File places: sync folders, network paths, the mount table and the words of a refusal.
#include "core/db/places/place_check.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/value/errors/core_error.hpp"

namespace velk::core::db {
namespace place_check_test {

TEST(PlaceCheck, SyncFoldersByWholeFolderNames) {
  struct Case {
    const char* path;
    std::optional<std::string> service;
  };
  const Case cases[] = {
      {"/home/ann/Dropbox/Sales.vlk", "Dropbox"},
      {"/home/ann/DROPBOX/sub/Sales.vlk", "Dropbox"},
      {"/home/ann/Documents/Dropbox", std::nullopt},  // the file's own name is not looked at
      {"/home/ann/OneDrive - Example Ltd/a.vlk", "OneDrive"},
      {"/home/ann/OneDriveStuff/a.vlk", "OneDrive"},
      {"/home/ann/drive/a.vlk", std::nullopt},
      {"/Users/ann/Library/Mobile Documents/com~apple~CloudDocs/a.vlk", "iCloud Drive"},
      {"/home/ann/Google Drive/a.vlk", "Google Drive"},
      {"/home/ann/googledrive/a.vlk", "Google Drive"},
      {"/home/ann/Nextcloud/a.vlk", "Nextcloud"},
      {"/home/ann/ownCloud/a.vlk", "ownCloud"},
      {"/home/ann/MyDropbox/a.vlk", std::nullopt},
      {"a.vlk", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(sync_folder_service(c.path), c.service) << c.path;
}

TEST(PlaceCheck, NetworkPathsAsWritten) {
  struct Case {
    const char* path;
    bool network;
  };
  const Case cases[] = {
      {"\\\\server\\share\\a.vlk", true},
      {"//server/share/a.vlk", true},
      {"\\\\?\\C:\\a.vlk", false},
      {"\\\\?\\UNC\\server\\share", true},
      {"\\\\?\\unc\\server\\share", true},
      {"\\\\.\\UNC\\server", true},
      {"\\\\.\\C:\\a", false},
      {"\\\\?\\UN", false},
      {"/home/a.vlk", false},
      {"\\", false},
      {"C:\\a.vlk", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_network_path(c.path), c.network) << c.path;
}

constexpr std::string_view sample_mountinfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 0:40 / /mnt/nas rw,relatime shared:2 - nfs4 nas:/export rw,vers=4.2\n"
    "31 22 0:41 / /mnt/office\\040share rw - cifs //srv/office rw\n"
    "32 22 0:42 / /home/ann/remote rw,nosuid - fuse.sshfs ann@host: rw\n"
    "33 22 8:17 / /media/ann/STICK rw - fuseblk /dev/sdb1 rw\n"
    "34 22 8:18 / /media/ann/EXFAT rw - exfat /dev/sdb2 rw\n"
    "35 22 0:43 / /run/user/1000/doc rw - fuse.portal portal rw\n"
    "36 30 0:44 / /mnt/nas/local rw - ext4 /dev/sdc1 rw\n"
    "37 22 0:45 / /mnt/smb rw - smb3 //srv/x rw\n"
    "garbage line\n";

TEST(MountTable, ReadsMountPointsAndTypes) {
  const auto table = parse_mountinfo(sample_mountinfo);
  ASSERT_EQ(table.size(), 9u);
  EXPECT_EQ(table[0], (MountEntry{"/", "ext4"}));
  EXPECT_EQ(table[2], (MountEntry{"/mnt/office share", "cifs"}));
  EXPECT_EQ(mount_of(table, "/mnt/nas/x.vlk")->fs_type, "nfs4");
  EXPECT_EQ(mount_of(table, "/mnt/nas/local/x.vlk")->fs_type, "ext4");
  EXPECT_EQ(mount_of(table, "/mnt/nasty/x.vlk")->fs_type, "ext4");  // whole components only
  EXPECT_EQ(mount_of(table, "/home/ann/remote")->fs_type, "fuse.sshfs");
}

TEST(MountTable, NetworkFileSystemsAreTold) {
  struct Case {
    const char* type;
    std::optional<FilePlace> place;
  };
  const Case cases[] = {
      {"nfs", NetworkFilesystem{FilesystemKind::nfs}},
      {"nfs4", NetworkFilesystem{FilesystemKind::nfs}},
      {"cifs", NetworkFilesystem{FilesystemKind::cifs}},
      {"smb3", NetworkFilesystem{FilesystemKind::smb}},
      {"coda", NetworkFilesystem{FilesystemKind::coda}},
      {"fuse.sshfs", NetworkFilesystem{FilesystemKind::fuse}},
      {"fuse.rclone", NetworkFilesystem{FilesystemKind::fuse}},
      {"ceph", NetworkFilesystem{FilesystemKind::network_share}},
      {"fuse.portal", SandboxPortal{}},
      {"ext4", std::nullopt},
      {"fuseblk", std::nullopt},  // NTFS and exFAT sticks through ntfs-3g or exfat-fuse
      {"exfat", std::nullopt},
      {"vfat", std::nullopt},
      {"fuse.some-local-thing", std::nullopt},
      {"tmpfs", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(place_of_filesystem(c.type), c.place) << c.type;
  EXPECT_EQ(place_of_magic(0x6969), FilePlace(NetworkFilesystem{FilesystemKind::nfs}));
  EXPECT_EQ(place_of_magic(0xFF534D42), FilePlace(NetworkFilesystem{FilesystemKind::cifs}));
  EXPECT_EQ(place_of_magic(0xEF53), std::nullopt);
}

// A system where only the listed folders exist and links resolve through a table.
PlaceSystem fake_system(std::set<std::string> existing, std::optional<std::string> mountinfo,
                        std::map<std::string, std::string> links = {}) {
  PlaceSystem system;
  system.metadata_readable = [existing](const std::filesystem::path& p) { return existing.contains(p.string()); };
  system.canonical = [existing, links](const std::filesystem::path& p) -> std::optional<std::filesystem::path> {
    if (!existing.contains(p.string())) return std::nullopt;
    if (auto link = links.find(p.string()); link != links.end()) return link->second;
    return p;
  };
  system.mount_table_text = [mountinfo] { return mountinfo; };
  system.filesystem_magic = [](const std::filesystem::path&) { return std::optional<std::int64_t>(0x6969); };
  return system;
}

TEST(PlaceCheck, JudgesByTheNearestExistingFolderAndFollowsLinks) {
  const std::set<std::string> existing = {
      "/", "/mnt", "/mnt/nas", "/home", "/home/ann", "/home/ann/nas-link", "/media/ann/STICK"};
  const auto system = fake_system(existing, std::string(sample_mountinfo), {{"/home/ann/nas-link", "/mnt/nas/work"}});
  EXPECT_EQ(check_file_place("/mnt/nas/new/deeper/a.vlk", system), FilePlace(NetworkFilesystem{FilesystemKind::nfs}));
  EXPECT_EQ(check_file_place("/home/ann/a.vlk", system), std::nullopt);
  EXPECT_EQ(check_file_place("/home/ann/nas-link/a.vlk", system), FilePlace(NetworkFilesystem{FilesystemKind::nfs}));
  EXPECT_EQ(check_file_place("/media/ann/STICK/a.vlk", system), std::nullopt);
  EXPECT_EQ(check_file_place("/run/user/1000/doc/abc/a.vlk",
                             fake_system({"/run/user/1000/doc/abc"}, std::string(sample_mountinfo))),
            FilePlace(SandboxPortal{}));
  // Without a mount table, statfs's answer stands.
  EXPECT_EQ(check_file_place("/home/ann/a.vlk", fake_system(existing, std::nullopt)),
            FilePlace(NetworkFilesystem{FilesystemKind::nfs}));
  // Nothing can be read at all: a fine place.
  EXPECT_EQ(check_file_place("/x/y.vlk", fake_system({}, std::nullopt)), std::nullopt);
}

TEST(PlaceCheck, ThisMachinesTemporaryFolderIsFine) {
  EXPECT_EQ(check_file_place(std::filesystem::temp_directory_path() / "new.vlk"), std::nullopt);
}

TEST(PlaceWords, TextsAndMessages) {
  const std::filesystem::path path = "/home/ann/Dropbox/Sales.vlk";
  const CoreError synced = errors::BadPlace{path, SyncFolder{"Dropbox"}};
  EXPECT_EQ(synced.text(),
            "/home/ann/Dropbox/Sales.vlk is inside a Dropbox folder, and a sync client copying "
            "the file mid-write corrupts it the same way a shared drive does. Move the file out "
            "of the Dropbox folder to use it here \xE2\x80\x94 or keep it on one machine and turn "
            "on Sharing, so the other computers connect to it instead.");
  EXPECT_EQ(place_text(NetworkFilesystem{FilesystemKind::cifs}),
            "is on an SMB (CIFS) share, and a database opened over a network filesystem gets "
            "corrupted: the locks that keep two writers apart silently fail there. Copy the file "
            "onto this computer to use it here \xE2\x80\x94 or keep it on one machine and turn on "
            "Sharing, so the other computers connect to it instead.");
  EXPECT_NE(place_text(SandboxPortal{}).find("Documents, Desktop or Downloads"), std::string::npos);

  const Said network = place_said("/mnt/nas/a.vlk", NetworkFilesystem{FilesystemKind::nfs});
  EXPECT_EQ(network.key, "file.networkFilesystem");
  EXPECT_EQ(network.params, (std::map<std::string, std::string>{
                                {"kind", "an NFS mount"}, {"kindKey", "fs.nfs"}, {"path", "/mnt/nas/a.vlk"}}));
  EXPECT_EQ(place_said(path, SyncFolder{"Dropbox"}),
            (Said{"file.syncFolder", {{"path", path.string()}, {"service", "Dropbox"}}}));
  EXPECT_EQ(place_said("/a", SandboxPortal{}), (Said{"file.sandboxPortal", {{"path", "/a"}}}));
  struct Kind {
    FilesystemKind kind;
    const char* key;
    const char* text;
  };
  const Kind kinds[] = {
      {FilesystemKind::nfs, "fs.nfs", "an NFS mount"},
      {FilesystemKind::smb, "fs.smb", "an SMB share"},
      {FilesystemKind::cifs, "fs.cifs", "an SMB (CIFS) share"},
      {FilesystemKind::coda, "fs.coda", "a Coda filesystem"},
      {FilesystemKind::fuse, "fs.fuse", "a FUSE-mounted filesystem"},
      {FilesystemKind::network_share, "fs.networkShare", "a network share"},
  };
  for (const Kind& k : kinds) {
    EXPECT_EQ(filesystem_kind_key(k.kind), k.key);
    EXPECT_EQ(filesystem_kind_text(k.kind), k.text);
  }
}

}  // namespace place_check_test
}  // namespace velk::core::db
