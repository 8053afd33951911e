// The restore marker, the pending and replaced copies, and completing a staged restore.
#include "core/backup/restore_marker.hpp"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <vector>

#include "core/backup/snapshot_files.hpp"
#include "core/db/files/carry_identity.hpp"
#include "core/db/files/file_ops.hpp"
#include "core/db/files/open_database.hpp"
#include "core/value/errors/file_place.hpp"
#include "core/value/said/said_build.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {
namespace {

std::filesystem::path with_suffix(const std::filesystem::path& file, std::string_view suffix) {
  std::filesystem::path out = file;
  out += std::string(suffix);
  return out;
}

// The staged copy opens as a database of this program and passes SQLite's quick check.
bool is_sound_copy(const std::filesystem::path& pending) {
  auto db = open_read_only(pending);
  if (!db) return false;
  auto check = db->connection.first_text("PRAGMA quick_check");
  return check && *check && **check == "ok";
}

}  // namespace

std::filesystem::path sibling_with_suffix(const std::filesystem::path& database, std::string_view suffix) {
  std::filesystem::path out = database;
  out += ".";
  out += std::string(suffix);
  return out;
}

std::filesystem::path restore_marker_path(const std::filesystem::path& database) {
  return sibling_with_suffix(database, "restore-marker.json");
}

std::filesystem::path pending_copy_path(const std::filesystem::path& database) {
  return sibling_with_suffix(database, "restore-pending");
}

std::filesystem::path replaced_copy_path(const std::filesystem::path& database, std::uint64_t n) {
  return sibling_with_suffix(database, fmt::format("replaced-{}.vlk", n));
}

bool is_replaced_copy(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  const auto at = name.rfind(".replaced-");
  if (at == std::string::npos || at == 0) return false;
  const std::string_view rest = std::string_view(name).substr(at + 10);
  if (!rest.ends_with(".vlk")) return false;
  const std::string_view digits = rest.substr(0, rest.size() - 4);
  std::uint64_t n = 0;
  if (!digits.empty()) {
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  }
  return replaced_copy_path(path.parent_path() / name.substr(0, at), n) == path;
}

std::optional<PendingRestore> read_restore_marker(const std::filesystem::path& database) {
  std::ifstream in(restore_marker_path(database), std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  auto marker = json::from_text<PendingRestore>(text);
  if (!marker) return std::nullopt;
  // The staged copy and the replaced one always lie beside the database: a marker of a folder that
  // was copied elsewhere (or written with whole paths, as older ones were) names them where the
  // folder was, and finishing from there would take another folder's files and write into it.
  const std::filesystem::path folder = database.parent_path();
  marker->pending = pending_copy_path(database);
  marker->replaced = folder / marker->replaced.filename();
  if (marker->source.is_relative()) marker->source = folder / marker->source;
  return std::move(*marker);
}

velk::Expected<void, BackupError> write_restore_marker(const std::filesystem::path& database,
                                                       const PendingRestore& pending) {
  // Named relative to the database's folder, so a copy of the folder finishes its own restore.
  const std::filesystem::path folder = database.parent_path();
  auto relative = [&](const std::filesystem::path& file) {
    const std::filesystem::path near = file.lexically_relative(folder);
    return near.empty() || *near.begin() == ".." ? file : near;
  };
  PendingRestore written_down = pending;
  written_down.pending = relative(pending.pending);
  written_down.replaced = relative(pending.replaced);
  written_down.source = relative(pending.source);
  std::string text;
  if (auto written = json::write_indented_text(written_down, text); !written) {
    return std::unexpected(BackupError::json(written.error().text()));
  }
  const std::filesystem::path marker = restore_marker_path(database);
  {
    std::ofstream out(marker, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return std::unexpected(BackupError::io(marker.string() + " could not be written"));
  }
  if (auto synced = sync_file(marker); !synced)
    return std::unexpected(BackupError::io(marker.string() + ": " + synced.error()));
  if (auto named = sync_folder_of(marker); !named)
    return std::unexpected(BackupError::io(marker.string() + ": " + named.error()));
  return {};
}

velk::Expected<void, BackupError> move_with_companions(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (ec) return std::unexpected(BackupError::io(from.string() + ": " + ec.message()));
  std::vector<std::string_view> moved;
  for (const std::string_view companion : {"-wal", "-shm"}) {
    const std::filesystem::path source = with_suffix(from, companion);
    if (!file_is_there(source)) continue;
    std::filesystem::rename(source, with_suffix(to, companion), ec);
    if (ec) {
      // Put back what moved, so the file and its log stay together where they were.
      std::error_code ignored;
      for (const std::string_view back : moved)
        std::filesystem::rename(with_suffix(to, back), with_suffix(from, back), ignored);
      std::filesystem::rename(to, from, ignored);
      return std::unexpected(BackupError::io(source.string() + ": " + ec.message()));
    }
    moved.push_back(companion);
  }
  // The moves are on the disk before anything goes on as if they were.
  if (auto named = sync_folder_of(to); !named)
    return std::unexpected(BackupError::io(to.string() + ": " + named.error()));
  return {};
}

void remove_companions(const std::filesystem::path& database) {
  std::error_code ignored;
  std::filesystem::remove(with_suffix(database, "-wal"), ignored);
  std::filesystem::remove(with_suffix(database, "-shm"), ignored);
}

namespace {

// Whether a carry that failed is tried again at the next opening: one the restored file could not
// take, and one the replaced file could not give for want of room on the disk (its shared memory
// cannot be made on a full disk), which is no sign of the damaged file a restore mends.
bool carry_waits(const CarryFailure& failure) {
  if (failure.in_target) return true;
  const SqliteError* cause = sqlite_failure_in(failure.error);
  return cause && disk_fault(*cause) == DiskFault::full;
}

// A full or failing disk is told as such, with what to do before the next opening, and with its
// message for the page; on a real full disk SQLite may report the shared memory it could not grow
// as an I/O error, which is told as the full disk it is.
BackupError unfinished_carry(const std::filesystem::path& database, const CarryFailure& failure) {
  const SqliteError* cause = sqlite_failure_in(failure.error);
  const std::optional<DiskFault> fault = cause ? disk_fault(*cause) : std::nullopt;
  const std::string path = display_path(database);
  if (fault == DiskFault::full) {
    return BackupError::message(
        fmt::format("the restore of {} is not finished, because the disk that holds the database is full. The "
                    "restored file is in place: free some space on that disk and open the database again, and the "
                    "restore finishes then",
                    path),
        said("restore.unfinishedDiskFull", {{"path", path}}));
  }
  if (fault == DiskFault::failing) {
    return BackupError::message(
        fmt::format("the restore of {} is not finished, because the disk that holds the database did not read or "
                    "write it as asked (an input/output error). The restored file is in place: check that the disk "
                    "is connected and working and open the database again, and the restore finishes then",
                    path),
        said("restore.unfinishedDiskFailing", {{"path", path}}));
  }
  return BackupError::message(fmt::format(
      "the restore of {} is not finished: {}. The restored file is in place, and the restore finishes the next "
      "time the database is opened",
      database.string(), failure.text()));
}

}  // namespace

velk::Expected<std::optional<RestoreOutcome>, BackupError> complete_pending_restore(
    const std::filesystem::path& database) {
  const std::optional<PendingRestore> marker = read_restore_marker(database);
  if (!marker) return std::optional<RestoreOutcome>{};
  std::error_code ignored;
  // A staged copy that is damaged or not ours must not become the live file.
  if (file_is_there(marker->pending) && !is_sound_copy(marker->pending)) {
    std::filesystem::remove(marker->pending, ignored);
  }
  if (!file_is_there(marker->replaced) && file_is_there(database)) {
    if (auto moved = move_with_companions(database, marker->replaced); !moved) return std::unexpected(moved.error());
  }
  const bool replaced_kept = file_is_there(marker->replaced);
  if (file_is_there(marker->pending)) {
    if (auto placed = put_in_place(marker->pending, database); !placed)
      return std::unexpected(BackupError::io(marker->pending.string() + ": " + placed.error()));
    // A log left at the path must be gone for good before the restored file is opened, or a power
    // cut could bring it back to be replayed into it.
    remove_companions(database);
    if (auto named = sync_folder_of(database); !named)
      return std::unexpected(BackupError::io(database.string() + ": " + named.error()));
  }
  bool other_database = false;
  if (file_is_there(database) && replaced_kept) {
    // The restored file takes on the numbering and the identity of the file it replaces. A replaced
    // file that cannot be read (it may be the damaged file the restore mends) leaves the restored
    // one its own. A restored file that cannot take them (a full or failing disk) keeps the
    // restore staged, and the next opening carries them again: otherwise record ids handed out
    // since the point was taken would be handed out a second time. The numbering goes first: the
    // identity, once carried, no longer says whether the file was another database's.
    auto ids = carry_last_ids(marker->replaced, database);
    if (!ids && carry_waits(ids.error())) return std::unexpected(unfinished_carry(database, ids.error()));
    auto carried = carry_identity_meta(marker->replaced, database);
    if (!carried && carry_waits(carried.error())) return std::unexpected(unfinished_carry(database, carried.error()));
    if (carried) other_database = *carried;
  }
  if (file_is_there(database)) {
    std::filesystem::remove(restore_marker_path(database), ignored);
    return RestoreOutcome{marker->source, replaced_kept ? std::optional(marker->replaced) : std::nullopt,
                          other_database};
  }
  if (replaced_kept) {
    if (auto back = move_with_companions(marker->replaced, database); !back) return std::unexpected(back.error());
  }
  std::filesystem::remove(restore_marker_path(database), ignored);
  return std::unexpected(BackupError::message(
      fmt::format("the restore could not be completed and {} has been left as it was", database.string())));
}

}  // namespace velk::core::backup
