// Finishing a staged restore when its database is opened.
#include "app/restore_marker.hpp"

#include <system_error>

#include "app/app_data_file.hpp"
#include "core/db/carry_identity.hpp"

namespace velk::app {
namespace {

std::filesystem::path with_suffix(const std::filesystem::path& file, const char* suffix) {
  std::filesystem::path out = file;
  out += suffix;
  return out;
}

bool is_there(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Renames the file, then each of its journal companions that exists (their failures ignored).
std::expected<void, std::string> move_database_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (ec) return std::unexpected("io: " + ec.message());
  for (const char* companion : {"-wal", "-shm"}) {
    if (is_there(with_suffix(from, companion))) std::filesystem::rename(with_suffix(from, companion), with_suffix(to, companion), ec);
  }
  return {};
}

}  // namespace

std::expected<std::optional<RestoreApplied>, std::string> finish_staged_restore(const std::filesystem::path& database) {
  std::optional<PendingRestore> marker = read_restore_marker(database);
  if (!marker) return std::optional<RestoreApplied>{};
  if (!is_there(marker->replaced) && is_there(database)) {
    auto moved = move_database_file(database, marker->replaced);
    if (!moved) return std::unexpected(moved.error());
  }
  bool replaced_kept = is_there(marker->replaced);
  if (is_there(marker->pending)) {
    std::error_code ec;
    std::filesystem::rename(marker->pending, database, ec);
    if (ec) return std::unexpected("io: " + ec.message());
    for (const char* companion : {"-wal", "-shm"}) std::filesystem::remove(with_suffix(database, companion), ec);
  }
  bool other_database = false;
  if (is_there(database) && is_there(marker->replaced)) {
    if (auto carried = core::carry_identity_meta(marker->replaced, database)) other_database = *carried;
    (void)core::carry_last_ids(marker->replaced, database);
  }
  std::error_code ignored;
  if (is_there(database)) {
    std::filesystem::remove(restore_marker_path(database), ignored);
    return RestoreApplied{marker->source, replaced_kept ? std::optional(marker->replaced) : std::nullopt,
                          other_database};
  }
  if (is_there(marker->replaced)) {
    auto back = move_database_file(marker->replaced, database);
    if (!back) return std::unexpected(back.error());
  }
  std::filesystem::remove(restore_marker_path(database), ignored);
  return std::unexpected("the restore could not be completed and " + database.string() + " has been left as it was");
}

}  // namespace velk::app
